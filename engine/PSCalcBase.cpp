#include "engine/PSCalcBase.h"

#include "engine/EventMarkers.h"
#include "engine/MsTicks.h"

#include <algorithm>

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
    mValueAtTicks = MsToTicks(mValueAtMs, mTickInterval);
    mSlopeStartTicks = MsToTicks(mSlopeStartMs, mTickInterval);
    mSlopeEndTicks = MsToTicks(mSlopeEndMs, mTickInterval);
}

void SlopeMeasure::Begin(const PSState& state, const Params& params)
{
    mN = mSumKV = mSumV = mSumKK = 0.0;
    const EventBCalcBase2& input = state.GetInput();
    mRef = params.mAnalysisType == 3 || params.mAnalysisType == 4 ? input.mStimulusTick : input.mStartPercentTick;
    mRangeStart = SaturatingAdd(mRef, params.mSlopeStartTicks);
    // At least two samples, so that a slope exists.
    mRangeEnd = std::max(SaturatingAdd(SaturatingAdd(mRef, params.mSlopeEndTicks), 1), SaturatingAdd(mRangeStart, 2));
}

void SlopeMeasure::Store(const Params& params, EventFCalc& out) const
{
    if (mRef < 0) {
        out.mSlope = UnsetFloat();
        return;
    }
    const double s1 = (mN + 1.0) * mN * 0.5;
    const double d = mSumKK * mN - s1 * s1;
    if (d == 0.0) {
        out.mSlope = out.mSlopeIntercept = static_cast<float>(StimulusOnlyValue());
        return;
    }
    out.mSlope = static_cast<float>((mSumKV * mN - mSumV * s1) / (d * params.mTickInterval));
    out.mSlopeIntercept = static_cast<float>((mSumKK * mSumV - mSumKV * s1) / d);
}

bool Algorithm::Step(State& s, Params& params, Event& out)
{
    const uint32_t count = params.mSources.GetCount();
    auto* channel = count ? dynamic_cast<EEH3::FloatExWrapper*>(params.mSources.GetAt(0)) : nullptr;
    auto* detector = count ? dynamic_cast<EEH3::EventWrapperEx<EventPkStm>*>(params.mSources.GetAt(count > 1 ? 1 : 0))
                           : nullptr;
    if (!channel || !detector) {
        s.mPosition = kRecordEndOffset;
        return false;
    }
    if (s.IsFinished())
        s.mPosition = kRecordEndOffset; // the step still delivers what it holds
    s.mAwaitedSource = 1;
    auto raise = [&s](int32_t value) { s.mPosition = std::max(s.mPosition, value); };
    for (;;) {
        switch (s.mPhase) {
        case PSState::kStartGroup:
            s.mPhase = PSState::kCollect;
            s.mGroupCount = 0;
            s.mValueAt = UnsetFloat();
            s.mAreaSum = 0.0f;
            [[fallthrough]];
        case PSState::kCollect:
            while (s.mPhase == PSState::kCollect) {
                // The detector's stream is read to the end of the record, beyond this walk.
                detector->SetRequestEnd(detector->GetHardEnd());
                if (s.mGroupCount == 0)
                    raise(detector->GetPosition());
                if (detector->HasData()) {
                    const EventPkStm record = detector->GetEvent();
                    if (s.mGroupCount > 0 && record.mKind == EventPkStm::kStimulus) {
                        // A stimulus without a spike; the new one starts the next group.
                        s.mPhase = PSState::kMeasure;
                        s.mGroupCount = 0;
                        break;
                    }
                    s.mGroup[s.mGroupCount++] = GroupPoint{record.mTick, static_cast<float>(record.mValue)};
                    detector->Advance();
                    if (s.mGroupCount == 4)
                        s.mPhase = PSState::kFindBound;
                } else if (s.IsFinished() && s.mGroupCount >= 1) {
                    s.mPhase = PSState::kFindBound;
                } else {
                    return false;
                }
            }
            if (s.mPhase != PSState::kFindBound)
                break;
            [[fallthrough]];
        case PSState::kFindBound: {
            const bool hasNext = detector->HasData();
            if (!hasNext && !s.IsFinished())
                return false;
            s.mNextBound = hasNext ? detector->GetPosition() : kRecordEndOffset;
            s.mPhase = PSState::kMeasure;
            [[fallthrough]];
        }
        case PSState::kMeasure: {
            const bool spike = s.mGroupCount == 4;
            // The walker takes only records below the step end: a later one waits for its step.
            const int32_t recordTick = spike ? s.mGroup[1].mTick : s.mGroup[0].mTick;
            if (recordTick >= s.mStepEnd) {
                s.mPosition = s.IsFinished() ? s.mStepEnd : std::max(s.mPosition, s.mStepEnd);
                return false;
            }
            out = EventFCalc();
            if (!spike) {
                out.mTick = recordTick;
                out.mTickFraction = 0.0f;
                out.mValue = StimulusOnlyValue();
                out.mStimulusTick = recordTick;
                out.mEndPercentTick = SaturatingAdd(recordTick, 1);
                raise(detector->GetPosition());
                s.mPhase = PSState::kStartGroup;
                return true;
            }
            s.mAwaitedSource = 0;
            const int32_t stimulus = s.mGroup[0].mTick;
            const auto [t1, p1] = s.mGroup[1];
            const auto [t2, trough] = s.mGroup[2];
            const auto [t3, p2] = s.mGroup[3];
            s.mCurrentEvent = EventBCalcBase2();
            s.mCurrentEvent.mStimulusTick = stimulus;
            s.mSlope.Begin(s, params);
            // Each spike has its own extremes: nothing of an earlier spike's samples carries over.
            s.mHighest = s.mLowest = 0.0f;
            s.mExtremesSet = 0;

            if (channel->GetRequestEnd() < t3)
                channel->SetRequestEnd(std::min(channel->GetHardEnd(), s.mNextBound));
            if (channel->GetPosition() < stimulus) {
                channel->Seek(stimulus);
                channel->HasData();
                if (channel->GetPosition() < stimulus)
                    channel->Seek(stimulus);
            }
            const int32_t valueAtTick = SaturatingAdd(stimulus, params.mValueAtTicks);
            const bool slopeApplies = s.mSlope.IsApplicable();
            const int32_t bound = s.mNextBound;
            float area = s.mAreaSum;
            float highest = s.mHighest, lowest = s.mLowest;
            bool extremesSet = s.mExtremesSet != 0;
            while (channel->HasData()) {
                const int32_t t = channel->GetPosition();
                if (t >= bound)
                    break;
                const float v = channel->GetValue();
                if (t == valueAtTick)
                    s.mValueAt = v;
                if (t1 <= t && t < t3)
                    area += v;
                if (slopeApplies && s.mSlope.InRange(t))
                    s.mSlope.AddSample(v);
                channel->Advance();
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
            ++s.mSpikeCounter;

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
            s.mSlope.Store(params, out);

            raise(detector->GetPosition());
            s.mPhase = PSState::kStartGroup;
            return true;
        }
        default:
            s.mPhase = PSState::kStartGroup;
            break;
        }
    }
}

} // namespace NX::Enum::PSCalc
