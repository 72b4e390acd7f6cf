// Runs the module's side of the framework bootstrap in a process of its own and writes
// every system call of it, in order, to the standard output; the unload steps write theirs
// while the process ends. host_tests reads the lines.
//   framework-probe bootstrap [ole-first]   nothing registered; ole-first: the host initialised OLE
//   framework-probe registered              the host has registered the framework already
//   framework-probe noexport                (run beside a Hux.dll without the export)
#include "base/XKVT.h"
#include "host/StandInHost.h"
#include "hostclient/FrameworkCalls.h"
#include "hostclient/FrameworkServiceAccessor.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/XHResult.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The real calls, which the wrappers below forward to. InstallLoggedCalls must fill this before it
// changes the shared table, or each forwarding wrapper would end up calling itself.
HostClient::FrameworkCalls gReal;

// WriteFile goes straight to the handle with no C library buffer between, so a line written while
// the process ends needs no later flush and keeps its place among the others.
void Write(const std::string& line)
{
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
              nullptr);
}

std::string Narrow(const wchar_t* text)
{
    if (!text)
        return std::string();
    // With a length of -1 the count includes the terminating null: "ab" gives n = 3 and a string
    // of 2, and the second call puts its null on the string's own terminator. Empty text gives n =
    // 1 and a failed conversion 0; both return an empty string.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

std::string Hex(HRESULT hr)
{
    char text[16];
    // The cast prints a failure, negative as an HRESULT, as its eight hex digits: E_FAIL becomes
    // 0x80004005, ten characters and a null in the 16.
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

HRESULT WINAPI GetClassObjectLogged(REFCLSID clsid, DWORD context, LPVOID info, REFIID iid, LPVOID* out)
{
    // Called first and written after, since the line carries the result; a logged call made inside
    // this one therefore appears above it.
    const HRESULT hr = gReal.getClassObject(clsid, context, info, iid, out);
    Write("CoGetClassObject " + std::string(clsid == CLSID_HUXFrameWork ? "framework" : "other") + " " +
          Hex(hr));
    return hr;
}

HRESULT WINAPI OleInitializeLogged(LPVOID reserved)
{
    // The result tells the two bootstrap runs apart: S_OK where this call initialises OLE, S_FALSE
    // (0x00000001) where the thread had it already.
    const HRESULT hr = gReal.oleInitialize(reserved);
    Write("OleInitialize " + Hex(hr));
    return hr;
}

void WINAPI OleUninitializeLogged()
{
    // There is no result to wait for, so the line comes before the call, and whatever the call
    // sets off is written below it.
    Write("OleUninitialize");
    gReal.oleUninitialize();
}

HMODULE WINAPI LoadLibraryLogged(LPCWSTR path)
{
    const HMODULE module = gReal.loadLibrary(path);
    Write("LoadLibrary " + Narrow(path) + (module ? " ok" : " failed"));
    return module;
}

BOOL WINAPI FreeLibraryLogged(HMODULE module)
{
    Write("FreeLibrary");
    return gReal.freeLibrary(module);
}

HRESULT WINAPI RegisterClassObjectLogged(REFCLSID clsid, LPUNKNOWN object, DWORD context, DWORD flags,
                                         LPDWORD cookie)
{
    const HRESULT hr = gReal.registerClassObject(clsid, object, context, flags, cookie);
    // Context and flags must both match exactly for "inproc-multipleuse"; one further flag in
    // either gives "other".
    Write("CoRegisterClassObject " + std::string(clsid == CLSID_HUXFrameWork ? "framework" : "other") +
          (context == CLSCTX_INPROC_SERVER && flags == REGCLS_MULTIPLEUSE ? " inproc-multipleuse "
                                                                          : " other ") +
          Hex(hr));
    return hr;
}

HRESULT WINAPI RevokeClassObjectLogged(DWORD cookie)
{
    Write("CoRevokeClassObject");
    return gReal.revokeClassObject(cookie);
}

// The one wrapper that does not forward: the message becomes an output line, and the process does
// not wait for a user to close a box.
void ShowMessageLogged(const wchar_t* text, const wchar_t* caption)
{
    Write("Message " + Narrow(caption) + "|" + Narrow(text));
}

void InstallLoggedCalls()
{
    gReal = HostClient::RealFrameworkCalls();
    HostClient::FrameworkCalls& calls = HostClient::GetFrameworkCalls();
    calls.getClassObject = &GetClassObjectLogged;
    calls.oleInitialize = &OleInitializeLogged;
    calls.oleUninitialize = &OleUninitializeLogged;
    calls.loadLibrary = &LoadLibraryLogged;
    calls.freeLibrary = &FreeLibraryLogged;
    calls.registerClassObject = &RegisterClassObjectLogged;
    calls.revokeClassObject = &RevokeClassObjectLogged;
    calls.showMessage = &ShowMessageLogged;
}

// Uses the framework through the accessors, as the module does.
void UseFramework()
{
    Write(std::string("factory ") + (ObjectFactoryAccessor::Get() ? "ok" : "null"));
    ITypeRegistry* registry = TypeRegistryAccessor::Get();
    Write(std::string("registry ") + (registry ? "ok" : "null"));
    if (registry) {
        // A registry that is null ends this part with its own line. Otherwise index starts at 0,
        // so a call that fails without setting it still writes a defined number.
        static constexpr GUID kProbeType = {
            0x1E2D3C4B, 0x5A69, 0x4788, {0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0, 0x0F}};
        unsigned short index = 0;
        const HRESULT hr = registry->GetTypeIndex(&kProbeType, &index);
        Write("type-index " + Hex(hr) + " " + std::to_string(index));
    }
    Write(std::string("message-service ") + (MessageServiceAccessor::Get() ? "ok" : "null"));
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "bootstrap";
    // Must come before the first accessor is used, or the opening calls of the bootstrap would be
    // missing from the output.
    InstallLoggedCalls();

    // The host's own OLE call goes through gReal, past the wrapper, so it is written once, marked
    // "host", and cannot be taken for a call of the module.
    if (mode == "bootstrap") {
        // As in a host that has initialised OLE on its thread before it loads the module.
        if (argc > 2 && std::strcmp(argv[2], "ole-first") == 0)
            Write("host OleInitialize " + Hex(gReal.oleInitialize(nullptr)));
        UseFramework();
    } else if (mode == "registered") {
        // COM has to be initialised on this thread before a class object can be registered on it.
        // The host lives to the end of the branch, so it outlasts UseFramework and is destroyed
        // before "end of main" is written.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        Host::StandInHost host;
        Write("host-register " + Hex(host.Register()));
        UseFramework();
    } else if (mode == "noexport") {
        // The second attempt shows what a caller gets after the first has failed; the line names
        // which of the two exception types arrived.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                Write(std::string("factory ") + (ObjectFactoryAccessor::Get() ? "ok" : "null"));
            } catch (const XKVT& error) {
                Write("XKVT " + Hex(error.GetCode()));
            } catch (const XHResult& error) {
                Write("XHResult " + Hex(error.GetCode()));
            }
        }
    } else {
        Write("unknown mode");
        return 2;
    }
    // Divides the output: lines below this one come from the unload steps. The exit code is 0 for
    // each known mode, even where a call failed, so results have to be read from the lines.
    Write("end of main");
    return 0;
}
