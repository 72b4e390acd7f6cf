#include "hostclient/ClipboardNotifier.h"

#include "hostclient/FrameworkServiceAccessor.h"
#include "platform/hostapi/IClipboardNotifier.h"

HRESULT NotifyHostBeforeClipboardWrite()
{
    try {
        // Fetched once and kept for the process, as the other framework services.
        IClipboardNotifier* notifier =
            FrameworkServiceAccessor<IClipboardNotifier, kClipboardNotifierService>::Get();
        if (!notifier)
            return S_FALSE;
        return notifier->BeforeClipboardWrite(0);
    } catch (...) {
        return E_FAIL;
    }
}
