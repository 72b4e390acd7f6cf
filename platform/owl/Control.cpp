/*
 * Routes a child control's paint and owner-draw messages. Those that concern this control's items
 * reach DrawItem and MeasureItem, which do nothing until overridden; the rest go on to TWindow.
 * The two constructors differ in whether the window is still to be made from Attr or comes from a
 * template.
 */
#include "platform/owl/Control.h"

namespace OWL {

// clang-format off
DEFINE_RESPONSE_TABLE1(TControl, TWindow)
    EV_WM_PAINT,
    EV_WM_DRAWITEM,
    EV_WM_MEASUREITEM,
END_RESPONSE_TABLE;
// clang-format on

TControl::TControl(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h, TModule* module)
    : TWindow(parent, title, module)
{
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP;
    Attr.Id = id;
    Attr.X = x;
    Attr.Y = y;
    Attr.W = w;
    Attr.H = h;
}

TControl::TControl(TWindow* parent, int resourceId, TModule* module) : TWindow(parent, nullptr, module)
{
    SetFlag(wfFromResource);
    Attr.Id = resourceId;
}

void TControl::EvPaint()
{
    if (IsFlagSet(wfPredefinedClass))
        DefaultProcessing();
    else
        TWindow::EvPaint();
}

void TControl::EvDrawItem(UINT ctrlId, const DRAWITEMSTRUCT& drawInfo)
{
    if (drawInfo.CtlType != ODT_MENU && drawInfo.hwndItem == Handle)
        DrawItem(drawInfo);
    else
        TWindow::EvDrawItem(ctrlId, drawInfo);
}

void TControl::EvMeasureItem(UINT ctrlId, MEASUREITEMSTRUCT& measureInfo)
{
    // MEASUREITEMSTRUCT carries no window handle, so the control is recognised by its id, where
    // EvDrawItem can compare handles.
    if (measureInfo.CtlType != ODT_MENU && Handle && measureInfo.CtlID == static_cast<UINT>(GetId()))
        MeasureItem(measureInfo);
    else
        TWindow::EvMeasureItem(ctrlId, measureInfo);
}

void TControl::DrawItem(const DRAWITEMSTRUCT&) {}

void TControl::MeasureItem(MEASUREITEMSTRUCT&) {}

} // namespace OWL
