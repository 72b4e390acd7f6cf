/*
 * Fetches a channel's points and throws them away, so that the cursor advances as if the trace had
 * been drawn. The base class's Draw makes and places the cursor, and GetDrawnExtent then tells how
 * far it came.
 */
#include "traceplot/NullTraceDrawer.h"

#include <algorithm>

namespace DrevikDraw {

HRESULT NullTraceDrawer::GetDrawExtent(LONG, ULONG* flags, int* left, int* right)
{
    if (!flags || !left || !right)
        return E_POINTER;
    *flags = kDrawerTrace;
    *left = 0;
    *right = 0;
    return S_OK;
}

HRESULT NullTraceDrawer::GetUnits(int, LONG, IAutoKVTString** text, short*)
{
    if (text)
        *text = nullptr;
    return S_FALSE;
}

HRESULT NullTraceDrawer::GetDrawnExtent(LONGLONG first, LONGLONG count, LONGLONG* extent)
{
    // The base answers S_FALSE when no cursor stands; here that still counts as success.
    const HRESULT hr = PolyLineTraceDrawer::GetDrawnExtent(first, count, extent);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT NullTraceDrawer::GetDataRange(ULONG, int, LONGLONG, LONGLONG, double*)
{
    return S_FALSE;
}

int NullTraceDrawer::DrawPoints(OWL::TDC&, int count, int x, LONG, const void*)
{
    OWL::TPoint points[kPointBlock];
    int remaining = count;
    int at = x;
    while (remaining > 0) {
        // No request crosses mWrapLimit: with a limit of 100, x 90 and count 30, it asks for 10
        // columns, then 20 from 0.
        const int room = std::max(mWrapLimit - at, 1);
        const LONG ask = std::min(remaining, room);
        LONG got = 0, consumed = 0;
        mCursor->FetchPoints(at, ask, kPointBlock, points, &got, &consumed);
        consumed = std::clamp<LONG>(consumed, 0, ask);
        // Without this a cursor that yields nothing would keep the loop running for ever.
        if (got <= 0 && consumed == 0)
            break;
        remaining -= consumed;
        at += consumed;
        if (at >= mWrapLimit)
            at = 0;
    }
    return count - remaining;
}

} // namespace DrevikDraw
