// A tab page: a positioned sub-dialog that is always a hidden child without a frame, whatever
// its template says, and gets the themed tab background when it is set up.
#pragma once

#include "hostclient/PositionedSubDialog.h"

namespace ExtLib {

class TabSubDlg : public PositionedSubDialog
{
public:
    // Cleared from the template's style; WS_CHILD is set instead.
    static constexpr DWORD kStyleRemoved = WS_POPUP | WS_VISIBLE | WS_BORDER | WS_SYSMENU | WS_DLGFRAME |
                                           WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

    TabSubDlg(OWL::TWindow* parent, OWL::TResId resId, OWL::TModule* module = nullptr);

    // Made hidden: PositionAt shows it.
    bool Create() override;

protected:
    bool EvInitDialog(HWND focus) override;
    void SetupWindow() override;
};

} // namespace ExtLib
