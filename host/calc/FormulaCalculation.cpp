/*
 * Carries a formula from its texts to a host object and offers the class objects that create the
 * parts. A settings object holds the expression and unit, filled from a stream or by a caller; a
 * calculation pulls them out through IHostFormulaSettings and passes them to its target's Install
 * along with the service's function table. The calculation class looks up that target in a channel
 * list, and gives a recorded channel a calculation of another type. InstallFormulaCalculations
 * registers both classes and needs the type of kFormulaCalcGUID to be known to the framework
 * beforehand.
 */
#include "host/calc/FormulaCalculation.h"
#include "platform/owl/UniqueHandle.h"

#include "base/String.h"
#include "host/chancalc/FormulaChannelCalc.h"
#include "host/com/ComGuard.h"
#include "host/com/KVTText.h"
#include "platform/hostapi/IBinInStream.h"
#include "platform/hostapi/IBinOutStream.h"
#include "platform/hostapi/IHostChannelList.h"
#include "platform/hostapi/IHostDocumentInfo.h"

#include <new>

namespace Host::Calc {

namespace {

HRESULT HandOut(const wchar_t* text, IAutoKVTString** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The out pointer is already null here, so a failure while the string is being built leaves
    // the caller with null rather than a stale pointer.
    return Guard([&] {
        *out = KVT::String(text).GetInterfaceAddRef();
        return S_OK;
    });
}

// Gives the caller a newly allocated BSTR to free. The slot is treated as in and out, since its
// present content goes to ReplaceBstr first, so callers must initialise it.
HRESULT SetName(BSTR* name, const wchar_t* text)
{
    if (!name)
        return E_POINTER;
    OWL::ReplaceBstr(name);
    *name = SysAllocString(text);
    // SysAllocString also returns null for null text, but the callers here pass literals, so null
    // can only mean that memory ran out.
    return *name ? S_OK : E_OUTOFMEMORY;
}

} // namespace

// FormulaSettings

HRESULT FormulaSettings::Load(IBinInStream* stream)
{
    if (!stream)
        return E_POINTER;
    return Guard([&] {
        // The reads go into locals and the members are assigned only after all three have
        // succeeded.
        KVT::String text, units;
        int32_t flags = 0;
        HRESULT hr;
        {
            // The wrapper lives just for this block, so it is gone before text is converted below;
            // the same holds for outUnits.
            KVT::StringOutParam outText(text);
            hr = stream->ReadString(outText);
        }
        if (SUCCEEDED(hr)) {
            KVT::StringOutParam outUnits(units);
            hr = stream->ReadString(outUnits);
        }
        if (SUCCEEDED(hr))
            hr = stream->ReadLong(&flags);
        // A short or damaged stream leaves the settings as they were.
        if (FAILED(hr))
            return hr;
        mText = text.ToWString();
        mUnits = units.ToWString();
        mFlags = flags;
        return S_OK;
    });
}

// Writes text, units and flags in the order in which Load reads them; the two must change
// together. The display values from SetChannelTexts are not part of the stream.
HRESULT FormulaSettings::Save(IBinOutStream* stream)
{
    if (!stream)
        return E_POINTER;
    return Guard([&] {
        HRESULT hr = stream->WriteString(KVT::String(mText).GetInterface());
        if (SUCCEEDED(hr))
            hr = stream->WriteString(KVT::String(mUnits).GetInterface());
        if (SUCCEEDED(hr))
            hr = stream->WriteLong(mFlags);
        return hr;
    });
}

HRESULT FormulaSettings::GetClassId(long* classId)
{
    if (!classId)
        return E_POINTER;
    *classId = static_cast<long>(mClassId);
    return S_OK;
}

HRESULT FormulaSettings::SetTexts(IAutoKVTString* text, IAutoKVTString* units, LONG flags)
{
    return Guard([&] {
        // Both conversions finish before either member changes. If one throws, the old text and
        // unit stay together, as the moves below cannot fail.
        std::wstring t = TextOf(text);
        std::wstring u = TextOf(units);
        mText = std::move(t);
        mUnits = std::move(u);
        mFlags = flags;
        return S_OK;
    });
}

// Either pointer may be null when the caller wants just one of the texts. The units slot is
// cleared first, so it is null even when handing out the expression fails.
HRESULT FormulaSettings::GetTexts(IAutoKVTString** text, IAutoKVTString** units)
{
    if (units)
        *units = nullptr;
    HRESULT hr = text ? HandOut(mText.c_str(), text) : S_OK;
    if (SUCCEEDED(hr) && units)
        hr = HandOut(mUnits.c_str(), units);
    return hr;
}

HRESULT FormulaSettings::SetChannelTexts(IAutoKVTString* text, IAutoKVTString* units, double top,
                                         double bottom, LONG decimals, LONG flags)
{
    const HRESULT hr = SetTexts(text, units, flags);
    // The display values follow the texts: when SetTexts fails, the earlier range and decimals
    // stay in force too.
    if (SUCCEEDED(hr)) {
        mTop = top;
        mBottom = bottom;
        mDecimals = decimals;
    }
    return hr;
}

// FormulaSettingsClass

void* FormulaSettingsClass::FindInterface(REFIID iid)
{
    // ComObject is given just the derived interface, so the id of its base interface has to be
    // answered here.
    if (iid == IID_IHUXClassObject)
        return static_cast<IHUXClassObject*>(this);
    return ComObject::FindInterface(iid);
}

HRESULT FormulaSettingsClass::GetClassId(unsigned long* classId)
{
    if (!classId)
        return E_POINTER;
    *classId = mClassId;
    return S_OK;
}

HRESULT FormulaSettingsClass::GetCategory(const GUID** category)
{
    if (!category)
        return E_POINTER;
    *category = &kCalcSettingsCategory;
    return S_OK;
}

HRESULT FormulaSettingsClass::GetName(BSTR* name)
{
    return SetName(name, L"FormulaSettings");
}

HRESULT FormulaSettingsClass::IsCategory(const GUID* category)
{
    // A null or foreign category is an answer, not an error. S_FALSE passes SUCCEEDED, so callers
    // must compare with S_OK.
    return category && *category == kCalcSettingsCategory ? S_OK : S_FALSE;
}

HRESULT FormulaSettingsClass::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return Guard([&] {
        // The local reference ends with this block. The caller keeps the object through the
        // reference QueryInterface adds, and an unsupported iid lets the new object go again.
        auto settings = ComRef<FormulaSettings>::Adopt(new FormulaSettings(mClassId));
        return settings->QueryInterface(iid, object);
    });
}

// FormulaCalculation

FormulaCalculation::FormulaCalculation(HostObject& target, CalcService& service, unsigned long classId)
    : mTarget(&target), mService(&service), mClassId(classId)
{
}

HRESULT FormulaCalculation::GetTypeId(unsigned long* typeId)
{
    if (!typeId)
        return E_POINTER;
    *typeId = mClassId;
    return S_OK;
}

HRESULT FormulaCalculation::Detach()
{
    // The references to target and service are kept, because InstallLike still needs the service
    // after a detach.
    mDetached = true;
    return S_OK;
}

HRESULT FormulaCalculation::SetSettings(IUnknown* settings, LONG)
{
    if (!settings)
        return E_POINTER;
    if (mDetached)
        return E_UNEXPECTED;
    // Settings are recognised by interface, not by class, so any object that implements
    // IHostFormulaSettings will do.
    ComRef<IHostFormulaSettings> formula;
    if (FAILED(settings->QueryInterface(IID_IHostFormulaSettings, formula.OutVoid())) || !formula)
        return E_NOINTERFACE;
    return Guard([&] {
        KVT::String text, units;
        HRESULT hr;
        {
            KVT::StringOutParam outText(text), outUnits(units);
            hr = formula->GetTexts(outText, outUnits);
        }
        if (FAILED(hr))
            return hr;
        // The function table is fetched at each installation, so the expression binds against the
        // functions the service offers at this moment. Install's result goes back unchanged, which
        // is how the caller learns of an expression that does not bind.
        const auto functions = mService->Functions();
        return mTarget->Install(text.ToWString(), units.ToWString(), functions, this);
    });
}

HRESULT FormulaCalculation::InstallLike(HostObject& copy, const HostObject& original) const
{
    return Guard([&] {
        // The new calculation is bound to the copy but shares the service and class id. The
        // expression is installed with the original's own function table, not the service's
        // present one, so both objects resolve function names alike.
        auto like =
            ComRef<FormulaCalculation>::Adopt(new FormulaCalculation(copy, *mService.Get(), mClassId));
        // Copied so that the twin of a detached calculation refuses new settings as well.
        like->mDetached = mDetached;
        return copy.Install(original.Expression(), original.Units(), original.Functions(), like.Get());
    });
}

// FormulaCalcClass

void* FormulaCalcClass::FindInterface(REFIID iid)
{
    if (iid == IID_IHUXClassObject)
        return static_cast<IHUXClassObject*>(this);
    return ComObject::FindInterface(iid);
}

HRESULT FormulaCalcClass::GetClassId(unsigned long* classId)
{
    if (!classId)
        return E_POINTER;
    *classId = mClassId;
    return S_OK;
}

HRESULT FormulaCalcClass::GetCategory(const GUID** category)
{
    if (!category)
        return E_POINTER;
    *category = &kCalculationCategory;
    return S_OK;
}

HRESULT FormulaCalcClass::GetName(BSTR* name)
{
    return SetName(name, L"Formula");
}

HRESULT FormulaCalcClass::IsCategory(const GUID* category)
{
    return category && *category == kCalculationCategory ? S_OK : S_FALSE;
}

HRESULT FormulaCalcClass::GetTitle(IAutoKVTString** title)
{
    return HandOut(L"Formula", title);
}

HRESULT FormulaCalcClass::GetDescription(IAutoKVTString** description)
{
    return HandOut(L"Arithmetic expression over channels and host objects", description);
}

HRESULT FormulaCalcClass::GetFlags(LONG* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = 0;
    return S_OK;
}

HRESULT FormulaCalcClass::ShowSettingsDialog(HWND, LONG, IUnknown*, IUnknown*, LONG, IPersistObject*,
                                             IPersistObject** settings)
{
    if (settings)
        *settings = nullptr;
    // The stand-in host takes formulas from the command line and from the module only.
    return E_NOTIMPL;
}

// Resolves channel through the list that host answers, then chooses by what it finds: a HostObject
// gets a FormulaCalculation, and a target without IHostCalcObject gets a FormulaChannelCalc if the
// reference is of the channel kind. Other targets give E_INVALIDARG, with the out pointer left
// null.
HRESULT FormulaCalcClass::CreateCalculation(LONGLONG channel, IUnknown* host, IUnknown** calculation)
{
    if (!calculation)
        return E_POINTER;
    *calculation = nullptr;
    ComRef<IHostChannelList> list;
    if (!host || FAILED(host->QueryInterface(IID_IHostChannelList, list.OutVoid())) || !list)
        return E_INVALIDARG;
    ComRef<IUnknown> target;
    if (FAILED(list->GetChannel(channel, target.Out())) || !target)
        return E_INVALIDARG;
    ComRef<IHostCalcObject> face;
    if (FAILED(target->QueryInterface(IID_IHostCalcObject, face.OutVoid())) || !face) {
        if (ReferenceKind(channel) != kRefKindChannel)
            return E_INVALIDARG;
        return Guard([&] {
            auto created = ComRef<FormulaChannelCalc>::Adopt(new FormulaChannelCalc(mClassId, mProgress));
            return created->QueryInterface(IID_ICalculation, reinterpret_cast<void**>(calculation));
        });
    }
    // The calculation works on the HostObject itself, so another implementation of IHostCalcObject
    // is turned away. The raw pointer stays valid while face holds the object, and the calculation
    // then takes its own reference.
    auto* object = dynamic_cast<HostObject*>(face.Get());
    if (!object)
        return E_INVALIDARG;
    return Guard([&] {
        auto created =
            ComRef<FormulaCalculation>::Adopt(new FormulaCalculation(*object, *mService.Get(), mClassId));
        return created->QueryInterface(IID_ICalculation, reinterpret_cast<void**>(calculation));
    });
}

HRESULT InstallFormulaCalculations(Framework& framework, CalcService& service)
{
    try {
        // Index 0 is taken as an unknown type, so no class is registered under an id built from
        // it.
        const unsigned short index = framework.Types().IndexOf(kFormulaCalcGUID);
        if (index == 0)
            return E_FAIL;
        // The type index fills the upper 16 bits and leaves the lower ones for classes of that
        // type. Index 3 gives 0x00030000 for the calculation class and 0x00030001 for the settings
        // class.
        const unsigned long classId = static_cast<unsigned long>(index) << 16;
        auto calculations = ComRef<FormulaCalcClass>::Adopt(
            new FormulaCalcClass(service, classId, FindProgressService(framework)));
        auto settings = ComRef<FormulaSettingsClass>::Adopt(new FormulaSettingsClass(classId + 1));
        HRESULT hr =
            framework.Objects().RegisterClassObject(static_cast<ICalculationClass*>(calculations.Get()));
        if (SUCCEEDED(hr))
            hr = framework.Objects().RegisterClassObject(static_cast<IGenericClassObject*>(settings.Get()));
        return hr;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace Host::Calc
