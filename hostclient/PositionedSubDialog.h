// A modeless child dialog placed over a rectangle of its parent (the base of the settings
// dialog's tab pages), and two helpers that give such dialogs the themed tab background and
// their parent's control colours.
#pragma once

#include "hostclient/DialogBase.h"

#include "platform/owl/Rect.h"

namespace ExtLib {

class PositionedSubDialog : public KVT::DialogBase
{
public:
    PositionedSubDialog(OWL::TWindow* parent, OWL::TResId resId, OWL::TModule* module = nullptr);

    // Moves the dialog's top-left corner to that of screenRect (its size stays) and shows it.
    virtual void PositionAt(const OWL::TRect& screenRect);
};

// Whether a dialog gets the themed tab texture on this system: NT above 5, or exactly 5.1,
// with themes active.
bool DialogThemeWanted(const OSVERSIONINFOW& version, bool appThemed);

// From a dialog's SetupWindow: the themed tab texture where wanted, then the dialog's set-up.
void ApplyDialogTheme(OWL::TDialog& dialog);

// The dialog's window procedure: the control-colour messages of buttons, the dialog, scroll
// bars and statics are answered by the parent as for a static of this dialog; every other
// message goes on to the window's own procedure.
LRESULT ForwardCtlColorToParent(OWL::TDialog& dialog, UINT msg, WPARAM wParam, LPARAM lParam);

} // namespace ExtLib
