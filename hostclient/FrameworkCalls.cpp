/*
 * Keeps one table of the real system functions, built on first use and handed out by reference, so
 * a member replaced there changes what later callers of the table reach.
 */
#include "hostclient/FrameworkCalls.h"

namespace HostClient {

namespace {

void ShowMessageBox(const wchar_t* text, const wchar_t* caption)
{
    MessageBoxExW(nullptr, text, caption, MB_OK, 0);
}

} // namespace

FrameworkCalls RealFrameworkCalls()
{
    // Positional initialisers: their order must match the members of FrameworkCalls.
    return FrameworkCalls{&CoGetClassObject,      &OleInitialize,       &OleUninitialize,
                          &GetModuleFileNameW,    &LoadLibraryW,        &FreeLibrary,
                          &CoRegisterClassObject, &CoRevokeClassObject, &ShowMessageBox};
}

FrameworkCalls& GetFrameworkCalls()
{
    // Trivially destructible, so it stays valid while other statics unload.
    static FrameworkCalls calls = RealFrameworkCalls();
    return calls;
}

} // namespace HostClient
