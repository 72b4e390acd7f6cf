/*
 * Turns a channel's samples into line segments and can keep the host's cursor from one Draw to the
 * next. Draw decides whether the standing cursor can go on; otherwise NewCursor makes one from the
 * current scale, style and request flags. DrawPoints then fetches and paints blocks between the
 * BeforeDraw and AfterDraw hooks. A cursor carries the scale and style it was made with, so
 * SetAxisScale and ApplySettings drop it. NewCursor needs both the record data and the pixmap, so
 * nothing is drawn until both are set.
 */
#include "traceplot/PolyLineTraceDrawer.h"

#include "hostclient/ViewBase.h"
#include "platform/hostapi/IHostDisplaySettings.h"
#include "platform/hostapi/IHostRecordData.h"
#include "platform/owl/Pen.h"
#include "platform/owl/SavedDC.h"
#include "traceplot/IDrawerDataPane.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace DrevikDraw {

// The cursor fills an array of TPoint as POINTs.
static_assert(sizeof(OWL::TPoint) == sizeof(POINT));

namespace {

constexpr ULONG kCursorRequestBits = 0x02000000u;
// Bit 31 of the request flags is left out of a point cursor's.
constexpr ULONG kCursorClearedBit = 0x80000000u;
// Taken out of the request in axis mode by GetUnitsEx, NewCursor and GetDataRange; GetUnits leaves
// these bits in.
constexpr ULONG kAxisModeClearedBits = 0x3000u;
// The low byte is zero, so OR-ing this in leaves the channel selector that GetDataRange puts there
// untouched.
constexpr ULONG kDataRangeBits = 0x82000100u;
constexpr LONGLONG kWholeRecord = 0x7FFFFFFFFFFFFFFFll;

COLORREF DefaultTraceColour(LONGLONG channel)
{
    return GetTraceColourTable().DrawerColour(static_cast<unsigned>(DrawerChannelIndex(channel)));
}

} // namespace

const DWORD* TracePointCounts()
{
    // Built once and shared by all trace drawers. 128 entries are enough, because a full block of
    // 256 points makes 128 segments.
    static const std::array<DWORD, PolyLineTraceDrawer::kPointBlock / 2> counts = [] {
        std::array<DWORD, PolyLineTraceDrawer::kPointBlock / 2> twos{};
        twos.fill(2);
        return twos;
    }();
    return counts.data();
}

PolyLineTraceDrawer::PolyLineTraceDrawer(int, LONGLONG channel, int axis, const COLORREF* colour,
                                         LONGLONG secondChannel)
    : DrawerBase(kTypeCode, channel, secondChannel),
      mTraceColour(colour ? *colour : DefaultTraceColour(channel)), mAxis(axis)
{
    // Builds the shared table now rather than in the middle of the first drawing.
    TracePointCounts();
}

// Copies the look and the axis but not the cursor, record state, tick base or scale pair: a copy
// starts at scale 1 and offset 0 until SetAxisScale is called on it.
PolyLineTraceDrawer::PolyLineTraceDrawer(const PolyLineTraceDrawer& other)
    : DrawerBase(other), mStyle(other.mStyle), mTraceColour(other.mTraceColour), mAxis(other.mAxis),
      mPenWidth(other.mPenWidth)
{
}

PolyLineTraceDrawer::~PolyLineTraceDrawer() = default;

bool PolyLineTraceDrawer::IsPrintStyle() const
{
    short print = 0;
    IDrawerDataPane* pane = GetDataPane();
    // A missing pane or a failed query counts as screen style.
    return pane && SUCCEEDED(pane->IsPrintStyle(0, &print)) && print != 0;
}

HRESULT PolyLineTraceDrawer::SetRecordDataPixMap(LONG ignored, IRecordDataPixMap* map)
{
    DrawerBase::SetRecordDataPixMap(ignored, map);
    // The record state is optional. When the map does not offer it, the reference stays empty and
    // Draw tries to move a standing cursor on instead of seeking.
    mRecordState.Reset();
    if (map)
        map->QueryInterface(IID_IPixMapRecordState, mRecordState.OutVoid());
    ResetCursor();
    mTickBase = 0;
    return S_OK;
}

HRESULT PolyLineTraceDrawer::GetDrawExtent(LONG, ULONG* flags, int* left, int* right)
{
    if (!flags || !left || !right)
        return E_POINTER;
    *flags = kDrawerTrace;
    *left = 1;
    *right = 0;
    return S_OK;
}

HRESULT PolyLineTraceDrawer::GetUnits(int axis, LONG record, IAutoKVTString** text, short* flag)
{
    if (text)
        *text = nullptr;
    // S_FALSE means that this drawer has no answer for the axis; text has been nulled by then, but
    // flag is left as the caller set it.
    const LONG channel = DrawerChannelIndex(mChannel);
    if (channel < 0 || axis != mAxis || !GetRecordData())
        return S_FALSE;
    if (flag)
        GetRecordData()->HasChannelData(UnitFlags(), record, channel, flag);
    return text ? GetRecordData()->GetChannelUnits(UnitFlags(), record, channel, text) : S_OK;
}

HRESULT PolyLineTraceDrawer::GetUnitsEx(int axis, LONG record, IAutoKVTString** text, short* flag,
                                        double* pair, double* range, double* factor)
{
    if (text)
        *text = nullptr;
    const LONG channel = DrawerChannelIndex(mChannel);
    IHostRecordData* data = GetRecordData();
    if (channel < 0 || axis != mAxis || !data)
        return S_FALSE;
    ULONG before = RequestFlags();
    if (mAxisMode)
        before &= ~kAxisModeClearedBits;
    // Two sets of flags are in use from here: the units text and the data test go out with the
    // changed ones, while the scaling object is looked up with those from before the change.
    const ULONG changed = (before & ~static_cast<ULONG>(kReaderFlags)) | kScaleRequest;
    if (flag)
        data->HasChannelData(static_cast<LONG>(changed), record, channel, flag);
    HRESULT hr = text ? data->GetChannelUnits(static_cast<LONG>(changed), record, channel, text) : S_OK;
    if (pair || range || factor) {
        ComRef<IUnknown> info;
        ComRef<IHostChannelScaling> scaling;
        if (SUCCEEDED(data->GetChannelInfo(static_cast<LONG>(before), 0, channel, info.Out())) && info)
            info->QueryInterface(IID_IHostChannelScaling, scaling.OutVoid());
        if (scaling) {
            double plain[2] = {1.0, 0.0};
            scaling->GetScale(plain);
            if (pair) {
                if (mAxisMode)
                    scaling->GetScalePair(before, pair);
                else
                    std::copy_n(plain, 2, pair);
            }
            if (factor)
                *factor = plain[0];
            // In axis mode the range is asked with the same flags as the scale pair, so that the
            // two belong together.
            if (range)
                scaling->GetRange(mAxisMode ? before : changed, range);
        }
    }
    return hr;
}

HRESULT PolyLineTraceDrawer::SetAxisScale(int axis, int, const double* pair, IUnknown*)
{
    if (axis != mAxis)
        return S_FALSE;
    if (!pair)
        return E_POINTER;
    // The pair is handed over when a cursor is made, so one made earlier would go on giving points
    // in the old scale.
    mScale = pair[0];
    mOffset = pair[1];
    ResetCursor();
    return S_OK;
}

HRESULT PolyLineTraceDrawer::InvalidateDrawer(ULONG)
{
    // Acts just for an active current record: the record's position becomes the base that
    // GetDrawnExtent adds to the cursor's own position, and the cursor is made anew at the next
    // Draw.
    if (mCurrentActive) {
        if (IRecordDataPixMap* map = GetPixMap())
            map->GetCurrentRecordPosition(0, &mTickBase);
        ResetCursor();
    }
    return S_OK;
}

// Replaces the cursor with one for the position's record, beginning at column 0 when fromStart is
// set and at the position's offset otherwise. On failure mCursor is left empty, which Draw takes
// as nothing to draw.
bool PolyLineTraceDrawer::NewCursor(const PixMapPosition& position, bool fromStart)
{
    mCursor.Reset();
    IHostRecordData* data = GetRecordData();
    IRecordDataPixMap* map = GetPixMap();
    if (!data || !map)
        return false;
    LONGLONG extent[2] = {0, 1};
    map->GetRecordExtent(0, position.record, extent);
    // Remembered so that Draw can tell when the record's extent has changed since this cursor was
    // made.
    mCursorExtent[0] = extent[0];
    mCursorExtent[1] = extent[1];
    ULONG flags = RequestFlags();
    if (mAxisMode)
        flags &= ~kAxisModeClearedBits;
    flags = (flags & ~kCursorClearedBit) | kCursorRequestBits;
    const HostPosition start{fromStart ? 0 : static_cast<LONG>(std::max<LONGLONG>(position.offset, 0)),
                             position.record};
    const double pair[2] = {mScale, mOffset};
    ComRef<IUnknown> made;
    if (FAILED(data->CreatePointCursor(static_cast<LONG>(flags), DrawerChannelIndex(mChannel), extent, &start,
                                       kWholeRecord, pair, mStyle, made.Out())) ||
        !made)
        return false;
    made->QueryInterface(IID_IHostPointCursor, mCursor.OutVoid());
    return static_cast<bool>(mCursor);
}

HRESULT PolyLineTraceDrawer::Draw(HDC hdc, LONGLONG first, LONGLONG last, const PixMapPosition* position,
                                  int x, const RECT* clip, ULONG flags, void*, const void* extra)
{
    if (!hdc || !position || !clip)
        return E_POINTER;
    if (flags & kDrawResetCursor)
        ResetCursor();
    OWL::TDC dc(hdc);
    OWL::TSavedDC saved(hdc);
    LONG state = kPixMapRecordNormal;
    bool draw = true;

    bool reused = false;
    if (mCursor) {
        LONGLONG extent[2] = {0, 0};
        IRecordDataPixMap* map = GetPixMap();
        if (map && SUCCEEDED(map->GetRecordExtent(0, position->record, extent)) &&
            (extent[0] != mCursorExtent[0] || extent[1] != mCursorExtent[1]))
            mCursor.Reset();
    }
    if (mCursor && !mRecordState) {
        // The cursor counts the record's own columns, as the position's offset does (the
        // stretch's first pixel in the pane counts from elsewhere: the first record's start,
        // or another record's). It goes there, back a pixel too: that column may have been
        // drawn before all its samples had come, and is drawn whole again.
        LONGLONG at = 0;
        mCursor->GetPosition(&at);
        const LONGLONG gap = position->offset - at;
        LONGLONG moved = 0;
        // The move must cover the whole gap: a cursor at 120 wanted at 119 has to report exactly
        // -1. After a shorter move its columns would no longer match the pane's, so it is dropped
        // and made anew below.
        reused = position->offset >= 0 && (gap == 0 || (mCursor->Move(gap, &moved) == S_OK && moved == gap));
        if (!reused)
            mCursor.Reset();
    }

    if (!reused) {
        PixMapPosition at = *position;
        if (at.offset < 0) {
            // Nothing of this record lies left of its start.
            const LONGLONG skip = -at.offset;
            // With offset -30, x 10 and columns 100 to 400, drawing starts at x 40 and column 130
            // with offset 0. If the skip uses up the whole stretch, nothing is drawn.
            if (first + skip >= last) {
                draw = false;
            } else {
                x += static_cast<int>(skip);
                first += skip;
                at.offset = 0;
                // Keeps wide pens and the hooks' drawing from spilling left of the record's start.
                dc.IntersectClipRect(OWL::TRect(x, clip->top, clip->right, clip->bottom));
            }
        }
        bool fromStart = false;
        if (draw && mRecordState) {
            LONG a = -1, b = -1;
            mRecordState->GetRedrawStart(at.record, &a, &b);
            // Both values at -1 mean that no redraw is asked for; anything else makes a new cursor
            // at the record's start, and the Seek below is left out.
            fromStart = a != -1 || b != -1;
        }
        // With a record state, a standing cursor of unchanged extent gets this far and is kept,
        // since Seek will place it. Without one, a cursor that could not be moved has already been
        // dropped.
        if (draw && (!mCursor || fromStart))
            NewCursor(at, fromStart);
        if (draw && mCursor && mRecordState) {
            mRecordState->GetRecordState(at.record, &state);
            if (state == kPixMapRecordHidden && !DrawsHiddenRecords()) {
                draw = false;
            } else {
                LONGLONG lead = 0, dataOffset = 0;
                mRecordState->GetLeadPixels(at.record, &lead);
                mRecordState->GetDataOffset(at.record, &dataOffset);
                // The lead is blank space before the data. With lead 20 and data offset 100, a
                // position of 50 seeks to 130; a position of 5 seeks to 100 and the drawing moves
                // 15 pixels to the right.
                if (!fromStart)
                    mCursor->Seek(std::max<LONGLONG>(at.offset - lead, 0) + dataOffset);
                if (at.offset < lead) {
                    const LONGLONG skip = lead - at.offset;
                    x += static_cast<int>(skip);
                    first += skip;
                }
            }
        }
    }

    // After the skips above first may have passed last, and then there are no columns left to ask
    // for.
    if (draw && mCursor && last > first) {
        // The cursor's rows count from the lane's top, as the axis control's do; the lane lies
        // at its pane rectangle's top in the data area, where the graticule draws its rows too.
        dc.OffsetWindowOrg(OWL::TPoint(0, -GetPaneRect().top));
        const int count = static_cast<int>(std::min<LONGLONG>(last - first, INT_MAX));
        BeforeDraw(dc, count, x);
        DrawPoints(dc, count, x, state, extra);
        AfterDraw(dc, count, x);
    }
    // Runs also when nothing was drawn, so without the keep flag no cursor outlives the call.
    if (!(flags & kDrawKeepCursor))
        ResetCursor();
    dc.RestoreObjects();
    return S_OK;
}

int PolyLineTraceDrawer::DrawPoints(OWL::TDC& dc, int count, int x, LONG recordState, const void*)
{
    const bool print = IsPrintStyle();
    double scaleX = 1.0, scaleY = 1.0;
    if (print && (!GetDataPane() || FAILED(GetDataPane()->GetDeviceScale(0, &scaleX, &scaleY))))
        scaleY = 1.0;
    // On paper the width follows the vertical device scale: pen width 2 at scale 6.25 gives 12. On
    // screen it is 1 whatever mPenWidth says.
    const int width = print ? static_cast<int>(mPenWidth * scaleY) : 1;

    COLORREF colour = mTraceColour;
    // Draw passes the hidden state on only if DrawsHiddenRecords() allows it; the plain drawer
    // does not.
    if (recordState == kPixMapRecordHidden) {
        colour = HiddenRecordColour(colour);
    } else if (recordState == kPixMapRecordDimmed) {
        colour = RGB(0, 0, 0);
        if (mStyle == 1) {
            const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
            // From black, m is 720 * 0.2777... / 3, cut to 66, so style 1 hands RGB(66, 66, 66) to
            // AdjustColour and the other styles hand it black.
            const int m = static_cast<int>((720 - r - g - b) * 0.2777777777777778 / 3);
            colour = RGB(std::clamp(r + m, 0, 240), std::clamp(g + m, 0, 240), std::clamp(b + m, 0, 240));
        }
        if (IDrawerDataPane* pane = GetDataPane())
            pane->AdjustColour(colour, &colour);
    }

    const LOGBRUSH brush{BS_SOLID, colour, 0};
    // Flat end caps keep a wide printed pen from lengthening a segment by half its width at both
    // ends.
    const OWL::TPen pen = print ? OWL::TPen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT,
                                            static_cast<uint32_t>(std::max(width, 1)), brush)
                                : OWL::TPen(OWL::TColor(colour), width, PS_SOLID);
    // After the pen: the DC lets go of it before it is deleted, also on a throw.
    const OWL::TSavedDC saved(dc.GetHDC());
    dc.SelectObject(pen);

    OWL::TPoint points[kPointBlock];
    int remaining = count;
    int at = x;
    while (remaining > 0) {
        LONG got = 0, consumed = 0;
        mCursor->FetchPoints(at, remaining, kPointBlock, points, &got, &consumed);
        // Clearing the lowest bit drops an odd last point, as PolyPolyline takes two points per
        // segment: 255 becomes 254. The clamps keep the loop within the array and the column count
        // whatever the cursor reports.
        got = std::clamp<LONG>(got, 0, kPointBlock) & ~1;
        consumed = std::clamp<LONG>(consumed, 0, remaining);
        if (got > 0) {
            // A column's segment runs either way (its extremes come in their order): printed,
            // it grows by a device pixel's worth beyond its far end.
            if (print && mStyle != 1 && got > 1)
                for (LONG i = 0; i + 1 < got; i += 2)
                    if (points[i].x == points[i + 1].x) {
                        // At scale 6.25 grow is 5: a segment from 10 to 20 then ends at 25, one
                        // from 20 to 10 ends at 5.
                        const int grow = static_cast<int>(scaleY - 1);
                        points[i + 1].y += points[i + 1].y < points[i].y ? -grow : grow;
                    }
            dc.PolyPolyline(points, TracePointCounts(), static_cast<int>(got / 2));
        }
        remaining -= consumed;
        // remaining + consumed is what was asked for. Falling short with a full block means that
        // the block was the limit, so the loop goes on; falling short with room left means that
        // the data has ended. Of 400 columns, 128 with 256 points goes on, then 100 with 200
        // points stops, and 228 is returned.
        if ((consumed < remaining + consumed && got < kPointBlock) || (consumed == 0 && got == 0))
            break;
        at += consumed;
    }
    return count - remaining;
}

HRESULT PolyLineTraceDrawer::GetDrawnExtent(LONGLONG, LONGLONG, LONGLONG* extent)
{
    if (!extent)
        return E_POINTER;
    // Without a cursor the extent is the tick base alone, and S_FALSE tells the caller so.
    LONGLONG at = 0;
    if (mCursor)
        mCursor->GetPosition(&at);
    *extent = at + mTickBase;
    return mCursor ? S_OK : S_FALSE;
}

HRESULT PolyLineTraceDrawer::ClearCurrentRecord()
{
    // From here on InvalidateDrawer does nothing, until the flag is set again.
    mCurrentActive = false;
    ResetCursor();
    return S_OK;
}

HRESULT PolyLineTraceDrawer::GetDataRange(ULONG flags, int axis, LONGLONG first, LONGLONG last, double* range)
{
    if (axis != mAxis)
        return S_FALSE;
    if (!range)
        return E_POINTER;
    IHostRecordData* data = GetRecordData();
    if (!data)
        return S_FALSE;
    ULONG request = mRequestFlags | flags;
    if (mAxisMode)
        request &= ~kAxisModeClearedBits;
    // The low byte is swapped for this channel's selector, so whatever the caller's flags held
    // there is lost.
    request = (request & ~0xFFu) | (DrawerChannelSelector(mChannel) & 0xFFu) | kDataRangeBits;
    return data->GetChannelDataRange(static_cast<LONG>(request), mChannel, first, last, 0, 0, 0, range);
}

HRESULT PolyLineTraceDrawer::GetAxis(int* axis)
{
    if (!axis)
        return E_POINTER;
    *axis = mAxis;
    return S_OK;
}

HRESULT PolyLineTraceDrawer::ResetCursor()
{
    mCursor.Reset();
    return S_OK;
}

HRESULT PolyLineTraceDrawer::ApplySettings(IUnknown* settings, IUnknown*, LONG filter)
{
    // A formula drawn over another channel takes that channel's settings.
    const bool overSecond = (DrawerChannelSelector(mChannel) & 0xFFu) == kDrawerSelectorHostObject &&
                            DrawerChannelIndex(mSecondChannel) != kDrawerNoChannelIndex;
    const LONGLONG key = overSecond ? mSecondChannel : mChannel;
    const LONG index = DrawerChannelIndex(key);
    // A filter of -1 reaches every drawer; any other value must match the index whose settings are
    // used, which for a formula over a second channel is that channel's.
    if (!settings || (filter != -1 && filter != index))
        return S_OK;
    ComRef<IHostDisplaySettings> display;
    if (SUCCEEDED(settings->QueryInterface(IID_IHostDisplaySettings, display.OutVoid())) && display) {
        LONG style = 0;
        // A value the host cannot supply keeps its earlier setting, here and for the colour and
        // width below.
        if (SUCCEEDED(display->GetChannelValue(kDisplayTraceStyle, index, &style)))
            mStyle = style;
        COLORREF colour = 0;
        if (SUCCEEDED(display->GetChannelColour(kDisplayColourByKey, key, &colour)))
            mTraceColour = colour;
        int width = 0;
        if (SUCCEEDED(display->GetPenWidth(index, &width)))
            mPenWidth = width;
    }
    return ResetCursor();
}

HRESULT PolyLineTraceDrawer::Clone(ULONG, IDrevikRecordDrawer** clone)
{
    if (!clone)
        return E_INVALIDARG;
    // Every trace drawer clones as a plain one.
    auto* copy = new (std::nothrow) PolyLineTraceDrawer(*this);
    *clone = copy;
    // The nothrow new gives null when memory runs out, so the caller gets an error code and a null
    // clone rather than an exception.
    if (!copy)
        return E_OUTOFMEMORY;
    return S_OK;
}

} // namespace DrevikDraw
