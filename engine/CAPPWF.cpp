/*
 * Filters peaks by their width, measured on the channel's samples between the two points where the
 * signal crosses half the peak's height. Step is a resumable state machine: it takes a peak, waits
 * for the following one to bound the search, scans the channel and then delivers or drops the
 * peak. When input runs out it returns false, and State keeps the phase, the held peak and the
 * crossings for the next call. SetSources must run before Step, because it supplies the sources
 * and turns the minimum width into ticks.
 */
#include "engine/CAPPWF.h"

#include "engine/CalcEnumDescriptor.h"
#include "engine/CalcEnumNumericParamsClass.h"
#include "engine/MsTicks.h"
#include "engine/ChannelReader.h"
#include "engine/SampleScan.h"

#include <algorithm>

namespace NX::Enum::CalcCAPPeakWidthFilter {

// Index 0 is the one parameter; another index or a null value changes nothing. Setting a value
// that counts as default stores 50 ms.
void CAPPeakWidthFilterParams::AccessParam(int index, double* value, bool set)
{
    if (index != 0 || !value)
        return;
    if (set)
        mMinWidthMs = IsDefault(*value) ? 50.0 : *value;
    else
        *value = mMinWidthMs;
}

void Params::SetSources(int32_t count, IUnknown** sources, void*)
{
    AppendSources<EventBCalcBase>(count, sources);
    // Step compares ticks only, so a later change of mMinWidthMs has no effect until this runs
    // again.
    mMinWidthTicks = TicksOverSecondsPerTick(mMinWidthMs, mTickInterval);
}

bool Algorithm::Step(State& s, Params& params, Event& out)
{
    const uint32_t count = params.mSources.GetCount();
    auto* channel = count ? dynamic_cast<EEH3::FloatExWrapper*>(params.mSources.GetAt(0)) : nullptr;
    // With two sources the channel comes first and the peaks second.
    auto* peaks =
        count ? dynamic_cast<EEH3::EventWrapperEx<EventBCalcBase>*>(params.mSources.GetAt(count > 1 ? 1 : 0))
              : nullptr;
    auto raise = [&s](int32_t tick) { State::Raise(s.mPosition, tick); };
    for (;;) {
        out.mKind = EventPkStm::kNone;
        if (s.IsFinished())
            s.mPosition = kRecordEndOffset; // the step goes on: a peak in work can still complete
        if (!channel || !peaks) {
            s.mPosition = kRecordEndOffset;
            return false;
        }
        switch (s.mPhase) {
        case State::kReset:
            s.mAwaitedSource = 1;
            s.mHeld = EventBCalcBase();
            s.mLeftCrossing = s.mRightCrossing = -1;
            s.mPhase = State::kTakeEvent;
            [[fallthrough]];
        case State::kTakeEvent:
            peaks->SetRequestEnd(peaks->GetHardEnd());
            raise(peaks->GetPosition());
            if (!peaks->HasData())
                return false;
            // Copied before Advance, which may refill the buffer the event stands in.
            s.mHeld = peaks->GetEvent();
            peaks->Advance();
            s.mPhase = State::kWaitFollowing;
            [[fallthrough]];
        case State::kWaitFollowing:
            // A peak at or after the step end stays held, and a later step resumes here.
            if (s.mHeld.mTick >= s.mStepEnd)
                return false;
            // The following peak bounds the search for the right crossing.
            if (!peaks->HasData() && !s.IsFinished())
                return false;
            s.mPhase = State::kMeasure;
            [[fallthrough]];
        case State::kMeasure: {
            s.mAwaitedSource = 0;
            const EventBCalcBase& held = s.mHeld;
            const float p = held.mPolarity;
            // Halfway from baseline to peak: baseline 1 and value 5 give 3.
            const float half =
                static_cast<float>(double(held.mBaseline) +
                                   0.5 * double(static_cast<float>(held.mValue - double(held.mBaseline))));
            // Multiplying both sides by the polarity lets one comparison serve both directions.
            // With polarity -1 and a half height of -2, halfP is 2: a sample of -1 crosses (2 >=
            // 1), one of -3 does not.
            const float halfP = half * p;
            const int32_t bound = peaks->HasData() ? peaks->GetEvent().mBaselineEndTick : kRecordEndOffset;
            if (s.mRightCrossing < 0) {
                // The last sample at or beyond the half height (away from the peak) before the
                // peak, and the first one from the peak on, a buffered block at a time.
                const int32_t peakTick = held.mTick;
                const auto crosses = [=](auto v) { return halfP >= v * p; };
                EEH3::ChannelReader c(*channel);
                int32_t left = s.mLeftCrossing;
                int32_t right = -1;
                for (;;) {
                    if (channel->GetPosition() >= bound)
                        break;
                    if (!c.HasData()) {
                        // The samples scanned so far are consumed, so the left crossing must be
                        // kept for the call that continues the scan.
                        s.mLeftCrossing = left;
                        return false;
                    }
                    const int32_t first = c.Tick();
                    const int32_t n =
                        static_cast<int32_t>(std::min<int64_t>(c.Buffered(), int64_t{bound} - first));
                    if (n <= 0)
                        break;
                    const float* values = c.Values();
                    // Without a crossing before the peak, the first sample scanned stands in for
                    // it.
                    if (left == -1)
                        left = first;
                    // Splits the block at the peak: with first 100, n 8 and the peak at 105,
                    // samples 100 to 104 are searched for the left crossing and 105 to 107 for the
                    // right.
                    const int32_t before =
                        static_cast<int32_t>(std::clamp<int64_t>(int64_t{peakTick} - first, 0, n));
                    const int32_t last = EEH3::FindLast(values, before, crosses);
                    if (last >= 0)
                        left = first + last;
                    const int32_t after = before + EEH3::FindFirst(values + before, n - before, crosses);
                    if (after < n) {
                        right = first + after;
                        // The crossing sample is consumed too, so the next peak's scan starts just
                        // after it.
                        c.Skip(after + 1);
                        break;
                    }
                    c.Skip(n);
                }
                s.mLeftCrossing = left;
                // When the bound comes before a right crossing, the width ends where the channel
                // stands.
                s.mRightCrossing = right != -1 ? right : channel->GetPosition();
            }
            s.mPhase = State::kDecide;
            [[fallthrough]];
        }
        case State::kDecide: {
            raise(peaks->GetPosition());
            s.mPhase = State::kReset;
            if (static_cast<float>(s.mRightCrossing - s.mLeftCrossing) >=
                static_cast<float>(params.mMinWidthTicks)) {
                // The fraction is taken again from the rounded tick: 100 + 0.75 gives tick 101 and
                // fraction -0.25.
                const double x = double(s.mHeld.mTick) + double(s.mHeld.mTickFraction);
                const int32_t tick = RoundHalfUp(x);
                out.mTick = tick;
                out.mTickFraction = static_cast<float>(x - tick);
                out.mValue = static_cast<double>(static_cast<float>(s.mHeld.mValue));
                out.mKind = EventPkStm::kPeak;
                return true;
            }
            break; // too narrow: take the next peak within this call
        }
        default:
            s.mPhase = State::kReset;
            break;
        }
    }
}

CalcEnums::CalcEnumClassBase2& GetClassObject()
{
    static CalcEnums::CalcEnumNumericParamsClass<Enumerator> object(
        CalcEnums::GetCalcEnumDescriptor(CalcEnums::CalcEnumFunction::CAPPWF));
    return object;
}

} // namespace NX::Enum::CalcCAPPeakWidthFilter
