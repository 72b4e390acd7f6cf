// The stand-in host's root objects in one process: the framework (with the data model's
// record-data factory and the drag-scale factory), the host application and the self-check
// registry, registered with COM under their class ids as the real host does. It also has the
// progress service, the clipboard notifier and the print service. Message boxes shown on its
// thread are a person's to answer unless a caller (a test, a run with no one at the display)
// has the host answer them.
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
    // From now on the message boxes of this thread are answered (and recorded), not shown to a
    // person; the answerer, made on the first call.
    MessageBoxAnswerer& AnswerMessageBoxes();
    // Message boxes are a person's again.
    void StopAnsweringMessageBoxes() { mMessageBoxes.reset(); }
    bool AnswersMessageBoxes() const { return mMessageBoxes != nullptr; }
    // The answerer; throws std::logic_error when the host answers no boxes.
    MessageBoxAnswerer& GetMessageBoxes();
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
