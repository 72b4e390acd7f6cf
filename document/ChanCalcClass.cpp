#include "document/ChanCalcClass.h"

#include "base/String.h"
#include "base/XKVT.h"
#include "document/ChanCalc.h"
#include "document/ChanCalcSettings.h"

namespace {

HRESULT HandOutName(const wchar_t* text, BSTR* name)
{
    if (!name)
        return E_POINTER;
    SysFreeString(*name);
    *name = SysAllocString(text);
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT HandOutCategory(const GUID& own, const GUID** category)
{
    if (!category)
        return E_POINTER;
    *category = &own;
    return S_OK;
}

HRESULT AnswerCategory(const GUID& own, const GUID* category)
{
    return category == &own || (category && *category == own) ? S_OK : S_FALSE;
}

HRESULT HandOutClassId(unsigned long (*id)(), unsigned long* classId)
{
    if (!classId)
        return E_POINTER;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        *classId = id();
        return S_OK;
    });
}

HRESULT HandOutText(const wchar_t* text, IAutoKVTString** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        *out = KVT::String(text).GetInterfaceAddRef();
        return S_OK;
    });
}

const CalcClassData& NorvexCalcData()
{
    static const CalcClassData data{L"Norvex", L"Analysis of Peaks", 0, &NX::ChanCalc::SettingsCOM::GetTypeId,
                                    &NX::ChanCalc::SettingsCOM::GetSettingsClassId};
    return data;
}

} // namespace

HRESULT CalcClassBase::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IHUXClassObject)
        *object = static_cast<IHUXClassObject*>(this);
    else if (iid == IID_ICalculationClass)
        *object = static_cast<ICalculationClass*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT CalcClassBase::GetClassId(unsigned long* classId)
{
    return HandOutClassId(mData.mClassId, classId);
}

HRESULT CalcClassBase::GetCategory(const GUID** category)
{
    return HandOutCategory(kCalculationCategory, category);
}

HRESULT CalcClassBase::GetName(BSTR* name)
{
    return HandOutName(mData.mName, name);
}

HRESULT CalcClassBase::IsCategory(const GUID* category)
{
    return AnswerCategory(kCalculationCategory, category);
}

HRESULT CalcClassBase::GetTitle(IAutoKVTString** title)
{
    return HandOutText(mData.mName, title);
}

HRESULT CalcClassBase::GetDescription(IAutoKVTString** description)
{
    return HandOutText(mData.mDescription, description);
}

HRESULT CalcClassBase::GetFlags(LONG* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = mData.mFlags;
    return S_OK;
}

HRESULT CalcSettingClassBase::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // IHUXClassObject too: the framework reads every class object's id through it.
    if (iid == IID_IUnknown || iid == IID_IPersistClassObject || iid == IID_IGenericClassObject ||
        iid == IID_IHUXClassObject)
        *object = static_cast<IPersistClassObject*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CalcSettingClassBase::Release()
{
    const long left = --mRefs;
    if (left == 0) {
        mRefs = static_cast<long>(0xC0000001u);
        delete this;
    }
    return static_cast<ULONG>(left);
}

HRESULT CalcSettingClassBase::GetClassId(unsigned long* classId)
{
    return HandOutClassId(mData.mSettingsClassId, classId);
}

HRESULT CalcSettingClassBase::GetCategory(const GUID** category)
{
    return HandOutCategory(kCalcSettingsCategory, category);
}

HRESULT CalcSettingClassBase::GetName(BSTR* name)
{
    // The calculation's name and "Settings", without a space.
    return KVT::CallAtBoundary(
        [&]() -> HRESULT { return HandOutName((std::wstring(mData.mName) + L"Settings").c_str(), name); });
}

HRESULT CalcSettingClassBase::IsCategory(const GUID* category)
{
    return AnswerCategory(kCalcSettingsCategory, category);
}

CalcClass<NX::ChanCalc::Calc>::CalcClass() : CalcClassBase(NorvexCalcData()) {}

HRESULT CalcClass<NX::ChanCalc::Calc>::CreateCalculation(LONGLONG channel, IUnknown* host,
                                                         IUnknown** calculation)
{
    if (!calculation)
        return E_POINTER;
    *calculation = nullptr;
    if (!host)
        return E_FAIL;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        auto* made = new NX::ChanCalc::Calc(static_cast<ICalculationClass*>(this), host, channel);
        const HRESULT hr = made->QueryInterface(IID_ICalculation, reinterpret_cast<void**>(calculation));
        // The construction's reference: the caller's is the only one left, and a calculation
        // that no one took goes at once.
        made->Release();
        return hr;
    });
}

CalcClass<NX::ChanCalc::Calc>::SettingsClass::SettingsClass() : CalcSettingClassBase(NorvexCalcData()) {}

HRESULT CalcClass<NX::ChanCalc::Calc>::SettingsClass::CreateInstance(IUnknown*, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        auto* settings = new NX::ChanCalc::SettingsCOM;
        settings->AddRef();
        const HRESULT hr = settings->QueryInterface(iid, object);
        settings->Release();
        return hr;
    });
}

HRESULT CalcClass<NX::ChanCalc::Calc>::SettingsClass::CreateFromStream(IUnknown*, IBinInStream* stream,
                                                                       IPersistObject** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        auto* settings = new NX::ChanCalc::SettingsCOM;
        settings->AddRef();
        *object = settings;
        return settings->Load(stream);
    });
}

namespace NX::ChanCalc {

CalcClass<Calc>& GetCalcClass()
{
    static CalcClass<Calc> object;
    return object;
}

CalcClass<Calc>::SettingsClass& GetSettingsClass()
{
    // Made with its one reference, given back at unload.
    static const struct Holder
    {
        CalcClass<Calc>::SettingsClass* object = new CalcClass<Calc>::SettingsClass;
        ~Holder() { object->Release(); }
    } holder;
    return *holder.object;
}

void BuildClassObjects()
{
    GetCalcClass();
    GetSettingsClass();
}

} // namespace NX::ChanCalc
