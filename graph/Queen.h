// A draggable cursor: a drawer whose own receivers hear about it. The cursor kinds derive
// from it; the controller calls the operations below.
#pragma once

#include "graph/GraphDrawer.h"

#include "base/MessageSender.h"

#include <cfloat>

namespace MGraph1 {

class Queen : public GraphDrawer, public MessSys::MessageSender
{
public:
    // Pixel distance of a point (from the plot origin) to the cursor; DBL_MAX out of reach.
    virtual double Distance(int, int) { return DBL_MAX; }
    virtual void PrepareDraw(OWL::TDC&, OWL::TDC*, const OWL::TRect&, const OWL::TRect&) {}
    virtual void OnTrackBegin() {}
    virtual void OnTrackMove() {}
    virtual void OnTrackEnd(double, double) {}
    virtual void ApplyOption(int) {}

    bool IsPickable() const { return mPickable; }
    void SetPickable(bool pickable) { mPickable = pickable; }
    int GetPickTolerance() const { return mPickTolerance; }
    void SetPickTolerance(int tolerance) { mPickTolerance = tolerance; }

private:
    int mPickTolerance = 8;
    bool mPickable = true;
};

} // namespace MGraph1
