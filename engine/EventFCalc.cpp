/*
 * Clears the per-peak record and reads its parameters by id. GetValue looks up a byte offset in a
 * table built at compile time and copies the float found there, so the table must agree with the
 * field offsets checked in the header.
 */
#include "engine/EventFCalc.h"

#include <array>
#include <cstring>

namespace NX::Enum {

namespace {

// Offset of the float field of each parameter id 0 to 57; 0 where the id has no field.
// Ids 1 (an integer count) and 58 (not stored) are answered apart.
constexpr std::array<uint16_t, EventFCalc::kMaxParamId> MakeParamOffsets()
{
    // Zero can mark an id without a field because no float parameter lies at the start of the
    // record.
    std::array<uint16_t, EventFCalc::kMaxParamId> o{};
    o[0] = 116;
    o[2] = 36;
    o[3] = 120;
    o[4] = 124;
    o[5] = 128;
    o[9] = 192;
    o[10] = 132;
    o[11] = 168;
    o[12] = 172;
    o[13] = 176;
    o[14] = 180;
    o[15] = 184;
    o[16] = 188;
    o[17] = 272;
    o[18] = 276;
    o[19] = 280;
    o[20] = 284;
    o[21] = 88;
    // Ids 23 to 31 run from offset 196 to 228 and ids 34 to 42 from 236 to 268, in steps of one
    // float.
    for (int k = 0; k < 9; ++k) {
        o[23 + k] = static_cast<uint16_t>(196 + 4 * k);
        o[34 + k] = static_cast<uint16_t>(236 + 4 * k);
    }
    o[32] = 232;
    o[33] = 136;
    o[43] = 292;
    o[44] = 296;
    o[45] = 300;
    o[46] = 148;
    o[47] = 152;
    o[48] = 156;
    o[49] = 304;
    o[50] = 308;
    o[51] = 164;
    o[52] = 288;
    o[53] = 312;
    o[54] = 316;
    o[55] = 320;
    o[56] = 324;
    o[57] = 328;
    return o;
}

constexpr auto kParamOffsets = MakeParamOffsets();

} // namespace

// Ids 2 and 21 lie in the base records and are not touched here.
void EventFCalc::ResetValues()
{
    mCount = -1;
    mHalfLevelFirstTick = kUnsetTick;
    mHalfLevelLastTick = kUnsetTick;
    const float unset = UnsetFloat();
    for (float* f : {&mTStart,    &mTimeToPeak,     &mAPeak,        &mHeight,        &mArea,
                     &mTau,       &mValueAt,        &mLatency,      &mSlope,         &mParam51,
                     &mMaxSlope,  &mMinSlope,       &mTMaxSlope,    &mTMinSlope,     &mAMaxSlope,
                     &mAMinSlope, &mWidth,          &mPeriod,       &mTRise,         &mTFall,
                     &mSlopeRise, &mSlopeFall,      &mMaxNegSlope,  &mTriangulation, &mPlateauV1,
                     &mPlateauV2, &mPopSpikeHeight, &mPopSpikeArea, &mAHPWidth,      &mAHPArea,
                     &mAPDtot,    &mPeakArea,       &mTEnd})
        *f = unset;
    for (int k = 0; k < 9; ++k) {
        mWidthAt[k] = unset;
        mAPD[k] = unset;
    }
}

float EventFCalc::GetValue(int paramId) const
{
    // As unsigned, a negative id becomes a huge one, so the single size test below rejects it too.
    const unsigned id = static_cast<unsigned>(paramId);
    if (id == 1)
        return static_cast<float>(mCount);
    if (id == static_cast<unsigned>(kTimeDateParamId))
        return 0.0f;
    // Ids 1 and 58 must be answered before this test: the first has a zero offset and the second
    // lies just past the table, so both would give -1.
    if (id >= kParamOffsets.size() || kParamOffsets[id] == 0)
        return -1.0f;
    float value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(this) + kParamOffsets[id], sizeof value);
    return value;
}

} // namespace NX::Enum
