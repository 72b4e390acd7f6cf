#include "platform/owl/Dialog.h"

#include "platform/owl/UniqueHandle.h"

namespace OWL {

// One entry a row: the formatter would join them.
// clang-format off
DEFINE_RESPONSE_TABLE1(TDialog, TWindow)
    EV_COMMAND(IDOK, CmOk),
    EV_COMMAND(IDCANCEL, CmCancel),
    EV_WM_CLOSE,
END_RESPONSE_TABLE;
// clang-format on

TDialog::TDialog(TWindow* parent, TResId resId, TModule* module)
    : TWindow(parent, nullptr, module), ResId(resId)
{
    SetFlag(wfFromResource);
    // Dialogs are made by whoever runs them, not with their parent.
    DisableAutoCreate();
}

TDialog::TDialog(TWindow* parent, const DLGTEMPLATE* dialogTemplate, TModule* module)
    : TDialog(parent, TResId(), module)
{
    Template = dialogTemplate;
}

// Binds the dialog window on the first message the dialog manager passes on;
// afterwards every message comes through StdWndProc and the response table,
// and what that leaves reaches the dialog manager, which asks here again:
// only WM_INITDIALOG is handled then.
INT_PTR CALLBACK TDialog::DialogFunction(HWND hwnd, UINT msg, WPARAM, LPARAM) noexcept
{
    TWindow* window = static_cast<TWindow*>(::GetPropW(hwnd, L"OWL.TWindow"));
    if (!window) {
        window = Detail::TakeCreationWindow();
        if (!window)
            return FALSE;
        window->Bind(hwnd);
    }
    if (msg != WM_INITDIALOG)
        return FALSE;
    auto* dialog = static_cast<TDialog*>(window);
    try {
        bool result = dialog->EvInitDialog(nullptr);
        dialog->SetFlag(wfFullyCreated);
        return result ? TRUE : FALSE;
    } catch (...) {
        // Not answered as unhandled: that would come back here through the dialog manager.
        dialog->HandlerFailed(msg);
        return FALSE;
    }
}

TDialog::TDialog(TWindow* parent, TResId resId, LANGID language, TModule* module)
    : TDialog(parent, TResId(), module)
{
    ResId = resId;
    Template = LoadTemplate(GetModule()->GetInstance(), resId, language);
}

const DLGTEMPLATE* TDialog::LoadTemplate(HINSTANCE instance, TResId resId, LANGID language)
{
    HRSRC found = ::FindResourceExW(instance, RT_DIALOG, resId, language);
    if (!found)
        found = ::FindResourceExW(instance, RT_DIALOG, resId,
                                  MAKELANGID(PRIMARYLANGID(language), SUBLANG_NEUTRAL));
    if (!found)
        found = ::FindResourceW(instance, resId, RT_DIALOG);
    if (!found)
        return nullptr;
    HGLOBAL loaded = ::LoadResource(instance, found);
    return loaded ? static_cast<const DLGTEMPLATE*>(::LockResource(loaded)) : nullptr;
}

int TDialog::Execute()
{
    TRunScope run(*this);
    SetFlag(wfModalWindow);
    Detail::SetCreationWindow(this);
    const HINSTANCE instance = GetModule()->GetHandle();
    const INT_PTR result =
        Template ? ::DialogBoxIndirectParamW(instance, Template, OwnerHandle(), &DialogFunction, 0)
                 : ::DialogBoxParamW(instance, ResId, OwnerHandle(), &DialogFunction, 0);
    Detail::TakeCreationWindow();
    ClearFlag(wfModalWindow);
    run.ThrowFailure();
    return static_cast<int>(result);
}

bool TDialog::Create()
{
    if (Handle)
        return true;
    TRunScope run(*this);
    Detail::SetCreationWindow(this);
    const HINSTANCE instance = GetModule()->GetHandle();
    // Destroyed when its creation failed after the window was made; this object keeps it once
    // it is whole.
    TWindowHandle made(
        Template ? ::CreateDialogIndirectParamW(instance, Template, OwnerHandle(), &DialogFunction, 0)
                 : ::CreateDialogParamW(instance, ResId, OwnerHandle(), &DialogFunction, 0));
    Detail::TakeCreationWindow();
    if (run.Failed())
        run.ThrowFailure();
    if (!made)
        throw TXWindow("cannot create the dialog from its template");
    static_cast<void>(made.Release());
    return true;
}

void TDialog::Destroy(int retVal)
{
    if (!Handle)
        return;
    if (IsModal())
        ::EndDialog(Handle, retVal);
    else
        TWindow::Destroy(retVal);
}

TResult TDialog::WindowProc(TMsgId msg, TParam1 p1, TParam2 p2)
{
    const TResult result = TWindow::WindowProc(msg, p1, p2);
    if (msg == WM_NOTIFY && Handle)
        ::SetWindowLongPtrW(Handle, DWLP_MSGRESULT, result);
    return result;
}

bool TDialog::EvInitDialog(HWND)
{
    SetupWindow();
    return true;
}

void TDialog::CmOk()
{
    CloseWindow(IDOK);
}

void TDialog::CmCancel()
{
    Destroy(IDCANCEL);
}

void TDialog::EvClose()
{
    CmCancel();
}

} // namespace OWL
