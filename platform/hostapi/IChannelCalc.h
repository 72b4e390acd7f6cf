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

#include <cstddef>
#include <limits>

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

// The flags with which a module's calculation installs its expression and attaches.
inline constexpr ULONG kCalcFormulaFlags = 0x40000000u;

// The host part of a channel calculation: what the host computes behind it.
struct IHostChannelCalcPart : public IUnknown
{
    // Slot 3: the channel and the enumerator whose events or samples the calculation shows;
    // owner: the class object of the calculation (or null), host: the host calculation or
    // the channel list it was made through.
    virtual HRESULT STDMETHODCALLTYPE SetSource(IUnknown* owner, LONGLONG channel, IUnknown* host,
                                                ICalcEnum* enumerator) = 0;
    // Slot 4: the expression the enumerator is given.
    virtual HRESULT STDMETHODCALLTYPE SetExpression(IAutoKVTString* text, LONG* result) = 0;
    // Slot 5: further sources of the expression, and the pair {a, b} that maps a value v to
    // the sample count (v + b) x a (null: none).
    virtual HRESULT STDMETHODCALLTYPE SetSourceList(LONG count, const HostFormulaSource* sources,
                                                    const double* pair) = 0;
    // Slot 6: evaluates over records first..last of the document's data; top and bottom get
    // the highest and lowest value found (flags: kSetupCallerFlag or 0).
    virtual HRESULT STDMETHODCALLTYPE Setup(IUnknown* hostDocument, LONGLONG first, LONGLONG last, float* top,
                                            float* bottom, ULONG flags) = 0;
    // Slot 7: drops what the set-up held.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    // Slot 8: the expression with its flags (kCalcFormulaFlags), as a module's calculation
    // installs it.
    virtual HRESULT STDMETHODCALLTYPE SetFormula(IAutoKVTString* text, ULONG flags) = 0;
};
NORVEX_HOSTAPI_IID(IHostChannelCalcPart, 0xE2D49E40, 0x74CF, 0x41B5, 0xB8, 0x72, 0x3D, 0xE7, 0xD6, 0x0F, 0xDC,
                   0x34)

// How the host shows the values of a calculated channel: a value v is held as the sample
// count v / scale - offset, and a count c reads back as (c + offset) x scale.
struct HostCalcOutputDescription
{
    double scale = 1.0;
    double offset = 0.0;
    float largest = std::numeric_limits<float>::infinity();
    float smallest = -std::numeric_limits<float>::infinity();
    LONG decimals = 2;
    LONG prefixCode = 1;
    short reserved = 0;
};
static_assert(offsetof(HostCalcOutputDescription, offset) == 8);
static_assert(offsetof(HostCalcOutputDescription, largest) == 16);
static_assert(offsetof(HostCalcOutputDescription, decimals) == 24);
static_assert(offsetof(HostCalcOutputDescription, prefixCode) == 28);
static_assert(offsetof(HostCalcOutputDescription, reserved) == 32);

// What the host part of an attached calculation gives the host: the sample counts of a
// record, each event's value held from its tick to the next event's.
struct IHostCalcCounts : public IUnknown
{
    // Slot 3: counts of ticks first .. first + count - 1 of the record; the ticks before the
    // record's first event, and those of an event without a value, hold no value (a NaN).
    virtual HRESULT STDMETHODCALLTYPE ReadCounts(LONG record, LONG first, LONG count, double* counts) = 0;
};
NORVEX_HOSTAPI_IID(IHostCalcCounts, 0x77EB5C87, 0x8BBF, 0x47AA, 0xA2, 0x95, 0x87, 0xC2, 0x60, 0xC2, 0x9C,
                   0x6B)

// The host's side of a module's calculation on a channel, handed to the calculation class's
// CreateCalculation. Interface id and slots are the stand-in's.
struct IHostCalculation : public IUnknown
{
    // Slot 3: the host data document (IHostDrevikDocument), with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetDocument(IUnknown** document) = 0;
    // Slot 4: the data file (IHostDataFile, IHostRecordData, IHostChannelList), with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetDataFile(IUnknown** file) = 0;
    // Slot 5: a new output object for the description and unit text, with a reference.
    virtual HRESULT STDMETHODCALLTYPE CreateOutput(const HostCalcOutputDescription* description,
                                                   IAutoKVTString* units, LONG reserved, LONG reserved2,
                                                   IUnknown** output) = 0;
    // Slot 6: the calculation's values (IHostCalcCounts) are the channel's from now on.
    virtual HRESULT STDMETHODCALLTYPE Attach(LONGLONG channel, ULONG flags, IUnknown* counts) = 0;
};
NORVEX_HOSTAPI_IID(IHostCalculation, 0x6A3E5D21, 0x94C7, 0x4B0F, 0x8E, 0x62, 0x1D, 0xA9, 0x37, 0xC4, 0x50,
                   0xB8)
