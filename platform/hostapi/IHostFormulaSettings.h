// The settings of the host's formula calculation: an expression and its unit text. The
// object also answers IPersistObject. Slot 3 takes (text, unit, 0) from the callers; slots 4
// and 5 and the slots' order are the stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTString.h"

// {03A845EB-E35E-418E-B1EE-4CB0B22C62E9}: the host's formula calculations: type index << 16
// is the calculation class (ICalculationClass), plus 1 the settings class.
inline constexpr GUID kFormulaCalcGUID = {
    0x03A845EB, 0xE35E, 0x418E, {0xB1, 0xEE, 0x4C, 0xB0, 0xB2, 0x2C, 0x62, 0xE9}};

struct IHostFormulaSettings : public IUnknown
{
    // Slot 3: the expression and its unit text (either may be null: empty).
    virtual HRESULT STDMETHODCALLTYPE SetTexts(IAutoKVTString* text, IAutoKVTString* units, LONG flags) = 0;
    // Slot 4: both texts, with a reference each for the caller.
    virtual HRESULT STDMETHODCALLTYPE GetTexts(IAutoKVTString** text, IAutoKVTString** units) = 0;
    // Slot 5: the texts with a channel's display: scale top and bottom, decimal places, flags.
    virtual HRESULT STDMETHODCALLTYPE SetChannelTexts(IAutoKVTString* text, IAutoKVTString* units, double top,
                                                      double bottom, LONG decimals, LONG flags) = 0;
};
NORVEX_HOSTAPI_IID(IHostFormulaSettings, 0xB67E127E, 0xBEA5, 0x4791, 0xA3, 0x7C, 0x1B, 0xD4, 0xB3, 0xD3, 0x8A,
                   0xCD)
