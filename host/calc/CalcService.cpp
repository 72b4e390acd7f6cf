/*
 * Makes unit objects and formula sources for the host and registers their makers with the
 * framework. InstallCalcService looks up the type indexes, builds the service and the class, and
 * registers the service, the class and the formula calculations in that order. From then on
 * CreateEnum asks the service for a function table and gives it to each new FormulaSource. The
 * factory methods clear their output first and turn exceptions into HRESULTs.
 */
#include "host/calc/CalcService.h"
#include "platform/owl/UniqueHandle.h"

#include "base/String.h"
#include "host/calc/FormulaCalculation.h"
#include "host/calc/FormulaSource.h"

#include <limits>
#include <new>

namespace Host::Calc {

namespace {

// Used when the caller gives no range, and as the base that CreateUnitObject copies.
constexpr HostChannelRange kOpenRange = {
    1.0, 0.0, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 2, 1, 0};

} // namespace

UnitObject::UnitObject(LONG prefixCode, std::wstring unit, const HostChannelRange& range)
    : mPrefixCode(prefixCode), mUnit(std::move(unit)), mRange(range)
{
}

// Either output may be null when the caller does not want it. The string comes with a reference
// that the caller must release.
HRESULT UnitObject::GetUnit(LONG* prefixCode, IAutoKVTString** unit)
{
    if (prefixCode)
        *prefixCode = mPrefixCode;
    if (unit) {
        try {
            *unit = KVT::String(mUnit).GetInterfaceAddRef();
        } catch (...) {
            *unit = nullptr;
            // The prefix code has already been written by now, so only the unit is missing on this
            // failure.
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

HRESULT UnitObject::GetRange(HostChannelRange* range)
{
    if (!range)
        return E_POINTER;
    *range = mRange;
    return S_OK;
}

// Builds a new table on each call. A formula source keeps the one it was made with, so a class
// object registered later shows only in sources made after it.
std::shared_ptr<const FunctionTable> CalcService::Functions() const
{
    auto table = std::make_shared<FunctionTable>();
    for (const auto& classObject : mObjects.ClassObjects())
        table->Add(classObject.Get());
    return table;
}

HRESULT CalcService::CreateChannelSettings(LONG, const HostChannelRange* range, IAutoKVTString* unit, LONG,
                                           LONG, IUnknown** settings)
{
    if (!settings)
        return E_POINTER;
    *settings = nullptr;
    try {
        // The prefix code comes from the range, since this call has no argument of its own for it.
        const HostChannelRange r = range ? *range : kOpenRange;
        *settings =
            static_cast<IHostUnitInfo*>(new UnitObject(r.prefixCode, KVT::String(unit).ToWString(), r));
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CalcService::CreateUnitObject(LONG prefixCode, IAutoKVTString* unit, LONG, IUnknown** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    try {
        // A copy, because the constant is shared. The code goes into both places: with prefixCode
        // 3, GetUnit and GetRange both report 3.
        HostChannelRange range = kOpenRange;
        range.prefixCode = prefixCode;
        *object =
            static_cast<IHostUnitInfo*>(new UnitObject(prefixCode, KVT::String(unit).ToWString(), range));
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

void* FormulaSourceClass::FindInterface(REFIID iid)
{
    if (iid == IID_IHUXClassObject)
        return static_cast<IHUXClassObject*>(this);
    return ComObject::FindInterface(iid);
}

HRESULT FormulaSourceClass::GetClassId(unsigned long* classId)
{
    if (!classId)
        return E_POINTER;
    *classId = mClassId;
    return S_OK;
}

// Hands out the address of a constant that lives as long as the module; the caller must not free
// it.
HRESULT FormulaSourceClass::GetCategory(const GUID** category)
{
    if (!category)
        return E_POINTER;
    *category = &kFormulaSourceClassGUID;
    return S_OK;
}

HRESULT FormulaSourceClass::GetName(BSTR* name)
{
    if (!name)
        return E_POINTER;
    OWL::ReplaceBstr(name);
    *name = SysAllocString(L"Formula");
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT FormulaSourceClass::IsCategory(const GUID* category)
{
    // A null or foreign category gives S_FALSE, which SUCCEEDED accepts, so callers must compare
    // with S_OK.
    return category && *category == kFormulaSourceClassGUID ? S_OK : S_FALSE;
}

HRESULT FormulaSourceClass::GetFunctionName(IAutoKVTString** name)
{
    if (!name)
        return E_POINTER;
    *name = KVT::String(L"Formula").GetInterfaceAddRef();
    return S_OK;
}

HRESULT FormulaSourceClass::GetDescription(IAutoKVTString** description)
{
    if (!description)
        return E_POINTER;
    *description = KVT::String(L"Arithmetic expression over channels").GetInterfaceAddRef();
    return S_OK;
}

HRESULT FormulaSourceClass::GetReserved(long* value)
{
    if (!value)
        return E_POINTER;
    *value = 0;
    return S_OK;
}

// Clears the output even though it fails, so the caller is not left with a stray pointer.
HRESULT FormulaSourceClass::Reserved10(void*, void*, void*, void*, void*, void*, void** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

// The source gets this class's id and the class object itself, besides the data file and the
// functions registered at this moment.
HRESULT FormulaSourceClass::CreateEnum(IHostDataFile* dataFile, ICalcEnum** calcEnum)
{
    if (!calcEnum)
        return E_POINTER;
    *calcEnum = nullptr;
    try {
        auto* source = new FormulaSource(dataFile, mService->Functions(), mClassId);
        source->SetClassObject(this);
        *calcEnum = source;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT FormulaSourceClass::CreateEnumAggregated(IUnknown* outer, IHostDataFile* dataFile, IUnknown** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Aggregation is refused before anything is made, with the output already null.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    ComRef<ICalcEnum> created;
    const HRESULT hr = CreateEnum(dataFile, created.Out());
    if (FAILED(hr))
        return hr;
    // QueryInterface adds the caller's reference, and the local one is released on return, so the
    // caller is left with its own.
    return created->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(object));
}

HRESULT InstallCalcService(Framework& framework)
{
    try {
        const unsigned short serviceIndex = framework.Types().IndexOf(kCalcServiceGUID);
        const unsigned short classIndex = framework.Types().IndexOf(kFormulaSourceClassGUID);
        // Index 0 counts as an unknown type, so nothing is registered unless both types are known.
        if (serviceIndex == 0 || classIndex == 0)
            return E_FAIL;
        auto service = ComRef<CalcService>::Adopt(new CalcService(framework.Objects()));
        // The type index fills the upper 16 bits of an id: index 5 gives 0x50000. The cast comes
        // before the shift because an unsigned short would be promoted to int, which 0x8000
        // shifted by 16 does not fit.
        auto formulas = ComRef<FormulaSourceClass>::Adopt(
            new FormulaSourceClass(*service.Get(), static_cast<unsigned long>(classIndex) << 16));
        HRESULT hr = framework.Objects().RegisterService(static_cast<unsigned long>(serviceIndex) << 16,
                                                         static_cast<ICalcService*>(service.Get()));
        // Each step runs only if the one before succeeded, and hr carries the first failure to the
        // caller.
        if (SUCCEEDED(hr))
            hr = framework.Objects().RegisterClassObject(static_cast<ICalcEnumClass2*>(formulas.Get()));
        if (SUCCEEDED(hr))
            hr = InstallFormulaCalculations(framework, *service.Get());
        return hr;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace Host::Calc
