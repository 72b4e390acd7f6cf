// Channel calculations: the host's calculation on a channel, the module's computation behind
// it, the class that makes calculations, the host part that a calculation aggregates, and the
// host's formula settings. Interface ids are the host's; slot orders past the ones the
// callers fix are the stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"
#include "platform/hostapi/IHUXClassObject.h"
#include "platform/hostapi/IKVTString.h"

struct ICalcEnum;
struct IPersistObject;

// The category of calculation classes.
inline constexpr GUID kCalculationCategory = {0x9E391917, 0x9A67, 0x4B78, {0x8B, 0x26, 0xA8, 0xC4, 0x62, 0xC6, 0xFF, 0xEB}};

struct ICalculation : public IUnknown
{
    // Slot 3: the type id of the calculation's source class.
    virtual HRESULT STDMETHODCALLTYPE GetTypeId(unsigned long* typeId) = 0;
    // Slot 4: the calculation leaves its channel.
    virtual HRESULT STDMETHODCALLTYPE Detach() = 0;
    // Slot 5: the calculation's settings object (flags 0xFFFF: every part of it).
    virtual HRESULT STDMETHODCALLTYPE SetSettings(IUnknown* settings, LONG flags) = 0;
};
NORVEX_HOSTAPI_IID(ICalculation, 0xECFC777E, 0x98C1, 0x4FDB, 0xAD, 0x97, 0xED, 0xA2, 0x19, 0xD6, 0xB8, 0x93)

// The range record that IChannelCalc::Begin fills.
struct HostCalcRange
{
    LONGLONG p;
    LONGLONG q;
    double o;
};

struct IChannelCalc : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Begin(LONG hostValue, void* unused, IUnknown** output, HostCalcRange* range,
                                            LONGLONG hostValue64, LONG* result) = 0;     // 3
    virtual HRESULT STDMETHODCALLTYPE SetSettings(IPersistObject* settings) = 0;        // 4
    virtual HRESULT STDMETHODCALLTYPE SetSettingsFor(LONG reserved, IUnknown* settings) = 0; // 5
    virtual HRESULT STDMETHODCALLTYPE GetSettings(IPersistObject** settings) = 0;       // 6
    virtual HRESULT STDMETHODCALLTYPE GetFlags(LONG* flags) = 0;                        // 7
    virtual HRESULT STDMETHODCALLTYPE GetValue(LONG* value) = 0;                        // 8
    virtual HRESULT STDMETHODCALLTYPE GetTitle(LONG reserved, IAutoKVTString** title) = 0; // 9
    virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;                                    // 10
};
NORVEX_HOSTAPI_IID(IChannelCalc, 0x31E46C47, 0x642A, 0x4F78, 0xA1, 0xE1, 0x0A, 0xA2, 0xDB, 0xA9, 0x89, 0x08)

struct ICalculationClass : public IHUXClassObject
{
    virtual HRESULT STDMETHODCALLTYPE GetTitle(IAutoKVTString** title) = 0;              // 7
    virtual HRESULT STDMETHODCALLTYPE GetDescription(IAutoKVTString** description) = 0;  // 8
    virtual HRESULT STDMETHODCALLTYPE GetFlags(LONG* flags) = 0;                         // 9
    virtual HRESULT STDMETHODCALLTYPE ShowSettingsDialog(IUnknown* context, LONGLONG channel, HWND parent) = 0; // 10
    // Slot 11: a calculation on the channel (host: the channel list or host calculation),
    // by its ICalculation face.
    virtual HRESULT STDMETHODCALLTYPE CreateCalculation(LONGLONG channel, IUnknown* host,
                                                        IUnknown** calculation) = 0;
};
NORVEX_HOSTAPI_IID(ICalculationClass, 0x4836F3AF, 0xCC9D, 0x4269, 0x95, 0xBA, 0x13, 0x78, 0xDB, 0xFE, 0xC6, 0x4C)

// One source of a formula: a host object reference (index, kind word) and its flags.
struct HostFormulaSource
{
    LONG index;
    ULONG kind;
    ULONG flags;
};

// The host part of a channel calculation: what the host computes behind it.
struct IHostChannelCalcPart : public IUnknown
{
    // Slot 3: the channel and the enumerator whose events or samples the calculation shows.
    virtual HRESULT STDMETHODCALLTYPE SetSource(LONG reserved, LONGLONG channel, IUnknown* channelList,
                                                ICalcEnum* enumerator) = 0;
    // Slot 4: the expression the enumerator is given.
    virtual HRESULT STDMETHODCALLTYPE SetExpression(IAutoKVTString* text, LONG* result) = 0;
    // Slot 5: further sources of the expression.
    virtual HRESULT STDMETHODCALLTYPE SetSourceList(LONG count, const HostFormulaSource* sources, LONG reserved) = 0;
    // Slot 6: evaluates over records first..last of the document's data; top and bottom get
    // the highest and lowest value found (flags bit 31: the caller's flag).
    virtual HRESULT STDMETHODCALLTYPE Setup(IUnknown* hostDocument, LONGLONG first, LONGLONG last, float* top,
                                            float* bottom, ULONG flags) = 0;
    // Slot 7: drops what the set-up held.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};
NORVEX_HOSTAPI_IID(IHostChannelCalcPart, 0xE2D49E40, 0x74CF, 0x41B5, 0xB8, 0x72, 0x3D, 0xE7, 0xD6, 0x0F, 0xDC, 0x34)

// The host's formula settings: an expression, its unit text, scale and flags.
struct IHostFormulaSettings : public IUnknown
{
    // Slot 3
    virtual HRESULT STDMETHODCALLTYPE SetTexts(IAutoKVTString* text, IAutoKVTString* units, LONG flags) = 0;
    // Slot 4
    virtual HRESULT STDMETHODCALLTYPE GetTexts(IAutoKVTString** text, IAutoKVTString** units) = 0;
};
NORVEX_HOSTAPI_IID(IHostFormulaSettings, 0xB67E127E, 0xBEA5, 0x4791, 0xA3, 0x7C, 0x1B, 0xD4, 0xB3, 0xD3, 0x8A, 0xCD)

// {03A845EB-E35E-418E-B1EE-4CB0B22C62E9}: the host's formula calculations (sub-kind 1: settings).
inline constexpr GUID kFormulaCalcGUID = {0x03A845EB, 0xE35E, 0x418E, {0xB1, 0xEE, 0x4C, 0xB0, 0xB2, 0x2C, 0x62, 0xE9}};
