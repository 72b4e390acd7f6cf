#pragma once
// Asking a window for a command's state: a command's source (a gadget, a menu item) sends an
// enabler with WM_COMMAND_ENABLE; the window that handles the command answers through it.
#include "platform/owl/ResponseTable.h"

#include <windows.h>

namespace OWL {

class TCommandEnabler
{
public:
    enum TCheckState { Unchecked = 0, Checked = 1, Indeterminate = 2 };

    explicit TCommandEnabler(UINT id, HWND receiver = nullptr) : Id(id), Receiver(receiver) {}
    virtual ~TCommandEnabler() = default;

    TCommandEnabler(const TCommandEnabler&) = delete;
    TCommandEnabler& operator=(const TCommandEnabler&) = delete;

    // Records the answer; derived enablers apply it to their source.
    virtual void Enable(bool enable = true)
    {
        Handled = true;
        Enabled = enable;
    }
    virtual void SetText(LPCWSTR) {}
    virtual void SetCheck(int) {}

    UINT GetId() const { return Id; }
    HWND GetReceiver() const { return Receiver; }
    bool WasHandled() const { return Handled; }
    bool GetEnabled() const { return Enabled; }

protected:
    const UINT Id;
    HWND Receiver;
    bool Handled = false;
    bool Enabled = false;
};

} // namespace OWL
