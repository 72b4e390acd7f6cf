#include "graph/GraphGraticule.h"

namespace MGraph1 {

GraphGraticule::GraphGraticule(COLORREF colour)
{
    mInfo.mColour = colour;
}

void GraphGraticule::Draw(OWL::TDC&, OWL::TDC*, const OWL::TRect*) {}

void GraphGraticule::SetAxes(IDragScale* x, IDragScale* y)
{
    mXAxis = ComRef<IDragScale>(x);
    mYAxis = ComRef<IDragScale>(y);
}

} // namespace MGraph1
