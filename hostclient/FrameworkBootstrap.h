// Bringing the host framework into the process when its class object is not registered:
// initialise OLE, load the framework library beside the host executable and register its
// class object. Both steps are undone at unload, the library before OLE.
#pragma once

#include <windows.h>

#include <string>

// Probes for the framework's class object and, when it is missing, runs each bootstrap step
// that has not yet succeeded. Throws XKVT (a failed OLE initialisation, a framework library
// that is missing or has no "DllGetClassObject") or XHResult (the library's class object
// cannot be made or registered); a step that threw is tried again on the next call.
void EnsureFrameworkAvailable();

// Loads the framework library from the host executable's folder and registers its class
// object for the process. Returns the loaded library, which the caller unloads with
// UnloadFrameworkLibrary (revoke the registration, then free the library).
HMODULE LoadFrameworkLibrary();
void UnloadFrameworkLibrary() noexcept;

namespace HostClient {

// Full path of the framework library: the host executable's folder and kFrameworkLibraryName.
std::wstring GetFrameworkLibraryPath();

// The message shown when the framework library cannot be used: "Drevik failed to load "
// and the path, at most 511 characters.
std::wstring FrameworkLoadFailureText(const std::wstring& path);

} // namespace HostClient
