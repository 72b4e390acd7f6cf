// A comment that marks an event: a filled circle at the event, an optional dotted guide line
// down to the trace and an optional vertical label; hit testing on the circle.
#pragma once

#include "hostclient/DrevikCommentBase.h"

// The marker rectangle for an event at (x, top y) at a horizontal dpi.
RECT CommentMarkerRect(LONG x, LONG topY, int dpi);

class EventCommentBase : public DrevikCommentBase
{
public:
    EventCommentBase(LONG drawType, LONG channel) : DrevikCommentBase(drawType, channel) {}

    HRESULT STDMETHODCALLTYPE Draw(HDC dc, HDC referenceDC, const CommentDrawInfo* info) override;
    HRESULT STDMETHODCALLTYPE HitTest(HDC dc, const CommentDrawInfo* info, POINT point, LONG ignored,
                                      LONG* hitCode) override;
    HRESULT STDMETHODCALLTYPE ShowPopupAtMarker(HWND window, const CommentDrawInfo* info,
                                                IAutoKVTString* timeText, ICommentPopupWindow** popup,
                                                LONG unused) override;
    HRESULT STDMETHODCALLTYPE FlashIfVisible(HWND window, const CommentDrawInfo* info,
                                             ULONG durationMs) override;
    HRESULT STDMETHODCALLTYPE GetLabelFlags(LONG* flags) override;
    HRESULT STDMETHODCALLTYPE Reserved21() override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE Reserved22() override { return E_FAIL; }

    // Black when asked for, else the fill colour.
    virtual COLORREF GetFillColour(bool black);
    virtual void GetBoundsRect(HDC dc, HDC referenceDC, const CommentDrawInfo& info, RECT* out);
    // The circle: 2a + 1 pixels square below the top y, a = trunc(3 x max(1, dpi / 96)) with
    // the reference context's horizontal dpi.
    virtual void GetMarkerRect(HDC dc, HDC referenceDC, const CommentDrawInfo& info, RECT* out);

    void SetFillColour(COLORREF colour) { mFillColour = colour; }

protected:
    void DrawMarker(HDC dc, HDC referenceDC, const CommentDrawInfo& info);

    COLORREF mFillColour = RGB(255, 255, 255);
};
