// The host tells observers of a recording's comments that one changed. The slot after
// IUnknown is the stand-in's own form.
#pragma once

#include "platform/hostapi/HostApiIid.h"

struct ICommentsObserver : public IUnknown
{
    // Slot 3: a comment of a record was added, changed or removed.
    virtual HRESULT STDMETHODCALLTYPE OnCommentChanged(LONG record, IUnknown* comment) = 0;
};
NORVEX_HOSTAPI_IID(ICommentsObserver, 0xDE2FBBDC, 0xF8B4, 0x4593, 0x99, 0x72, 0xE9, 0x4C, 0xCC, 0xDF, 0x30,
                   0x42)
