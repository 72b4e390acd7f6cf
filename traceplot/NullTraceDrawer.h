// Runs a channel's data through the trace machinery without drawing, so that the pane
// learns how far that channel's data reaches.
#pragma once

#include "traceplot/PolyLineTraceDrawer.h"

namespace DrevikDraw {

class NullTraceDrawer : public PolyLineTraceDrawer
{
public:
    NullTraceDrawer(int ignored, LONGLONG channel) : PolyLineTraceDrawer(ignored, channel, 0, nullptr) {}

    HRESULT STDMETHODCALLTYPE GetDrawExtent(LONG ignored, ULONG* flags, int* left, int* right) override;
    HRESULT STDMETHODCALLTYPE GetUnits(int axis, LONG record, IAutoKVTString** text, short* flag) override;
    HRESULT STDMETHODCALLTYPE GetDrawnExtent(LONGLONG first, LONGLONG count, LONGLONG* extent) override;
    HRESULT STDMETHODCALLTYPE GetDataRange(ULONG flags, int axis, LONGLONG first, LONGLONG last,
                                           double* range) override;

protected:
    int DrawPoints(OWL::TDC& dc, int count, int x, LONG recordState, const void* extra) override;
};

} // namespace DrevikDraw
