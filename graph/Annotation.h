// What the engine expects of every annotation (a drawer that follows the mouse and offers
// hover texts); an annotation derives from it and from GraphDrawer.
#pragma once

#include "graph/PlotData.h"

#include "platform/owl/Point.h"
#include "platform/owl/Rect.h"

namespace MGraph1 {

class Annotation
{
public:
    virtual ~Annotation() = default;
    virtual bool OnClick(const OWL::TRect& plot, unsigned keys, const OWL::TPoint& down,
                         const OWL::TPoint& up) = 0;
    virtual bool Track(int x, int y, const OWL::TRect& plot, const OWL::TRect& client) = 0;
    virtual bool SetPosition(double xValue, double yValue, const OWL::TRect& plot) = 0;
    virtual bool GetText(KVT::String& text) = 0;
    virtual void BeginPass() = 0;
    virtual bool IsXor() = 0;
    virtual bool Reserved() { return false; }
    virtual void SetSource(PlotData* data, int series, bool owned) = 0;
};

} // namespace MGraph1
