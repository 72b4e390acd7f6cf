// Marks the events of an event channel in a channel pane: for every event in the visible
// stretch a dotted line over the pane's height and a small filled circle at its top, coloured
// by the event-draw class of the event type. Drawn above the grid and the trace.
#pragma once

#include "hostclient/ConstEventIterBase.h"
#include "platform/hostapi/IPODEventDrawClass.h"
#include "traceplot/DrawerBase.h"

#include <memory>

namespace DrevikDraw {

class EventDrawer : public DrawerBase
{
public:
    static constexpr int kTypeCode = 1026;
    static constexpr COLORREF kLineColour = RGB(192, 192, 192);
    static constexpr int kMargin = 10;

    EventDrawer(int ignored, LONGLONG channel, LONGLONG secondChannel = kDrawerNoChannel);
    ~EventDrawer() override;

    HRESULT STDMETHODCALLTYPE SetRecordDataPixMap(LONG ignored, IRecordDataPixMap* map) override;
    HRESULT STDMETHODCALLTYPE GetDrawExtent(LONG ignored, ULONG* flags, int* left, int* right) override;
    HRESULT STDMETHODCALLTYPE GetChannelInfo(ULONG what, IUnknown** info) override;
    HRESULT STDMETHODCALLTYPE SetAxisScale(int axis, int info, const double* pair,
                                           IUnknown* control) override;
    HRESULT STDMETHODCALLTYPE InvalidateDrawer(ULONG what) override;
    HRESULT STDMETHODCALLTYPE Draw(HDC dc, LONGLONG first, LONGLONG last, const PixMapPosition* position,
                                   int xOrigin, const RECT* clip, ULONG flags, void* context,
                                   const void* extra) override;
    HRESULT STDMETHODCALLTYPE SetCurrentRecord(int offset, short flag) override;
    HRESULT STDMETHODCALLTYPE GetDrawnExtent(LONGLONG first, LONGLONG count, LONGLONG* extent) override;
    HRESULT STDMETHODCALLTYPE ClearCurrentRecord() override;
    HRESULT STDMETHODCALLTYPE ResetCursor() override;
    HRESULT STDMETHODCALLTYPE Clone(ULONG flags, IDrevikRecordDrawer** clone) override;

    bool HasEnumerator() const { return mEvents != nullptr; }

protected:
    EventDrawer(const EventDrawer& other);

private:
    // The tick range of the stretch in the position's record; false when nothing is drawn.
    bool TickRange(LONGLONG first, LONGLONG last, LONG record, LONG& startTick, double& endTick);
    void OpenEvents(LONG record, LONG startTick);
    void UpdateDrawClass();
    void PositionEvents(LONG startTick, double endTick);

    double mEventPixel = -1.0;
    LONGLONG mDrawnExtent = -1;
    ComRef<IPixMapRecordState> mRecordState;
    std::unique_ptr<KVTEvent::ConstEventIterBase> mEvents;
    ComRef<IPODEventDrawClass> mDrawClass;
    long mDrawClassType = 0;
};

} // namespace DrevikDraw
