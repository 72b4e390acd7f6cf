/*
 * Turns a pixel stretch of one record into a tick range, moves an event enumerator to that range
 * and marks the events it yields until one falls past the stretch. The enumerator in mEvents is
 * the state that matters: Draw opens it on first need, and it outlives the call only when the keep
 * flag is passed. A new pixel map or ClearCurrentRecord drops it. Tick ranges come from the map's
 * record-state interface if it has one, otherwise from two pixel-to-tick lookups. The object that
 * colours the circles is cached by event type and so survives a cursor reset.
 */
#include "traceplot/EventDrawer.h"

#include "hostclient/HostAccessors.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IHostRecordData.h"
#include "platform/hostapi/IObjectFactory.h"
#include "platform/owl/Brush.h"
#include "platform/owl/DC.h"
#include "platform/owl/Pen.h"
#include "platform/owl/SavedDC.h"
#include "traceplot/IDrawerDataPane.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace DrevikDraw {

namespace {

constexpr ULONG kEventRequestBit = 0x80000000u;
constexpr LONG kEventEnumeratorWhat = 0x40000000;
constexpr double kOpenEnd = 2147483647.0;
constexpr ULONG kEventsResetBefore = 0x08000000u;
constexpr ULONG kEventsKeep = 0x80000000u;

// The part of a tick beyond the whole one is a float four bytes into the record; memcpy reads it
// without needing the byte pointer to be aligned.
float FractionOf(const uint8_t* record)
{
    float fraction;
    std::memcpy(&fraction, record + 4, sizeof(fraction));
    return fraction;
}

} // namespace

EventDrawer::EventDrawer(int, LONGLONG channel, LONGLONG secondChannel)
    : DrawerBase(kTypeCode, channel, secondChannel)
{
}

EventDrawer::EventDrawer(const EventDrawer& other)
    : DrawerBase(other), mEventPixel(other.mEventPixel), mDrawnExtent(other.mDrawnExtent),
      mRecordState(other.mRecordState), mDrawClass(other.mDrawClass), mDrawClassType(other.mDrawClassType)
{
    // A unique_ptr cannot be shared, so the clone gets an iterator object of its own and either
    // drawer can reset without emptying the other's mEvents.
    if (other.mEvents)
        mEvents = std::make_unique<KVTEvent::ConstEventIterBase>(*other.mEvents);
}

EventDrawer::~EventDrawer()
{
    mDrawClass.Reset();
    mEvents.reset();
    mRecordState.Reset();
}

HRESULT EventDrawer::SetRecordDataPixMap(LONG ignored, IRecordDataPixMap* map)
{
    DrawerBase::SetRecordDataPixMap(ignored, map);
    // Dropped before the query: a null map, or one without the interface, must leave this empty so
    // that TickRange takes the PixelToTick path.
    mRecordState.Reset();
    if (map)
        map->QueryInterface(IID_IPixMapRecordState, mRecordState.OutVoid());
    ResetCursor();
    return S_OK;
}

HRESULT EventDrawer::GetDrawExtent(LONG, ULONG* flags, int* left, int* right)
{
    if (!flags || !left || !right)
        return E_POINTER;
    *flags = kDrawerSkippedInOverlay;
    *left = kMargin;
    *right = kMargin;
    return S_OK;
}

HRESULT EventDrawer::GetChannelInfo(ULONG, IUnknown** info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    // S_FALSE is a success code, so a caller has to test the pointer and not just SUCCEEDED.
    return S_FALSE;
}

// The marks span the pane's full height whatever the values are, so a new axis scale changes
// nothing here.
HRESULT EventDrawer::SetAxisScale(int, int, const double*, IUnknown*)
{
    return S_OK;
}

HRESULT EventDrawer::InvalidateDrawer(ULONG)
{
    mEventPixel = -1.0;
    return S_OK;
}

HRESULT EventDrawer::SetCurrentRecord(int offset, short flag)
{
    // The extent belongs to the record it was measured in; -1 means that no event of the current
    // record has been placed yet.
    mDrawnExtent = -1;
    return DrawerBase::SetCurrentRecord(offset, flag);
}

HRESULT EventDrawer::GetDrawnExtent(LONGLONG, LONGLONG, LONGLONG* extent)
{
    if (!extent)
        return E_POINTER;
    // Without an enumerator *extent is left untouched. Draw drops the enumerator unless
    // kEventsKeep is set, so the extent is readable after a Draw that kept it.
    if (!mEvents)
        return S_FALSE;
    *extent = mDrawnExtent;
    return S_OK;
}

HRESULT EventDrawer::ClearCurrentRecord()
{
    mCurrentActive = false;
    return ResetCursor();
}

HRESULT EventDrawer::ResetCursor()
{
    mEvents.reset();
    return S_OK;
}

HRESULT EventDrawer::Clone(ULONG, IDrevikRecordDrawer** clone)
{
    if (!clone)
        return E_INVALIDARG;
    *clone = nullptr;
    try {
        // Both this allocation and the iterator copy in the constructor can throw; either way
        // *clone stays null.
        auto* copy = new EventDrawer(*this);
        *clone = copy;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// An end of the stretch that lies outside the wanted record is replaced by that record's own
// limit. For record 3 and a stretch from record 2 to record 4, startTick becomes 0 and endTick
// kOpenEnd.
bool EventDrawer::TickRange(LONGLONG first, LONGLONG last, LONG record, LONG& startTick, double& endTick)
{
    if (mRecordState) {
        double start = 0.0, end = 0.0;
        if (FAILED(mRecordState->GetTickRange(kPixMapTickRangeFlags, first, last, record, &start, &end)))
            return false;
        // Rounded down so that an event at tick 12 plus a fraction is still found when the stretch
        // starts at 12.9; a start before the record becomes 0.
        startTick = static_cast<LONG>(std::max(0.0, std::trunc(start)));
        endTick = end;
        return true;
    }
    IRecordDataPixMap* map = GetPixMap();
    if (!map)
        return false;
    LONG startRecord = record, tick = 0;
    // S_FALSE counts as not found too. The call may have written its outputs by then, so both are
    // set again.
    if (map->PixelToTick(kPixMapTickLast, first, &startRecord, &tick) != S_OK) {
        startRecord = record;
        tick = 0;
    }
    if (record < startRecord)
        return false;
    startTick = record > startRecord ? 0 : tick;
    LONG endRecord = record, endWhole = 0;
    double exact = kOpenEnd;
    if (map->PixelToTickFraction(kPixMapTickNearest, last, &endRecord, &endWhole, &exact) != S_OK) {
        endTick = kOpenEnd;
        return true;
    }
    if (endRecord < startRecord)
        return false;
    endTick = endRecord > record ? kOpenEnd : exact;
    return true;
}

// On failure mEvents stays empty, which Draw treats as a record without events and not as an
// error. The end of the range is set later, for each stretch, by PositionEvents.
void EventDrawer::OpenEvents(LONG record, LONG startTick)
{
    IHostRecordData* data = GetRecordData();
    if (!data)
        return;
    const HostPosition start{startTick, record};
    ComRef<IUnknown> made;
    if (FAILED(data->CreateEventEnumerator(static_cast<LONG>(RequestFlags() | kEventRequestBit),
                                           DrawerChannelIndex(mChannel), kEventEnumeratorWhat, &start,
                                           kEventEnumeratorNoLimit, 0, made.Out())) ||
        !made)
        return;
    ComRef<IEnumEventEx> events;
    if (FAILED(made->QueryInterface(IID_IEnumEventEx, events.OutVoid())) || !events)
        return;
    mEvents = std::make_unique<KVTEvent::ConstEventIterBase>(events.Get());
    mEvents->Reset();
}

// Needs an open enumerator. A failed type query counts as type 0, which has no draw class. The
// type is remembered even if no object was obtained, so a failed lookup is not repeated on every
// Draw.
void EventDrawer::UpdateDrawClass()
{
    long type = 0;
    if (FAILED(mEvents->GetEnumerator()->GetEventDrawType(&type)))
        type = 0;
    if (type == mDrawClassType)
        return;
    mDrawClass.Reset();
    if (type != 0) {
        try {
            if (IObjectFactory* objects = ObjectFactoryAccessor::Get())
                objects->GetObject(static_cast<unsigned long>(type), IID_IPODEventDrawClass,
                                   mDrawClass.OutVoid());
        } catch (...) {
            mDrawClass.Reset(); // no framework: the circles stay white
        }
    }
    mDrawClassType = type;
}

void EventDrawer::PositionEvents(LONG startTick, double endTick)
{
    IEnumEventEx* events = mEvents->GetEnumerator();
    // The event in hand, or else the next position, tells on which side of startTick the
    // enumerator stands and so which way to search.
    const LONG current = mEvents->HasRecord() ? KVTEvent::ConstEventIterBase::TickOf(mEvents->Current())
                                              : mEvents->GetNextPosition();
    if (startTick < current)
        events->Find(kFindBackwards, startTick, 0, kRecordEndOffset);
    else
        events->Find(kFindForwards, startTick, -1, static_cast<long>(std::min(endTick, kOpenEnd)));
    long position = startTick;
    if (SUCCEEDED(events->GetPosition(&position)))
        mEvents->SetNextPosition(position);
    // One tick more keeps events that lie a fraction past the last whole tick: 99.4 gives an end
    // tick of 100, not 99. The clamp below keeps the cast within a LONG.
    if (endTick < kOpenEnd)
        endTick += 1.0;
    mEvents->SetEndTick(static_cast<LONG>(std::clamp(endTick, 0.0, kOpenEnd)));
    mEvents->FetchNext();
}

HRESULT EventDrawer::Draw(HDC hdc, LONGLONG first, LONGLONG last, const PixMapPosition* position, int x,
                          const RECT* clip, ULONG flags, void*, const void*)
{
    if (!hdc || !position || !clip)
        return E_POINTER;
    if (flags & kEventsResetBefore)
        ResetCursor();
    const LONG record = position->record;
    LONG startTick = 0;
    double endTick = kOpenEnd;
    if (!TickRange(first, last, record, startTick, endTick))
        return S_OK;
    if (!mEvents)
        OpenEvents(record, startTick);
    if (mEvents) {
        UpdateDrawClass();
        PositionEvents(startTick, endTick);

        OWL::TDC dc(hdc);
        IDrawerDataPane* pane = GetDataPane();
        const int dpiX = dc.GetDeviceCaps(LOGPIXELSX);
        const int dpiY = dc.GetDeviceCaps(LOGPIXELSY);
        const double s = std::max(dpiX / 96.0, 1.0);
        // At 144 dpi s is 1.5, the radius 4 and the diameter 9; at 96 dpi or less the radius stays
        // 3.
        const int radius = static_cast<int>(3.0 * s);
        const LOGBRUSH lineBrush{BS_SOLID, kLineColour, 0};
        // Raster devices and metafiles (odd technology values) take the one-pixel alternate pen.
        const bool raster = (dc.GetDeviceCaps(TECHNOLOGY) & 1) != 0;
        const OWL::TPen line =
            raster ? OWL::TPen(PS_COSMETIC | PS_ALTERNATE, 1, lineBrush)
                   : OWL::TPen(PS_GEOMETRIC | PS_DOT, static_cast<uint32_t>(std::max(s, 1.0)), lineBrush);
        COLORREF outlineColour = RGB(0, 0, 0);
        if (pane)
            pane->AdjustColour(outlineColour, &outlineColour);
        const OWL::TPen outline(OWL::TColor(outlineColour), 1, PS_SOLID);
        // After the pens: the DC lets go of them before they are deleted, also on a throw.
        const OWL::TSavedDC saved(hdc);
        // The trace shows in the dotted line's gaps: an opaque background would fill them.
        dc.SetBkMode(TRANSPARENT);
        double ratio = 1.0;
        if (pane) {
            double perMm = 0.0;
            pane->GetPixelsPerMmY(0, hdc, &perMm);
            // Compares the pane's vertical pixels per millimetre with those of the DC. At 96 dpi,
            // about 3.78 per mm, a pane value of 7.56 gives a ratio of 2.
            ratio = dpiY > 0 ? perMm / (dpiY / 25.4) : 1.0;
        }
        const int top = GetPaneRect().top;
        const int bottom = GetPaneRect().bottom;
        const int diameter = 2 * radius + 1;

        for (bool more = mEvents->HasRecord(); more; more = mEvents->HasRecord() || mEvents->FetchNext()) {
            const uint8_t* event = mEvents->Current();
            // Moves on before any continue, so a skipped event cannot stall the loop. The event
            // pointer is still read afterwards, so Advance must leave the record's bytes in place.
            mEvents->Advance();
            const double value = KVTEvent::ConstEventIterBase::ValueOf(event);
            if (!std::isfinite(value))
                continue;
            const double tick =
                KVTEvent::ConstEventIterBase::TickOf(event) + static_cast<double>(FractionOf(event));
            mEventPixel = -1.0;
            if (FAILED(GetPixMap()->TickToPixel(static_cast<LONG>(kEventRequestBit), record, tick,
                                                &mEventPixel)))
                continue;
            // Set before the checks against the stretch, so an event left of it, or the one that
            // ends the loop, also moves the extent.
            if (record == mCurrentRecord)
                mDrawnExtent = static_cast<LONGLONG>(mEventPixel + 1.0);
            if (mEventPixel < static_cast<double>(first))
                continue;
            // Stopping here relies on events arriving in rising tick order; last itself is outside
            // the stretch.
            if (mEventPixel >= static_cast<double>(last))
                break;
            // In 64 bits: pixel positions pass 2^31 in long recordings zoomed in; only the
            // column in the DC, which lies in the stretch, fits an int.
            const int d = static_cast<int>(static_cast<LONGLONG>(std::floor(mEventPixel + 0.5)) - first + x);
            dc.SelectObject(line);
            dc.MoveTo(d, top);
            dc.LineTo(d, bottom);

            OWL::TRect box(d - radius, top, d + radius + 1, top + diameter);
            // A ratio of 2 with diameter 7 gives g = 14 and a box from d - 7 to d + 7, starting 3
            // rows below the top.
            if (ratio > 1.0) {
                const int g = static_cast<int>(diameter * ratio + 0.5);
                const int left = (2 * d + 1) / 2 - g / 2;
                box = OWL::TRect(left, top + diameter / 2, left + g, top + g + diameter / 2);
            }
            COLORREF fill = RGB(255, 255, 255);
            if (mDrawClass)
                mDrawClass->GetEventColour(0, event, &fill);
            if (pane)
                pane->AdjustColour(fill, &fill);
            const OWL::TBrush brush{OWL::TColor(fill)};
            dc.SelectObject(outline);
            dc.SelectObject(brush);
            dc.Ellipse(box);
            // The brush is destroyed at the end of each round and must be out of the DC by then.
            dc.RestoreBrush();
        }
        dc.RestoreObjects();
    }
    if (!(flags & kEventsKeep))
        ResetCursor();
    return S_OK;
}

} // namespace DrevikDraw
