#include "traceplot/UnitMapper.h"

#include <new>

namespace DrevikDraw {

void DeleteUnitMapper(UnitMapper* mapper) noexcept
{
    // The implementations run no destructor: the memory is all there is to free.
    ::operator delete(static_cast<void*>(mapper));
}

double UnitPrefixFactor(int index)
{
    static constexpr double kFactors[15] = {1.0, 1.0,  1e18, 1e15, 1e12,  1e9,   1e6,  1e3,
                                            1.0, 1e-3, 1e-6, 1e-9, 1e-12, 1e-15, 1e-18};
    return index >= 0 && index < 15 ? kFactors[index] : 1.0;
}

} // namespace DrevikDraw
