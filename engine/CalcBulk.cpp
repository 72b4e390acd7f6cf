#include "engine/CalcBulk.h"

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
#include "hostclient/SettingsChildData.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostRecordData.h"

#include <array>
#include <cmath>

namespace NX::Enum::CalcBulk {

const BulkParams::Param BulkParams::kParams[kCount] = {
    {L"Analysis Type", &BulkParams::mAnalysisType, Rule::AnalysisType, 0.0},
    {L"Area Start ms", &BulkParams::mAreaStartMs, Rule::Number, 0.0},
    {L"Area End ms", &BulkParams::mAreaEndMs, Rule::Number, 0.0},
    {L"Tau Mode", &BulkParams::mTauMode, Rule::WholeHalfUp, 0.0},
    {L"Tau Fixed Value", &BulkParams::mTauFixedValue, Rule::Number, 0.0},
    {L"Rise start percent", &BulkParams::mRiseStartPercent, Rule::Whole, 30.0},
    {L"Rise end percent", &BulkParams::mRiseEndPercent, Rule::Whole, 70.0},
    {L"Triangulation Start percent", &BulkParams::mTriStartPercent, Rule::Whole, 30.0},
    {L"Triangulation End percent", &BulkParams::mTriEndPercent, Rule::Whole, 70.0},
    {L"Plateau Width ms", &BulkParams::mPlateauWidthMs, Rule::Number, 0.0},
    {L"PLT Width ms", &BulkParams::mPltWidthMs, Rule::Number, 0.0},
    {L"Slope Start ms", &BulkParams::mSlopeStartMs, Rule::Number, 0.0},
    {L"Slope End ms", &BulkParams::mSlopeEndMs, Rule::Number, 0.0},
    {L"Value ms", &BulkParams::mValueMs, Rule::Number, 0.0},
    {L"MaxNegSlope Start ms", &BulkParams::mMaxNegSlopeStartMs, Rule::Whole, 50.0},
    {L"MaxNegSlope Smooth ms", &BulkParams::mMaxNegSlopeSmoothMs, Rule::NumberOrDefault, 4.0},
};

BulkParams::BulkParams()
{
    for (const Param& param : kParams) {
        if (param.mReal)
            this->*param.mReal = param.mDefault;
        else
            this->*param.mWhole = static_cast<int32_t>(param.mDefault);
    }
}

void BulkParams::AccessParam(int index, double* value, bool set)
{
    if (!value || index < 0 || index >= kCount)
        return;
    const Param& param = kParams[index];
    if (!set) {
        *value = param.mReal ? this->*param.mReal : this->*param.mWhole;
        return;
    }
    const double given = *value;
    switch (param.mRule) {
    case Rule::Number:
        this->*param.mReal = given;
        break;
    case Rule::NumberOrDefault:
        this->*param.mReal = IsDefault(given) ? param.mDefault : given;
        break;
    case Rule::Whole:
        AccessInt(this->*param.mWhole, value, true, param.mDefault);
        break;
    case Rule::WholeHalfUp:
        this->*param.mWhole = RoundHalfUp(given);
        break;
    case Rule::AnalysisType:
        this->*param.mWhole = given >= 0.0 && given < kAnalysisTypes ? RoundHalfUp(given)
                                                                     : static_cast<int32_t>(param.mDefault);
        break;
    }
}

void Params::SetSources(int32_t count, IUnknown** sources, void*)
{
    AppendSources<EventBCalcBase2>(count, sources);
    mPlateauWidthTicks = TicksOverMsPerTick(mPlateauWidthMs, mTickInterval);
    mPltWidthTicks = TicksOverMsPerTick(mPltWidthMs, mTickInterval);
    mSlopeWindow = kDefaultSlopeWindow;
    // The document's analysis child data on the file names the source channel.
    LONGLONG reference = mChannelReference;
    if (NX::ReadSourceRef(mDataFile, &reference) == S_OK)
        mChannelReference = reference;
}

int32_t Params::SlopeWindowFromTiming(const HostSampleTiming& timing)
{
    const double window = (5.0 - timing.o) / (static_cast<double>(timing.p) / static_cast<double>(timing.q));
    // The timing is the host's: a window of no samples (or none at all) would divide by zero.
    if (std::isnan(window) || window < kMinSlopeWindow)
        return kMinSlopeWindow;
    if (window >= kMaxSlopeWindow)
        return kMaxSlopeWindow;
    return std::max(static_cast<int32_t>(std::trunc(window)), kMinSlopeWindow);
}

void Params::UpdateSlopeWindow()
{
    const HostSampleTiming prepared{1, 1, 0.0};
    HostSampleTiming timing = prepared;
    if (mDataFile) {
        ComRef<IHostRecordData> recordData;
        if (SUCCEEDED(mDataFile->QueryInterface(IID_IHostRecordData, recordData.OutVoid())) && recordData) {
            if (FAILED(recordData->GetChannelTiming(0, mRecord, ReferenceIndex(mChannelReference), &timing)))
                timing = prepared;
        }
    }
    mSlopeWindow = SlopeWindowFromTiming(timing);
}

namespace {

// The plug-ins of every State, which its constructor adds.
constexpr size_t kPluginCount = 9;

} // namespace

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

// What the stage measures itself over the samples of one event: the rise crossings from the
// start-percent tick on, the fall crossings (the same levels the other way round) from the
// peak on, and the two plateau windows.
struct OwnWindows
{
    OwnWindows(const EventBCalcBase2& in, const Params& params)
        : mPolarity(in.mPolarity),
          mRiseStartLevel(LevelAtPercent(params.mRiseStartPercent, in.mBaseline, in.mValue - in.mBaseline)),
          mRiseEndLevel(LevelAtPercent(params.mRiseEndPercent, in.mBaseline, in.mValue - in.mBaseline)),
          mRiseFrom(in.mStartPercentTick), mFallFrom(in.mTick), mPlateauCentre(in.mPlateauCenterTick),
          mPlateauHalfWidth(params.mPlateauWidthTicks / 2), mMidPlt(in.mMidPltTick),
          mPltHalfWidth(params.mPltWidthTicks / 2)
    {
    }

    // The n samples from tick first on: each crossing slot scans for its first
    // qualifying sample, and each window sums the samples it holds.
    void TakeBlock(State& s, int32_t first, const float* values, int32_t n) const
    {
        TakeFirst(s.mRiseStart, first, values, n, mRiseFrom, true, mRiseStartLevel);
        TakeFirst(s.mRiseEnd, first, values, n, mRiseFrom, true, mRiseEndLevel);
        TakeFirst(s.mFallStart, first, values, n, mFallFrom, false, mRiseEndLevel);
        TakeFirst(s.mFallEnd, first, values, n, mFallFrom, false, mRiseStartLevel);
        AddWindow(s.mPlateau, first, values, n, mPlateauCentre, mPlateauHalfWidth);
        AddWindow(s.mPlt, first, values, n, mMidPlt, mPltHalfWidth);
    }

    // The slot takes the block's first sample from tick from on that has reached the level
    // (on the rise, or back on the fall); one taken at tick 0 leaves it open for the next.
    void TakeFirst(CalcSample& slot, int32_t first, const float* values, int32_t n, int32_t from, bool rise,
                   double level) const
    {
        int32_t i = static_cast<int32_t>(std::clamp<int64_t>(int64_t{from} - first, 0, n));
        while (slot.mTick == 0 && i < n) {
            i += rise ? FirstReachedOnRise(values + i, n - i, level, mPolarity)
                      : FirstReachedOnFall(values + i, n - i, level, mPolarity);
            if (i == n)
                return;
            slot = CalcSample{first + i, values[i]};
            ++i;
        }
    }

    static void AddWindow(SampleMean& mean, int32_t first, const float* values, int32_t n, int64_t centre,
                          int64_t halfWidth)
    {
        const int64_t from = std::max<int64_t>(centre - halfWidth, first);
        const int64_t to = std::min<int64_t>(centre + halfWidth, int64_t{first} + n);
        for (int64_t t = from; t < to; ++t)
            mean.Add(values[t - first]);
    }

    double mPolarity;
    double mRiseStartLevel;
    double mRiseEndLevel;
    int32_t mRiseFrom;
    int32_t mFallFrom;
    int64_t mPlateauCentre;
    int64_t mPlateauHalfWidth;
    int64_t mMidPlt;
    int64_t mPltHalfWidth;
};

// The last tick the event's measurements read: two past its end-percent tick or the end of the
// farthest plug-in range, but never into the next event.
int32_t LastTickToRead(const State& s, const Params& params)
{
    int32_t last = SaturatingAdd(s.mInput.mEndPercentTick, 2);
    for (const auto& plugin : s.mPlugins) {
        typename Plugin::TickRange range;
        plugin->GetRange(range, s, params);
        if (range.second >= 0)
            last = std::max(last, range.second);
    }
    return std::min(last, s.mInput.mNextEventBound);
}

// A plug-in that measures the current event, with the ticks it takes.
struct ActivePlugin
{
    Plugin* plugin;
    typename Plugin::TickRange range;
};

// The plug-ins that measure an event, in their order: held in place, as every event asks.
struct ActivePlugins
{
    std::array<ActivePlugin, kPluginCount> items;
    size_t count = 0;
    const ActivePlugin* begin() const { return items.data(); }
    const ActivePlugin* end() const { return items.data() + count; }
};

// Whether a plug-in measures and over which ticks depends on the input event and the
// parameters alone, which the sample loop does not change: asked once, not per sample.
ActivePlugins ActiveOnes(const State& s, const Params& params)
{
    ActivePlugins active;
    for (const auto& plugin : s.mPlugins) {
        if (!plugin->IsApplicable(s, params))
            continue;
        ActivePlugin& a = active.items.at(active.count++);
        a = {plugin.get(), {}};
        plugin->GetRange(a.range, s, params);
    }
    return active;
}

// The record's own values: times, levels and slopes of the rise and fall, and what the input
// event and the previous one give. A stimulus without a peak measures none of them.
void StoreOwnMeasures(const State& s, const Params& params, bool stimulusOnly, EventFCalc& out)
{
    const EventBCalcBase2& in = s.mInput;
    const double tickInterval = params.mTickInterval;
    const float nan = NotMeasurable();
    auto seconds = [&](bool measurable, int32_t from, int32_t to) {
        return measurable ? static_cast<float>(SecondsBetween(from, to, tickInterval)) : nan;
    };
    const bool peak = !stimulusOnly;
    out.mTimeToPeak = seconds(peak, in.mStartPercentTick, in.mMaxTick);
    out.mAPeak = peak ? in.mMaxValue : nan;
    out.mHeight = peak ? in.mMaxValue - in.mBaseline : nan;

    const bool riseOk = peak && s.mRiseEnd.mTick >= s.mRiseStart.mTick;
    const bool fallOk = peak && s.mFallEnd.mTick >= s.mFallStart.mTick;
    out.mTRise = seconds(riseOk, s.mRiseStart.mTick, s.mRiseEnd.mTick);
    out.mSlopeRise = riseOk ? static_cast<float>(SlopeBetween(s.mRiseStart, s.mRiseEnd, tickInterval)) : nan;
    out.mTFall = seconds(fallOk, s.mFallStart.mTick, s.mFallEnd.mTick);
    out.mSlopeFall = fallOk ? static_cast<float>(SlopeBetween(s.mFallStart, s.mFallEnd, tickInterval)) : nan;

    const bool stimulated = peak && in.mStimulusTick >= 0;
    out.mParam51 = seconds(stimulated, in.mStimulusTick, in.mTick);
    out.mLatency = seconds(stimulated, in.mStimulusTick, in.mStartPercentTick);
    out.mPlateauV2 = peak && in.mPlateauCenterTick >= 0 ? static_cast<float>(s.mPlateau.Get()) : nan;
    out.mPlateauV1 = peak && in.mMidPltTick >= 0 ? static_cast<float>(s.mPlt.Get()) : nan;
    out.mPeriod = seconds(peak && s.mPreviousEventTick >= 0, s.mPreviousEventTick, in.mTick);
}

// Reads the samples of the current event, measures it and fills out.
void Measure(State& s, Params& params, EEH3::FloatExWrapper& channel, EventFCalc& out)
{
    s.mAwaitedSource = 0;
    ++s.mEventCount;
    const EventBCalcBase2& in = s.mInput;
    const bool stimulusOnly = !std::isfinite(in.mValue);

    const int32_t first = in.GetStartBound();
    if (channel.GetPosition() < first)
        channel.Seek(first);
    const int32_t last = LastTickToRead(s, params);
    const ActivePlugins active = ActiveOnes(s, params);
    const OwnWindows own(in, params);

    // A block of the cursor's buffer at a time: the stage's own measurements, then each
    // plug-in with the part of the block in its range.
    while (channel.HasData()) {
        const int32_t first = channel.GetPosition();
        if (first > last)
            break;
        const int32_t n =
            static_cast<int32_t>(std::min<int64_t>(channel.GetBufferedCount(), int64_t{last} - first + 1));
        const float* values = channel.GetValues();
        if (!stimulusOnly)
            own.TakeBlock(s, first, values, n);
        for (const ActivePlugin& a : active) {
            const int32_t from = std::max(first, a.range.first);
            const int64_t to = std::min<int64_t>(int64_t{first} + n, a.range.second);
            if (from < to)
                a.plugin->AddSamples(s, params, from, values + (from - first),
                                     static_cast<int32_t>(to - from));
        }
        channel.Skip(n);
    }

    static_cast<EventBCalcBase2&>(out) = in;
    out.ResetValues();
    // Not reset with the values, but written by no one for some events: never left to chance.
    out.mTauA = out.mTauB = out.mSlopeIntercept = UnsetFloat();
    out.mPadFCalc = 0;
    out.mCount = s.mEventCount;
    StoreOwnMeasures(s, params, stimulusOnly, out);
    s.mPreviousEventTick = stimulusOnly ? -1 : in.mTick;
    for (const auto& plugin : s.mPlugins)
        plugin->Store(s, params, out);

    s.mPosition =
        std::max(s.mPosition, std::min(std::max(SaturatingAdd(in.mTick, 1), in.mEndPercentTick), s.mStepEnd));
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
    auto* events =
        n > 1 ? dynamic_cast<EEH3::EventWrapperEx<EventBCalcBase2>*>(params.mSources.GetAt(1)) : nullptr;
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
        s.mPlateau = SampleMean{};
        s.mPlt = SampleMean{};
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
