#pragma once
// The clipboard, opened for a window for the life of the object and closed when it goes.
#include <windows.h>

namespace OWL {

class TClipboard
{
public:
    explicit TClipboard(HWND owner) : IsOpen(::OpenClipboard(owner) != FALSE) {}
    ~TClipboard() { CloseClipboard(); }
    TClipboard(const TClipboard&) = delete;
    TClipboard& operator=(const TClipboard&) = delete;

    explicit operator bool() const { return IsOpen; }
    void CloseClipboard()
    {
        if (IsOpen)
            ::CloseClipboard();
        IsOpen = false;
    }
    bool EmptyClipboard() { return IsOpen && ::EmptyClipboard() != FALSE; }
    // The clipboard owns the data once this succeeds.
    HANDLE SetClipboardData(UINT format, HANDLE data)
    {
        return IsOpen ? ::SetClipboardData(format, data) : nullptr;
    }
    // Hands an owned handle (a TUniqueHandle) over: the owner lets it go once the clipboard
    // has it, and keeps it when the clipboard refuses.
    template <class Owner> bool HandOver(UINT format, Owner& owner)
    {
        if (!SetClipboardData(format, owner.Get()))
            return false;
        static_cast<void>(owner.Release());
        return true;
    }
    bool IsClipboardFormatAvailable(UINT format) const
    {
        return ::IsClipboardFormatAvailable(format) != FALSE;
    }
    HANDLE GetClipboardData(UINT format) const { return IsOpen ? ::GetClipboardData(format) : nullptr; }

private:
    bool IsOpen;
};

} // namespace OWL
