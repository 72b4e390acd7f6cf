// The full per-peak parameter record: output of the bulk stage and of the population-spike
// calculation. Each measured parameter has a float field, read by its parameter id.
#pragma once

#include "engine/EventBCalcBase2.h"

namespace NX::Enum {

struct EventFCalc : EventBCalcBase2
{
    static constexpr int kMaxParamId = 58;
    static constexpr int kTimeDateParamId = 58; // not stored: computed from the event's tick

    EventFCalc()
    {
        mHalfLevelFirstTick = kUnsetTick;
        mHalfLevelLastTick = kUnsetTick;
        ResetValues();
        // Stages that make a fresh record and fit no Tau or slope would hand these on unset
        // by nobody: whatever the stack held.
        mTauA = mTauB = mSlopeIntercept = UnsetFloat();
        mPadFCalc = 0;
    }

    // Clears the count, the 50 % level ticks and every measured parameter; the Tau fit's A
    // and B and the slope intercept keep their values.
    void ResetValues();

    // The value of a parameter id: -1.0 for ids without a field (6, 7, 8, 22, anything above
    // 58 or negative), 0.0 for 58; an unmeasured parameter gives the unset marker (a NaN).
    float GetValue(int paramId) const;

    int32_t mCount;              // id 1
    float mTStart;               // id 0
    float mTimeToPeak;           // id 3
    float mAPeak;                // id 4
    float mHeight;               // id 5
    float mArea;                 // id 10
    float mTau;                  // id 33
    float mTauA;                 // amplitude of the Tau fit
    float mTauB;                 // asymptote of the Tau fit
    float mValueAt;              // id 46 "Value"
    float mLatency;              // id 47
    float mSlope;                // id 48
    float mSlopeIntercept;       // second result of the slope fit
    float mParam51;              // id 51
    float mMaxSlope;             // id 11
    float mMinSlope;             // id 12
    float mTMaxSlope;            // id 13
    float mTMinSlope;            // id 14
    float mAMaxSlope;            // id 15
    float mAMinSlope;            // id 16
    float mWidth;                // id 9
    float mWidthAt[9];           // ids 23 to 31: widths at 10 % to 90 %
    float mPeriod;               // id 32
    float mAPD[9];               // ids 34 to 42: APD10 to APD90
    float mTRise;                // id 17
    float mTFall;                // id 18
    float mSlopeRise;            // id 19
    float mSlopeFall;            // id 20
    float mMaxNegSlope;          // id 52
    float mTriangulation;        // id 43
    float mPlateauV1;            // id 44
    float mPlateauV2;            // id 45
    float mPopSpikeHeight;       // id 49
    float mPopSpikeArea;         // id 50
    float mAHPWidth;             // id 53
    float mAHPArea;              // id 54
    float mAPDtot;               // id 55
    float mPeakArea;             // id 56
    float mTEnd;                 // id 57
    int32_t mHalfLevelFirstTick; // first tick of the 50 % level crossing
    int32_t mHalfLevelLastTick;  // last tick of the 50 % level crossing
    int32_t mPadFCalc;
};

static_assert(sizeof(EventFCalc) == 344);
NX_RECORD_OFFSET(EventFCalc, mCount, 112)
NX_RECORD_OFFSET(EventFCalc, mTStart, 116)
NX_RECORD_OFFSET(EventFCalc, mTimeToPeak, 120)
NX_RECORD_OFFSET(EventFCalc, mAPeak, 124)
NX_RECORD_OFFSET(EventFCalc, mHeight, 128)
NX_RECORD_OFFSET(EventFCalc, mArea, 132)
NX_RECORD_OFFSET(EventFCalc, mTau, 136)
NX_RECORD_OFFSET(EventFCalc, mTauA, 140)
NX_RECORD_OFFSET(EventFCalc, mTauB, 144)
NX_RECORD_OFFSET(EventFCalc, mValueAt, 148)
NX_RECORD_OFFSET(EventFCalc, mLatency, 152)
NX_RECORD_OFFSET(EventFCalc, mSlope, 156)
NX_RECORD_OFFSET(EventFCalc, mSlopeIntercept, 160)
NX_RECORD_OFFSET(EventFCalc, mParam51, 164)
NX_RECORD_OFFSET(EventFCalc, mMaxSlope, 168)
NX_RECORD_OFFSET(EventFCalc, mMinSlope, 172)
NX_RECORD_OFFSET(EventFCalc, mTMaxSlope, 176)
NX_RECORD_OFFSET(EventFCalc, mTMinSlope, 180)
NX_RECORD_OFFSET(EventFCalc, mAMaxSlope, 184)
NX_RECORD_OFFSET(EventFCalc, mAMinSlope, 188)
NX_RECORD_OFFSET(EventFCalc, mWidth, 192)
NX_RECORD_OFFSET(EventFCalc, mWidthAt, 196)
NX_RECORD_OFFSET(EventFCalc, mPeriod, 232)
NX_RECORD_OFFSET(EventFCalc, mAPD, 236)
NX_RECORD_OFFSET(EventFCalc, mTRise, 272)
NX_RECORD_OFFSET(EventFCalc, mTFall, 276)
NX_RECORD_OFFSET(EventFCalc, mSlopeRise, 280)
NX_RECORD_OFFSET(EventFCalc, mSlopeFall, 284)
NX_RECORD_OFFSET(EventFCalc, mMaxNegSlope, 288)
NX_RECORD_OFFSET(EventFCalc, mTriangulation, 292)
NX_RECORD_OFFSET(EventFCalc, mPlateauV1, 296)
NX_RECORD_OFFSET(EventFCalc, mPlateauV2, 300)
NX_RECORD_OFFSET(EventFCalc, mPopSpikeHeight, 304)
NX_RECORD_OFFSET(EventFCalc, mPopSpikeArea, 308)
NX_RECORD_OFFSET(EventFCalc, mAHPWidth, 312)
NX_RECORD_OFFSET(EventFCalc, mAHPArea, 316)
NX_RECORD_OFFSET(EventFCalc, mAPDtot, 320)
NX_RECORD_OFFSET(EventFCalc, mPeakArea, 324)
NX_RECORD_OFFSET(EventFCalc, mTEnd, 328)
NX_RECORD_OFFSET(EventFCalc, mHalfLevelFirstTick, 332)
NX_RECORD_OFFSET(EventFCalc, mHalfLevelLastTick, 336)

} // namespace NX::Enum
