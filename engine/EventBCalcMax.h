// Output of the peak maximum stage: the baseline record plus the peak's maximum and its
// height-percent crossings.
#pragma once

#include "engine/EventBCalcBase.h"

namespace NX::Enum {

struct EventBCalcMax : EventBCalcBase
{
    EventBCalcMax()
    {
        mMaxValue = -1.0f;
        mMaxTick = kUnsetTick;
        mStartPercentTick = kUnsetTick;
        mEndPercentTick = kUnsetTick;
        mNextEventBound = kUnsetTick;
        mPadBCalcMax = 0; // records are copied whole to the host: no stale bytes
    }

    float mMaxValue;
    int32_t mMaxTick;
    int32_t mStartPercentTick; // "TStart" tick
    int32_t mEndPercentTick;   // "TEnd" tick
    int32_t mNextEventBound;
    int32_t mPadBCalcMax;
};

static_assert(sizeof(EventBCalcMax) == 72);
NX_RECORD_OFFSET(EventBCalcMax, mMaxValue, 48)
NX_RECORD_OFFSET(EventBCalcMax, mMaxTick, 52)
NX_RECORD_OFFSET(EventBCalcMax, mStartPercentTick, 56)
NX_RECORD_OFFSET(EventBCalcMax, mEndPercentTick, 60)
NX_RECORD_OFFSET(EventBCalcMax, mNextEventBound, 64)

} // namespace NX::Enum
