// The host document's part that serves a module document: its help. The part also answers
// IHostApplication when the host has an application object.
#pragma once

#include "platform/hostapi/HostApiIid.h"

struct IHostDocumentPart : public IUnknown
{
    // Slot 3: opens the help file named by key (value 0: its contents).
    virtual HRESULT STDMETHODCALLTYPE ShowHelp(const wchar_t* key, LONG value) = 0;
};
// The interface id is the stand-in's own.
NORVEX_HOSTAPI_IID(IHostDocumentPart, 0x3B9F6D21, 0x58C7, 0x4E0A, 0x93, 0x1D, 0x6E, 0x2A, 0xC4, 0x81, 0x57,
                   0x0F)
