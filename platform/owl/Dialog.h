#pragma once
// A dialog made from a dialog template in a module's resources or in memory,
// modal (Execute) or modeless (Create).
#include "platform/owl/Window.h"

namespace OWL {

class TDialog : public TWindow
{
public:
    TDialog(TWindow* parent, TResId resId, TModule* module = nullptr);
    // A dialog from a template built in memory (DWORD aligned), which the caller
    // keeps until the dialog is gone.
    TDialog(TWindow* parent, const DLGTEMPLATE* dialogTemplate, TModule* module = nullptr);
    // The template resId of the module in a given language (see LoadTemplate).
    TDialog(TWindow* parent, TResId resId, LANGID language, TModule* module = nullptr);

    // The template in the language, else in the language's neutral form, else in any; null
    // when the module has no such dialog. It lives as long as the module.
    static const DLGTEMPLATE* LoadTemplate(HINSTANCE instance, TResId resId, LANGID language);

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
    // The window that owns the dialog when no parent object does (a window of
    // another module).
    void SetOwner(HWND owner) { Owner = owner; }

    // A notification's answer is also left where the dialog manager passes it on to the control.
    TResult WindowProc(TMsgId msg, TParam1 p1, TParam2 p2) override;

protected:
    // WM_INITDIALOG: sets the window up; true lets the system set the focus.
    virtual bool EvInitDialog(HWND focus);
    virtual void CmOk();
    virtual void CmCancel();
    void EvClose();

private:
    static INT_PTR CALLBACK DialogFunction(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;
    HWND OwnerHandle() const { return GetParentO() ? GetParentO()->GetHandle() : Owner; }

    TResId ResId;
    const DLGTEMPLATE* Template = nullptr;
    HWND Owner = nullptr;

    DECLARE_RESPONSE_TABLE(TDialog);
};

} // namespace OWL
