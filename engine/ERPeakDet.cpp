/*
 * Searches for a response peak behind each stimulus, as a state machine that can stop at a step's
 * end and resume. One phase takes the next stimulus and passes it out, the next seeks the sample
 * source to it, and the last follows the trace until a rise and a fall of the set height enclose a
 * maximum in the window. Step returns true with an event and false when it must wait or has
 * finished; State keeps the phase and the running extremes between calls.
 */
#include "engine/ERPeakDet.h"

#include "engine/CalcEnumDescriptor.h"
#include "engine/CalcEnumNumericParamsClass.h"
#include "engine/EventMarkers.h"
#include "engine/MsTicks.h"
#include "engine/SampleValue.h"

#include <algorithm>

namespace NX::Enum::ERPeakDet {

void Params::Read(std::wistream& in)
{
    // Each value passes through a local so that a failed read leaves the field as it was. The
    // stream stays failed, so the fields after it keep their values too.
    for (double* field : {&mHeight, &mSearchStartMs, &mSearchEndMs}) {
        double v = 0.0;
        if (in >> v)
            *field = v;
    }
    ReadRegion(in, mLimits);
    if (mHeight <= 0.0)
        mHeight = 1e-30; // a response needs a strictly positive rise and fall
}

void Params::Write(std::wostream& out)
{
    for (double v : {mHeight, mSearchStartMs, mSearchEndMs}) {
        NX::ParamHelper::WriteNumber(out, v);
        out << L' ';
    }
    WriteLimits(out);
}

void Params::SetSources(int32_t count, IUnknown** sources, void*)
{
    AppendSources<EventPkStm>(count, sources);
    ComputeTicks();
}

void Params::ComputeTicks()
{
    mSearchStartTicks = TicksOverMsPerTick(mSearchStartMs, mTickInterval);
    mSearchEndTicks = TicksOverMsPerTick(mSearchEndMs, mTickInterval);
}

bool Algorithm::Step(State& s, Params& params, Event& out)
{
    const uint32_t count = params.mSources.GetCount();
    // With a single source both casts look at source 0; with more, samples come from 0 and stimuli
    // from 1. If either cast fails the walk ends at once.
    auto* channel = count ? dynamic_cast<EEH3::FloatExWrapper*>(params.mSources.GetAt(0)) : nullptr;
    auto* stimuli =
        count ? dynamic_cast<EEH3::EventWrapperEx<EventPkStm>*>(params.mSources.GetAt(count > 1 ? 1 : 0))
              : nullptr;
    if (s.IsFinished() || !channel || !stimuli) {
        s.mPosition = kRecordEndOffset;
        return false;
    }
    const double height = params.mHeight;
    for (;;) {
        switch (s.mPhase) {
        case State::kNew:
            s.mPhase = State::kTakeStimulus;
            [[fallthrough]];
        case State::kTakeStimulus: {
            s.mAwaitedSource = 1;
            // A stimulus at or past the step's end waits for a later step; the phase stays, so it
            // is asked for again.
            if (!stimuli->HasData() || stimuli->GetPosition() >= s.mStepEnd) {
                State::Raise(s.mPosition, stimuli->GetPosition());
                return false;
            }
            const int32_t stimulus = stimuli->GetPosition();
            s.mStimulusTick = stimulus;
            // Keeps the window from opening before the stimulus or closing before it opens. A
            // stimulus at 1000 with offsets of -50 and 300 gives 1000 to 1300; with 200 and 100 it
            // gives 1200 to 1200.
            s.mWindowStart = std::max(stimulus, SaturatingAdd(stimulus, params.mSearchStartTicks));
            s.mWindowEnd = std::max(s.mWindowStart, SaturatingAdd(stimulus, params.mSearchEndTicks));
            s.mMinimumTick = s.mMaximumTick = s.mWindowStart;
            s.mMinimumValue = s.mMaximumValue = UnsetFloat();
            stimuli->Advance();
            s.mPhase = State::kPlaceCursor;
            out.Set(stimulus, 1.0, EventPkStm::kStimulus);
            State::Raise(s.mPosition, SaturatingAdd(stimulus, 1));
            return true;
        }
        case State::kPlaceCursor:
            // The next stimulus bounds the search; it may lie beyond the current walk.
            stimuli->SetRequestEnd(stimuli->GetHardEnd());
            if (!stimuli->HasData() && stimuli->GetPosition() <= s.mWindowStart) {
                State::Raise(s.mPosition, s.mStimulusTick);
                return false;
            }
            s.mAwaitedSource = 0;
            // The search begins at the stimulus, not at the window, so that a rise beginning
            // before the window counts in full.
            channel->Seek(s.mStimulusTick);
            if (!channel->HasData()) {
                State::Raise(s.mPosition, channel->GetPosition());
                return false;
            }
            s.mMinimumValue = s.mMaximumValue = channel->GetValue();
            s.mPhase = State::kSearch;
            [[fallthrough]];
        case State::kSearch: {
            s.mAwaitedSource = 1;
            int32_t next = stimuli->GetPosition();
            const int32_t stepEnd = s.mStepEnd;
            bool searching = s.mMaximumTick <= s.mWindowEnd;
            while (searching) {
                const int32_t t = channel->GetPosition();
                if (t >= next) {
                    // Where the stream stood is not where the next stimulus lies: one that
                    // has only now come (online) may still lie ahead, and a stream that has
                    // only now ended bounds nothing.
                    const bool more = stimuli->HasData();
                    next = stimuli->GetPosition();
                    if (more && t >= next)
                        break; // the next stimulus has come before a fall
                }
                if (!channel->HasData()) {
                    s.mAwaitedSource = 0;
                    State::Raise(s.mPosition, s.mMaximumTick);
                    return false;
                }
                // Waits with the candidate kept: the sample at t is not consumed yet, so the next
                // step begins with it.
                if (t >= next || s.mMaximumTick >= stepEnd) {
                    State::Raise(s.mPosition, s.mMaximumTick);
                    return false;
                }
                const float v = channel->GetValue();
                channel->Advance();
                if (!IsNumber(s.mMaximumValue)) {
                    // Seeded with a NaN at the stimulus: the search starts at the first number.
                    if (IsNumber(v)) {
                        s.mMinimumValue = s.mMaximumValue = v;
                        s.mMinimumTick = s.mMaximumTick = t;
                    }
                } else if (static_cast<double>(s.mMaximumValue - s.mMinimumValue) >= height &&
                           static_cast<double>(s.mMaximumValue - v) >= height) {
                    // A maximum counts only when the trace has both risen to it and fallen from it
                    // by the height. With a height of 5 and samples 0, 2, 8, 6, 3, the 3 completes
                    // a peak at the 8. That later sample may lie past the window; only the maximum
                    // has to be inside.
                    if (s.mWindowStart <= s.mMaximumTick && s.mMaximumTick <= s.mWindowEnd &&
                        s.mMaximumTick > s.mStimulusTick) {
                        out.Set(s.mMaximumTick, s.mMaximumValue, EventPkStm::kPeak);
                        s.mPhase = State::kTakeStimulus;
                        State::Raise(s.mPosition, SaturatingAdd(s.mMaximumTick, 1));
                        return true;
                    }
                    s.mMinimumValue = s.mMaximumValue = v;
                    s.mMinimumTick = s.mMaximumTick = t;
                } else if (v >= s.mMaximumValue) {
                    // An equal value also moves the tick, so a flat top is reported at its last
                    // sample.
                    s.mMaximumValue = v;
                    s.mMaximumTick = t;
                } else if (v < s.mMinimumValue) {
                    // A new low restarts the candidate, so the rise is measured from a minimum
                    // that precedes the maximum. This must come after the fall test: with a height
                    // of 5, the samples 0, 6, -1 give a peak at the 6 and not a restart.
                    s.mMinimumValue = s.mMaximumValue = v;
                    s.mMinimumTick = s.mMaximumTick = t;
                }
                searching = s.mMaximumTick <= s.mWindowEnd;
            }
            s.mPhase = State::kTakeStimulus;
            break;
        }
        default:
            s.mPhase = State::kTakeStimulus;
            break;
        }
    }
}

CalcEnums::CalcEnumClassBase2& GetClassObject()
{
    static CalcEnums::CalcEnumNumericParamsClass<Enumerator> object(
        CalcEnums::GetCalcEnumDescriptor(CalcEnums::CalcEnumFunction::ERPeakDet));
    return object;
}

} // namespace NX::Enum::ERPeakDet
