// The system calls through which the accessors and the framework bootstrap reach COM, OLE
// and the loader. They are the real functions unless a test replaces them, to count calls,
// to record their order, or to keep the load-failure message box from blocking.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <ole2.h>

namespace HostClient {

struct FrameworkCalls
{
    decltype(&CoGetClassObject) getClassObject;
    decltype(&OleInitialize) oleInitialize;
    decltype(&OleUninitialize) oleUninitialize;
    decltype(&GetModuleFileNameW) getModuleFileName;
    decltype(&LoadLibraryW) loadLibrary;
    decltype(&FreeLibrary) freeLibrary;
    decltype(&CoRegisterClassObject) registerClassObject;
    decltype(&CoRevokeClassObject) revokeClassObject;
    // Shows the load-failure message to the user (MessageBoxExW without owner, MB_OK).
    void (*showMessage)(const wchar_t* text, const wchar_t* caption);
};

// The calls in use; a test may assign members (and should put them back).
FrameworkCalls& GetFrameworkCalls();
// The real calls.
FrameworkCalls RealFrameworkCalls();

} // namespace HostClient
