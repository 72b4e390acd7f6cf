// The host document's part that serves a module document: its help and its print service. The
// part also answers IHostApplication when the host has an application object.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"

struct IHostDocumentPart : public IUnknown
{
    // Slot 3: opens the help file named by key (value 0: its contents).
    virtual HRESULT STDMETHODCALLTYPE ShowHelp(const wchar_t* key, LONG value) = 0;
    NORVEX_HOSTAPI_RESERVED(4)
    NORVEX_HOSTAPI_RESERVED(5)
    NORVEX_HOSTAPI_RESERVED(6)
    NORVEX_HOSTAPI_RESERVED(7)
    NORVEX_HOSTAPI_RESERVED(8)
    NORVEX_HOSTAPI_RESERVED(9)
    NORVEX_HOSTAPI_RESERVED(10)
    NORVEX_HOSTAPI_RESERVED(11)
    NORVEX_HOSTAPI_RESERVED(12)
    NORVEX_HOSTAPI_RESERVED(13)
    NORVEX_HOSTAPI_RESERVED(14)
    NORVEX_HOSTAPI_RESERVED(15)
    NORVEX_HOSTAPI_RESERVED(16)
    NORVEX_HOSTAPI_RESERVED(17)
    NORVEX_HOSTAPI_RESERVED(18)
    NORVEX_HOSTAPI_RESERVED(19)
    // Slot 20: the host print service (IHostPrintService), with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetPrintService(IUnknown** service) = 0;
};
// The interface id is the stand-in's own.
NORVEX_HOSTAPI_IID(IHostDocumentPart, 0x3B9F6D21, 0x58C7, 0x4E0A, 0x93, 0x1D, 0x6E, 0x2A, 0xC4, 0x81, 0x57,
                   0x0F)
