// The host's unit object of a prefixed unit, made by the host's calculation service.
#pragma once

#include "base/PrefixedUnit.h"

#include <unknwn.h>

namespace KVT {

// *object is set to null, then filled by the calculation service with the unit's object;
// without the service it stays null.
HRESULT CreateUnitObject(const PrefixedUnit& unit, IUnknown** object);

} // namespace KVT
