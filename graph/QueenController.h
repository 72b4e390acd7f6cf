// The cursors of one graph engine: it owns those handed over as owned, keeps them in pick
// order (index 0 topmost), draws them over the plot, finds the one under the mouse and runs a
// drag from button-down to button-up, telling its receivers when a drag begins and ends and
// each cursor's receivers how it moved.
#pragma once

#include "graph/Queen.h"

#include "base/MessageSender.h"

#include <utility>
#include <vector>

namespace MGraph1 {

class QueenController : public GraphDrawer, public MessSys::MessageSender
{
public:
    explicit QueenController(int pickTolerance = 8) : mPickTolerance(pickTolerance) {}
    ~QueenController() override;

    // PrepareDraw for every visible cursor, then each drawn, the topmost last.
    void Draw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot, const OWL::TRect& client) override;
    void OnDomainChanged() override;
    void OnRangeChanged() override;

    // The cursor takes the controller's drawer state and goes on top; false for null.
    bool AddCursor(Queen* cursor, bool owned);
    // Out of the pick order (an owned one is still deleted with the controller).
    void RemoveCursor(Queen* cursor);
    void ApplyOption(int value);
    // The visible, pickable cursor nearest (x, y) from the plot origin within reach, or null;
    // of equal distances the earlier in pick order.
    Queen* HitTest(int x, int y) const;

    bool HasMaps() const { return GetXMap() && GetYMap(); }
    // The values of a pixel of the plot through the controller's maps (0 on a scale of 0).
    QueenPoint ValueAt(const OWL::TPoint& point, const OWL::TRect& plot) const;

    // Tells the receivers a drag begins and picks the cursor under point: it goes to the top
    // of the pick order and every cursor starts tracking. False when none was picked.
    bool BeginDrag(const OWL::TPoint& point, const OWL::TRect& plot);
    // The dragged cursor follows the pointer values, linked cursors follow it; true when any
    // position changed.
    bool DragTo(const QueenPoint& value);
    // Commits every cursor's position and tells the receivers the drag ended.
    void EndDrag(const QueenPoint& value);
    Queen* GetDragged() const { return mDragged; }

    const std::vector<Queen*>& GetCursors() const { return mPickOrder; }
    int GetPickTolerance() const { return mPickTolerance; }

private:
    Queen* mDragged = nullptr;
    std::vector<Queen*> mPickOrder;
    std::vector<std::pair<Queen*, bool>> mOwned;
    int mPickTolerance;
    double mMaxPickDistance = DBL_MAX;
};

// The pointer shape over a cursor of this kind.
LPCWSTR QueenHoverShape(const Queen* cursor);

} // namespace MGraph1
