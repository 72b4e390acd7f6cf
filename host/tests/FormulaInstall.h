// What the module does to put a formula on a host object: a settings object from the
// factory, the old calculation let go, a new one from the formula calculation class.
#pragma once

#include "base/String.h"
#include "host/calc/CalcService.h"
#include "host/calc/FormulaCalculation.h"
#include "host/framework/Framework.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalculation.h"
#include "platform/hostapi/ICalculationClass.h"
#include "platform/hostapi/IHostChannelList.h"
#include "platform/hostapi/IHostFormulaSettings.h"
#include "platform/hostapi/IPersistObject.h"

namespace HostTests {

// Each step returns its own failure at once, so the caller sees the first HRESULT that went wrong.
// The settings object is built before anything on the channel is touched. A failure after the old
// calculation's Detach does not bring that calculation back.
inline HRESULT InstallFormula(Host::Framework& framework, IUnknown* file, LONGLONG reference,
                              const wchar_t* text, const wchar_t* units = L"")
{
    // The type index fills the high 16 bits of an object id. With index 5, calcId is 0x00050000,
    // which names the calculation class, and calcId + 1 is 0x00050001, which names the settings
    // object.
    const unsigned long calcId = static_cast<unsigned long>(framework.Types().IndexOf(kFormulaCalcGUID))
                                 << 16;
    ComRef<IUnknown> persist;
    HRESULT hr =
        framework.Objects().CreateInstance(nullptr, calcId + 1, IID_IPersistObject, persist.OutVoid());
    if (FAILED(hr))
        return hr;
    ComRef<IHostFormulaSettings> settings;
    hr = persist->QueryInterface(IID_IHostFormulaSettings, settings.OutVoid());
    if (FAILED(hr))
        return hr;
    settings->SetTexts(KVT::String(text).GetInterface(), KVT::String(units).GetInterface(), 0);

    ComRef<IHostChannelList> list;
    hr = file->QueryInterface(IID_IHostChannelList, list.OutVoid());
    if (FAILED(hr))
        return hr;
    ComRef<IUnknown> target;
    // The result is not tested; the check of target below decides. With no object there, or one
    // that is no calculation, nothing is detached and the install goes on.
    list->GetChannel(reference, target.Out());
    ComRef<ICalculation> old;
    if (target && SUCCEEDED(target->QueryInterface(IID_ICalculation, old.OutVoid())))
        old->Detach();

    ComRef<ICalculationClass> calculations;
    hr = framework.Objects().GetObject(calcId, IID_ICalculationClass, calculations.OutVoid());
    if (FAILED(hr))
        return hr;
    ComRef<IUnknown> created;
    hr = calculations->CreateCalculation(reference, list.Get(), created.Out());
    if (FAILED(hr))
        return hr;
    ComRef<ICalculation> calculation;
    hr = created->QueryInterface(IID_ICalculation, calculation.OutVoid());
    if (FAILED(hr))
        return hr;
    // The settings go in last because they need the new calculation to exist. Their result is the
    // result of the whole install.
    return calculation->SetSettings(settings.Get(), 0xFFFF);
}

} // namespace HostTests
