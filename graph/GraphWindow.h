// A graph window that is at the same time its engine: the engine's window is the window
// itself, its rectangle the client area inside the margins.
#pragma once

#include "graph/GraphWindowBase.h"

namespace MGraph1 {

template <class TEngine> class GraphWindow : public GraphWindowBase, public TEngine
{
public:
    GraphWindow(OWL::TWindow* parent, LPCWSTR title = nullptr, OWL::TModule* module = nullptr)
        : GraphWindowBase(parent, title, module), TEngine(static_cast<OWL::TWindow*>(this))
    {
    }

    // As the base, then the engine takes the rectangle inside the margins and lays itself out
    // in it; a client too small for the margins changes nothing.
    void OnResize(const OWL::TRect& rect, bool repaint) override
    {
        GraphWindowBase::OnResize(rect, repaint);
        const OWL::TRect inside = InsideMargins(rect);
        if (inside.Width() < 0 || inside.Height() < 0)
            return;
        this->mRect = inside;
        Engine().Layout(inside);
    }

    void PaintContents(OWL::TDC& dc, bool erase, const OWL::TRect& rect) override
    {
        Engine().Paint(dc, erase, InsideMargins(rect));
    }

    // Tells the engine's hint receivers; the engine's own leave notice comes here too.
    void OnWindowMouseLeave() override { Engine().TEngine::OnMouseLeave(); }
    void OnMouseLeave() override { OnWindowMouseLeave(); }

    TEngine& Engine() { return *this; }
};

} // namespace MGraph1
