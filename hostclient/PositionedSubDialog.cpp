/*
 * Places a modeless page over a rectangle given in screen coordinates and makes its background
 * match its parent's. ApplyDialogTheme belongs to the dialog's set-up, ForwardCtlColorToParent to
 * its window procedure afterwards. The theme function is looked up at run time, so a system
 * without it still gets the ordinary set-up.
 */
#include "hostclient/PositionedSubDialog.h"

#include "base/SystemInfo.h"
#include "base/UxThemeDLL.h"

#include <uxtheme.h>

namespace ExtLib {

namespace {

using EnableThemeDialogTextureProc = HRESULT(WINAPI*)(HWND, DWORD);

EnableThemeDialogTextureProc EnableThemeDialogTextureEntry()
{
    static const EnableThemeDialogTextureProc entry = []() -> EnableThemeDialogTextureProc {
        OWL::TModule* themes = KVTLinkingUtils::UxThemeDLL::GetModule();
        if (!themes)
            return nullptr;
        return reinterpret_cast<EnableThemeDialogTextureProc>(
            reinterpret_cast<void (*)()>(themes->GetProcAddress("EnableThemeDialogTexture")));
    }();
    return entry;
}

} // namespace

PositionedSubDialog::PositionedSubDialog(OWL::TWindow* parent, OWL::TResId resId, OWL::TModule* module)
    : KVT::DialogBase(parent, resId, module)
{
}

void PositionedSubDialog::PositionAt(const OWL::TRect& screenRect)
{
    // MoveWindow takes a child's position in its parent's client area: with the parent's client
    // origin at screen (100, 200), a corner at (150, 260) becomes (50, 60).
    OWL::TPoint topLeft(screenRect.left, screenRect.top);
    if (HWND parent = GetParentH())
        ::ScreenToClient(parent, &topLeft);
    const OWL::TRect now = GetWindowRect();
    ::MoveWindow(GetHandle(), topLeft.x, topLeft.y, now.Width(), now.Height(), FALSE);
    ShowWindow(SW_SHOW);
}

bool DialogThemeWanted(const OSVERSIONINFOW& version, bool appThemed)
{
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return false;
    // So 5.1 and 6.0 pass, while 5.0 and 5.2 do not.
    const bool system =
        version.dwMajorVersion > 5 || (version.dwMajorVersion == 5 && version.dwMinorVersion == 1);
    return system && appThemed;
}

void ApplyDialogTheme(OWL::TDialog& dialog)
{
    if (DialogThemeWanted(KVT::GetSystemInfoCached().Version,
                          KVTLinkingUtils::UxThemeDLL::IsAppThemed() != FALSE)) {
        if (EnableThemeDialogTextureProc enable = EnableThemeDialogTextureEntry())
            enable(dialog.GetHandle(), ETDT_ENABLETAB);
    }
    // Qualified, so that an overriding SetupWindow that calls this helper is not entered again.
    dialog.OWL::TDialog::SetupWindow();
}

LRESULT ForwardCtlColorToParent(OWL::TDialog& dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // For a control, the parent of lParam is this dialog, so the message returns here with the
        // dialog as lParam and only then goes up to the dialog's parent.
        return ::SendMessageW(::GetParent(reinterpret_cast<HWND>(lParam)), WM_CTLCOLORSTATIC, wParam,
                              reinterpret_cast<LPARAM>(dialog.GetHandle()));
    default:
        return dialog.OWL::TWindow::WindowProc(msg, wParam, lParam);
    }
}

} // namespace ExtLib
