#pragma once
// One move-only owner per handle family, all made from TUniqueHandle: the handle is closed
// with the family's Close when the owner goes, is reset or is assigned another. The family's
// invalid value (null for most, INVALID_HANDLE_VALUE for files and finds) is never closed, so
// a failed Create... call needs no check before it is owned.
#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>
#include <objbase.h>
#include <oleauto.h>

#include <utility>

namespace OWL {

// The invalid value of most families.
template <class H> struct TNullHandle
{
    static constexpr H Invalid() noexcept { return nullptr; }
};
// The invalid value of CreateFile and FindFirstFile handles.
struct TInvalidHandleValue
{
    static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
};

template <class H, auto Close, class Traits = TNullHandle<H>> class TUniqueHandle
{
public:
    TUniqueHandle() noexcept = default;
    explicit TUniqueHandle(H handle) noexcept : Handle(handle) {}
    TUniqueHandle(TUniqueHandle&& other) noexcept : Handle(other.Release()) {}
    TUniqueHandle& operator=(TUniqueHandle&& other) noexcept
    {
        Reset(other.Release());
        return *this;
    }
    TUniqueHandle(const TUniqueHandle&) = delete;
    TUniqueHandle& operator=(const TUniqueHandle&) = delete;
    ~TUniqueHandle() { Reset(); }

    H Get() const noexcept { return Handle; }
    explicit operator bool() const noexcept { return Handle != Traits::Invalid(); }

    // Closes the handle held and takes handle instead.
    void Reset(H handle = Traits::Invalid()) noexcept
    {
        if (H old = std::exchange(Handle, handle); old != Traits::Invalid())
            Close(old);
    }
    // Closes the handle held now and gives the family's answer, for a caller that reports a
    // failed close (a file's last write can fail there). Only for an owner that holds one.
    auto CloseNow() noexcept { return Close(Release()); }
    // Closes the handle held and gives the slot to a call that hands one out.
    H* Out() noexcept
    {
        Reset();
        return &Handle;
    }
    // Gives the handle up unclosed.
    [[nodiscard]] H Release() noexcept { return std::exchange(Handle, Traits::Invalid()); }

private:
    H Handle = Traits::Invalid();
};

// A context from GetDC or GetWindowDC goes back to the window it came from (the screen's
// when it came from none).
inline void ReleaseWindowDC(HDC dc) noexcept
{
    ::ReleaseDC(::WindowFromDC(dc), dc);
}

// Pens, brushes, fonts, bitmaps, regions and palettes.
template <class H> using TGdiHandle = TUniqueHandle<H, &::DeleteObject>;
// Device contexts made by CreateCompatibleDC or CreateDC.
using TCreatedDCHandle = TUniqueHandle<HDC, &::DeleteDC>;
// Device contexts got from GetDC or GetWindowDC.
using TWindowDCHandle = TUniqueHandle<HDC, &ReleaseWindowDC>;
using TThemeHandle = TUniqueHandle<HTHEME, &::CloseThemeData>;
using TImageListHandle = TUniqueHandle<HIMAGELIST, &::ImageList_Destroy>;
// Cursors made by CreateCursor or CreateIconIndirect; shared ones from LoadCursor are not owned.
using TCursorHandle = TUniqueHandle<HCURSOR, &::DestroyCursor>;
// Icons made by CreateIcon, CreateIconIndirect or CopyIcon; shared ones from LoadIcon are not owned.
using TIconHandle = TUniqueHandle<HICON, &::DestroyIcon>;
// Menus made by CreateMenu or CreatePopupMenu and not handed to a window.
using TMenuHandle = TUniqueHandle<HMENU, &::DestroyMenu>;
// Metafiles from CloseMetaFile and CloseEnhMetaFile, not handed on.
using TMetaFileHandle = TUniqueHandle<HMETAFILE, &::DeleteMetaFile>;
using TEnhMetaFileHandle = TUniqueHandle<HENHMETAFILE, &::DeleteEnhMetaFile>;
// A recording context from CreateEnhMetaFile: its recording is dropped unless Release hands
// the context to CloseEnhMetaFile, whose metafile a TEnhMetaFileHandle then holds.
inline void DiscardEnhMetaFile(HDC recorder) noexcept
{
    ::DeleteEnhMetaFile(::CloseEnhMetaFile(recorder));
}
using TEnhMetaFileDCHandle = TUniqueHandle<HDC, &DiscardEnhMetaFile>;
// Hooks from SetWindowsHookEx.
using THookHandle = TUniqueHandle<HHOOK, &::UnhookWindowsHookEx>;
// Fibers from CreateFiberEx (never the one running: its stack is the caller's).
using TFiberHandle = TUniqueHandle<void*, &::DeleteFiber>;
// Memory from GlobalAlloc that no clipboard or data object has taken.
using TGlobalHandle = TUniqueHandle<HGLOBAL, &::GlobalFree>;
// One lock of GlobalLock on memory, unlocked when it goes (the memory itself stays).
inline void UnlockGlobal(HGLOBAL memory) noexcept
{
    ::GlobalUnlock(memory);
}
using TGlobalLockHandle = TUniqueHandle<HGLOBAL, &UnlockGlobal>;
// The memory locked for the scope's length, as T: null when there was none or it could not be
// locked, and unlocked however the scope ends.
template <class T = void> class TGlobalLock
{
public:
    explicit TGlobalLock(HGLOBAL memory) noexcept
        : Data(memory ? static_cast<T*>(::GlobalLock(memory)) : nullptr), Locked(Data ? memory : nullptr)
    {
    }
    T* Get() const noexcept { return Data; }
    explicit operator bool() const noexcept { return Data != nullptr; }

private:
    T* Data;
    TGlobalLockHandle Locked;
};
// Events, mutexes, threads, processes and mappings: null when they could not be made.
using TKernelHandle = TUniqueHandle<HANDLE, &::CloseHandle>;
// Files from CreateFile: INVALID_HANDLE_VALUE when they could not be opened.
using TFileHandle = TUniqueHandle<HANDLE, &::CloseHandle, TInvalidHandleValue>;
// Searches from FindFirstFile.
using TFindHandle = TUniqueHandle<HANDLE, &::FindClose, TInvalidHandleValue>;
// Memory from LocalAlloc, or a buffer the system allocated for the caller (FormatMessage's).
using TLocalHandle = TUniqueHandle<HLOCAL, &::LocalFree>;
// Strings from SysAllocString or handed out by a call, not handed on.
using TBstrHandle = TUniqueHandle<BSTR, &::SysFreeString>;
// An in/out BSTR that an interface asks to refill: the string passed in is freed and the slot
// takes fresh (null when there is none yet).
inline void ReplaceBstr(BSTR* slot, BSTR fresh = nullptr) noexcept
{
    const TBstrHandle old(std::exchange(*slot, fresh));
}
// Modules from LoadLibrary.
using TLibraryHandle = TUniqueHandle<HMODULE, &::FreeLibrary>;
// Memory the system allocated with CoTaskMemAlloc for the caller.
inline void FreeCoTaskMem(void* memory) noexcept
{
    ::CoTaskMemFree(memory);
}
using TCoTaskMemHandle = TUniqueHandle<void*, &FreeCoTaskMem>;
// Views from MapViewOfFile.
using TFileViewHandle = TUniqueHandle<LPCVOID, &::UnmapViewOfFile>;
// Windows made by CreateWindowEx that no other object destroys.
using TWindowHandle = TUniqueHandle<HWND, &::DestroyWindow>;
// Accelerator tables from CreateAcceleratorTable.
using TAcceleratorHandle = TUniqueHandle<HACCEL, &::DestroyAcceleratorTable>;
// Registry keys from RegOpenKeyEx or RegCreateKeyEx.
using TRegKeyHandle = TUniqueHandle<HKEY, &::RegCloseKey>;

// A critical section, made with the given spin count and deleted when it goes.
class TCriticalSection
{
public:
    explicit TCriticalSection(DWORD spinCount = 0) noexcept
    {
        ::InitializeCriticalSectionAndSpinCount(&Section, spinCount);
    }
    ~TCriticalSection() { ::DeleteCriticalSection(&Section); }
    TCriticalSection(const TCriticalSection&) = delete;
    TCriticalSection& operator=(const TCriticalSection&) = delete;
    CRITICAL_SECTION* Get() noexcept { return &Section; }

private:
    CRITICAL_SECTION Section;
};

// A critical section that its holder entered, left when the holder goes or is reset.
inline void LeaveSection(CRITICAL_SECTION* section) noexcept
{
    ::LeaveCriticalSection(section);
}
using TEnteredSection = TUniqueHandle<CRITICAL_SECTION*, &LeaveSection>;
// Enters the section (none when null) and hands it out held.
[[nodiscard]] inline TEnteredSection EnterSection(CRITICAL_SECTION* section) noexcept
{
    if (section)
        ::EnterCriticalSection(section);
    return TEnteredSection(section);
}

// A VARIANT cleared when it goes, whatever it came to hold.
class TVariant
{
public:
    TVariant() noexcept { ::VariantInit(&Value); }
    ~TVariant() { ::VariantClear(&Value); }
    TVariant(const TVariant&) = delete;
    TVariant& operator=(const TVariant&) = delete;
    VARIANT* Ptr() noexcept { return &Value; }
    const VARIANT& Get() const noexcept { return Value; }

private:
    VARIANT Value;
};

// The mouse capture that a window took, given back when the holder goes or is reset, unless the
// window lost it meanwhile.
inline void ReleaseCaptureOf(HWND window) noexcept
{
    if (::GetCapture() == window)
        ::ReleaseCapture();
}
using TCaptureHandle = TUniqueHandle<HWND, &ReleaseCaptureOf>;
// Takes the mouse capture for the window into its holder. A holder that has it already keeps
// it: it is never given back and taken again in between.
inline void TakeCapture(TCaptureHandle& holder, HWND window) noexcept
{
    ::SetCapture(window);
    if (holder.Get() != window)
        holder.Reset(window);
}

// The wait cursor for the scope's length, by whatever path it ends: the cursor shown before
// comes back, and the mouse is moved to where it is so that the system shows it at once.
class TWaitCursor
{
public:
    TWaitCursor() noexcept : Previous(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
    ~TWaitCursor()
    {
        if (Previous)
            ::SetCursor(Previous);
        POINT at{};
        if (::GetCursorPos(&at))
            ::SetCursorPos(at.x, at.y);
    }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    HCURSOR Previous;
};

} // namespace OWL
