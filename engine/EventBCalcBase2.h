// Output of the plateau and Tau window stage.
#pragma once

#include "engine/EventBCalcMax.h"

namespace NX::Enum {

struct EventBCalcBase2 : EventBCalcMax
{
    EventBCalcBase2()
    {
        // Set too, although every stage that finds a plateau writes it: a stage that finds
        // none (the population-spike calculation) must not hand on whatever memory held.
        mPlateauCenterTick = kUnsetTick;
        mWindowMin = UnsetFloat();
        mWindowMax = UnsetFloat();
        mTauStartTick = kUnsetTick;
        mTauEndTick = kUnsetTick;
        mAHPAmplitude = UnsetFloat();
        mReturnToBaselineTick = kUnsetTick;
        mMidPltTick = kUnsetTick;
        mSpareTick1 = kUnsetTick;
        mSpareTick2 = kUnsetTick;
    }

    float mWindowMin; // lowest sample value of the scanned stretch
    float mWindowMax; // highest sample value of the scanned stretch
    int32_t mTauStartTick;
    int32_t mTauEndTick;
    float mAHPAmplitude; // parameter id 21
    int32_t mReturnToBaselineTick;
    int32_t mMidPltTick;
    int32_t mPlateauCenterTick;
    int32_t mSpareTick1;
    int32_t mSpareTick2;
};

static_assert(sizeof(EventBCalcBase2) == 112);
NX_RECORD_OFFSET(EventBCalcBase2, mWindowMin, 72)
NX_RECORD_OFFSET(EventBCalcBase2, mWindowMax, 76)
NX_RECORD_OFFSET(EventBCalcBase2, mTauStartTick, 80)
NX_RECORD_OFFSET(EventBCalcBase2, mTauEndTick, 84)
NX_RECORD_OFFSET(EventBCalcBase2, mAHPAmplitude, 88)
NX_RECORD_OFFSET(EventBCalcBase2, mReturnToBaselineTick, 92)
NX_RECORD_OFFSET(EventBCalcBase2, mMidPltTick, 96)
NX_RECORD_OFFSET(EventBCalcBase2, mPlateauCenterTick, 100)
NX_RECORD_OFFSET(EventBCalcBase2, mSpareTick1, 104)
NX_RECORD_OFFSET(EventBCalcBase2, mSpareTick2, 108)

} // namespace NX::Enum
