// The calculation face of an event function's enumerator: its argument text, its sources for
// one record and its start position.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"
#include "platform/hostapi/IHUXClassObject.h"
#include "platform/hostapi/IKVTString.h"

// Initialise's flags: bit 31, the record may still grow (sampling goes on). An event getter
// that follows online sampling also sets bit 30, which no enumerator reads.
inline constexpr long kInitialiseOpenEnded = static_cast<long>(0x80000000u);
inline constexpr long kInitialiseOnline = kInitialiseOpenEnded | 0x40000000;
// What the module's enumerators answer to GetCapabilities.
inline constexpr long kCalcEnumCapabilities = 0x10000000;
// The flags SetArgumentText gives, and GetArgumentFlags for every argument after the first.
inline constexpr long kEnumArgumentFlags = 0x40000000;

struct ICalcEnum : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetClassId(long* classId) = 0;                          // 3
    virtual HRESULT STDMETHODCALLTYPE GetClassObject(IHUXClassObject** classObject) = 0;      // 4
    virtual HRESULT STDMETHODCALLTYPE SetArgumentText(IAutoKVTString* text, long* flags) = 0; // 5
    virtual HRESULT STDMETHODCALLTYPE GetArgumentText(IAutoKVTString** text) = 0;             // 6
    virtual HRESULT STDMETHODCALLTYPE Clone(IUnknown* outer, IUnknown** copy) = 0;            // 7
    virtual HRESULT STDMETHODCALLTYPE Initialise(long record, long sourceCount, IUnknown** sources,
                                                 void* extra, double tickInterval, long flags) = 0;  // 8
    virtual HRESULT STDMETHODCALLTYPE SetStartPosition(long tick) = 0;                               // 9
    virtual HRESULT STDMETHODCALLTYPE ReleaseSources() = 0;                                          // 10
    virtual HRESULT STDMETHODCALLTYPE GetArgumentFlags(long ignored, long index, long* flags) = 0;   // 11
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;                                              // 12
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;                                              // 13
    virtual HRESULT STDMETHODCALLTYPE GetTickInterval(double* interval, IAutoKVTString** units) = 0; // 14
    virtual HRESULT STDMETHODCALLTYPE GetCapabilities(long* capabilities) = 0;                       // 15
    virtual HRESULT STDMETHODCALLTYPE GetEnumTypeId(long* typeId) = 0;                               // 16
    virtual HRESULT STDMETHODCALLTYPE GetEventTypeInfo(HostSampleTiming* info) = 0;                  // 17
};

NORVEX_HOSTAPI_IID(ICalcEnum, 0x4D964D70, 0x0979, 0x4D87, 0xBC, 0x57, 0x37, 0x55, 0x78, 0x45, 0xBF, 0x5E)
