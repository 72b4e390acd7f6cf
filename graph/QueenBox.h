// A box cursor: a square outline around the cursor's point, as large as its pick tolerance,
// picked anywhere inside it.
#pragma once

#include "graph/Queen.h"

namespace MGraph1 {

class QueenBox : public Queen
{
public:
    explicit QueenBox(int id = 0, COLORREF colour = RGB(0, 128, 0)) : Queen(id), mColour(colour) {}

    // The distance to the centre inside the box, DBL_MAX outside it or without maps.
    double Distance(int x, int y) override;
    void Draw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot, const OWL::TRect& client) override;

private:
    COLORREF mColour;
};

} // namespace MGraph1
