// The window of a graph: it paints through a buffer (the margins white, the contents from
// PaintContents), keeps client margins, asks for one mouse-leave notice at a time and shows
// its context menu on a right click while the menu is enabled.
#pragma once

#include "graph/GraphMenu.h"

#include "platform/owl/BufferedWindow.h"

namespace MGraph1 {

class GraphWindowBase : public OWL::TBufferedWindow
{
public:
    GraphWindowBase(OWL::TWindow* parent, LPCWSTR title = nullptr, OWL::TModule* module = nullptr);

    // A new client rectangle; invalidates the window (with erase) when repaint is set.
    virtual void OnResize(const OWL::TRect& rect, bool repaint);
    // Draws the window's contents into rect of dc; the base fills it light grey.
    virtual void PaintContents(OWL::TDC& dc, bool erase, const OWL::TRect& rect);
    // The mouse left the window.
    virtual void OnWindowMouseLeave() {}

    GraphMenu& GetMenu() { return mMenu; }
    void EnableMenu(bool enabled) { mMenuEnabled = enabled; }
    bool IsMenuEnabled() const { return mMenuEnabled; }
    bool IsMouseTracked() const { return mMouseTracked; }
    // The rectangle inside the client margins.
    OWL::TRect InsideMargins(const OWL::TRect& rect) const
    {
        return OWL::TRect(rect.left + mLeftMargin, rect.top + mTopMargin, rect.right - mRightMargin,
                          rect.bottom - mBottomMargin);
    }

protected:
    void Paint(OWL::TDC& dc, bool erase, OWL::TRect& rect) override;
    void EvSize(UINT sizeType, const OWL::TSize& size);
    void EvMouseMove(UINT keys, const OWL::TPoint& point);
    void EvMouseLeave();
    void EvRButtonDown(UINT keys, const OWL::TPoint& point);

private:
    bool mMouseTracked = false;
    int mLeftMargin = 5;
    int mTopMargin = 5;
    int mRightMargin = 5;
    int mBottomMargin = 5;
    GraphMenu mMenu;
    bool mMenuEnabled = false;

    DECLARE_RESPONSE_TABLE(GraphWindowBase);
};

} // namespace MGraph1
