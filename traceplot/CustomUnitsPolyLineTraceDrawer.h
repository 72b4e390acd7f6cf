// A trace that reports its values in units of its own: the units come from a mapper over a
// source channel's units, and the scale pair from the prefix the mapper chooses.
#pragma once

#include "traceplot/PolyLineTraceDrawer.h"
#include "traceplot/UnitMapper.h"

namespace DrevikDraw {

class CustomUnitsPolyLineTraceDrawer : public PolyLineTraceDrawer
{
public:
    // Takes the mapper (freed with DeleteUnitMapper).
    CustomUnitsPolyLineTraceDrawer(int ignored, LONGLONG channel, UnitMapper* mapper, int axis,
                                   const COLORREF* colour, LONGLONG secondChannel = kDrawerNoChannel);
    ~CustomUnitsPolyLineTraceDrawer() override;

    HRESULT STDMETHODCALLTYPE GetUnits(int axis, LONG record, IAutoKVTString** text, short* flag) override;
    HRESULT STDMETHODCALLTYPE GetUnitsEx(int axis, LONG record, IAutoKVTString** text, short* flag,
                                         double* pair, double* range, double* factor) override;

private:
    // The mapped units and their prefix index; false without a channel or on another axis.
    bool MapUnits(int axis, LONG record, KVT::String& units, int& prefix, short* flag);

    UnitMapper* mMapper;
};

} // namespace DrevikDraw
