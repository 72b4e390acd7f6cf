// The host's analysis manager: the extensions that analyse a data file register with it as
// clients, hand it the objects it keeps with their analysis, tell it of changes and of the
// region they analysed. It tells its clients, through observer events of its type (its type
// index << 16 plus the event number), when to report their region (7), to discard (5) or to
// restore (6) their analysis. The interface id and the slot order are the stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"

#include <ocidl.h>
#include <oaidl.h>

// {5053F4D9-1445-4C65-ABE2-3C1C81E93D58}: the type of the host's child objects that the
// analysis manager is found as (a host document's child of type index << 16, index 0), and
// of the manager's events.
inline constexpr GUID kHostChildObjectGUID = {
    0x5053F4D9, 0x1445, 0x4C65, {0xAB, 0xE2, 0x3C, 0x1C, 0x81, 0xE9, 0x3D, 0x58}};

inline constexpr unsigned short kManagerEventDiscard = 5;
inline constexpr unsigned short kManagerEventRestore = 6;
inline constexpr unsigned short kManagerEventReportRegion = 7;

struct IAnalysisManager : public IUnknown
{
    // Slot 3: a new client; id gets the number the client is known by from now on.
    virtual HRESULT STDMETHODCALLTYPE RegisterClient(BSTR name, BSTR key, LONG* id) = 0;
    // Slot 4: an object the manager keeps with the client's analysis; loaded is a 16-bit
    // boolean: the object was read from the data file.
    virtual HRESULT STDMETHODCALLTYPE AddPersistent(LONG id, LONG index, IPersistStreamInit* object,
                                                    short loaded) = 0;
    // Slot 5: whether the client takes part now (16-bit boolean).
    virtual HRESULT STDMETHODCALLTYPE QueryClient(LONG id, short* active) = 0;
    // Slot 6: the client's analysis changed.
    virtual HRESULT STDMETHODCALLTYPE NotifyModified(LONG id) = 0;
    // Slot 7: the region the client analysed, positions with the tick in the low and the
    // record in the high 32 bits; value is the one the manager's event 7 carried.
    virtual HRESULT STDMETHODCALLTYPE SetRegion(LONG id, ULONG value, LONGLONG start, LONGLONG end) = 0;
};
NORVEX_HOSTAPI_IID(IAnalysisManager, 0xDE3B010F, 0xB9C8, 0x40A5, 0x91, 0xDF, 0x31, 0xDC, 0x68, 0xBE, 0x04,
                   0xB3)
