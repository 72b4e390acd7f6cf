#pragma once
// A dialog made from a dialog template in a module's resources, modal
// (Execute) or modeless (Create).
#include "platform/owl/Window.h"

namespace OWL {

class TDialog : public TWindow
{
public:
    TDialog(TWindow* parent, TResId resId, TModule* module = nullptr);

    // Runs the dialog modally; returns the value it was closed with
    // (IDOK, IDCANCEL, ...), or -1 when it could not be made.
    virtual int Execute();
    // Makes the dialog modeless.
    bool Create() override;
    // Modal: ends the dialog with retVal. Modeless: destroys the window.
    void Destroy(int retVal = 0) override;

    bool IsModal() const { return IsFlagSet(wfModalWindow); }
    TResId GetResId() const { return ResId; }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(Handle, id); }

protected:
    // WM_INITDIALOG: sets the window up; true lets the system set the focus.
    virtual bool EvInitDialog(HWND focus);
    virtual void CmOk();
    virtual void CmCancel();
    void EvClose();

private:
    static INT_PTR CALLBACK DialogFunction(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;

    TResId ResId;

    DECLARE_RESPONSE_TABLE(TDialog);
};

} // namespace OWL
