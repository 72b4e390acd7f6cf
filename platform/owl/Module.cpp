/*
 * Wraps the Win32 calls that load a module, find its entry points and read its resources. A
 * TModule either borrows a handle or owns one through mLoaded, and the lookups go through mHandle
 * either way. GetGlobalModule supplies one shared, borrowed instance, and TModuleProc turns a
 * failed lookup into an exception.
 */
#include "platform/owl/Module.h"

#include <vector>

namespace OWL {

namespace {

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += (c < 128) ? static_cast<char>(c) : '?';
    return out;
}

} // namespace

// The unnamed flag has no effect. mLoaded stays empty, so the handle is not released here.
TModule::TModule(LPCWSTR name, HINSTANCE instance, bool) : mName(name ? name : L""), mHandle(instance) {}

TModule::TModule(LPCWSTR name, bool shouldLoad, bool mustLoad) : mName(name ? name : L"")
{
    // A null name skips both branches and leaves the handle null, which throws when mustLoad is
    // set.
    if (shouldLoad && name) {
        mLoaded.Reset(::LoadLibraryW(name));
        mHandle = mLoaded.Get();
    } else if (name) {
        // GetModuleHandleW adds no reference, so the handle must not go into mLoaded.
        mHandle = ::GetModuleHandleW(name);
    }
    if (!mHandle && mustLoad)
        throw TXInvalidModule("cannot load module " + Narrow(mName));
}

TModule::~TModule() = default;

std::wstring TModule::GetModuleFileName() const
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD n = ::GetModuleFileNameW(mHandle, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return std::wstring();
        // A result equal to the buffer size means the path was cut off; the loop then retries with
        // 520 characters after 260, and so on.
        if (n < buffer.size())
            return std::wstring(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

FARPROC TModule::GetProcAddress(LPCSTR name) const
{
    return mHandle ? ::GetProcAddress(mHandle, name) : nullptr;
}

HRSRC TModule::FindResource(TResId id, LPCWSTR type) const
{
    return ::FindResourceW(mHandle, id, type);
}

HGLOBAL TModule::LoadResource(HRSRC resource) const
{
    return ::LoadResource(mHandle, resource);
}

int TModule::LoadString(UINT id, LPWSTR buffer, int bufferSize) const
{
    return ::LoadStringW(mHandle, id, buffer, bufferSize);
}

std::wstring TModule::LoadString(UINT id) const
{
    const wchar_t* text = nullptr;
    // With a zero size LoadStringW hands out a read-only pointer into the resource.
    int n = ::LoadStringW(mHandle, id, reinterpret_cast<LPWSTR>(&text), 0);
    // Strings in the resource are not null-terminated, so the length must come from n.
    return (n > 0 && text) ? std::wstring(text, static_cast<size_t>(n)) : std::wstring();
}

HBITMAP TModule::LoadBitmap(TResId id) const
{
    return ::LoadBitmapW(mHandle, id);
}

HICON TModule::LoadIcon(TResId id) const
{
    return ::LoadIconW(mHandle, id);
}

HCURSOR TModule::LoadCursor(TResId id) const
{
    return ::LoadCursorW(mHandle, id);
}

TModule& GetGlobalModule()
{
    // Made on the first call. The function's own address identifies the module that contains it,
    // and the reference count is left alone because nothing here frees the handle.
    static TModule module(nullptr, [] {
        HMODULE self = nullptr;
        ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                 GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCWSTR>(&GetGlobalModule), &self);
        return static_cast<HINSTANCE>(self);
    }());
    return module;
}

TModuleProc::TModuleProc(const TModule& module, LPCSTR name) : Proc(module.GetProcAddress(name))
{
    if (!Proc)
        throw TXOwl(std::string("entry point not found: ") + name);
}

} // namespace OWL
