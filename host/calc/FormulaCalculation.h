// The host's formula calculation: its settings (an expression and a unit text), the class
// that makes settings objects, the calculation that installs its settings' expression on a
// host object, and the calculation class that makes calculations for the objects of a
// document's channel list.
#pragma once

#include "host/calc/CalcService.h"
#include "host/calc/ObjectStore.h"
#include "host/com/ComObject.h"
#include "host/data/Progress.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalculationClass.h"
#include "platform/hostapi/IHostFormulaSettings.h"
#include "platform/hostapi/IPersistObject.h"

#include <string>

namespace Host::Calc {

class FormulaSettings : public ComObject<IPersistObject, IHostFormulaSettings>
{
public:
    explicit FormulaSettings(unsigned long classId) : mClassId(classId) {}

    const std::wstring& Text() const { return mText; }
    const std::wstring& Units() const { return mUnits; }
    LONG Flags() const { return mFlags; }
    // The channel display given with the texts (SetChannelTexts).
    double Top() const { return mTop; }
    double Bottom() const { return mBottom; }
    LONG Decimals() const { return mDecimals; }

    // IPersistObject: the two texts as strings, then the flags.
    HRESULT STDMETHODCALLTYPE Load(IBinInStream* stream) override;
    HRESULT STDMETHODCALLTYPE Save(IBinOutStream* stream) override;
    HRESULT STDMETHODCALLTYPE GetClassId(long* classId) override;
    // IHostFormulaSettings
    HRESULT STDMETHODCALLTYPE SetTexts(IAutoKVTString* text, IAutoKVTString* units, LONG flags) override;
    HRESULT STDMETHODCALLTYPE GetTexts(IAutoKVTString** text, IAutoKVTString** units) override;
    HRESULT STDMETHODCALLTYPE SetChannelTexts(IAutoKVTString* text, IAutoKVTString* units, double top,
                                              double bottom, LONG decimals, LONG flags) override;

private:
    unsigned long mClassId;
    std::wstring mText;
    std::wstring mUnits;
    LONG mFlags = 0;
    double mTop = 0.0;
    double mBottom = 0.0;
    LONG mDecimals = 0;
};

class FormulaSettingsClass : public ComObject<IGenericClassObject>
{
public:
    explicit FormulaSettingsClass(unsigned long classId) : mClassId(classId) {}

    HRESULT STDMETHODCALLTYPE GetClassId(unsigned long* classId) override;
    HRESULT STDMETHODCALLTYPE GetCategory(const GUID** category) override;
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE IsCategory(const GUID* category) override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;

protected:
    void* FindInterface(REFIID iid) override;

private:
    unsigned long mClassId;
};

// A formula calculation on one host object. Settings given to it are installed on the
// object when their expression binds; the object then holds this calculation as the one in
// force. Once detached it takes no further settings, but what it installed stays until a
// successor installs another expression, so a faulty successor leaves the object working.
// A copy of its object (in a scratch file) gets a formula calculation of its own, alike.
class FormulaCalculation : public ComObject<ICalculation>, public CarriedCalculation
{
public:
    FormulaCalculation(HostObject& target, CalcService& service, unsigned long classId);

    HRESULT STDMETHODCALLTYPE GetTypeId(unsigned long* typeId) override;
    HRESULT STDMETHODCALLTYPE Detach() override;
    HRESULT STDMETHODCALLTYPE SetSettings(IUnknown* settings, LONG flags) override;
    // A formula is read anew whenever it is read.
    HRESULT STDMETHODCALLTYPE Refresh(IUnknown*, LONG, LONG) override { return S_OK; }

    HRESULT InstallLike(HostObject& copy, const HostObject& original) const override;

private:
    ComRef<HostObject> mTarget;
    ComRef<CalcService> mService;
    unsigned long mClassId;
    bool mDetached = false;
};

class FormulaCalcClass : public ComObject<ICalculationClass>
{
public:
    FormulaCalcClass(CalcService& service, unsigned long classId, ComRef<ProgressService> progress)
        : mService(&service), mClassId(classId), mProgress(std::move(progress))
    {
    }

    HRESULT STDMETHODCALLTYPE GetClassId(unsigned long* classId) override;
    HRESULT STDMETHODCALLTYPE GetCategory(const GUID** category) override;
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE IsCategory(const GUID* category) override;
    HRESULT STDMETHODCALLTYPE GetTitle(IAutoKVTString** title) override;
    HRESULT STDMETHODCALLTYPE GetDescription(IAutoKVTString** description) override;
    HRESULT STDMETHODCALLTYPE GetFlags(LONG* flags) override;
    HRESULT STDMETHODCALLTYPE ShowSettingsDialog(HWND parent, LONG reserved, IUnknown* hostDocument,
                                                 IUnknown* range, LONG channel, IPersistObject* current,
                                                 IPersistObject** settings) override;
    // channel: a host object {id, 4} of the channel list that host answers; a recorded
    // channel gets a formula channel calculation that only measures (FormulaChannelCalc).
    HRESULT STDMETHODCALLTYPE CreateCalculation(LONGLONG channel, IUnknown* host,
                                                IUnknown** calculation) override;

protected:
    void* FindInterface(REFIID iid) override;

private:
    ComRef<CalcService> mService;
    unsigned long mClassId;
    ComRef<ProgressService> mProgress;
};

// Registers the formula calculation class (type id of kFormulaCalcGUID) and its settings
// class (the same plus 1) with the framework, over the calculation service.
HRESULT InstallFormulaCalculations(Framework& framework, CalcService& service);

} // namespace Host::Calc
