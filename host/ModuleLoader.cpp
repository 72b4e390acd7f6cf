/*
 * Finds the module's DLL, loads it and calls its registration export, holding the library handle
 * until Unload or destruction. Load keeps the handle in a local until the export is found, so a
 * library without that export is freed by the throw and Load can be called again. Once
 * registration has been tried the handle stays, and a further Load throws until Unload.
 */
#include "host/ModuleLoader.h"

#include "host/com/AsciiText.h"

#include <stdexcept>
#include <utility>

namespace Host {

namespace {

using RegisterClassObjectsProc = HRESULT(STDAPICALLTYPE*)(IUnknown*);

std::string HexResult(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

} // namespace

std::wstring ModulePathBesideHost()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A truncated path is reported as the full buffer size, so only a smaller length means
        // that the whole path fitted. Otherwise the buffer doubles, from 260 to 520 characters and
        // so on.
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return L"norvex.dll";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    return (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) + L"norvex.dll";
}

ModuleLoader::~ModuleLoader()
{
    Unload();
}

void ModuleLoader::Load(const std::wstring& path, IUnknown* framework)
{
    if (mModule)
        throw std::runtime_error("the module is loaded already");
    OWL::TLibraryHandle module(LoadLibraryW(path.c_str()));
    if (!module)
        throw std::runtime_error("cannot load " + AsciiText(path) + " (error " +
                                 std::to_string(GetLastError()) + ")");
    auto registerClassObjects = reinterpret_cast<RegisterClassObjectsProc>(
        reinterpret_cast<void*>(GetProcAddress(module.Get(), "DllRegisterClassObjects")));
    if (!registerClassObjects)
        throw std::runtime_error(AsciiText(path) + " has no DllRegisterClassObjects");
    // Kept from here on: what it registers lives in the library, also when it fails halfway.
    mModule = std::move(module);
    const HRESULT hr = registerClassObjects(framework);
    if (FAILED(hr))
        throw std::runtime_error(AsciiText(path) + ": DllRegisterClassObjects failed with " + HexResult(hr));
}

void ModuleLoader::Unload() noexcept
{
    mModule.Reset();
}

} // namespace Host
