/*
 * Turns a sampled channel and a stream of stimuli into records: each stimulus first, then, if its
 * search window holds them, a peak, a trough and a second peak. Step is a resumable state machine
 * that delivers one record per call and keeps its phase, sample ring and candidates in the State
 * between calls. While scanning, it passes local extremes to AddCandidate, which keeps them
 * alternating and calls Reduce when five have gathered. SetSources has to run before Step, because
 * it converts the window to ticks and attaches the inputs.
 */
#include "engine/PSPeakDet.h"

#include "engine/CalcEnumDescriptor.h"
#include "engine/CalcEnumNumericParamsClass.h"
#include "engine/MsTicks.h"
#include "engine/SampleValue.h"

#include <algorithm>

namespace NX::Enum::PSPeakDet {

void Params::Read(std::wistream& in)
{
    // Reads into a temporary because a failed extraction can overwrite its target with zero; this
    // way a missing number leaves the field's earlier value in place.
    for (double* field : {&mSearchStartMs, &mSearchEndMs}) {
        double v = 0.0;
        if (in >> v)
            *field = v;
    }
    ReadRegion(in, mLimits);
}

void Params::Write(std::wostream& out)
{
    // Uses the same order as Read, with a blank after each number so that Read can separate them
    // again.
    for (double v : {mSearchStartMs, mSearchEndMs}) {
        NX::ParamHelper::WriteNumber(out, v);
        out << L' ';
    }
    WriteLimits(out);
}

void Params::SetSources(int32_t count, IUnknown** sources, void*)
{
    // Divides by mTickInterval, so the interval must be set before the sources are.
    ComputeTicks();
    AppendSources<KVTEventBase>(count, sources);
}

void Params::ComputeTicks()
{
    // A negative or NaN time fails the tests below and keeps these defaults: a start at the
    // stimulus and an end 1000000 ticks after it. At 0.0001 s per tick, 5 ms gives 50 ticks.
    mSearchStartTicks = 0;
    mSearchEndTicks = 1000000;
    if (mSearchStartMs >= 0.0)
        mSearchStartTicks = TicksOverMsPerTick(mSearchStartMs, mTickInterval);
    if (mSearchEndMs >= 0.0)
        mSearchEndTicks = TicksOverMsPerTick(mSearchEndMs, mTickInterval);
}

// Keeps maxima in even slots and minima in odd ones. The caller passes at least one flag as true;
// a flat stretch sets both and counts as a maximum.
void Algorithm::AddCandidate(State& s, const Candidate& c, bool isMaximum, bool isMinimum)
{
    int32_t& n = s.mCandidateCount;
    if (n == 0) {
        // A minimum is held but dropped by the next candidate: the first kept extreme is a peak.
        s.mCandidates[0] = c;
        n = isMaximum ? 1 : 0;
        return;
    }
    const bool wantMaximum = (n % 2) == 0;
    if (wantMaximum ? isMaximum : (isMinimum && !isMaximum)) {
        s.mCandidates[n++] = c;
        if (n == 5)
            Reduce(s);
        return;
    }
    // Of the kind of the last slot: keep the more extreme one.
    Candidate& last = s.mCandidates[n - 1];
    // With a peak of 5 in the last slot, a following peak of 8 replaces it before any trough is
    // taken. Equal values keep the earlier tick.
    if (wantMaximum ? c.mValue < last.mValue : c.mValue > last.mValue)
        last = c;
}

// Cuts five alternating extremes to the peak, trough, peak triple with the greatest p - 2v + q,
// twice the trough's depth below the mean of its peaks. For 10, 2, 6, 1, 9 the first triple scores
// 12, the last 13, and the outer peaks with the deeper trough 17, so 10, 1, 9 stay.
void Algorithm::Reduce(State& s)
{
    const Candidate* c = s.mCandidates;
    const Candidate& deeper = c[1].mValue < c[3].mValue ? c[1] : c[3];
    auto height = [](const Candidate& p, const Candidate& v, const Candidate& q) {
        return static_cast<float>(double(p.mValue) - 2.0 * double(v.mValue) + double(q.mValue));
    };
    const float a = height(c[0], c[1], c[2]);
    const float b = height(c[2], c[3], c[4]);
    const float cc = height(c[0], deeper, c[4]);
    Candidate kept[3];
    if (b >= a && b >= cc) {
        kept[0] = c[2], kept[1] = c[3], kept[2] = c[4];
    } else if (cc >= a && cc >= b) {
        kept[0] = c[0], kept[1] = deeper, kept[2] = c[4];
    } else {
        kept[0] = c[0], kept[1] = c[1], kept[2] = c[2];
    }
    // The choice goes through kept because c points into the array being overwritten.
    std::copy(kept, kept + 3, s.mCandidates);
    // Three leaves a maximum in the last slot, so the next new slot again takes a minimum.
    s.mCandidateCount = 3;
}

// Returns true with one record in out, or false when this call has nothing to deliver; the phase
// then tells the next call where to resume.
bool Algorithm::Step(State& s, Params& params, Event& out)
{
    // Source 0 is the channel and source 1 the stimuli; a single source is tried as both. If
    // either cast fails, the position goes to the record end and nothing is delivered.
    const uint32_t count = params.mSources.GetCount();
    auto* channel = count ? dynamic_cast<EEH3::FloatExWrapper*>(params.mSources.GetAt(0)) : nullptr;
    auto* stimuli =
        count ? dynamic_cast<EEH3::EventWrapperEx<KVTEventBase>*>(params.mSources.GetAt(count > 1 ? 1 : 0))
              : nullptr;
    if (!channel || !stimuli) {
        s.mPosition = kRecordEndOffset;
        return false;
    }
    for (;;) {
        switch (s.mPhase) {
        case State::kTakeStimulus: {
            s.mAwaitedSource = 1;
            if (!stimuli->HasData()) {
                s.mPosition =
                    s.IsFinished() ? kRecordEndOffset : std::max(s.mPosition, stimuli->GetPosition());
                return false;
            }
            const int32_t stimulus = stimuli->GetPosition();
            // The walker only takes records below the step end: a later one waits for its step.
            if (stimulus >= s.mStepEnd) {
                State::Raise(s.mPosition, s.mStepEnd);
                return false;
            }
            out.Set(stimulus, 1.0, EventPkStm::kStimulus);
            State::Raise(s.mPosition, SaturatingAdd(stimulus, 1));
            // A stimulus at 1000 with offsets 50 and 200 is searched from 1050 up to, but not
            // including, 1200. The additions saturate, so a window near the top of i32 cannot
            // wrap.
            s.mSearchStart = SaturatingAdd(stimulus, params.mSearchStartTicks);
            s.mSearchEnd = SaturatingAdd(stimulus, params.mSearchEndTicks);
            s.mStimulusTick = stimulus;
            s.mCandidateCount = 0;
            // Emptying the ring keeps samples of the previous window out of the comparisons of
            // this one.
            s.mRingIndex = 0;
            s.mRingFull = 0;
            s.mPhase = State::kBoundWindow;
            stimuli->Advance();
            return true;
        }
        case State::kBoundWindow:
            // The next stimulus ends the window; look for it up to the window's end.
            if (stimuli->GetRequestEnd() < s.mSearchEnd)
                stimuli->SetRequestEnd(std::min(stimuli->GetHardEnd(), s.mSearchEnd));
            // Waits while a stimulus could still turn up inside the window, since scanning too
            // early might run into the next response.
            if (!stimuli->HasData() && !s.IsFinished() && stimuli->GetPosition() < s.mSearchEnd)
                return false;
            s.mSearchEnd = std::min(s.mSearchEnd, stimuli->GetPosition());
            s.mPhase = State::kScan;
            [[fallthrough]];
        case State::kScan: {
            s.mAwaitedSource = 0;
            const int32_t end = s.mSearchEnd;
            if (channel->GetRequestEnd() < end)
                channel->SetRequestEnd(std::min(channel->GetHardEnd(), end));
            // Starts at the stimulus rather than the search start, so that the ring can fill with
            // earlier samples before the first centre is tested.
            if (channel->GetPosition() < s.mStimulusTick)
                channel->Seek(s.mStimulusTick);
            if (channel->HasData()) {
                float* ring = s.mRing;
                for (int32_t t = channel->GetPosition(); t < end; t = channel->GetPosition()) {
                    ring[s.mRingIndex] = channel->GetValue();
                    s.mNewestTick = t;
                    if (++s.mRingIndex == State::kRingSize) {
                        s.mRingIndex = 0;
                        s.mRingFull = 1;
                    }
                    // The index now points at the oldest sample, so this is the one five later.
                    // Its tick is t - 5 only while the ring holds eleven consecutive samples: with
                    // t at 1010 the oldest is 1000 and the centre 1005.
                    const float m = ring[(s.mRingIndex + 5) % State::kRingSize];
                    // The centre trails the newest sample, so with an end of 1200 the last centre
                    // tested is 1194.
                    if (s.mRingFull && t - 5 >= s.mSearchStart && IsNumber(m)) {
                        bool isMaximum = true, isMinimum = true;
                        // Only a strictly greater or smaller neighbour rules the centre out, so
                        // samples on a plateau still qualify.
                        for (int32_t j = 0; j < State::kRingSize && (isMaximum || isMinimum); ++j) {
                            isMaximum = isMaximum && !(ring[j] > m);
                            isMinimum = isMinimum && !(ring[j] < m);
                        }
                        if (isMaximum || isMinimum)
                            AddCandidate(s, Candidate{t - 5, m}, isMaximum, isMinimum);
                    }
                    channel->Advance();
                    if (!channel->HasData())
                        break;
                }
            }
            if (channel->GetPosition() < end && !s.IsFinished())
                return false; // more samples to come; the scan resumes here
            s.mPhase = State::kDeliverFirst;
            [[fallthrough]];
        }
        case State::kDeliverFirst:
        case State::kDeliverFirst + 1:
        case State::kDeliverLast: {
            // A window without a full triple yields only its stimulus record. A fourth candidate,
            // a trailing trough, is never delivered.
            if (s.mCandidateCount < 3) {
                s.mPhase = State::kTakeStimulus;
                break;
            }
            const Candidate& c = s.mCandidates[s.mPhase - State::kDeliverFirst];
            // The phase stays as it is, so the same candidate is offered again in a later step.
            if (c.mTick >= s.mStepEnd) {
                State::Raise(s.mPosition, s.mStepEnd);
                return false;
            }
            // The trough is marked kPeak as well, so a reader tells the three apart by their
            // order.
            out.Set(c.mTick, c.mValue, EventPkStm::kPeak);
            s.mPhase = s.mPhase == State::kDeliverLast ? State::kTakeStimulus : s.mPhase + 1;
            State::Raise(s.mPosition, SaturatingAdd(c.mTick, 1));
            return true;
        }
        default:
            s.mPhase = State::kTakeStimulus;
            break;
        }
    }
}

CalcEnums::CalcEnumClassBase2& GetClassObject()
{
    // Built on the first call and shared by all later ones.
    static CalcEnums::CalcEnumNumericParamsClass<Enumerator> object(
        CalcEnums::GetCalcEnumDescriptor(CalcEnums::CalcEnumFunction::PSPeakDet));
    return object;
}

} // namespace NX::Enum::PSPeakDet
