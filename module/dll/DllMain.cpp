// The module DLL's entry points: process attach and detach, and the one export through which
// the host has the module register its classes.
#include "base/XKVT.h"
#include "platform/owl/Window.h"
#include "hostclient/FrameworkCalls.h"
#include "hostclient/ModuleObject.h"
#include "module/ModuleRegistration.h"
#include "module/PreReleaseCaption.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/FrameworkIds.h"
#include "traceplot/DataWin.h"

#include <windows.h>

namespace {

// The host application as the host registered it. Unlike its accessor this never runs the
// framework bootstrap: OLE initialisation and library loads are not allowed under the
// loader lock, so a host that has not registered its application gets no caption.
ComRef<IHostApplication> RegisteredHostApplication() noexcept
{
    ComRef<IHostApplication> application;
    HostClient::GetFrameworkCalls().getClassObject(CLSID_HostApplication, CLSCTX_INPROC_SERVER, nullptr,
                                                   IID_IHostApplication, application.OutVoid());
    return application;
}

} // namespace

// Nothing leaves the loader's call: a failed attach refuses the load, a failed detach is
// dropped (the process is letting the module go either way).
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) noexcept
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        try {
            HostClient::SetModuleObject(new OWL::TModule(nullptr, instance, true));
        } catch (...) {
            return FALSE;
        }
        DisableThreadLibraryCalls(instance);
        NorvexModule::PostPreReleaseCaption(RegisteredHostApplication().Get(), instance);
        break;
    case DLL_PROCESS_DETACH:
        // A data window the host never closed must not leave a hook into unloaded code.
        try {
            DrevikDraw::DataWinBase::RemoveKeyboardHook();
        } catch (...) {
            OWL::LogCaught("Removing the data windows' keyboard hook at unload");
        }
        HostClient::DeleteModuleObject();
        break;
    default:
        break;
    }
    return TRUE;
}

// The argument (the host's framework) plays no part: every registry is reached through the
// module's accessors.
extern "C" HRESULT STDAPICALLTYPE DllRegisterClassObjects(IUnknown*)
{
    return KVT::CallAtBoundary([] { return NorvexModule::RegisterClassObjects(); });
}
