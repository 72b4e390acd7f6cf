// The graph window that applications make: a two-dimensional graph window whose left mouse
// button drives the engine's cursors.
#pragma once

#include "graph/Graph2DDrawer.h"
#include "graph/Graph2DWindowBase.h"

namespace MGraph1 {

class Graph2DWindow : public Graph2DWindowBase<Graph2DDrawer>
{
public:
    explicit Graph2DWindow(OWL::TWindow* parent, OWL::TModule* module = nullptr)
        : Graph2DWindowBase<Graph2DDrawer>(parent, module)
    {
    }

protected:
    void EvMouseMove(UINT keys, const OWL::TPoint& point);
    void EvLButtonDown(UINT keys, const OWL::TPoint& point);
    void EvLButtonUp(UINT keys, const OWL::TPoint& point);

    DECLARE_RESPONSE_TABLE(Graph2DWindow);
};

} // namespace MGraph1
