#include "engine/EventBCalcBase.h"

#include <algorithm>
#include <bit>

namespace NX::Enum {

namespace {
// The exponent bits of a float: all ones for infinities, NaNs and the unset marker.
constexpr uint32_t kFloatExponentBits = 0x7F800000u;
} // namespace

int32_t EventBCalcBase::GetStartBound() const
{
    int32_t bound = mTick;
    if (mStimulusTick >= 0)
        bound = std::min(bound, mStimulusTick);
    // Finite: the exponent bits are not all ones (so neither the unset marker nor any NaN).
    if ((std::bit_cast<uint32_t>(mBaseline) & kFloatExponentBits) != kFloatExponentBits)
        bound = std::min(bound, mBaselineEndTick - 1);
    return bound;
}

} // namespace NX::Enum
