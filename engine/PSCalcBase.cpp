#include "engine/PSCalcBase.h"

#include "engine/CalcEnumDescriptor.h"
#include "engine/CalcEnumNumericParamsClass.h"
#include "engine/CalcSlope.h"
#include "engine/EventMarkers.h"
#include "engine/MsTicks.h"

#include <algorithm>
#include <vector>

namespace NX::Enum::PSCalc {

void PSCalcParams::AccessParam(int index, double* value, bool set)
{
    switch (index) {
    case 0:
        Access64(mSlopeStartMs, value, set, 0.0);
        break;
    case 1:
        Access64(mSlopeEndMs, value, set, 100.0);
        break;
    case 2:
        Access64(mValueAtMs, value, set, 100.0);
        break;
    default:
        break;
    }
}

void Params::SetSources(int32_t count, IUnknown** sources, void*)
{
    AppendSources<EventPkStm>(count, sources);
    ComputeTicks();
}

void Params::ComputeTicks()
{
    mValueAtTicks = TicksOverSecondsPerTick(mValueAtMs, mTickInterval);
    mSlopeStartTicks = TicksOverSecondsPerTick(mSlopeStartMs, mTickInterval);
    mSlopeEndTicks = TicksOverSecondsPerTick(mSlopeEndMs, mTickInterval);
}

PSState::PSState(int32_t position) : mPosition(position)
{
    mPlugins.Add(std::make_unique<CalcSlope<PSState, Params, EventFCalc>>());
}

namespace {

using PeakStream = EEH3::EventWrapperEx<EventPkStm>;

void RaiseTo(PSState& s, int32_t tick)
{
    PSState::Raise(s.mPosition, tick);
}

// Reads the detector's records into the group (a stimulus, then the first peak, the trough and
// the second peak) until it is full, a stimulus without a spike closes it, or the input ends.
// False when the detector has nothing more yet.
bool CollectGroup(PSState& s, PeakStream& detector)
{
    while (s.mPhase == PSState::kCollect) {
        // The detector's stream is read to the end of the record, beyond this walk.
        detector.SetRequestEnd(detector.GetHardEnd());
        if (s.mGroupCount == 0)
            RaiseTo(s, detector.GetPosition());
        if (detector.HasData()) {
            const EventPkStm record = detector.GetEvent();
            if (s.mGroupCount > 0 && record.mKind == EventPkStm::kStimulus) {
                // A stimulus without a spike; the new one starts the next group.
                s.mPhase = PSState::kMeasure;
                s.mGroupCount = 0;
                break;
            }
            s.mGroup[s.mGroupCount++] = GroupPoint{record.mTick, static_cast<float>(record.mValue)};
            detector.Advance();
            if (s.mGroupCount == 4)
                s.mPhase = PSState::kFindBound;
        } else if (s.IsFinished() && s.mGroupCount >= 1) {
            s.mPhase = PSState::kFindBound;
        } else {
            return false;
        }
    }
    return true;
}

// The group's samples end at the next record, or at the end once the input has ended. False
// while neither is known.
bool FindGroupBound(PSState& s, PeakStream& detector)
{
    const bool hasNext = detector.HasData();
    if (!hasNext && !s.IsFinished())
        return false;
    s.mNextBound = hasNext ? detector.GetPosition() : kRecordEndOffset;
    s.mPhase = PSState::kMeasure;
    return true;
}

// A stimulus without a spike, as a record of its own.
void StoreStimulusOnly(int32_t stimulus, EventFCalc& out)
{
    out.mTick = stimulus;
    out.mTickFraction = 0.0f;
    out.mValue = StimulusOnlyValue();
    out.mStimulusTick = stimulus;
    out.mEndPercentTick = SaturatingAdd(stimulus, 1);
}

// A plug-in that takes samples, with its range (fixed by Begin: taken once, not per sample).
struct PluginTaking
{
    Plugin* plugin;
    Plugin::TickRange range;
};

std::vector<PluginTaking> BeginPlugins(PSState& s, Params& params)
{
    std::vector<PluginTaking> taking;
    taking.reserve(s.mPlugins.size());
    for (const auto& plugin : s.mPlugins) {
        plugin->Begin(s, params);
        if (plugin->IsApplicable(s, params)) {
            taking.push_back({plugin.get(), {}});
            plugin->GetRange(taking.back().range, s, params);
        }
    }
    return taking;
}

// Walks the channel from the stimulus to the group's bound: the value at its set time, the
// area under the spike (first to second peak), the plug-ins' samples and the extremes.
void WalkSpikeSamples(PSState& s, Params& params, EEH3::FloatExWrapper& channel)
{
    const int32_t stimulus = s.mGroup[0].mTick;
    const int32_t t1 = s.mGroup[1].mTick;
    const int32_t t3 = s.mGroup[3].mTick;
    const std::vector<PluginTaking> taking = BeginPlugins(s, params);
    // Each spike has its own extremes: nothing of an earlier spike's samples carries over.
    s.mHighest = s.mLowest = 0.0f;
    s.mExtremesSet = 0;

    if (channel.GetRequestEnd() < t3)
        channel.SetRequestEnd(std::min(channel.GetHardEnd(), s.mNextBound));
    if (channel.GetPosition() < stimulus) {
        channel.Seek(stimulus);
        channel.HasData();
        if (channel.GetPosition() < stimulus)
            channel.Seek(stimulus);
    }
    const int32_t valueAtTick = SaturatingAdd(stimulus, params.mValueAtTicks);
    const int32_t bound = s.mNextBound;
    float area = s.mAreaSum;
    float highest = s.mHighest, lowest = s.mLowest;
    bool extremesSet = s.mExtremesSet != 0;
    while (channel.HasData()) {
        const int32_t t = channel.GetPosition();
        if (t >= bound)
            break;
        const float v = channel.GetValue();
        if (t == valueAtTick)
            s.mValueAt = v;
        if (t1 <= t && t < t3)
            area += v;
        for (const PluginTaking& taker : taking)
            if (taker.range.first <= t && t < taker.range.second)
                taker.plugin->AddSample(s, params, CalcSample{t, v});
        channel.Advance();
        if (!extremesSet || !(v < highest))
            highest = v;
        if (!extremesSet || !(v > lowest))
            lowest = v;
        extremesSet = true;
    }
    s.mAreaSum = area;
    s.mHighest = highest;
    s.mLowest = lowest;
    s.mExtremesSet = extremesSet ? 1 : 0;
}

// The spike's record: its height over the line between the peaks at the trough, its area under
// that line, the latency from the region's start, and what the plug-ins measured.
void StorePopSpike(PSState& s, Params& params, EventFCalc& out)
{
    const int32_t stimulus = s.mGroup[0].mTick;
    const auto [t1, p1] = s.mGroup[1];
    const auto [t2, trough] = s.mGroup[2];
    const auto [t3, p2] = s.mGroup[3];
    const EEH3::Limits& limits = params.mLimits;
    const int32_t regionStart = params.mRecord == limits.mLimitStartRecord ? limits.mLimitStartTick : 0;
    const double interval = params.mTickInterval;
    const float g = static_cast<float>(t2 - t1) / static_cast<float>(t3 - t1);
    const float trapezoid = static_cast<float>((double(p1) + double(p2)) * 0.5 * double(t3 - t1));

    out.mTick = t1;
    out.mTickFraction = 0.0f;
    out.mValue = p1;
    out.mStimulusTick = stimulus;
    out.mStartPercentTick = t1;
    out.mEndPercentTick = static_cast<int32_t>(t3 + (t3 - t1) * 0.5);
    out.mWindowMin = s.mLowest;
    out.mWindowMax = s.mHighest;
    out.mSpareTick1 = t2;
    out.mSpareTick2 = t3;
    out.mCount = s.mSpikeCounter;
    out.mTStart = static_cast<float>((double(t1) - regionStart) * interval);
    out.mValueAt = s.mValueAt;
    out.mPopSpikeHeight = (1.0f - g) * p1 + g * p2 - trough;
    out.mPopSpikeArea = static_cast<float>(double(trapezoid - s.mAreaSum) * interval);
    for (const auto& plugin : s.mPlugins)
        plugin->Store(s, params, out);
}

// The group's record, when the walker has reached it: a stimulus-only record, or the spike's
// after its samples are walked. False when the record lies beyond this step.
bool MeasureGroup(PSState& s, Params& params, EEH3::FloatExWrapper& channel, PeakStream& detector,
                  EventFCalc& out)
{
    const bool spike = s.mGroupCount == 4;
    // The walker takes only records below the step end: a later one waits for its step.
    const int32_t recordTick = spike ? s.mGroup[1].mTick : s.mGroup[0].mTick;
    if (recordTick >= s.mStepEnd) {
        s.mPosition = s.IsFinished() ? s.mStepEnd : std::max(s.mPosition, s.mStepEnd);
        return false;
    }
    out = EventFCalc();
    if (spike) {
        s.mAwaitedSource = 0;
        s.mCurrentEvent = EventBCalcBase2();
        s.mCurrentEvent.mStimulusTick = s.mGroup[0].mTick;
        WalkSpikeSamples(s, params, channel);
        ++s.mSpikeCounter;
        StorePopSpike(s, params, out);
    } else {
        StoreStimulusOnly(recordTick, out);
    }
    RaiseTo(s, detector.GetPosition());
    s.mPhase = PSState::kStartGroup;
    return true;
}

} // namespace

bool Algorithm::Step(State& s, Params& params, Event& out)
{
    const uint32_t count = params.mSources.GetCount();
    auto* channel = count ? dynamic_cast<EEH3::FloatExWrapper*>(params.mSources.GetAt(0)) : nullptr;
    auto* detector = count ? dynamic_cast<PeakStream*>(params.mSources.GetAt(count > 1 ? 1 : 0)) : nullptr;
    if (!channel || !detector) {
        s.mPosition = kRecordEndOffset;
        return false;
    }
    if (s.IsFinished())
        s.mPosition = kRecordEndOffset; // the step still delivers what it holds
    s.mAwaitedSource = 1;
    for (;;) {
        switch (s.mPhase) {
        case PSState::kStartGroup:
            s.mPhase = PSState::kCollect;
            s.mGroupCount = 0;
            s.mValueAt = UnsetFloat();
            s.mAreaSum = 0.0f;
            [[fallthrough]];
        case PSState::kCollect:
            if (!CollectGroup(s, *detector))
                return false;
            if (s.mPhase != PSState::kFindBound)
                break;
            [[fallthrough]];
        case PSState::kFindBound:
            if (!FindGroupBound(s, *detector))
                return false;
            [[fallthrough]];
        case PSState::kMeasure:
            return MeasureGroup(s, params, *channel, *detector, out);
        default:
            s.mPhase = PSState::kStartGroup;
            break;
        }
    }
}

CalcEnums::CalcEnumClassBase2& GetClassObject()
{
    static CalcEnums::CalcEnumNumericParamsClass<Enumerator> object(
        CalcEnums::GetCalcEnumDescriptor(CalcEnums::CalcEnumFunction::PSCalcBase));
    return object;
}

} // namespace NX::Enum::PSCalc
