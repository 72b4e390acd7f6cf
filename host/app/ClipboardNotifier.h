// The framework's clipboard notifier (service 0x8000001A): it counts the modules' notices
// before they write to the clipboard.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IClipboardNotifier.h"

namespace Host {

class Framework;

class ClipboardNotifier : public ComObject<IClipboardNotifier>
{
public:
    HRESULT STDMETHODCALLTYPE BeforeClipboardWrite(LONG reserved) override
    {
        ++mNotices;
        mLastArgument = reserved;
        return S_OK;
    }
    int Notices() const { return mNotices; }
    LONG LastArgument() const { return mLastArgument; }

private:
    int mNotices = 0;
    LONG mLastArgument = -1;
};

ComRef<ClipboardNotifier> InstallClipboardNotifier(Framework& framework);

} // namespace Host
