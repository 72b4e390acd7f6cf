#include "graph/Graph2DWindow.h"

namespace MGraph1 {

// One entry a row: the formatter would join them.
// clang-format off
DEFINE_RESPONSE_TABLE1(Graph2DWindow, Graph2DWindowBase<Graph2DDrawer>)
    EV_WM_MOUSEMOVE,
    EV_WM_LBUTTONDOWN,
    EV_WM_LBUTTONUP,
END_RESPONSE_TABLE;
// clang-format on

void Graph2DWindow::EvMouseMove(UINT keys, const OWL::TPoint& point)
{
    GraphWindowBase::EvMouseMove(keys, point);
    OnDragMove(keys, point);
}

void Graph2DWindow::EvLButtonDown(UINT keys, const OWL::TPoint& point)
{
    OnButtonDown(keys, point);
}

void Graph2DWindow::EvLButtonUp(UINT keys, const OWL::TPoint& point)
{
    OnButtonUp(keys, point);
}

} // namespace MGraph1
