// The unit object of a prefixed unit, made by the host's calculation service.
#include "base/PrefixedUnit.h"

#include "base/String.h"
#include "hostclient/CalcServiceAccessor.h"

namespace KVT {

HRESULT PrefixedUnit::CreateUnitObject(IUnknown** unit) const
{
    if (!unit)
        return E_POINTER;
    *unit = nullptr;
    ICalcService* service = CalcServiceAccessor::Get();
    if (!service)
        return E_FAIL;
    const String text(mUnit);
    return service->CreateUnitObject(GetPrefixCode(), text.GetInterface(), 0, unit);
}

}  // namespace KVT
