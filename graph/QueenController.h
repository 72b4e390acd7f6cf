// The cursors of one graph engine: it owns those handed over as owned, keeps them in pick
// order (index 0 topmost), draws them over the plot and finds the one under the mouse.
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
    // The visible, pickable cursor nearest (x, y) from the plot origin within reach, or null.
    Queen* HitTest(int x, int y) const;

    const std::vector<Queen*>& GetCursors() const { return mPickOrder; }
    int GetPickTolerance() const { return mPickTolerance; }

private:
    Queen* mDragged = nullptr;
    std::vector<Queen*> mPickOrder;
    std::vector<std::pair<Queen*, bool>> mOwned;
    int mPickTolerance;
    double mMaxPickDistance = DBL_MAX;
};

} // namespace MGraph1
