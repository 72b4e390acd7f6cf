// Draws one channel's samples as a line: the host's point cursor turns them into one
// vertical segment per pixel column, fetched in blocks of 256 points and drawn with one
// poly-polyline call per block. A cursor left standing at the end of a stretch lets the next
// stretch (scrolling, online growth) go on without asking the host again.
#pragma once

#include "platform/hostapi/IHostPointCursor.h"
#include "platform/owl/DC.h"
#include "traceplot/DrawerBase.h"

#include <climits>

namespace DrevikDraw {

class PolyLineTraceDrawer : public DrawerBase
{
public:
    static constexpr int kTypeCode = 513;
    static constexpr int kPointBlock = 256;
    // Draw flags: forget the cursor before drawing; bit 31 clear: forget it after.
    static constexpr ULONG kDrawResetCursor = 0x08000000u;
    static constexpr ULONG kDrawKeepCursor = 0x80000000u;

    // colour null: the trace colour table's colour of the channel.
    PolyLineTraceDrawer(int ignored, LONGLONG channel, int axis, const COLORREF* colour,
                        LONGLONG secondChannel = kDrawerNoChannel);
    ~PolyLineTraceDrawer() override;

    HRESULT STDMETHODCALLTYPE SetRecordDataPixMap(LONG ignored, IRecordDataPixMap* map) override;
    HRESULT STDMETHODCALLTYPE GetDrawExtent(LONG ignored, ULONG* flags, int* left, int* right) override;
    HRESULT STDMETHODCALLTYPE GetUnits(int axis, LONG record, IAutoKVTString** text, short* flag) override;
    HRESULT STDMETHODCALLTYPE SetAxisScale(int axis, int info, const double* pair,
                                           IUnknown* control) override;
    HRESULT STDMETHODCALLTYPE InvalidateDrawer(ULONG what) override;
    HRESULT STDMETHODCALLTYPE Draw(HDC dc, LONGLONG first, LONGLONG last, const PixMapPosition* position,
                                   int xOrigin, const RECT* clip, ULONG flags, void* context,
                                   const void* extra) override;
    HRESULT STDMETHODCALLTYPE GetDrawnExtent(LONGLONG first, LONGLONG count, LONGLONG* extent) override;
    HRESULT STDMETHODCALLTYPE ClearCurrentRecord() override;
    HRESULT STDMETHODCALLTYPE GetDataRange(ULONG flags, int axis, LONGLONG first, LONGLONG last,
                                           double* range) override;
    HRESULT STDMETHODCALLTYPE GetAxis(int* axis) override;
    HRESULT STDMETHODCALLTYPE ResetCursor() override;
    HRESULT STDMETHODCALLTYPE ApplySettings(IUnknown* settings, IUnknown* document, LONG filter) override;
    HRESULT STDMETHODCALLTYPE GetUnitsEx(int axis, LONG record, IAutoKVTString** text, short* flag,
                                         double* pair, double* range, double* factor) override;
    HRESULT STDMETHODCALLTYPE Clone(ULONG flags, IDrevikRecordDrawer** clone) override;

    COLORREF GetTraceColour() const { return mTraceColour; }
    int GetStyle() const { return mStyle; }
    int GetPenWidth() const { return mPenWidth; }
    bool HasCursor() const { return static_cast<bool>(mCursor); }
    void SetStyle(int style) { mStyle = style; }
    void SetPenWidth(int width) { mPenWidth = width; }
    const double* GetScalePair() const { return &mScale; }

protected:
    PolyLineTraceDrawer(const PolyLineTraceDrawer& other);

    // Hooks around the drawing of a stretch.
    virtual void BeforeDraw(OWL::TDC&, int, int) {}
    virtual void AfterDraw(OWL::TDC&, int, int) {}
    virtual LONGLONG AdjustPosition(LONGLONG position) { return position + 0; }
    // Draws count pixel columns from x; the columns drawn.
    virtual int DrawPoints(OWL::TDC& dc, int count, int x, LONG recordState, const void* extra);
    virtual COLORREF HiddenRecordColour(COLORREF colour) { return colour; }
    virtual bool DrawsHiddenRecords() { return false; }

    bool IsPrintStyle() const;
    // The request flags of the units questions (GetUnits).
    LONG UnitFlags() const { return static_cast<LONG>(RequestFlags()); }

    ComRef<IHostPointCursor> mCursor;
    // The record extent {ticks, pixels} the cursor was made for: a record that grew since
    // (while sampled) needs a cursor that reaches its new samples.
    LONGLONG mCursorExtent[2] = {0, 0};
    int mWrapLimit = INT_MAX;

private:
    bool NewCursor(const PixMapPosition& position, bool fromStart);

    LONGLONG mTickBase = 0;
    double mScale = 1.0;
    double mOffset = 0.0;
    ComRef<IPixMapRecordState> mRecordState;
    int mStyle = 0;
    COLORREF mTraceColour;
    int mAxis;
    int mPenWidth = 1;
};

// Points come in pairs: every poly-polyline entry is one segment.
const DWORD* TracePointCounts();

} // namespace DrevikDraw
