#pragma once
// A loaded module (DLL or executable): its instance handle, resources and
// entry points looked up by name.
#include "platform/owl/Exceptions.h"
#include "platform/owl/ResId.h"
#include "platform/owl/UniqueHandle.h"

#include <windows.h>

#include <string>
#include <utility>

namespace OWL {

class TModule
{
public:
    // Wraps a module that is already loaded; the handle is not freed.
    TModule(LPCWSTR name, HINSTANCE instance, bool shouldTrace = true);
    // Loads the named library when shouldLoad; failing with mustLoad throws
    // TXInvalidModule. The module frees what it loaded.
    explicit TModule(LPCWSTR name, bool shouldLoad = true, bool mustLoad = true);
    virtual ~TModule();

    TModule(const TModule&) = delete;
    TModule& operator=(const TModule&) = delete;

    HINSTANCE GetHandle() const { return mHandle; }
    HINSTANCE GetInstance() const { return mHandle; }
    operator HINSTANCE() const { return mHandle; }
    bool IsLoaded() const { return mHandle != nullptr; }
    const std::wstring& GetName() const { return mName; }

    std::wstring GetModuleFileName() const;
    FARPROC GetProcAddress(LPCSTR name) const;
    HRSRC FindResource(TResId id, LPCWSTR type) const;
    HGLOBAL LoadResource(HRSRC resource) const;
    int LoadString(UINT id, LPWSTR buffer, int bufferSize) const;
    std::wstring LoadString(UINT id) const;
    HBITMAP LoadBitmap(TResId id) const;
    HICON LoadIcon(TResId id) const;
    HCURSOR LoadCursor(TResId id) const;

private:
    std::wstring mName;
    HINSTANCE mHandle = nullptr;
    TLibraryHandle mLoaded; // mHandle when this module loaded it
};

// The module that holds this code (the module DLL, or a test executable):
// windows made without a module of their own register their classes here.
TModule& GetGlobalModule();

// An entry point of a module, looked up by name when made; a missing entry
// point throws TXOwl.
class TModuleProc
{
public:
    TModuleProc(const TModule& module, LPCSTR name);

protected:
    FARPROC Proc;
};

template <class R, class... Args> class TModuleProcN : public TModuleProc
{
public:
    TModuleProcN(const TModule& module, LPCSTR name) : TModuleProc(module, name) {}

    R operator()(Args... args) const
    {
        return reinterpret_cast<R(WINAPI*)(Args...)>(reinterpret_cast<void*>(Proc))(
            std::forward<Args>(args)...);
    }
};

template <class R> using TModuleProc0 = TModuleProcN<R>;
template <class R, class P1> using TModuleProc1 = TModuleProcN<R, P1>;
template <class R, class P1, class P2> using TModuleProc2 = TModuleProcN<R, P1, P2>;
template <class R, class P1, class P2, class P3> using TModuleProc3 = TModuleProcN<R, P1, P2, P3>;
template <class R, class P1, class P2, class P3, class P4>
using TModuleProc4 = TModuleProcN<R, P1, P2, P3, P4>;
template <class R, class P1, class P2, class P3, class P4, class P5>
using TModuleProc5 = TModuleProcN<R, P1, P2, P3, P4, P5>;
template <class R, class P1, class P2, class P3, class P4, class P5, class P6>
using TModuleProc6 = TModuleProcN<R, P1, P2, P3, P4, P5, P6>;
template <class R, class P1, class P2, class P3, class P4, class P5, class P6, class P7>
using TModuleProc7 = TModuleProcN<R, P1, P2, P3, P4, P5, P6, P7>;
template <class R, class P1, class P2, class P3, class P4, class P5, class P6, class P7, class P8>
using TModuleProc8 = TModuleProcN<R, P1, P2, P3, P4, P5, P6, P7, P8>;

} // namespace OWL
