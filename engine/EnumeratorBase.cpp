/*
 * Supplies the default unit text, with a reference added for the caller.
 */
#include "engine/EnumeratorBase.h"

#include "base/String.h"

namespace EEH3 {

IAutoKVTString* EnumeratorBase::GetUnitsText()
{
    return KVT::String(L"?").GetInterfaceAddRef();
}

} // namespace EEH3
