// The stand-in host's root objects in one process: the framework (with the data model's
// record-data factory and the drag-scale factory), the host application and the self-check
// registry, registered with COM under their class ids as the real host does. It also has the
// progress service, the clipboard notifier and the print service, and answers the message boxes shown on its
// thread.
#pragma once

#include "host/app/ClipboardNotifier.h"
#include "host/app/HostApplication.h"
#include "host/app/PrintService.h"
#include "host/app/MessageBoxAnswerer.h"
#include "host/data/Progress.h"
#include "host/dragscale/DragScaleFactory.h"
#include "host/framework/Framework.h"
#include "host/framework/UnitTestRegistry.h"

#include "platform/hostapi/ComRef.h"

#include <memory>

namespace Host {

class StandInHost
{
public:
    StandInHost();
    // Revokes what is still registered and shuts the framework down.
    ~StandInHost();
    StandInHost(const StandInHost&) = delete;
    StandInHost& operator=(const StandInHost&) = delete;

    // Registers the three class objects for the process (COM must be initialised).
    HRESULT Register();
    void Revoke();

    Framework& GetFramework() { return *mFramework.Get(); }
    HostApplication& GetApplication() { return *mApplication.Get(); }
    UnitTestRegistry& GetTestRegistry() { return *mTests.Get(); }
    DragScaleFactory& GetDragScales() { return *mDragScales.Get(); }
    ProgressService& GetProgress() { return *mProgress.Get(); }
    MessageBoxAnswerer& GetMessageBoxes() { return *mMessageBoxes; }
    ClipboardNotifier& GetClipboardNotifier() { return *mClipboardNotifier.Get(); }
    PrintService& GetPrintService() { return ThePrintService(); }

private:
    ComRef<Framework> mFramework;
    ComRef<HostApplication> mApplication;
    ComRef<UnitTestRegistry> mTests;
    ComRef<DragScaleFactory> mDragScales;
    ComRef<ProgressService> mProgress;
    ComRef<ClipboardNotifier> mClipboardNotifier;
    std::unique_ptr<MessageBoxAnswerer> mMessageBoxes;
    DWORD mCookies[3] = {0, 0, 0};
};

} // namespace Host
