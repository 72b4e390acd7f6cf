// The files a host keeps for a document (the recording it shows, the settings it reads and
// saves): an extension asks before it writes a file of its own, so that it never replaces one
// of them. The interface id is the stand-in's own.
#pragma once

#include "platform/hostapi/HostApiIid.h"

#include <oaidl.h>

struct IHostKeptFiles : public IUnknown
{
    // Slot 3: S_OK when path names none of them; S_FALSE when it names one, with the host's
    // words for that in *refusal (the caller frees it).
    virtual HRESULT STDMETHODCALLTYPE CheckWriteTarget(const wchar_t* path, BSTR* refusal) = 0;
};
NORVEX_HOSTAPI_IID(IHostKeptFiles, 0x919AC4DC, 0xFE36, 0x4EDF, 0x94, 0x9D, 0x8B, 0xF6, 0x4D, 0x97, 0x58, 0xCB)
