#include "hostclient/FrameworkBootstrap.h"

#include "base/XKVT.h"
#include "hostclient/FrameworkCalls.h"
#include "hostclient/XHResult.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/FrameworkIds.h"

#include <objbase.h>

using HostClient::GetFrameworkCalls;

namespace {

// The library holder and the registration cookie; empty while nothing is loaded.
HMODULE gLibrary = nullptr;
DWORD gCookie = 0;

constexpr const wchar_t* kLoadFailedCaption = L"Drevik load failed";

// The module's own OLE initialisation. S_FALSE (COM already initialised on this thread, as
// in any host) is a success too and is balanced like S_OK.
class OleSession
{
public:
    OleSession()
    {
        const HRESULT hr = GetFrameworkCalls().oleInitialize(nullptr);
        if (hr != S_OK && hr != S_FALSE)
            throw XKVT(hr);
    }
    ~OleSession() { GetFrameworkCalls().oleUninitialize(); }
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;
};

// The loaded framework library for the rest of the process.
class FrameworkLoad
{
public:
    FrameworkLoad() { LoadFrameworkLibrary(); }
    ~FrameworkLoad() { UnloadFrameworkLibrary(); }
    FrameworkLoad(const FrameworkLoad&) = delete;
    FrameworkLoad& operator=(const FrameworkLoad&) = delete;
};

} // namespace

namespace HostClient {

std::wstring GetFrameworkLibraryPath()
{
    // Grow the buffer rather than work with a cut path: a host in a deep folder must still
    // find its framework.
    std::wstring exe(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetFrameworkCalls().getModuleFileName(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
        if (n == 0)
            return std::wstring();
        if (n < exe.size() || exe.size() >= 32768) {
            exe.resize(n);
            break;
        }
        exe.resize(exe.size() * 2);
    }
    const auto slash = exe.find_last_of(L"\\/");
    const std::wstring composed =
        (slash == std::wstring::npos ? std::wstring() : exe.substr(0, slash + 1)) + kFrameworkLibraryName;

    const DWORD need = GetFullPathNameW(composed.c_str(), 0, nullptr, nullptr);
    if (need == 0)
        return composed;
    std::wstring full(need, L'\0');
    const DWORD got = GetFullPathNameW(composed.c_str(), need, full.data(), nullptr);
    if (got == 0 || got >= need)
        return composed;
    full.resize(got);
    return full;
}

std::wstring FrameworkLoadFailureText(const std::wstring& path)
{
    std::wstring text = L"Drevik failed to load " + path;
    if (text.size() > 511)
        text.resize(511);
    return text;
}

} // namespace HostClient

HMODULE LoadFrameworkLibrary()
{
    auto& calls = GetFrameworkCalls();
    const HMODULE earlier = gLibrary;
    gLibrary = nullptr;
    gCookie = 0;

    const std::wstring path = HostClient::GetFrameworkLibraryPath();
    const HMODULE module = path.empty() ? nullptr : calls.loadLibrary(path.c_str());
    DWORD error = module ? ERROR_PROC_NOT_FOUND : GetLastError();
    if (earlier)
        calls.freeLibrary(earlier);

    const auto getClassObject = module ? reinterpret_cast<LPFNGETCLASSOBJECT>(reinterpret_cast<void*>(
                                             GetProcAddress(module, "DllGetClassObject")))
                                       : nullptr;
    if (!getClassObject) {
        // The host keeps running: the caller sees an error and may try again later.
        if (module)
            calls.freeLibrary(module);
        if (error == 0)
            error = ERROR_MOD_NOT_FOUND;
        calls.showMessage(HostClient::FrameworkLoadFailureText(path).c_str(), kLoadFailedCaption);
        throw XKVT(KVT::ResultFromWin32(error));
    }

    // The class object's code lives in the library: every reference of ours goes before it can.
    ComRef<IUnknown> object;
    HRESULT hr = getClassObject(CLSID_HUXFrameWork, IID_IUnknown, object.OutVoid());
    if (SUCCEEDED(hr) && !object)
        hr = E_POINTER;
    if (FAILED(hr)) {
        object.Reset();
        calls.freeLibrary(module);
        throw XHResult(hr);
    }
    DWORD cookie = 0;
    hr = calls.registerClassObject(CLSID_HUXFrameWork, object.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                   &cookie);
    object.Reset();
    if (FAILED(hr)) {
        calls.freeLibrary(module);
        throw XHResult(hr);
    }
    gLibrary = module;
    gCookie = cookie;
    return module;
}

void UnloadFrameworkLibrary() noexcept
{
    auto& calls = GetFrameworkCalls();
    if (gCookie != 0) {
        calls.revokeClassObject(gCookie);
        gCookie = 0;
    }
    if (gLibrary) {
        calls.freeLibrary(gLibrary);
        gLibrary = nullptr;
    }
}

void EnsureFrameworkAvailable()
{
    ComRef<IUnknown> probe;
    if (SUCCEEDED(GetFrameworkCalls().getClassObject(CLSID_HUXFrameWork, CLSCTX_ALL, nullptr, IID_IUnknown,
                                                     probe.OutVoid())))
        return;
    // Each step runs once per process once it has succeeded; one that threw runs again on
    // the next call. At unload they are undone in reverse: the library before OLE.
    static const OleSession ole;
    static const FrameworkLoad framework;
}
