// A sub-page inside a tab page: a positioned sub-dialog (a child by its template) whose controls
// take the background of the page under it.
#pragma once

#include "hostclient/PositionedSubDialog.h"

namespace ExtLib {

class TabSubSubDlg : public PositionedSubDialog
{
public:
    TabSubSubDlg(OWL::TWindow* parent, OWL::TResId resId, OWL::TModule* module = nullptr);

    // The control-colour messages are answered by the parent; the rest as any dialog's.
    OWL::TResult WindowProc(OWL::TMsgId msg, OWL::TParam1 p1, OWL::TParam2 p2) override;
};

} // namespace ExtLib
