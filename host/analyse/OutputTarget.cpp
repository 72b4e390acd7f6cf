#include "host/analyse/OutputTarget.h"

#include "platform/owl/UniqueHandle.h"

#include <algorithm>
#include <memory>

namespace Host::Analyse {

namespace {

// Wine's own: the Unix name of a path, in memory of the process heap; absent on Windows.
using TUnixFileName = char*(CDECL*)(const wchar_t* path);

struct ProcessHeapFree
{
    void operator()(char* text) const { HeapFree(GetProcessHeap(), 0, text); }
};

// The Unix name under Wine; empty on Windows or for a path Wine cannot map.
std::string UnixName(const std::wstring& path)
{
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto unixName = kernel ? reinterpret_cast<TUnixFileName>(reinterpret_cast<void (*)()>(
                                       GetProcAddress(kernel, "wine_get_unix_file_name")))
                                 : nullptr;
    if (!unixName)
        return {};
    const std::unique_ptr<char, ProcessHeapFree> name(unixName(path.c_str()));
    return name ? std::string(name.get()) : std::string();
}

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* one) { return name == one; });
}

} // namespace

TargetKind ClassifyTarget(const std::wstring& path)
{
    const std::string unixName = UnixName(path);
    if (IsOneOf(unixName, {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}))
        return TargetKind::StandardOutput;
    if (IsOneOf(unixName, {"/dev/stderr", "/dev/fd/2", "/proc/self/fd/2"}))
        return TargetKind::StandardError;
    // A device answers as one once opened; a file opened so is left as it was.
    const OWL::TFileHandle opened(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!opened)
        return TargetKind::File;
    const DWORD type = GetFileType(opened.Get());
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE ? TargetKind::Device : TargetKind::File;
}

HRESULT WriteToHandle(HANDLE handle, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(handle, bytes.data(), piece, &written, nullptr)) {
            const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
            return FAILED(hr) ? hr : E_FAIL;
        }
        // A device that takes less than it is given has no room for the rest (/dev/full).
        if (written == 0)
            return STG_E_MEDIUMFULL;
        bytes.remove_prefix(written);
    }
    return S_OK;
}

HRESULT WriteToDevice(const std::wstring& path, std::string_view bytes)
{
    const OWL::TFileHandle device(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!device) {
        const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
        return FAILED(hr) ? hr : E_FAIL;
    }
    return WriteToHandle(device.Get(), bytes);
}

} // namespace Host::Analyse
