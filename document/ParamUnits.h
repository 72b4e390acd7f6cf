// The unit in which a parameter is shown, made from the source channel's unit.
#pragma once

#include "base/PrefixedUnit.h"

#include <cstdint>

namespace NX::Doc {

// Times in s (or ms), counts and time stamps without a unit, levels in the source unit, areas
// in unit.s and slopes in unit/s with the source prefix; "?" for ids without a rule.
KVT::PrefixedUnit GetParamUnits(const KVT::PrefixedUnit& source, int32_t id);

} // namespace NX::Doc
