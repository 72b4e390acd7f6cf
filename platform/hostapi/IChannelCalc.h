// Channel calculations: the module's computation behind the host's calculation on a channel
// and the host part that a calculation aggregates; with them the host's calculation, the
// class that makes calculations and the host's formula settings. Interface ids are the
// host's; slot orders past the ones the callers fix are the stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"
#include "platform/hostapi/ICalculation.h"
#include "platform/hostapi/ICalculationClass.h"
#include "platform/hostapi/IHostFormulaSettings.h"
#include "platform/hostapi/IKVTString.h"

struct ICalcEnum;
struct IPersistObject;

// The range record that IChannelCalc::Begin fills.
struct HostCalcRange
{
    LONGLONG p;
    LONGLONG q;
    double o;
};

struct IChannelCalc : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Begin(LONG hostValue, void* unused, IUnknown** output,
                                            HostCalcRange* range, LONGLONG hostValue64,
                                            LONG* result) = 0;                               // 3
    virtual HRESULT STDMETHODCALLTYPE SetSettings(IPersistObject* settings) = 0;             // 4
    virtual HRESULT STDMETHODCALLTYPE SetSettingsFor(LONG reserved, IUnknown* settings) = 0; // 5
    virtual HRESULT STDMETHODCALLTYPE GetSettings(IPersistObject** settings) = 0;            // 6
    virtual HRESULT STDMETHODCALLTYPE GetFlags(LONG* flags) = 0;                             // 7
    virtual HRESULT STDMETHODCALLTYPE GetValue(LONG* value) = 0;                             // 8
    virtual HRESULT STDMETHODCALLTYPE GetTitle(LONG reserved, IAutoKVTString** title) = 0;   // 9
    virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;                                         // 10
};
NORVEX_HOSTAPI_IID(IChannelCalc, 0x31E46C47, 0x642A, 0x4F78, 0xA1, 0xE1, 0x0A, 0xA2, 0xDB, 0xA9, 0x89, 0x08)

// One source of a formula: a host object reference (index, kind word) and its flags.
struct HostFormulaSource
{
    LONG index;
    ULONG kind;
    ULONG flags;
};

// Setup's flags: bit 31 carries the caller's flag.
inline constexpr ULONG kSetupCallerFlag = 0x80000000u;

// The host part of a channel calculation: what the host computes behind it.
struct IHostChannelCalcPart : public IUnknown
{
    // Slot 3: the channel and the enumerator whose events or samples the calculation shows.
    virtual HRESULT STDMETHODCALLTYPE SetSource(LONG reserved, LONGLONG channel, IUnknown* channelList,
                                                ICalcEnum* enumerator) = 0;
    // Slot 4: the expression the enumerator is given.
    virtual HRESULT STDMETHODCALLTYPE SetExpression(IAutoKVTString* text, LONG* result) = 0;
    // Slot 5: further sources of the expression.
    virtual HRESULT STDMETHODCALLTYPE SetSourceList(LONG count, const HostFormulaSource* sources,
                                                    LONG reserved) = 0;
    // Slot 6: evaluates over records first..last of the document's data; top and bottom get
    // the highest and lowest value found (flags: kSetupCallerFlag or 0).
    virtual HRESULT STDMETHODCALLTYPE Setup(IUnknown* hostDocument, LONGLONG first, LONGLONG last, float* top,
                                            float* bottom, ULONG flags) = 0;
    // Slot 7: drops what the set-up held.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};
NORVEX_HOSTAPI_IID(IHostChannelCalcPart, 0xE2D49E40, 0x74CF, 0x41B5, 0xB8, 0x72, 0x3D, 0xE7, 0xD6, 0x0F, 0xDC,
                   0x34)
