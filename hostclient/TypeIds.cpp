/*
 * Turns GUIDs and small numbers into the ids that the framework uses at run time. FetchTypeIndex
 * asks the registry for a GUID's index, the templates keep the answer, and the getters put their
 * own number into the low half. Until a family's index has been fetched, its getters need a
 * reachable registry and can throw. GetHostFixedEventId stands apart and returns a constant.
 */
#include "hostclient/TypeIds.h"

#include "base/XKVT.h"
#include "hostclient/HostAccessors.h"
#include "platform/hostapi/FrameworkIds.h"

unsigned short FetchTypeIndex(const GUID& type)
{
    ITypeRegistry* registry = TypeRegistryAccessor::Get();
    // The throw leaves the callers' static locals uninitialised; a returned 0 would stay for the
    // whole process.
    if (!registry)
        throw XKVT(REGDB_E_CLASSNOTREG);
    unsigned short index = 0;
    // A failure code does become 0, and the statics keep it: an id of that family is then its bare
    // number.
    if (FAILED(registry->GetTypeIndex(&type, &index)))
        index = 0;
    return index;
}

unsigned long GetNXDocTypeId()
{
    return TypeIdClass<&NX::NXDocGUID, 0>::GetTypeId();
}
// With a type index of 0x1234 this is 0x12340001, the same value as NXCopyToDataSheetMsgId, which
// shares the GUID and the number.
unsigned long GetNXDocCommandId1()
{
    return TypeIdClass<&NX::NXDocGUID, 1>::GetTypeId();
}
unsigned long GetNXDocCommandId2()
{
    return TypeIdClass<&NX::NXDocGUID, 2>::GetTypeId();
}
unsigned long GetNXDocCommandId4()
{
    return TypeIdClass<&NX::NXDocGUID, 4>::GetTypeId();
}
unsigned long GetNXDocCommandId6()
{
    return TypeIdClass<&NX::NXDocGUID, 6>::GetTypeId();
}
unsigned long GetNXDocCommandId7()
{
    return TypeIdClass<&NX::NXDocGUID, 7>::GetTypeId();
}
unsigned long GetNXDocCommandId8()
{
    return TypeIdClass<&NX::NXDocGUID, 8>::GetTypeId();
}
unsigned long GetNXDocCommandId9()
{
    return TypeIdClass<&NX::NXDocGUID, 9>::GetTypeId();
}
unsigned long GetNXDocCommandId10()
{
    return TypeIdClass<&NX::NXDocGUID, 10>::GetTypeId();
}
unsigned long GetNXDocCommandId12()
{
    return TypeIdClass<&NX::NXDocGUID, 12>::GetTypeId();
}

unsigned long GetFormulaSourceTypeId()
{
    return TypeIdClass<&kFormulaSourceGUID, 0>::GetTypeId();
}
unsigned long GetHostPropertyId2()
{
    return TypeIdClass<&kHostPropertyGUID, 2>::GetTypeId();
}
unsigned long GetHostPropertyId18()
{
    return TypeIdClass<&kHostPropertyGUID, 18>::GetTypeId();
}
unsigned long GetHostDocEventId4()
{
    return TypeIdClass<&kHostDocEventGUID, 4>::GetTypeId();
}
unsigned long GetHostDocEventId8()
{
    return TypeIdClass<&kHostDocEventGUID, 8>::GetTypeId();
}
unsigned long GetHostDocEventId6()
{
    return TypeIdClass<&kHostDocEventGUID, 6>::GetTypeId();
}
unsigned long GetHostDocEventId14()
{
    return TypeIdClass<&kHostDocEventGUID, 14>::GetTypeId();
}
unsigned long GetHostDocEventId16()
{
    return TypeIdClass<&kHostDocEventGUID, 16>::GetTypeId();
}
// The number is decimal: with type index 0x1234, 18 gives 0x12340012.
unsigned long GetHostDocEventId18()
{
    return TypeIdClass<&kHostDocEventGUID, 18>::GetTypeId();
}
unsigned long GetHostDocEventId20()
{
    return TypeIdClass<&kHostDocEventGUID, 20>::GetTypeId();
}
unsigned long GetHostDocEventId22()
{
    return TypeIdClass<&kHostDocEventGUID, 22>::GetTypeId();
}
unsigned long GetHostDocEventId34()
{
    return TypeIdClass<&kHostDocEventGUID, 34>::GetTypeId();
}
unsigned long GetHostDocEventId44()
{
    return TypeIdClass<&kHostDocEventGUID, 44>::GetTypeId();
}

// Returns the key it was given, so that the call can stand as an argument; key must not be null.
HostNotificationKey* GetHostDocEventId52(HostNotificationKey* key, std::uint64_t value)
{
    key->id = TypeIdClass<&kHostDocEventGUID, 52>::GetTypeId();
    key->value = value;
    return key;
}

// A family of its own: only the type index tells number 6 here from number 6 of the document
// events.
unsigned long GetHostChildEventId5()
{
    return TypeIdClass<&kHostChildObjectGUID, 5>::GetTypeId();
}
unsigned long GetHostChildEventId6()
{
    return TypeIdClass<&kHostChildObjectGUID, 6>::GetTypeId();
}
unsigned long GetHostChildEventId7()
{
    return TypeIdClass<&kHostChildObjectGUID, 7>::GetTypeId();
}
unsigned long GetHostFixedEventId()
{
    return kFrameworkDocumentReadyEvent;
}
