/*
 * Passes a unit's prefix code and text to the calculation service, which makes the object; a
 * missing service gives E_FAIL with *object null.
 */
#include "hostclient/PrefixedUnitObject.h"

#include "base/String.h"
#include "hostclient/CalcServiceAccessor.h"

namespace KVT {

HRESULT CreateUnitObject(const PrefixedUnit& unit, IUnknown** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ICalcService* service = CalcServiceAccessor::Get();
    if (!service)
        return E_FAIL;
    const String text(unit.GetUnit());
    return service->CreateUnitObject(unit.GetPrefixCode(), text.GetInterface(), 0, object);
}

} // namespace KVT
