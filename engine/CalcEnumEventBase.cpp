/*
 * Answers which class object made an enumerator, and recognises the module's own enumerators
 * behind a host stream. FromStream queries for a private IID that InternalQueryInterface answers
 * with the object itself. A static initialiser hands that lookup to EEH3, so event cursors can use
 * it.
 */
#include "engine/CalcEnumEventBase.h"

#include "base/XKVT.h"
#include "engine/EventWrapper.h"
#include "platform/hostapi/ComRef.h"

namespace CalcEnums {

HRESULT CalcEnumEventBase::GetClassId(long* classId)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        unsigned long id = 0;
        // Without a class object the id stays 0 and the call still succeeds.
        if (mClassObject)
            mClassObject->GetClassId(&id);
        if (classId)
            *classId = static_cast<long>(id);
        return S_OK;
    });
}

HRESULT CalcEnumEventBase::GetClassObject(IHUXClassObject** classObject)
{
    // The caller receives a counted reference, or null together with S_OK.
    if (classObject) {
        *classObject = mClassObject;
        if (mClassObject)
            mClassObject->AddRef();
    }
    return S_OK;
}

void* CalcEnumEventBase::InternalQueryInterface(REFIID iid)
{
    if (iid == IID_ModuleCalcEnum)
        return this;
    return SimpleUnknownImp2::InternalQueryInterface(iid);
}

CalcEnumEventBase* CalcEnumEventBase::FromStream(IEnumEventEx* stream)
{
    if (!stream)
        return nullptr;
    void* p = nullptr;
    if (FAILED(stream->QueryInterface(IID_ModuleCalcEnum, &p)) || !p)
        return nullptr;
    // The cast is valid only because InternalQueryInterface returns exactly a CalcEnumEventBase
    // pointer for this IID.
    auto* self = static_cast<CalcEnumEventBase*>(p);
    // The caller's stream reference keeps the object alive: the query's own one goes here.
    const auto queried = ComRef<ICalcEnum>::Adopt(self);
    return self;
}

namespace {

ICalcEnum* LookUpModuleCalcEnum(IEnumEventEx* stream)
{
    return CalcEnumEventBase::FromStream(stream);
}

// Event cursors move a nested enumerator of this module by its ICalcEnum::SetStartPosition.
const bool gLookupInstalled = (EEH3::SetModuleCalcEnumLookup(&LookUpModuleCalcEnum), true);

} // namespace

} // namespace CalcEnums
