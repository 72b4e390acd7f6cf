// The bounce and find checks with a fixed random seed, so that they visit the same
// positions on every run: the bounce for NX::Enum::EventPkStm, the find for EventPkStm and
// EventBCalcBase.
#pragma once

#include "selfcheck/EnumTestConfig.h"

class ETB;

namespace Norvex::Enum {

template <class E> void DeterministicBounceTest(ETB& test, const EnumTestConfig& config);
template <class E> void DeterministicFindTest(ETB& test, const EnumTestConfig& config);

} // namespace Norvex::Enum
