// What a data pane answers its drawers and child panes, the axis services of lane 0 that the
// settings dialog calls, and the keeping of the value axes in step with the data in view.
#include "traceplot/DataPane.h"

#include "base/XKVT.h"
#include "hostclient/TypeIdClass.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IHostDisplaySettings.h"
#include "platform/hostapi/IHostRecordData.h"

#include <algorithm>
#include <limits>

namespace DrevikDraw {

namespace {

// Passed to UpdateAxisUnits in place of a record when the view has none to take units from.
constexpr LONG kNoRecord = ChannelPane::kAllRecords;
// The raw sample range that a channel's scaling maps onto its values.
constexpr double kRawHalfRange = 32000.0;

// The record goes into the upper 32 bits and the tick into the lower: record 2 and tick 5 give
// 0x0000000200000005. Passing through ULONG keeps a negative tick from spreading its sign into the
// record.
LONGLONG PositionOf(LONG record, LONG tick)
{
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<ULONG>(record)) << 32) |
                                 static_cast<ULONG>(tick));
}

} // namespace

HRESULT DataPane::GetPrintContext(LONG, void** context)
{
    if (!context)
        return E_POINTER;
    *context = GetPrintContext();
    return S_OK;
}

// Millimetres stay at 96 dots per inch also while printing: nothing in the module prints a
// data pane, and the drawers scale their pens from the device scale.
HRESULT DataPane::GetPixelsPerMmX(LONG, HDC, double* pixels)
{
    if (!pixels)
        return E_POINTER;
    *pixels = kPixelsPerMm;
    return S_OK;
}

HRESULT DataPane::GetPixelsPerMmY(LONG ignored, HDC dc, double* pixels)
{
    return GetPixelsPerMmX(ignored, dc, pixels);
}

HRESULT DataPane::GetDeviceScale(LONG, double* x, double* y)
{
    if (!x || !y)
        return E_POINTER;
    // The pixels per millimetre are the screen's also while printing, so the scale is 1.
    *x = *y = 1.0;
    return S_OK;
}

// Can be asked in two ways: with a pointer the answer is -1 or 0 behind S_OK, without one it is
// the result itself, S_OK or S_FALSE.
HRESULT DataPane::IsPrintStyle(LONG, short* printStyle)
{
    const bool print = (mStyleFlags & kPanePrint) != 0;
    if (!printStyle)
        return print ? S_OK : S_FALSE;
    *printStyle = print ? -1 : 0;
    return S_OK;
}

// Lane -1 means the time scale; other lanes are looked up and refused when missing. The type code
// is divided down to its layer, so all the codes of one layer share a clip, and a null clip is
// handed on as null.
HRESULT DataPane::SetLayerClip(LONG, int lane, int typeCode, const RECT* clip)
{
    ChildPaneBase* pane = lane == -1 ? static_cast<ChildPaneBase*>(mTimeScale.Get())
                                     : static_cast<ChildPaneBase*>(GetLane(lane));
    if (!pane)
        return E_INVALIDARG;
    return KVT::CallAtBoundary([&] {
        CriticalSectionGuard guard(mLock.Get());
        const OWL::TRect copy = clip ? OWL::TRect(*clip) : OWL::TRect();
        pane->SetLayerClip(typeCode / ChildPaneBase::kTypeCodesPerLayer, clip ? &copy : nullptr);
        return S_OK;
    });
}

HRESULT DataPane::SetLayerValue(LONG, int lane, int typeCode, int value)
{
    ChildPaneBase* pane = lane == -1 ? static_cast<ChildPaneBase*>(mTimeScale.Get())
                                     : static_cast<ChildPaneBase*>(GetLane(lane));
    if (!pane)
        return E_INVALIDARG;
    pane->SetLayerValue(typeCode / ChildPaneBase::kTypeCodesPerLayer, value);
    return S_OK;
}

// For an existing lane the rectangle has the pane's full height. A negative lane asks for the area
// down to the bottom of the lowest lane that is tall enough.
HRESULT DataPane::GetDataRect(int lane, RECT* rect)
{
    if (!rect)
        return E_POINTER;
    if (lane >= GetLaneCount())
        return E_INVALIDARG;
    const int border = GetBorderWidth();
    OWL::TRect data(border, 0, mWidth - border, mHeight);
    if (lane < 0) {
        int bottom = -1;
        // Searched from the last lane upwards; the loop ends at the first lane higher than the
        // minimum.
        for (int i = GetLaneCount() - 1; i >= 0 && bottom < 0; --i)
            if (GetLane(i)->GetRect().Height() > kDataRectMinLaneHeight)
                bottom = GetLane(i)->GetRect().bottom;
        // Without a lane of sufficient height the caller's rectangle is left untouched.
        if (bottom < 0)
            return E_FAIL;
        data.bottom = bottom;
    }
    *rect = data;
    return S_OK;
}

// A negative code refreshes the zoom control, the scroll bar and the panes, whatever the
// rectangle. Otherwise only the rectangle is invalidated, and a null one does nothing and still
// succeeds.
HRESULT DataPane::Invalidate(int code, const RECT* rect)
{
    return KVT::CallAtBoundary([&] {
        if (code < 0)
            RefreshControls();
        else if (rect)
            InvalidateRect(OWL::TRect(*rect), false);
        return S_OK;
    });
}

HRESULT DataPane::GetBackground(COLORREF* colour)
{
    if (!colour)
        return E_POINTER;
    *colour = (mStyleFlags & kPanePrint) && mBackground == RGB(0, 0, 0) ? RGB(255, 255, 255) : mBackground;
    return S_OK;
}

// Changes colours only on a black background. One amount is added to all three channels, so their
// differences stay except where a channel is clamped.
COLORREF DataPane::AdjustColour(COLORREF colour)
{
    if (mBackground != RGB(0, 0, 0))
        return colour;
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    // On black, every colour is pushed away from the background's brightness.
    const int e = static_cast<int>((765.0f - 2.0f * static_cast<float>(r + g + b)) / 255.0f / 3.0f * 255.0f);
    // The amount e is 255 less twice the mean of the channels, which mirrors the brightness. For
    // (0, 0, 128) it is 169, giving (169, 169, 255) with blue clamped from 297; black becomes
    // white.
    return RGB(std::clamp(r + e, 0, 255), std::clamp(g + e, 0, 255), std::clamp(b + e, 0, 255));
}

HRESULT DataPane::AdjustColour(COLORREF colour, COLORREF* adjusted)
{
    if (!adjusted)
        return E_POINTER;
    *adjusted = AdjustColour(colour);
    return S_OK;
}

// Axis 1 decides, and axis 2 is asked only when axis 1 has no channel. The key can therefore still
// mean no channel although the call succeeds.
HRESULT DataPane::GetLaneChannel(int lane, LONG, LONGLONG* key)
{
    if (!key)
        return E_POINTER;
    ChannelPane* pane = GetLane(lane);
    if (!pane)
        return E_INVALIDARG;
    *key = pane->GetAxisChannel(1);
    if (DrawerChannelIndex(*key) < 0)
        *key = pane->GetAxisChannel(2);
    return S_OK;
}

// Any axis other than 1 is taken as 2. The pane's own result is not passed on, so a caller has to
// test the pointer as well as the result.
HRESULT DataPane::GetLaneAxisControl(int lane, int axis, IUnknown** control)
{
    if (!control)
        return E_POINTER;
    *control = nullptr;
    ChannelPane* pane = GetLane(lane);
    if (!pane)
        return E_INVALIDARG;
    pane->GetAxisControl(axis == 1 ? 1 : 2, control);
    return S_OK;
}

IUnknown* DataPane::GetLaneAxisControl(int lane, int axis)
{
    IUnknown* control = nullptr;
    GetLaneAxisControl(lane, axis, &control);
    return control;
}

// Stricter than the IUnknown form: an axis other than 1 or 2 is refused. A lane without a control
// gives S_OK and a null pointer.
HRESULT DataPane::GetLaneAxisControl(int lane, int, int axis, IDragScale** control)
{
    if (!control)
        return E_POINTER;
    *control = nullptr;
    ChannelPane* pane = GetLane(lane);
    if (!pane || (axis != 1 && axis != 2))
        return E_INVALIDARG;
    *control = pane->GetControl(axis);
    // The pane hands out its pointer without a reference, so one is added here for the caller to
    // release.
    if (*control)
        (*control)->AddRef();
    return S_OK;
}

// S_FALSE means that the pane found no units. The units string is handed out in that case too, and
// its reference belongs to the caller.
HRESULT DataPane::GetLaneDataInfo(int lane, int axis, int axisMode, LONG record, IAutoKVTString** units,
                                  double* pair, LONGLONG* channel, double* range, double* factor)
{
    ChannelPane* pane = GetLane(lane);
    if (!pane)
        return E_INVALIDARG;
    return KVT::CallAtBoundary([&] {
        KVT::String text;
        const bool found = pane->GetAxisUnits(axis, axisMode, record, text, pair, channel, range, factor);
        if (units)
            *units = text.GetInterfaceAddRef();
        return found ? S_OK : S_FALSE;
    });
}

HRESULT DataPane::GetLaneAxisMode(int lane, int* mode)
{
    if (!mode)
        return E_POINTER;
    ChannelPane* pane = GetLane(lane);
    if (!pane)
        return E_INVALIDARG;
    *mode = pane->GetAxisMode();
    return S_OK;
}

// Either pointer may be null when the caller wants only the other value.
HRESULT DataPane::GetPaneModes(int* newLaneAxisMode, ULONG* styleFlags)
{
    if (newLaneAxisMode)
        *newLaneAxisMode = mNewLaneAxisMode;
    if (styleFlags)
        *styleFlags = mStyleFlags;
    return S_OK;
}

LONGLONG DataPane::GetLaneChannelKey(int lane)
{
    // The start value is what the caller gets when ChannelOfLane sets nothing.
    LONGLONG key = kDrawerNoChannel;
    ChannelOfLane(&key, lane);
    return key;
}

// Lane 0's value axes for the settings dialog.

double DataPane::Lane0Factor(int axis) const
{
    // Prefix indexes 0, 1 and 8 (no prefix) have the factor 1.
    const ChannelPane* lane = GetLane(0);
    return lane ? lane->GetPrefix(axis).factor : 1.0;
}

// The control works in unprefixed values and the dialog in prefixed ones, so the limits are
// divided by the factor here and multiplied in SetAxisRange. With a factor of 0.001, 0.005 is
// reported as 5 and a 5 entered is set as 0.005.
HRESULT DataPane::GetDataExtent(int axis, double* bottom, double* top)
{
    if (!bottom || !top)
        return E_POINTER;
    ComRef<IDragScale> control;
    if (FAILED(GetLaneAxisControl(0, 0, axis, control.Out())) || !control)
        return E_FAIL;
    // Element 0 is the top and element 1 the bottom, the order that AutoScaleLane uses too. If the
    // control sets nothing, the result is an extremely wide range.
    double range[2] = {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
    control->GetDataRange(range);
    const double factor = Lane0Factor(axis);
    *top = range[0] / factor;
    *bottom = range[1] / factor;
    return S_OK;
}

// The ranges are refreshed after the change because AutoScaleLane multiplies by the prefix factor.
// The result returned is still that of the prefix change.
HRESULT DataPane::SetAxisUnitPrefix(int axis, int index)
{
    ChannelPane* lane = GetLane(0);
    if (!lane)
        return E_FAIL;
    return KVT::CallAtBoundary([&] {
        const HRESULT hr = lane->SetAxisUnitPrefix(axis, index);
        RefreshAxisRanges();
        return hr;
    });
}

// Refuses two equal limits, which would leave the axis without a height.
HRESULT DataPane::SetAxisRange(int axis, const double* range)
{
    ChannelPane* lane = GetLane(0);
    if (!lane || !range || range[0] == range[1])
        return E_FAIL;
    IDragScale* control = lane->GetControl(axis);
    if (!control)
        return E_FAIL;
    const double factor = Lane0Factor(axis);
    const double scaled[2] = {range[0] * factor, range[1] * factor};
    const HRESULT hr = control->SetRange(scaled);
    // Bit 0x1 stands for axis 1 and 0x2 for the other. While bit 0x1 is set, AutoScaleLane puts
    // its own range into the control at the next refresh, so it is cleared to let the range set
    // here stay.
    lane->SetPendingRanges(lane->GetPendingRanges() & ~(axis == 1 ? 0x1u : 0x2u));
    return SUCCEEDED(hr) ? S_OK : E_FAIL;
}

// Reaches the scale through the axis control's IDragScale interface. A missing lane, a wrong axis
// or a control without that interface is an error.
HRESULT DataPane::SetAxisScaleOption(int axis, short option, int value)
{
    ChannelPane* lane = GetLane(0);
    if (!lane || (axis != 1 && axis != 2))
        return E_FAIL;
    ComRef<IUnknown> control;
    const HRESULT hr = lane->GetAxisControl(axis, control.Out());
    if (FAILED(hr))
        return hr;
    ComRef<IDragScale> scale = FaceOf<IDragScale>(control.Get());
    if (!scale)
        return E_FAIL;
    return scale->SetScaleOption(0, option, value, 0);
}

void DataPane::RefreshControls()
{
    if (mZoomControl)
        mZoomControl->Invalidate();
    if (mScrollBar)
        mScrollBar->Invalidate();
    RefreshPanes();
}

// Value axes in step with the data in view.

void DataPane::RefreshAxisRanges()
{
    // LeftPosition can be negative when the recording does not fill the view, and the map is asked
    // only for pixels from 0 on.
    const LONGLONG first = std::max<LONGLONG>(LeftPosition(), 0);
    const LONGLONG last = mRightEdge;
    LONG firstRecord = 0;
    // Without a record in view there is nothing to scale by: the lanes get their units for no
    // record, and automatic scaling is left out.
    if (!mPixelMap || FAILED(mPixelMap->GetRecordAtPixel(first, &firstRecord))) {
        for (int lane = 0; lane < GetLaneCount(); ++lane)
            GetLane(lane)->UpdateAxisUnits(kNoRecord, kNoRecord);
        return;
    }
    ComRef<IUnknown> object;
    mPixelMap->GetDataObject(object.Out());
    ComRef<IHostRecordData> data = FaceOf<IHostRecordData>(object.Get());
    // The right edge can lie one pixel past the recording, where the map has no answer. The first
    // record then stands for the last one too.
    LONG lastRecord = firstRecord;
    mPixelMap->GetRecordAtPixel(last, &lastRecord);
    for (int lane = 0; lane < GetLaneCount(); ++lane) {
        ChannelPane* pane = GetLane(lane);
        LONG record = kNoRecord;
        // During sampling the units follow the view only if the style allows it and axis 1 has
        // been found. Otherwise the lane is updated for no record, and AutoScaleLane gets that
        // too.
        if (!mSampling || (!(mStyleFlags & kPaneNoRangeWhileSampling) && pane->AxisFound(1)))
            record = pane->UpdateAxisUnits(firstRecord, lastRecord);
        else
            pane->UpdateAxisUnits(kNoRecord, kNoRecord);
        AutoScaleLane(data.Get(), record, lane);
    }
}

// Derives axis 1's range from the channel's scaling, not from the samples in view. True means done
// or nothing to do; false means that the lane, the data or the scaling was not available.
bool DataPane::AutoScaleLane(IHostRecordData* data, LONG record, int lane)
{
    ChannelPane* pane = GetLane(lane);
    if (!pane)
        return false;
    if (!(pane->GetAxisOptions() & ChannelPane::kAxisAutoScale))
        return true;
    if (!data)
        return false;
    const LONGLONG key = pane->GetAxisChannel(1);
    double factor = 1.0, offset = 0.0;
    const ULONG flags = (DrawerChannelSelector(key) & kDrawerSelectorMask) | kScaleRequest;
    if (FAILED(data->GetChannelScale(static_cast<LONG>(flags), record, DrawerChannelIndex(key), &factor,
                                     &offset)))
        return false;
    // The offset is in raw units and is added before the factor applies. An offset of 0 and a
    // factor of 0.001 give 32 to -32.
    double range[2] = {(offset + kRawHalfRange) * factor, (offset - kRawHalfRange) * factor};
    // A factor of 0 makes both limits equal, and such a range is not passed on.
    if (range[0] == range[1])
        return true;
    const double prefix = pane->GetPrefix(1).factor;
    range[0] *= prefix;
    range[1] *= prefix;
    if (IDragScale* control = pane->GetControl(1)) {
        // The axis window learns the automatic range at every refresh. The control takes it only
        // while the pending bit is set, so a range chosen later is not overwritten by scrolling.
        if (IDragScale* window = pane->GetAxisWindow(1))
            window->SetAutoScaleRange(range);
        if (pane->GetPendingRanges() & 0x1u) {
            control->SetRange(range);
            pane->SetPendingRanges(pane->GetPendingRanges() & ~0x1u);
        }
    }
    return true;
}

// S_OK means that both ends were found and the last lies after the first; an empty or reversed
// range gives S_FALSE. Without an extent the outputs stay unset.
HRESULT DataPane::GetVisiblePositionRange(LONG, LONGLONG* first, LONGLONG* last)
{
    if (!mPixelMap)
        return E_POINTER;
    if (!first || !last)
        return E_POINTER;
    LONGLONG extent = 0;
    if (FAILED(mPixelMap->GetExtent(&extent)) || extent == 0)
        return S_FALSE;
    // A recording narrower than the view starts at its left end.
    LONG record = 0, tick = 0;
    // This result is kept until the end, so that a failed lookup of the first position is reported
    // even if the last one is found.
    const HRESULT hrFirst =
        mPixelMap->PixelToTick(kPixMapTickFloor, std::max<LONGLONG>(LeftPosition(), 0), &record, &tick);
    *first = PositionOf(record, tick);
    LONG lastRecord = 0, lastTick = 0;
    HRESULT hrLast = mPixelMap->PixelToTick(kPixMapTickFloor, mRightEdge, &lastRecord, &lastTick);
    // A view of the recording's end reaches one pixel past it, where the map has no position:
    // its data ends with the last pixel's last tick.
    if (hrLast != S_OK && mRightEdge >= extent)
        hrLast = mPixelMap->PixelToTick(kPixMapTickLast, extent - 1, &lastRecord, &lastTick);
    *last = PositionOf(lastRecord, lastTick);
    // Compared by record first and by tick only within the same record, as ticks of different
    // records say nothing about their order.
    if (lastRecord > record || (lastRecord == record && lastTick > tick))
        return hrFirst == S_OK ? hrLast : hrFirst;
    return S_FALSE;
}

// Takes the new colours and settings to the time scale, the lanes and the objects, then lays the
// pane out again around the data that was in its centre.
HRESULT DataPane::ApplyDisplaySettings(IUnknown* settings, IUnknown* document, LONG filter)
{
    return KVT::CallAtBoundary([&] {
        ComRef<IHostDisplaySettings> display = FaceOf<IHostDisplaySettings>(settings);
        if (display) {
            // Starts from the present background, so a call that succeeds without writing changes
            // nothing.
            COLORREF colour = mBackground;
            if (SUCCEEDED(display->GetChannelColour(0, 0, &colour)))
                mBackground = colour;
        }
        CriticalSectionGuard guard(mLock.Get());
        mTimeScale->ApplySettings(settings, document, filter);
        for (int lane = 0; lane < GetLaneCount(); ++lane)
            GetLane(lane)->ApplySettings(settings, document, filter);
        // Sized before the loop writes by lane number. Lanes added by the resize start at 0.
        mLaneSettings.resize(static_cast<size_t>(GetLaneCount()));
        if (display) {
            for (int lane = 0; lane < GetLaneCount(); ++lane) {
                const LONGLONG key = GetLaneChannelKey(lane);
                // A lane whose channel selector is 4, or whose value cannot be read, gets 0 and
                // does not keep its former value.
                LONG value = 0;
                if (DrawerChannelSelector(key) != 4)
                    display->GetChannelValue(1, DrawerChannelIndex(key), &value);
                mLaneSettings[static_cast<size_t>(lane)] = value;
            }
        }
        ForEachObject(
            [&](IInteractiveObject* object) { object->OnDisplaySettings(settings, document, filter); });

        // The data in the centre of the view stays there under the new layout.
        const LONGLONG centre = mRightEdge + GetBorderWidth() + mWidth / 2 - mWidth;
        PixMapPosition position{0, -1};
        // Asked while the old layout still holds. After ApplyScale the same pixel could belong to
        // other data.
        const bool known =
            mPixelMap && centre >= 0 && mPixelMap->PixelToPosition(centre, &position, nullptr) == S_OK;
        // Called directly because SetScale returns at once when the scale is unchanged. For the
        // same reason the offset needs no conversion here.
        ApplyScale(mScale);
        if (mPixelMap) {
            if (IsFollowingLatest()) {
                mPixelMap->GetExtent(&mRightEdge);
            } else if (known) {
                LONGLONG pixel = 0;
                // If the position was unknown or can no longer be placed, mRightEdge keeps its
                // value and goes into the update as it is.
                if (SUCCEEDED(mPixelMap->PositionToPixel(&position, &pixel)))
                    mRightEdge = pixel + (VisibleWidth() + 1) / 2;
            }
        }
        Update(kPaneUpdateAll);
        RefreshPanes();
        return S_OK;
    });
}

void DataPane::NotifyAxisChanged(int lane, int axis, int value, IDragScale*)
{
    // Listeners are told the channel's index, not the lane number. The payload lives on this stack
    // frame, so they have to copy what they want to keep beyond the call.
    const LONGLONG key = GetLaneChannelKey(lane);
    AxisChangedEvent payload{DrawerChannelIndex(key), axis, value};
    Notify(TypeIdClass<&kHostDocEventGUID, kHostDocEventAxisChanged>::GetTypeId(), &payload);
}

} // namespace DrevikDraw
