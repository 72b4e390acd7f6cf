// A class of channel calculations, registered with the framework's object factory under its
// class id. Slots 7 to 11 follow the class-object slots in the host's order.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IHUXClassObject.h"
#include "platform/hostapi/IKVTString.h"
#include "platform/hostapi/IPersistObject.h"

// The category of calculation classes.
inline constexpr GUID kCalculationCategory = {
    0x9E391917, 0x9A67, 0x4B78, {0x8B, 0x26, 0xA8, 0xC4, 0x62, 0xC6, 0xFF, 0xEB}};

// The category of calculation settings classes.
inline constexpr GUID kCalcSettingsCategory = {
    0x0109431A, 0x5935, 0x4D5D, {0xB8, 0x44, 0x6F, 0x30, 0xBA, 0x84, 0x82, 0x5E}};

// The records a dialog's measurement covers (the host's record selection).
struct IHostRecordRange : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetRecordRange(LONG* first, LONG* last) = 0; // 3
};
NORVEX_HOSTAPI_IID(IHostRecordRange, 0xA6F86E29, 0x74E0, 0x4FB3, 0x8D, 0xC9, 0xA6, 0xF5, 0x66, 0x72, 0x91,
                   0xB8)

struct ICalculationClass : public IHUXClassObject
{
    virtual HRESULT STDMETHODCALLTYPE GetTitle(IAutoKVTString** title) = 0;             // 7
    virtual HRESULT STDMETHODCALLTYPE GetDescription(IAutoKVTString** description) = 0; // 8
    virtual HRESULT STDMETHODCALLTYPE GetFlags(LONG* flags) = 0;                        // 9
    // Slot 10: the class's settings dialog for a channel of the host document. current: the
    // channel's settings or null; range: an IHostRecordRange or null (all records). S_OK and
    // *settings (with a reference) when the user chose settings; S_FALSE when nothing changes.
    virtual HRESULT STDMETHODCALLTYPE ShowSettingsDialog(HWND parent, LONG reserved, IUnknown* hostDocument,
                                                         IUnknown* range, LONG channel,
                                                         IPersistObject* current,
                                                         IPersistObject** settings) = 0;
    // Slot 11: a calculation on the referenced channel or object, found through host (the
    // document's IHostChannelList, or a host calculation), handed out as ICalculation.
    virtual HRESULT STDMETHODCALLTYPE CreateCalculation(LONGLONG channel, IUnknown* host,
                                                        IUnknown** calculation) = 0;
};
NORVEX_HOSTAPI_IID(ICalculationClass, 0x4836F3AF, 0xCC9D, 0x4269, 0x95, 0xBA, 0x13, 0x78, 0xDB, 0xFE, 0xC6,
                   0x4C)
