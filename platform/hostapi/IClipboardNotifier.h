// The framework's clipboard notifier (framework service 0x8000001A): modules tell it before
// they write to the clipboard. Only slot 8 is fixed; the others are the host's.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"

// The framework service that gives the notifier.
inline constexpr unsigned long kClipboardNotifierService = 0x8000001A;

struct IClipboardNotifier : public IUnknown
{
    NORVEX_HOSTAPI_RESERVED(3)
    NORVEX_HOSTAPI_RESERVED(4)
    NORVEX_HOSTAPI_RESERVED(5)
    NORVEX_HOSTAPI_RESERVED(6)
    NORVEX_HOSTAPI_RESERVED(7)
    // Slot 8: the caller is about to write to the clipboard (reserved 0).
    virtual HRESULT STDMETHODCALLTYPE BeforeClipboardWrite(LONG reserved) = 0;
};
NORVEX_HOSTAPI_IID(IClipboardNotifier, 0x3A77060D, 0x74A5, 0x4651, 0x8F, 0x85, 0x6E, 0x79, 0x62, 0x6F, 0x3D,
                   0x5F)
