/*
 * Answers the framework's questions about a function from its descriptor: names, description,
 * category and type id. The type id is computed on first use and cached in the descriptor, which
 * GetClassId relies on. Calls that build strings or reach the type registry run inside
 * CallAtBoundary, and a null result pointer is accepted throughout.
 */
#include "engine/CalcEnumClassBase2.h"
#include "platform/owl/UniqueHandle.h"

#include "base/String.h"
#include "base/XKVT.h"
#include "hostclient/TypeIdClass.h"

namespace CalcEnums {

unsigned long CalcEnumClassBase2::GetTypeId()
{
    // Whoever computes it first stores the same value as any later one would.
    long id = mDescriptor->mTypeId.load(std::memory_order_acquire);
    // Zero means not computed yet.
    if (id == 0) {
        const unsigned short index = FetchTypeIndex(*mDescriptor->mClassGuid);
        // The registry's index fills the high 16 bits: index 0x12 with sub id 3 gives 0x00120003.
        id = static_cast<long>((static_cast<unsigned long>(index) << 16) | mDescriptor->mSubId);
        mDescriptor->mTypeId.store(id, std::memory_order_release);
    }
    return static_cast<unsigned long>(id);
}

HRESULT CalcEnumClassBase2::GetClassId(unsigned long* classId)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        // Computed even for a null classId, so a registry failure still surfaces.
        const unsigned long id = GetTypeId();
        if (classId)
            *classId = id;
        return S_OK;
    });
}

HRESULT CalcEnumClassBase2::GetCategory(const GUID** category)
{
    if (category)
        *category = &kCalcEnumCategory;
    return S_OK;
}

HRESULT CalcEnumClassBase2::GetName(BSTR* name)
{
    if (!name)
        return S_OK;
    OWL::ReplaceBstr(name);
    const wchar_t* text = mDescriptor->mName;
    // An empty name succeeds without allocating; for other text, null from SysAllocString means
    // out of memory.
    if (text && *text) {
        *name = SysAllocString(text);
        if (!*name)
            return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CalcEnumClassBase2::IsCategory(const GUID* category)
{
    if (category == &kCalcEnumCategory || (category && *category == kCalcEnumCategory))
        return S_OK;
    // S_FALSE is a success code, so callers must compare with S_OK, not use SUCCEEDED.
    return S_FALSE;
}

HRESULT CalcEnumClassBase2::GetFunctionName(IAutoKVTString** name)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        // The temporary String dies here, so the caller needs a reference of its own.
        if (name)
            *name = KVT::String(mDescriptor->mName).GetInterfaceAddRef();
        return S_OK;
    });
}

HRESULT CalcEnumClassBase2::GetDescription(IAutoKVTString** description)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (description)
            *description = KVT::String(mDescriptor->mDescription).GetInterfaceAddRef();
        return S_OK;
    });
}

HRESULT CalcEnumClassBase2::GetReserved(long* value)
{
    if (value)
        *value = mDescriptor->mReserved;
    return S_OK;
}

HRESULT CalcEnumClassBase2::Reserved10(void*, void*, void*, void*, void*, void*, void** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

} // namespace CalcEnums
