// Drawers and an engine that the graph tests count and look into.
#pragma once

#include "graph/Graph2DDrawer.h"
#include "graph/Plotter.h"

namespace GraphTests {

// A plotter that reports clean once drawn, counts its draws and marks the plot with a red
// box; destroyed sets the flag it was given.
class CountingPlotter : public MGraph1::Plotter
{
public:
    explicit CountingPlotter(bool* destroyed = nullptr) : mDestroyed(destroyed) {}
    ~CountingPlotter() override
    {
        if (mDestroyed)
            *mDestroyed = true;
    }
    void Draw(OWL::TDC& dc, OWL::TDC*, const OWL::TRect& plot, const OWL::TRect&) override
    {
        ++mDraws;
        dc.FillSolidRect(OWL::TRect(plot.left + 10, plot.top + 10, plot.left + 20, plot.top + 20),
                         OWL::TColor(RGB(255, 0, 0)));
        SetNeedsRedraw(false);
    }
    bool IsDirty() override { return mDirty; }

    int mDraws = 0;
    bool mDirty = false;

private:
    bool* mDestroyed;
};

// An engine that counts its full drawings.
class CountingEngine : public MGraph1::Graph2DDrawer
{
public:
    using Graph2DDrawer::Graph2DDrawer;
    void DrawAll(OWL::TDC& dc, OWL::TDC* attributeDc, bool erase, const OWL::TRect& rect) override
    {
        ++mFullDraws;
        Graph2DDrawer::DrawAll(dc, attributeDc, erase, rect);
    }
    int mFullDraws = 0;
};

} // namespace GraphTests
