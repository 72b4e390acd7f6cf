/*
 * Hands each message to ForwardCtlColorToParent and returns its result as the dialog's own answer.
 */
#include "dialog/TabSubSubDlg.h"

namespace ExtLib {

TabSubSubDlg::TabSubSubDlg(OWL::TWindow* parent, OWL::TResId resId, OWL::TModule* module)
    : PositionedSubDialog(parent, resId, module)
{
}

OWL::TResult TabSubSubDlg::WindowProc(OWL::TMsgId msg, OWL::TParam1 p1, OWL::TParam2 p2)
{
    return ForwardCtlColorToParent(*this, msg, p1, p2);
}

} // namespace ExtLib
