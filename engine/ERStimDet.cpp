/*
 * Finds stimulus artefacts in a sampled channel: a swing of at least mHeight away from a base and
 * back again, in either direction. Step feeds each sample to two trackers, one for upward and one
 * for downward swings, and the first to complete supplies the stimulus tick; width, skip and gap
 * rules can still reject it. A stimulus found past the step's end is held in State and delivered
 * by a later call.
 */
#include "engine/ERStimDet.h"

#include "engine/CalcEnumDescriptor.h"
#include "engine/CalcEnumNumericParamsClass.h"
#include "engine/FloatExWrapper.h"
#include "engine/MsTicks.h"
#include "engine/SampleValue.h"

#include <algorithm>

namespace NX::Enum::ERStimDet {

void StimDetParams::AccessParam(int index, double* value, bool set)
{
    if (!value)
        return;
    // Indexed like the fields below, with the block flag last. A value that IsDefault accepts
    // stands for the entry here; the flag's 0.0 lies under the 0.5 threshold and so means off.
    static constexpr double kDefaults[] = {1.0, 10.0, 0.0, 0.0, 0.0};
    if (index < 0 || index > 4)
        return;
    if (index == 4) {
        if (set)
            mOneStimPerBlock = (IsDefault(*value) ? kDefaults[4] : *value) > 0.5;
        else
            *value = mOneStimPerBlock ? 1.0 : 0.0;
        return;
    }
    double* fields[] = {&mHeight, &mWidthMs, &mSkipMs, &mMinGapMs};
    double& field = *fields[index];
    if (set)
        field = IsDefault(*value) ? kDefaults[index] : *value;
    else
        *value = field;
}

void Params::SetSources(int32_t count, IUnknown** sources, void*)
{
    AppendSources<>(count, sources);
    ComputeTicks();
}

void Params::ComputeTicks()
{
    mWidthTicks = TicksOverMsPerTick(mWidthMs, mTickInterval);
    // A negative width switches the width test off; Track looks for exactly this value.
    if (mWidthTicks < 0)
        mWidthTicks = kRecordEndOffset;
    mSkipTicks = std::max(TicksOverMsPerTick(mSkipMs, mTickInterval), 0);
    mMinGapTicks = TicksOverMsPerTick(mMinGapMs, mTickInterval);
}

bool Algorithm::Track(PolarityTracker& tracker, const Sample& s, float d, int32_t& position,
                      const Params& params, Event& out)
{
    switch (tracker.mPhase) {
    case 0:
        // A NaN never becomes a base: it would hold the tracker here for the rest of the block.
        if (IsNumber(s.mValue)) {
            tracker.mBase = s;
            tracker.mPhase = 1;
        }
        return false;
    case 1:
        // d is 1 or -1 and mirrors the comparisons, so one body serves both polarities. Upward
        // with a height of 5, the values 0, -2, 4, 7, 2 move the base to -2, set the extreme at 4,
        // shift it to 7 and complete it at the 2.
        if ((tracker.mBase.mValue - s.mValue) * d > 0.0f) {
            tracker.mBase = s;
        } else if (static_cast<double>((s.mValue - tracker.mBase.mValue) * d) >= params.mHeight) {
            tracker.mExtreme = s;
            tracker.mPhase = 2;
        }
        position = s.mTick;
        return false;
    default:
        break;
    }
    if ((s.mValue - tracker.mExtreme.mValue) * d > 0.0f) {
        tracker.mExtreme = s;
        position = s.mTick;
        return false;
    }
    // Not (fall >= Height), so that a NaN leaves the artefact waiting.
    if (!(static_cast<double>((tracker.mExtreme.mValue - s.mValue) * d) >= params.mHeight))
        return false;
    tracker.mPhase = 0;
    const int32_t extreme = tracker.mExtreme.mTick;
    position = extreme + 1;
    // The width is judged as twice the span from the extreme to the completing sample. With a
    // limit of 100 ticks and an extreme at 500, a completion at 550 passes and one at 551 fails.
    const bool widthOk = params.mWidthTicks == kRecordEndOffset ||
                         static_cast<double>(params.mWidthTicks) >= 2.0 * (double(s.mTick) - double(extreme));
    const bool skipOk = params.mSkipTicks == 0 || extreme > params.mSkipTicks;
    if (!widthOk || !skipOk)
        return false;
    out.Set(extreme, 1.0, Event::kStimulus);
    return true;
}

bool Algorithm::Step(State& state, Params& params, Event& out)
{
    const int32_t stepEnd = state.mStepEnd;
    // A held stimulus goes out before the source is looked at, so it is not lost when the samples
    // have run out.
    if (state.mHeldTick >= 0) {
        if (state.mHeldTick >= stepEnd) {
            state.mPosition = std::max(state.mPosition, stepEnd);
            return false;
        }
        out.Set(state.mHeldTick, 1.0, Event::kStimulus);
        state.mPosition = std::max(state.mPosition, state.mHeldPosition);
        state.mHeldTick = -1;
        return true;
    }
    auto* source =
        params.mSources.GetCount() ? dynamic_cast<EEH3::FloatExWrapper*>(params.mSources.GetAt(0)) : nullptr;
    if (!source || state.IsFinished()) {
        state.mPosition = kRecordEndOffset;
        return false;
    }
    while (source->HasData()) {
        const Sample s{source->GetPosition(), source->GetValue()};
        const int32_t before = state.mPosition;
        if (before >= stepEnd)
            return false;
        int32_t positive = before;
        int32_t negative = before;
        Event upward, downward;
        const bool up = Track(state.mPositive, s, 1.0f, positive, params, upward);
        const bool down = Track(state.mNegative, s, -1.0f, negative, params, downward);
        // The slower tracker holds the position back, as it may still complete at an earlier
        // extreme.
        state.mPosition = std::max(before, std::min(positive, negative));
        source->Advance();
        if (!up && !down)
            continue;
        // Both start over, so a half-built swing of the other polarity cannot come out as a second
        // stimulus.
        state.mPositive.mPhase = 0;
        state.mNegative.mPhase = 0;
        const Event& found = up ? upward : downward;
        // With a gap of 100 after a stimulus at 1000, one at 1090 is dropped and one at 1100 is
        // kept. A dropped one does not become the new reference for the gap.
        if (int64_t{found.mTick} - state.mLastStimulusTick < params.mMinGapTicks)
            continue;
        const int32_t after =
            params.mOneStimPerBlock ? kRecordEndOffset : std::max(state.mPosition, found.mTick + 1);
        state.mLastStimulusTick = found.mTick;
        if (found.mTick >= stepEnd) {
            // The position was kept back by a tracker that waits for its fall: the artefact
            // completed on the other side is delivered by the step whose end lies beyond it.
            state.mHeldTick = found.mTick;
            state.mHeldPosition = after;
            state.mPosition = stepEnd;
            return false;
        }
        state.mPosition = after;
        out = found;
        return true;
    }
    return false;
}

CalcEnums::CalcEnumClassBase2& GetClassObject()
{
    static CalcEnums::CalcEnumNumericParamsClass<Enumerator> object(
        CalcEnums::GetCalcEnumDescriptor(CalcEnums::CalcEnumFunction::ERStimDet));
    return object;
}

} // namespace NX::Enum::ERStimDet
