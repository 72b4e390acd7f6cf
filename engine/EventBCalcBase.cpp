#include "engine/EventBCalcBase.h"

#include <algorithm>
#include <bit>

namespace NX::Enum {

int32_t EventBCalcBase::GetStartBound() const
{
    int32_t bound = mTick;
    if (mStimulusTick >= 0)
        bound = std::min(bound, mStimulusTick);
    // Finite: the exponent bits are not all ones (so neither the unset marker nor any NaN).
    if ((std::bit_cast<uint32_t>(mBaseline) & 0x7F800000u) != 0x7F800000u)
        bound = std::min(bound, mBaselineEndTick - 1);
    return bound;
}

} // namespace NX::Enum
