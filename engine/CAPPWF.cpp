#include "engine/CAPPWF.h"

#include "engine/CalcEnumDescriptor.h"
#include "engine/CalcEnumNumericParamsClass.h"
#include "engine/MsTicks.h"

#include <algorithm>

namespace NX::Enum::CalcCAPPeakWidthFilter {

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
    mMinWidthTicks = TicksOverSecondsPerTick(mMinWidthMs, mTickInterval);
}

bool Algorithm::Step(State& s, Params& params, Event& out)
{
    const uint32_t count = params.mSources.GetCount();
    auto* channel = count ? dynamic_cast<EEH3::FloatExWrapper*>(params.mSources.GetAt(0)) : nullptr;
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
            s.mHeld = peaks->GetEvent();
            peaks->Advance();
            s.mPhase = State::kWaitFollowing;
            [[fallthrough]];
        case State::kWaitFollowing:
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
            const float half =
                static_cast<float>(double(held.mBaseline) +
                                   0.5 * double(static_cast<float>(held.mValue - double(held.mBaseline))));
            const float halfP = half * p;
            const int32_t bound = peaks->HasData() ? peaks->GetEvent().mBaselineEndTick : kRecordEndOffset;
            if (s.mRightCrossing < 0) {
                const int32_t peakTick = held.mTick;
                int32_t left = s.mLeftCrossing;
                int32_t right = -1;
                for (;;) {
                    const int32_t t = channel->GetPosition();
                    if (t >= bound)
                        break;
                    if (!channel->HasData()) {
                        s.mLeftCrossing = left;
                        return false;
                    }
                    const float vP = channel->GetValue() * p;
                    if (left == -1)
                        left = t;
                    if (halfP >= vP) {
                        if (t < peakTick)
                            left = t;
                        else
                            right = t;
                    }
                    channel->Advance();
                    if (right != -1)
                        break;
                }
                s.mLeftCrossing = left;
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
