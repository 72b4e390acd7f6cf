// Output of the baseline stage: a peak with its stimulus and baseline.
#pragma once

#include "engine/EventMarkers.h"
#include "engine/EventPkStm.h"
#include "engine/RecordLayout.h"

#include <cstdint>

namespace NX::Enum {

struct EventBCalcBase : EventPkStm
{
    EventBCalcBase()
    {
        mKind = kUnset;
        mStimulusTick = kUnsetTick;
        mBaselineStartTick = kUnsetTick;
        mBaselineEndTick = kUnsetTick;
        mBaseline = UnsetFloat();
        mPolarity = 1.0f;
        mPadBCalcBase = 0; // records are copied whole to the host: no stale bytes
    }

    // The earliest tick that belongs to the event: its tick, its stimulus and, when the
    // baseline was measured, the tick before the baseline's end.
    int32_t GetStartBound() const;

    int32_t mStimulusTick; // -1: no stimulus
    int32_t mBaselineStartTick;
    int32_t mBaselineEndTick;
    float mBaseline; // parameter id 2
    float mPolarity; // +1 or -1: the sign of the peak against its baseline
    int32_t mPadBCalcBase;
};

static_assert(sizeof(EventPkStm) == 24);
NX_RECORD_OFFSET(EventPkStm, mKind, 16)
static_assert(sizeof(EventBCalcBase) == 48);
NX_RECORD_OFFSET(EventBCalcBase, mStimulusTick, 24)
NX_RECORD_OFFSET(EventBCalcBase, mBaselineStartTick, 28)
NX_RECORD_OFFSET(EventBCalcBase, mBaselineEndTick, 32)
NX_RECORD_OFFSET(EventBCalcBase, mBaseline, 36)
NX_RECORD_OFFSET(EventBCalcBase, mPolarity, 40)

} // namespace NX::Enum
