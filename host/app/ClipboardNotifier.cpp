/*
 * Creates the clipboard notifier and registers it as a framework service; if registration fails,
 * the caller gets an empty reference instead of the notifier.
 */
#include "host/app/ClipboardNotifier.h"

#include "host/framework/Framework.h"

namespace Host {

ComRef<ClipboardNotifier> InstallClipboardNotifier(Framework& framework)
{
    auto notifier = ComRef<ClipboardNotifier>::Adopt(new ClipboardNotifier);
    if (FAILED(framework.Objects().RegisterService(kClipboardNotifierService,
                                                   static_cast<IClipboardNotifier*>(notifier.Get()))))
        return ComRef<ClipboardNotifier>();
    return notifier;
}

} // namespace Host
