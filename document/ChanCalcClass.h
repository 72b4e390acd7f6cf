// The class objects of the "Norvex" channel calculation: the calculation class, which makes
// a calculation for a channel, and its settings class, which makes and recreates the
// persisted settings.
#pragma once

#include "hostclient/HUXClassObject.h"
#include "platform/hostapi/ICalculationClass.h"
#include "platform/hostapi/IPersistObject.h"

#include <atomic>
#include <cstdint>

// What both class objects of a calculation tell the host.
struct CalcClassData
{
    const wchar_t* mName;
    const wchar_t* mDescription;
    LONG mFlags;
    unsigned long (*mClassId)();         // sub-number 0
    unsigned long (*mSettingsClassId)(); // sub-number 1
};

// The class object of a calculation: a static that never deletes itself.
class CalcClassBase : public ICalculationClass, public HUXClassObject
{
public:
    explicit CalcClassBase(const CalcClassData& data) : mData(data) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // IHUXClassObject
    HRESULT STDMETHODCALLTYPE GetClassId(unsigned long* classId) override;
    HRESULT STDMETHODCALLTYPE GetCategory(const GUID** category) override;
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE IsCategory(const GUID* category) override;
    // ICalculationClass
    HRESULT STDMETHODCALLTYPE GetTitle(IAutoKVTString** title) override;
    HRESULT STDMETHODCALLTYPE GetDescription(IAutoKVTString** description) override;
    HRESULT STDMETHODCALLTYPE GetFlags(LONG* flags) override;
    // A calculation class without a dialog of its own.
    HRESULT STDMETHODCALLTYPE ShowSettingsDialog(HWND, LONG, IUnknown*, IUnknown*, LONG, IPersistObject*,
                                                 IPersistObject** settings) override;

    IHUXClassObject* GetClassObject() override { return this; }

protected:
    ~CalcClassBase() override = default;

    const CalcClassData& mData;
};

// The class object of a calculation's settings: made once with one reference, deleted when
// its count reaches zero.
class CalcSettingClassBase : public IPersistClassObject, public HUXClassObject
{
public:
    explicit CalcSettingClassBase(const CalcClassData& data) : mData(data) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++mRefs); }
    ULONG STDMETHODCALLTYPE Release() override;
    // IHUXClassObject
    HRESULT STDMETHODCALLTYPE GetClassId(unsigned long* classId) override;
    HRESULT STDMETHODCALLTYPE GetCategory(const GUID** category) override;
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE IsCategory(const GUID* category) override;

    IHUXClassObject* GetClassObject() override { return static_cast<IPersistClassObject*>(this); }

protected:
    ~CalcSettingClassBase() override = default;

    const CalcClassData& mData;
    std::atomic<long> mRefs{1};
};

template <class T> class CalcClass;

namespace NX::ChanCalc {
class Calc;
}

template <> class CalcClass<NX::ChanCalc::Calc> : public CalcClassBase
{
public:
    CalcClass();

    // E_FAIL and no calculation without a host calculation; else the new calculation's
    // ICalculation (its host part's), the only reference being the caller's.
    HRESULT STDMETHODCALLTYPE CreateCalculation(LONGLONG channel, IUnknown* host,
                                                IUnknown** calculation) override;
    // Refuses the analysis's source channel (string 126), a document without the sibling
    // extension (113) or without an analysis type (200) with a message box and S_FALSE.
    // Otherwise runs the dialog on a copy of current (or on the defaults): Cancel gives
    // S_FALSE; OK measures the scale when automatic scaling is on, asks the host document
    // for the channel's display range and gives the copy to *settings with S_OK.
    HRESULT STDMETHODCALLTYPE ShowSettingsDialog(HWND parent, LONG reserved, IUnknown* hostDocument,
                                                 IUnknown* range, LONG channel, IPersistObject* current,
                                                 IPersistObject** settings) override;

    class SettingsClass : public CalcSettingClassBase
    {
    public:
        SettingsClass();

        // A new settings object with the defaults, queried for iid.
        HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
        // A new settings object with the defaults, loaded from the stream and handed out
        // whatever the load gave.
        HRESULT STDMETHODCALLTYPE CreateFromStream(IUnknown* reserved, IBinInStream* stream,
                                                   IPersistObject** object) override;
    };
};

namespace NX::ChanCalc {

// The calculation's class object and its settings class object, made on the first call in
// this order, so that the class-object list holds the settings class first.
CalcClass<Calc>& GetCalcClass();
CalcClass<Calc>::SettingsClass& GetSettingsClass();
void BuildClassObjects();

} // namespace NX::ChanCalc
