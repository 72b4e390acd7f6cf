/*
 * Creates the host's root objects and installs its services into the framework, throwing as soon
 * as one cannot be registered. Register then offers three of the objects to COM, and Revoke
 * withdraws them. The cookies connect the two: a nonzero one marks a class object that is
 * registered at the moment.
 */
#include "host/StandInHost.h"

#include "host/chancalc/ChannelCalcPart.h"
#include "host/chancalc/HostCalculation.h"
#include "host/data/RecordDataFactory.h"

#include "platform/hostapi/FrameworkIds.h"

#include <objbase.h>

#include <stdexcept>

namespace Host {

StandInHost::StandInHost()
{
    mFramework = ComRef<Framework>::Adopt(new Framework);
    mApplication = ComRef<HostApplication>::Adopt(new HostApplication);
    mTests = ComRef<UnitTestRegistry>::Adopt(new UnitTestRegistry);
    // The data model's own class: new, empty data objects.
    if (FAILED(InstallRecordDataFactory(*mFramework.Get())))
        throw std::runtime_error("cannot register the record-data factory");
    mDragScales = InstallDragScaleFactory(*mFramework.Get());
    if (!mDragScales)
        throw std::runtime_error("cannot register the drag-scale factory");
    mProgress = InstallProgressService(*mFramework.Get());
    if (!mProgress)
        throw std::runtime_error("cannot register the progress service");
    mClipboardNotifier = InstallClipboardNotifier(*mFramework.Get());
    if (!mClipboardNotifier)
        throw std::runtime_error("cannot register the clipboard notifier");
    // Extensions' channel calculations: the part they aggregate, and the command that turns one off.
    if (FAILED(InstallChannelCalcPart(*mFramework.Get())) ||
        FAILED(InstallChannelCommands(*mFramework.Get())))
        throw std::runtime_error("cannot register the channel calculation classes");
}

MessageBoxAnswerer& StandInHost::AnswerMessageBoxes()
{
    // The answerer is kept between calls, so references handed out earlier stay valid until
    // StopAnsweringMessageBoxes destroys it.
    if (!mMessageBoxes)
        mMessageBoxes = std::make_unique<MessageBoxAnswerer>();
    return *mMessageBoxes;
}

MessageBoxAnswerer& StandInHost::GetMessageBoxes()
{
    if (!mMessageBoxes)
        throw std::logic_error("the host answers no message boxes: AnswerMessageBoxes first");
    return *mMessageBoxes;
}

StandInHost::~StandInHost()
{
    // Registrations go first, so that COM hands out none of these objects while the registry is
    // cleared and the framework shuts down. The references held by the members are released only
    // after this body.
    Revoke();
    mTests->Clear();
    mFramework->Shutdown();
}

HRESULT StandInHost::Register()
{
    // The objects, the ids and mCookies run in parallel: index i must mean the same class in all
    // three. The casts choose the interface through which each object is converted to IUnknown.
    IUnknown* const objects[3] = {static_cast<IObjectFactory*>(&mFramework->Objects()),
                                  static_cast<IHostApplication*>(mApplication.Get()),
                                  static_cast<IUnitTestRegistry*>(mTests.Get())};
    const CLSID* const ids[3] = {&CLSID_HUXFrameWork, &CLSID_HostApplication, &CLSID_UnitTestRegistry};
    for (int i = 0; i < 3; ++i) {
        // Already registered, so a repeated Register leaves it alone and still returns S_OK.
        if (mCookies[i] != 0)
            continue;
        const HRESULT hr = CoRegisterClassObject(*ids[i], objects[i], CLSCTX_INPROC_SERVER,
                                                 REGCLS_MULTIPLEUSE, &mCookies[i]);
        if (FAILED(hr)) {
            // All or nothing: one failure also withdraws the objects registered before it,
            // including those from an earlier call.
            Revoke();
            return hr;
        }
    }
    return S_OK;
}

void StandInHost::Revoke()
{
    for (DWORD& cookie : mCookies) {
        if (cookie != 0)
            CoRevokeClassObject(cookie);
        // Clearing the cookie lets Revoke run again without effect, as the destructor does after
        // an explicit call, and lets Register start afresh.
        cookie = 0;
    }
}

} // namespace Host
