#include "dialog/TabSubDlg.h"

namespace ExtLib {

TabSubDlg::TabSubDlg(OWL::TWindow* parent, OWL::TResId resId, OWL::TModule* module)
    : PositionedSubDialog(parent, resId, module)
{
}

bool TabSubDlg::Create()
{
    const bool made = PositionedSubDialog::Create();
    // The dialog manager shows a template marked visible after the set-up, whatever the style
    // became.
    if (IsWindow())
        ::ShowWindow(GetHandle(), SW_HIDE);
    return made;
}

// The template's own style made a plain child of the parent before anything is set up: the
// window exists only from here on.
bool TabSubDlg::EvInitDialog(HWND focus)
{
    const HWND self = GetHandle();
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(self, GWL_STYLE));
    ::SetWindowLongPtrW(self, GWL_STYLE, static_cast<LONG_PTR>((style & ~kStyleRemoved) | WS_CHILD));
    const DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrW(self, GWL_EXSTYLE));
    ::SetWindowLongPtrW(
        self, GWL_EXSTYLE,
        static_cast<LONG_PTR>((exStyle & ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE)) | WS_EX_CONTROLPARENT));
    if (OWL::TWindow* parent = GetParentO(); parent && parent->GetHandle())
        ::SetParent(self, parent->GetHandle());
    // The frame goes: the window keeps its client size, the template's.
    OWL::TRect client;
    ::GetClientRect(self, &client);
    ::SetWindowPos(self, nullptr, 0, 0, client.Width(), client.Height(),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return PositionedSubDialog::EvInitDialog(focus);
}

void TabSubDlg::SetupWindow()
{
    ApplyDialogTheme(*this);
}

} // namespace ExtLib
