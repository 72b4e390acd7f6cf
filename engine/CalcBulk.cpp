#include "engine/CalcBulk.h"

#include "document/DrevikDataChildData.h"
#include "engine/CalcAHPArea.h"
#include "engine/CalcArea.h"
#include "engine/CalcEnumNumericParamsClass.h"
#include "engine/CalcMaxNegSlope.h"
#include "engine/CalcMinMaxSlope.h"
#include "engine/CalcPeakArea.h"
#include "engine/CalcSlope.h"
#include "engine/CalcTau.h"
#include "engine/CalcValue.h"
#include "engine/CalcWidths.h"
#include "platform/hostapi/IHostRecordData.h"

#include <cmath>

namespace NX::Enum::CalcBulk {

namespace {

template <class I>
struct Held
{
    I* p = nullptr;
    ~Held()
    {
        if (p)
            p->Release();
    }
};

} // namespace

void BulkParams::AccessParam(int index, double* value, bool set)
{
    if (!value)
        return;
    auto copy = [&](double& field) {
        if (set)
            field = *value;
        else
            *value = field;
    };
    switch (index) {
    case 0:
        if (set) {
            const double x = *value;
            mAnalysisType = x >= 0.0 && x < 6.0 ? static_cast<int32_t>(std::trunc(x + 0.5)) : 0;
        } else {
            *value = mAnalysisType;
        }
        break;
    case 1: copy(mAreaStartMs); break;
    case 2: copy(mAreaEndMs); break;
    case 3:
        if (set)
            mTauMode = RoundHalfUp(*value);
        else
            *value = mTauMode;
        break;
    case 4: copy(mTauFixedValue); break;
    case 5: AccessInt(mRiseStartPercent, value, set, 30.0); break;
    case 6: AccessInt(mRiseEndPercent, value, set, 70.0); break;
    case 7: AccessInt(mTriStartPercent, value, set, 30.0); break;
    case 8: AccessInt(mTriEndPercent, value, set, 70.0); break;
    case 9: copy(mPlateauWidthMs); break;
    case 10: copy(mPltWidthMs); break;
    case 11: copy(mSlopeStartMs); break;
    case 12: copy(mSlopeEndMs); break;
    case 13: copy(mValueMs); break;
    case 14: AccessInt(mMaxNegSlopeStartMs, value, set, 50.0); break;
    case 15: Access64(mMaxNegSlopeSmoothMs, value, set, 4.0); break;
    default: break;
    }
}

void Params::SetSources(int32_t count, IUnknown** sources, void*)
{
    AppendSources<EventBCalcBase2>(count, sources);
    mPlateauWidthTicks = TicksOverMsPerTick(mPlateauWidthMs, mTickInterval);
    mPltWidthTicks = TicksOverMsPerTick(mPltWidthMs, mTickInterval);
    mSlopeWindow = kDefaultSlopeWindow;
    if (auto* child = NX::Doc::DrevikDataChildData::GetOrCreate(mDataFile)) {
        Held<NX::INXSettingsChildData> settings;
        if (SUCCEEDED(child->QueryInterface(NX::IID_INXSettingsChildData, reinterpret_cast<void**>(&settings.p))) &&
            settings.p) {
            LONGLONG reference = mChannelReference;
            if (SUCCEEDED(settings.p->GetSourceRef(&reference)))
                mChannelReference = reference;
        }
    }
}

int32_t Params::SlopeWindowFromTiming(const HostSampleTiming& timing)
{
    const double w = (5.0 - timing.o) / (static_cast<double>(timing.p) / static_cast<double>(timing.q));
    // The timing is the host's: a window of no samples (or none at all) would divide by zero.
    if (std::isnan(w) || w < kMinSlopeWindow)
        return kMinSlopeWindow;
    if (w >= kMaxSlopeWindow)
        return kMaxSlopeWindow;
    return std::max(static_cast<int32_t>(std::trunc(w)), kMinSlopeWindow);
}

void Params::UpdateSlopeWindow()
{
    const HostSampleTiming prepared{1, 1, 0.0};
    HostSampleTiming timing = prepared;
    if (mDataFile) {
        Held<IHostRecordData> recordData;
        if (SUCCEEDED(mDataFile->QueryInterface(IID_IHostRecordData, reinterpret_cast<void**>(&recordData.p))) &&
            recordData.p) {
            const LONG channel = static_cast<LONG>(static_cast<int32_t>(static_cast<uint32_t>(mChannelReference)));
            if (FAILED(recordData.p->GetChannelTiming(0, mRecord, channel, &timing)))
                timing = prepared;
        }
    }
    mSlopeWindow = SlopeWindowFromTiming(timing);
}

State::State(int32_t position) : mPosition(position)
{
    mPlugins.Add(std::make_unique<CalcArea<State, Params, EventFCalc>>());
    mPlugins.Add(std::make_unique<CalcSlope<State, Params, EventFCalc>>());
    mPlugins.Add(std::make_unique<CalcValue<State, Params, EventFCalc>>());
    mPlugins.Add(std::make_unique<CalcWidths<State, Params, EventFCalc>>());
    mPlugins.Add(std::make_unique<CalcTau<State, Params, EventFCalc>>());
    mPlugins.Add(std::make_unique<CalcMinMaxSlope<State, Params, EventFCalc>>());
    mPlugins.Add(std::make_unique<CalcPeakArea<State, Params, EventFCalc>>());
    mPlugins.Add(std::make_unique<CalcAHPArea<State, Params, EventFCalc>>());
    mPlugins.Add(std::make_unique<CalcMaxNegSlope<State, Params, EventFCalc>>());
}

namespace {

// Keeps the first qualifying sample; one taken at tick 0 marks the slot empty and can be
// replaced.
void TakeCrossing(CalcSample& slot, bool qualifies, const CalcSample& sample)
{
    if (slot.mTick == 0 && qualifies)
        slot = sample;
}

bool InWindow(int64_t t, int64_t centre, int64_t half)
{
    return centre - half <= t && t < centre + half;
}

void Measure(State& s, Params& params, EEH3::FloatExWrapper& channel, EventFCalc& out)
{
    s.mAwaitedSource = 0;
    ++s.mEventCount;
    const EventBCalcBase2& in = s.mInput;
    const bool stimOnly = !std::isfinite(in.mValue);
    const double v0 = in.mValue;
    const double b = in.mBaseline;
    const double h = v0 - b;
    const double p = in.mPolarity;
    const double ls = params.mRiseStartPercent * 0.01 * h + b;
    const double le = params.mRiseEndPercent * 0.01 * h + b;
    const int64_t c = in.mPlateauCenterTick, w = params.mPlateauWidthTicks / 2;
    const int64_t m = in.mMidPltTick, u = params.mPltWidthTicks / 2;
    const int32_t start = in.mStartPercentTick;

    const int32_t first = in.GetStartBound();
    if (channel.GetPosition() < first)
        channel.Seek(first);
    int32_t last = SaturatingAdd(in.mEndPercentTick, 2);
    for (const auto& plugin : s.mPlugins) {
        typename Plugin::TickRange range;
        plugin->GetRange(range, s, params);
        if (range.second >= 0)
            last = std::max(last, range.second);
    }
    last = std::min(last, in.mNextEventBound);

    // Whether a plug-in measures and over which ticks depends on the input event and the
    // parameters alone, which the sample loop does not change: asked once, not per sample.
    struct Active
    {
        Plugin* plugin;
        typename Plugin::TickRange range;
    };
    std::vector<Active> active;
    for (const auto& plugin : s.mPlugins) {
        if (!plugin->IsApplicable(s, params))
            continue;
        Active a{plugin.get(), {}};
        plugin->GetRange(a.range, s, params);
        active.push_back(a);
    }

    while (channel.HasData()) {
        const CalcSample sample{channel.GetPosition(), channel.GetValue()};
        const int32_t t = sample.mTick;
        if (t > last)
            break;
        if (!stimOnly) {
            const double vp = static_cast<double>(sample.mValue) * p;
            TakeCrossing(s.mRiseStart, t >= start && vp >= p * ls, sample);
            TakeCrossing(s.mRiseEnd, t >= start && vp >= p * le, sample);
            TakeCrossing(s.mFallStart, t >= in.mTick && p * le >= vp, sample);
            TakeCrossing(s.mFallEnd, t >= in.mTick && p * ls >= vp, sample);
            if (InWindow(t, c, w)) {
                s.mPlateauSum += sample.mValue;
                ++s.mPlateauCount;
            }
            if (InWindow(t, m, u)) {
                s.mPltSum += sample.mValue;
                ++s.mPltCount;
            }
        }
        for (const Active& a : active)
            if (a.range.first <= t && t < a.range.second)
                a.plugin->AddSample(s, params, sample);
        channel.Advance();
    }

    static_cast<EventBCalcBase2&>(out) = in;
    out.ResetValues();
    // Not reset with the values, but written by no one for some events: never left to chance.
    out.mTauA = out.mTauB = out.mSlopeIntercept = UnsetFloat();
    out.mPadFCalc = 0;

    const double t = params.mTickInterval;
    const float nan = NotMeasurable();
    out.mCount = s.mEventCount;
    out.mTimeToPeak = stimOnly ? nan : static_cast<float>((static_cast<double>(in.mMaxTick) - start) * t);
    out.mAPeak = stimOnly ? nan : in.mMaxValue;
    out.mHeight = stimOnly ? nan : in.mMaxValue - in.mBaseline;
    const double dr = static_cast<double>(s.mRiseEnd.mTick) - s.mRiseStart.mTick;
    const double df = static_cast<double>(s.mFallEnd.mTick) - s.mFallStart.mTick;
    const bool riseOk = !stimOnly && dr >= 0;
    const bool fallOk = !stimOnly && df >= 0;
    out.mTRise = riseOk ? static_cast<float>(dr * t) : nan;
    out.mSlopeRise = riseOk ? static_cast<float>((static_cast<double>(s.mRiseEnd.mValue) - s.mRiseStart.mValue) / (dr * t)) : nan;
    out.mTFall = fallOk ? static_cast<float>(df * t) : nan;
    out.mSlopeFall = fallOk ? static_cast<float>((static_cast<double>(s.mFallEnd.mValue) - s.mFallStart.mValue) / (df * t)) : nan;
    const bool stimOk = !stimOnly && in.mStimulusTick >= 0;
    out.mParam51 = stimOk ? static_cast<float>((static_cast<double>(in.mTick) - in.mStimulusTick) * t) : nan;
    out.mLatency = stimOk ? static_cast<float>((static_cast<double>(start) - in.mStimulusTick) * t) : nan;
    out.mPlateauV2 = !stimOnly && c >= 0 ? static_cast<float>(s.mPlateauSum / s.mPlateauCount) : nan;
    out.mPlateauV1 = !stimOnly && m >= 0 ? static_cast<float>(s.mPltSum / s.mPltCount) : nan;
    out.mPeriod = !stimOnly && s.mPreviousEventTick >= 0
                      ? static_cast<float>((static_cast<double>(in.mTick) - s.mPreviousEventTick) * t)
                      : nan;
    s.mPreviousEventTick = stimOnly ? -1 : in.mTick;
    for (const auto& plugin : s.mPlugins)
        plugin->Store(s, params, out);

    s.mPosition = std::max(s.mPosition, std::min(std::max(SaturatingAdd(in.mTick, 1), in.mEndPercentTick), s.mStepEnd));
    s.mStep = 1;
}

} // namespace

bool CBkAlgorithm::Step(State& s, Params& params, EventFCalc& out)
{
    if (s.IsFinished()) {
        s.mPosition = kRecordEndOffset;
        return false;
    }
    const uint32_t n = params.mSources.GetCount();
    auto* channel = n > 0 ? dynamic_cast<EEH3::FloatExWrapper*>(params.mSources.GetAt(0)) : nullptr;
    auto* events = n > 1 ? dynamic_cast<EEH3::EventWrapperEx<EventBCalcBase2>*>(params.mSources.GetAt(1)) : nullptr;
    if (!channel || !events) {
        s.mPosition = kRecordEndOffset;
        return false;
    }
    params.UpdateSlopeWindow();
    if (s.mStep == 0) {
        s.mStep = 1;
        s.mEventCount = 0;
    }
    if (s.mStep == 1) {
        s.mAwaitedSource = 1;
        events->SetRequestEnd(events->GetHardEnd());
        if (!events->HasData())
            return false;
        s.mInput = events->GetEvent();
        if (s.mInput.mTick >= s.mStepEnd) {
            s.mPosition = std::max(s.mPosition, s.mInput.mTick);
            return false; // the event stays current
        }
        s.mPlateauSum = 0.0;
        s.mPlateauCount = 0;
        s.mPltSum = 0.0;
        s.mPltCount = 0;
        s.mRiseStart = s.mRiseEnd = s.mFallStart = s.mFallEnd = CalcSample{};
        for (const auto& plugin : s.mPlugins)
            plugin->Begin(s, params);
        events->Advance();
        s.mStep = 2;
    }
    Measure(s, params, *channel, out);
    return true;
}

CalcEnums::CalcEnumClassBase2& GetClassObject()
{
    static CalcEnums::CalcEnumNumericParamsClass<Enumerator> object(
        CalcEnums::GetCalcEnumDescriptor(CalcEnums::CalcEnumFunction::CalcBulk));
    return object;
}

} // namespace NX::Enum::CalcBulk
