/*
 * Paints the ground layer of a pane for one stretch of a record: background, level fills, hatch,
 * out-of-range shading, grid, level lines and record start, in that order, so later steps cover
 * earlier ones. RecomputeTicks turns the axis control's ticks into rows of one-pixel-wide
 * monochrome bitmaps, which the grid methods stretch or copy as masks. The bitmaps have the pane's
 * height, so a pane rectangle must be set before ticks can be painted into them. mLastRecord lets
 * Draw set up the value axis again only when the record changes; -1 forces it.
 */
#include "traceplot/GraticuleDrawer.h"

#include "base/PrefixedUnit.h"
#include "graph/DragScaleFactory.h"
#include "hostclient/FrameworkServiceAccessor.h"
#include "platform/hostapi/IHostDisplaySettings.h"
#include "platform/owl/Brush.h"
#include "platform/owl/SavedDC.h"
#include "traceplot/IDrawerDataPane.h"
#include "traceplot/MetafileGraticuleDrawer.h"
#include "traceplot/ShadeColour.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <limits>
#include <new>

namespace DrevikDraw {

namespace {

// Brush where the mask is black, destination where it is white.
constexpr DWORD kMaskRop = 0xB8074A;
// Passed in Draw's flags to leave out the separator; the next constant comes from the pane's modes
// and leaves out the axis at a record's start.
constexpr ULONG kStretchNoSeparator = 0x40000;
constexpr ULONG kPaneNoRecordAxes = 0x40000000u;
constexpr int kGraticuleLabelSize = 10;

// The quiet NaN that stands for a reference level not set.
constexpr uint64_t kLevelNaNBits = 0x7FF8700000000000ull;

double LevelNaN()
{
    return std::bit_cast<double>(kLevelNaNBits);
}

// One bit per pixel. The contents are undefined until painted and the handle is empty if creation
// failed, so callers test it.
OWL::TGdiHandle<HBITMAP> MonochromeColumn(int height)
{
    return OWL::TGdiHandle<HBITMAP>(::CreateBitmap(1, height, 1, 1, nullptr));
}

// One property value of a channel through the framework's key service; index -1 reads the
// plain key.
HRESULT ReadChannelProperty(IHostPropertyValues* values, unsigned long id, LONG channel, LONG index,
                            void* value, ULONG size)
{
    IPropertyKeyService* keys = PropertyKeyServiceAccessor::Get();
    if (!keys)
        return E_FAIL;
    ComRef<IHostPropertyKey> key;
    const HRESULT hr = index < 0 ? keys->CreateKey(id, channel, 0, key.Out())
                                 : keys->CreateIndexedKey(id, channel, index, 0, key.Out());
    if (FAILED(hr))
        return hr;
    // Success without a key is turned into a failure, so callers never take an unread value for a
    // real one.
    if (!key)
        return E_FAIL;
    return values->ReadValue(key.Get(), size, value);
}

void SetLevelBit(ULONG& flags, ULONG bit, bool on)
{
    flags = on ? (flags | bit) : (flags & ~bit);
}

} // namespace

// A NaN level passes through the row arithmetic and ends at kLevelRowLimit in LevelRow.
GraticulePreferences::GraticulePreferences() : level1(LevelNaN()), level2(LevelNaN()) {}

GraticuleDrawer::GraticuleDrawer(int, LONGLONG channel, int, ULONG graticuleFlags, const COLORREF* gridColour)
    : DrawerBase(kTypeCode, channel), mGridColour(gridColour ? *gridColour : RGB(0, 0, 0)),
      mGraticuleFlags(graticuleFlags)
{
}

// Tick rows, bitmaps, axis control and hatch are not copied; the clone builds its own once it is
// given a pane rectangle and an axis scale.
GraticuleDrawer::GraticuleDrawer(const GraticuleDrawer& other)
    : DrawerBase(other), mTickBase(other.mTickBase), mAxis(other.mAxis),
      mSeparatorColour(other.mSeparatorColour), mGridColour(other.mGridColour), mGridStyle(other.mGridStyle),
      mGraticuleFlags(other.mGraticuleFlags), mGridShown(other.mGridShown),
      mRecordSeparators(other.mRecordSeparators)
{
}

GraticuleDrawer::~GraticuleDrawer() = default;

// Falls back to the colour passed in when there is no pane or the pane fails, whatever the failed
// call left in adjusted.
COLORREF GraticuleDrawer::Adjust(COLORREF colour) const
{
    COLORREF adjusted = colour;
    if (IDrawerDataPane* pane = GetDataPane(); pane && SUCCEEDED(pane->AdjustColour(colour, &adjusted)))
        return adjusted;
    return colour;
}

bool GraticuleDrawer::IsPrintStyle() const
{
    short print = 0;
    IDrawerDataPane* pane = GetDataPane();
    return pane && SUCCEEDED(pane->IsPrintStyle(0, &print)) && print != 0;
}

// Created on first use and stored only once the control exists, so a failed creation is tried
// again at the next call. The result may be null and callers check for that.
IDragScale* GraticuleDrawer::AxisControl()
{
    if (!mAxisControl) {
        InterfaceHolderPtr<IDragScale> holder(new (std::nothrow) InterfaceHolder<IDragScale>);
        if (!holder || FAILED(CreateDragScaleControl(holder->held.Out(), 0, 0, 0)) || !holder->held)
            return nullptr;
        mAxisControl = std::move(holder);
    }
    return mAxisControl->held.Get();
}

HRESULT GraticuleDrawer::SetRecordDataPixMap(LONG ignored, IRecordDataPixMap* map)
{
    DrawerBase::SetRecordDataPixMap(ignored, map);
    mTickBase = 0;
    if (GetDataPane())
        Reconfigure();
    return S_OK;
}

HRESULT GraticuleDrawer::SetPaneRect(int paneValue, const RECT* rect)
{
    const HRESULT hr = DrawerBase::SetPaneRect(paneValue, rect);
    if (FAILED(hr))
        return hr;
    const int height = PaneHeight();
    // The bitmaps depend on the height alone, so a pane that is only moved or widened keeps them.
    if (height > 0 && (!mLineColumnBitmap || mBitmapHeight != height))
        CreateColumnBitmaps();
    if (GetDataPane())
        Reconfigure();
    return S_OK;
}

HRESULT GraticuleDrawer::SetDataPane(IDrawerDataPane* pane)
{
    DrawerBase::SetDataPane(pane);
    if (pane)
        Reconfigure();
    return S_OK;
}

// Needs both a pane and a pixel map and returns early without them. The setters for pane, map and
// rectangle each call it, so whichever comes last completes the layout.
void GraticuleDrawer::Reconfigure()
{
    IDrawerDataPane* pane = GetDataPane();
    int mode = 0;
    if (!pane || FAILED(pane->GetLaneAxisMode(GetPaneIndex(), &mode)))
        return;
    mAxisMode = mode;
    IRecordDataPixMap* map = GetPixMap();
    if (!map)
        return;
    // Two columns for the separator, or none; with a value axis the control's own label width
    // replaces this.
    mLabelWidth = mRecordSeparators ? 2 : 0;
    if (mAxisMode != 0) {
        if (IDragScale* control = AxisControl()) {
            // The print context is optional: without one the control measures with a null DC.
            void* context = nullptr;
            HDC printDc = nullptr;
            if (SUCCEEDED(pane->GetPrintContext(0, &context)) && context)
                printDc = static_cast<OWL::TDC*>(context)->GetHDC();
            control->GetLabelWidth(kGraticuleLabelSize, nullptr, printDc, &mLabelWidth);
        }
    }
    double scaleX = 1.0, scaleY = 1.0;
    // A failing call may have written a value, so the neutral scale is set again.
    if (FAILED(pane->GetDeviceScale(0, &scaleX, &scaleY)))
        scaleX = 1.0;
    map->SetLayoutValue(0, 0);
    // Layout values are in device pixels: a scale of 2 reserves 14 for the separator instead of 7.
    map->SetLayoutValue(kPixMapSeparatorRoom, static_cast<LONG>(7.0 * scaleX));
    map->SetLayoutValue(kPixMapLabelRoom, mLabelWidth + 5);
    map->SetLayoutValue(mRecordSeparators ? kPixMapSeparatedRecords : kPixMapJoinedRecords, 0);
}

// Display settings are applied even when there is no document to read levels from; that case is a
// success and keeps the present levels. Exceptions end here as result codes and do not reach the
// caller.
HRESULT GraticuleDrawer::ApplySettings(IUnknown* settings, IUnknown* document, LONG)
{
    try {
        ApplyDisplaySettings(settings);
        ComRef<IHostPropertyValues> values;
        if (!document || FAILED(document->QueryInterface(IID_IHostPropertyValues, values.OutVoid())) ||
            !values)
            return S_OK;
        return ReadLevels(values.Get());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

void GraticuleDrawer::ApplyDisplaySettings(IUnknown* settings)
{
    ComRef<IHostDisplaySettings> display;
    if (!settings || FAILED(settings->QueryInterface(IID_IHostDisplaySettings, display.OutVoid())) ||
        !display)
        return;
    short shown = 0;
    COLORREF colour = 0;
    int style = 0;
    if (SUCCEEDED(display->GetGrid(nullptr, &shown, &colour, &style))) {
        mGridColour = colour;
        mGridShown = shown != 0;
        mGridStyle = style;
    }
    short separators = 0;
    // Separators change the room between records in the pixel map, so the layout is redone, but
    // only on a real change.
    if (SUCCEEDED(display->GetRecordSeparators(nullptr, &separators)) &&
        (separators != 0) != mRecordSeparators) {
        mRecordSeparators = separators != 0;
        Reconfigure();
    }
}

// Each property is read on its own, and a failed read keeps the values held so far. The returned
// code is that of the last read, the fills.
HRESULT GraticuleDrawer::ReadLevels(IHostPropertyValues* values)
{
    const LONG channel = DrawerChannelIndex(mChannel);
    GraticulePreferences& p = mPreferences;
    HRESULT hr = S_OK;
    for (LONG level = 1; level <= 2; ++level) {
        HostLevelLine line{};
        hr = ReadChannelProperty(values, kPropertyLevelLine, channel, level, &line, sizeof(line));
        if (SUCCEEDED(hr)) {
            SetLevelBit(p.levelFlags, level == 1 ? kLevel1On : kLevel2On, line.enabled != 0);
            SetLevelBit(p.levelFlags, level == 1 ? kLevel1Line : kLevel2Line, line.lineShown != 0);
            (level == 1 ? p.level1Colour : p.level2Colour) = line.colour;
        }
    }
    for (LONG level = 1; level <= 2; ++level) {
        // Zeroed first, so that after a failed read the strings below attach null and not garbage.
        HostLevelValue value{};
        hr = ReadChannelProperty(values, kPropertyLevelValue, channel, level, &value, sizeof(value));
        // The texts are ours whatever the answer.
        KVT::String text, prefix;
        text.Attach(value.text);
        prefix.Attach(value.prefix);
        if (SUCCEEDED(hr)) {
            (level == 1 ? p.level1 : p.level2) = value.value;
            (level == 1 ? p.level1Text : p.level2Text) = text;
            (level == 1 ? p.level1Prefix : p.level2Prefix) = prefix;
        }
    }
    HostLevelFills fills{};
    hr = ReadChannelProperty(values, kPropertyLevelFills, channel, -1, &fills, sizeof(fills));
    if (SUCCEEDED(hr)) {
        SetLevelBit(p.levelFlags, kLevelFillAbove, fills.above != 0);
        SetLevelBit(p.levelFlags, kLevelFillBetween, fills.between != 0);
        SetLevelBit(p.levelFlags, kLevelFillBelow, fills.below != 0);
        p.aboveColour = fills.aboveColour;
        p.betweenColour = fills.betweenColour;
        p.belowColour = fills.belowColour;
    }
    return hr;
}

// Runs when the height changes. The two row bitmaps get no contents here; RecomputeTicks paints
// them.
void GraticuleDrawer::CreateColumnBitmaps()
{
    const int height = PaneHeight();
    if (height <= 0)
        return;
    if (!mColumnDC)
        mColumnDC = OWL::TCreatedDCHandle(::CreateCompatibleDC(nullptr));
    // Assigning deletes the former bitmap, which GDI refuses while it is selected into a DC. Code
    // that selects one into mColumnDC therefore has to restore the DC afterwards.
    mMinorRowBitmap = MonochromeColumn(height);
    mMajorRowBitmap = MonochromeColumn(height);
    mLineColumnBitmap = MonochromeColumn(height);
    mBitmapHeight = height;
    // This column ends up all black. The mask operation puts the brush where the mask is black, so
    // copying it draws an unbroken vertical line.
    if (mColumnDC && mLineColumnBitmap) {
        const OWL::TSavedDC saved(mColumnDC.Get());
        ::SelectObject(mColumnDC.Get(), mLineColumnBitmap.Get());
        ::PatBlt(mColumnDC.Get(), 0, 0, 1, height, WHITENESS);
        ::PatBlt(mColumnDC.Get(), 0, 0, 1, height, BLACKNESS);
    }
    // The hatch depends on the height as well and is rebuilt along with the bitmaps.
    if (mBackground)
        mBackground->BuildHatch(0, height);
}

HRESULT GraticuleDrawer::GetDrawExtent(LONG, ULONG* flags, int* left, int* right)
{
    if (!flags || !left || !right)
        return E_POINTER;
    *flags = kDrawerBackground;
    *left = 0;
    *right = 0;
    return S_OK;
}

HRESULT GraticuleDrawer::SetAxisScale(int axis, int, const double* pair, IUnknown* control)
{
    // S_FALSE tells the caller that the scale was for another axis; nothing has been changed.
    if (axis != mAxis)
        return S_FALSE;
    if (!pair)
        return E_POINTER;
    // Makes the next Draw configure the value axis again even for the same record.
    mLastRecord = -1;
    // A value's row is (value + offset) * scale. With scale -20 and offset -5, value 5 lands on
    // row 0 and value 0 on row 100.
    mAxisScale = pair[0];
    mAxisOffset = pair[1];
    // Without a control the tick rows stay as they are until Draw configures the axis.
    if (control)
        RecomputeTicks(control);
    return S_OK;
}

void GraticuleDrawer::RecomputeTicks(IUnknown* control)
{
    // Starts from no ticks and no shading, so a control that fails to answer leaves nothing from
    // the former scale.
    mNoTicks = true;
    mTopShaded = mBottomShaded = 0;
    ComRef<IDragScaleTicks> ticks;
    int count = 0;
    if (control && SUCCEEDED(control->QueryInterface(IID_IDragScaleTicks, ticks.OutVoid())) && ticks &&
        SUCCEEDED(ticks->GetTickCount(&count))) {
        mNoTicks = false;
        try {
            // A negative count becomes 0, and 4096 bounds the allocation.
            mTickRows.assign(static_cast<size_t>(std::clamp(count, 0, 4096)), DragScaleTick{0, 0});
        } catch (const std::bad_alloc&) {
            mTickRows.clear();
        }
        int written = 0;
        if (mTickRows.empty() ||
            FAILED(ticks->GetTicks(static_cast<int>(mTickRows.size()), mTickRows.data(), &written)))
            written = 0;
        // Keeps just the entries the control reports as written, never more than were allocated.
        mTickRows.resize(
            static_cast<size_t>(std::clamp<int>(written, 0, static_cast<int>(mTickRows.size()))));
        double upper = 0.0, lower = 0.0;
        if (SUCCEEDED(ticks->GetRangeLimits(&upper, &lower))) {
            // Turns the limits of the range into rows. With scale -20 and offset -5, limits 4 and
            // 1 give rows 20 and 80; in a pane 100 high Draw then shades rows 0 to 20 and 80 to
            // 100. The swap puts the smaller row first whatever the sign of the scale.
            double a = (upper + mAxisOffset) * mAxisScale;
            double b = (lower + mAxisOffset) * mAxisScale;
            if (a > b)
                std::swap(a, b);
            const int height = PaneHeight();
            // A limit on or beyond the pane's edge, or one that is not finite, leaves its side
            // unshaded.
            if (std::isfinite(a) && a > 0 && a < height) {
                mTopShaded = 1;
                mTopLimitRow = static_cast<int>(a);
            }
            if (std::isfinite(b) && b > 0 && b < height) {
                mBottomShaded = 1;
                mBottomLimitRow = static_cast<int>(b);
            }
        }
    } else {
        mTickRows.clear();
    }

    if (!mColumnDC || !mMinorRowBitmap || !mMajorRowBitmap)
        return;
    const int height = mBitmapHeight;
    // Ticks of kind 2 go into the major bitmap and the others into the minor one, as black pixels
    // on white. Both are wiped even when there are no ticks, so old rows disappear.
    for (HBITMAP bitmap : {mMinorRowBitmap.Get(), mMajorRowBitmap.Get()}) {
        const OWL::TSavedDC saved(mColumnDC.Get());
        ::SelectObject(mColumnDC.Get(), bitmap);
        ::PatBlt(mColumnDC.Get(), 0, 0, 1, height, WHITENESS);
        if (!mNoTicks)
            for (const DragScaleTick& tick : mTickRows)
                if (tick.position >= 0 && tick.position < height &&
                    (tick.kind == 2) == (bitmap == mMajorRowBitmap.Get()))
                    ::SetPixel(mColumnDC.Get(), 0, tick.position, RGB(0, 0, 0));
    }
}

HRESULT GraticuleDrawer::InvalidateDrawer(ULONG)
{
    mLastRecord = -1;
    // Without an active current record the tick base keeps its value.
    if (mCurrentActive)
        if (IRecordDataPixMap* map = GetPixMap())
            map->GetCurrentRecordPosition(0, &mTickBase);
    return S_OK;
}

// May be called repeatedly: an existing background is kept.
HRESULT GraticuleDrawer::CreateBackground()
{
    if (mBackground)
        return S_OK;
    try {
        mBackground = std::make_unique<DrawPreTriggerBackground>();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    DrawPreTriggerBackground::SharedDC();
    // With no height yet, the hatch waits for CreateColumnBitmaps.
    if (PaneHeight() > 0)
        mBackground->BuildHatch(0, PaneHeight());
    return S_OK;
}

void GraticuleDrawer::ConfigureValueAxis(LONG record)
{
    IDrawerDataPane* pane = GetDataPane();
    IDragScale* control = AxisControl();
    if (!pane || !control)
        return;
    KVT::String units;
    // These starting values stand if GetLaneDataInfo writes nothing: scale 1, offset 0, divisor 1
    // and a range that holds no value.
    double pair[2] = {1.0, 0.0};
    double range[2] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    double divisor = 1.0;
    LONGLONG channel = kDrawerNoChannel;
    {
        // The block ends the out parameter's life before units is read below.
        KVT::StringOutParam out(units);
        pane->GetLaneDataInfo(GetPaneIndex(), mAxis, mAxisMode, record, out, pair, &channel, range, &divisor);
    }
    ComRef<IDragScaleTicks> ticks;
    control->QueryInterface(IID_IDragScaleTicks, ticks.OutVoid());
    const double axisPair[2] = {mAxisScale, mAxisOffset};
    if (ticks)
        ticks->SetAxisMode(mAxisMode, axisPair, PaneHeight());
    // Levels are given in display values, (raw + u) * t, while the axis maps raw values, so both
    // are folded into one scale and offset. With axis scale -20 and offset -5, t = 2 and u = 1,
    // the display pair is -10 and -12. Display value 4 is raw 1, and both ways give row 80.
    const double t = divisor != 0.0 ? pair[0] / divisor : 0.0;
    const double u = pair[1];
    if (t != 0.0) {
        mDisplayScale = mAxisScale / t;
        mDisplayOffset = mAxisOffset * t - t * u;
    } else {
        // A zero factor cannot be inverted; scale 0 puts finite levels on row 0.
        mDisplayScale = 0.0;
        mDisplayOffset = u;
    }
    control->SetUnits(pair, units.GetInterface());
    if (ticks)
        ticks->SetRangeBounds(0, range[0], range[1]);
    // Last, because the ticks depend on the mode, units and bounds just handed to the control.
    RecomputeTicks(control);
}

HRESULT GraticuleDrawer::Draw(HDC hdc, LONGLONG first, LONGLONG last, const PixMapPosition* position, int x,
                              const RECT* clipRect, ULONG flags, void* context, const void*)
{
    if (!hdc || !position || !clipRect)
        return E_POINTER;
    OWL::TDC dc(hdc);
    const OWL::TRect clip(*clipRect);
    const LONG record = position->record;
    const LONGLONG tick = position->offset;
    const int top = PaneTop();
    const int bottom = GetPaneRect().bottom;

    bool noData = mNoTicks;
    if (!noData && !(mGraticuleFlags & kGraticuleNoDataQuery)) {
        IDrawerDataPane* pane = GetDataPane();
        LONGLONG key = kDrawerNoChannel;
        short hasData = -1;
        // Asks whether the record holds data for the pane's channel, with the low byte of the
        // request flags replaced by the channel's selector. If a step fails, the pane is drawn as
        // having data.
        if (pane && GetRecordData() && SUCCEEDED(pane->GetLaneChannel(GetPaneIndex(), 0, &key)) &&
            DrawerChannelIndex(key) >= 0 &&
            SUCCEEDED(GetRecordData()->HasChannelData(
                static_cast<LONG>((mRequestFlags & ~0xFFu) | (DrawerChannelSelector(key) & 0xFFu)), record,
                DrawerChannelIndex(key), &hasData)))
            noData = hasData == 0;
    }

    // Record 0 has no record before it, so its background also covers what lies left of x.
    const int fillStart = record == 0 ? static_cast<int>(clip.left) : std::max<int>(clip.left, x);
    // A negative offset means the stretch begins before the record does. With x = 100 and offset
    // -10, left becomes 110 and leftTick 0, provided the clip starts no further right.
    const int left = static_cast<int>(tick < 0 ? std::max<LONGLONG>(clip.left, x - tick)
                                               : std::max<LONGLONG>(clip.left, x));
    const LONGLONG leftTick = tick + (left - x);
    // Exclusive; the minimum is taken in 64 bits, so a very long stretch is cut to the clip before
    // the cast.
    const int right = static_cast<int>(std::min<LONGLONG>(clip.right, x + (last - first)));

    if (!(mGraticuleFlags & kGraticuleMetafile)) {
        COLORREF background = RGB(255, 255, 255);
        // The current record's colour comes before the pane's own, and the no-data colour replaces
        // either.
        if (mCurrentActive && !mCurrentFlag && record == mCurrentRecord)
            background = kCurrentRecordColour;
        else if (IDrawerDataPane* pane = GetDataPane())
            pane->GetBackground(&background);
        if (noData)
            background = ::GetSysColor(COLOR_3DLIGHT);
        if (right > fillStart)
            dc.FillSolidRect(OWL::TRect(fillStart, top, right, bottom), background);
    }

    // Comes before the fills and shading, because it sets the display scale, tick rows and limit
    // rows they use.
    if (mAxisMode != 0 && record != mLastRecord)
        ConfigureValueAxis(record);

    FillLevels(dc, left, right);

    if (mBackground && mCurrentOffset < 0 && record == mCurrentRecord && mCurrentActive && right > left) {
        OWL::TSavedDC saved(hdc);
        // The hatch is built from row 0: the pane's top row.
        const OWL::TPoint origin = dc.GetWindowOrg();
        dc.SetWindowOrg(OWL::TPoint(origin.x, origin.y - top));
        mBackground->DrawHatch(dc, leftTick, left, right);
    }

    if (!(mGraticuleFlags & kGraticuleNoColumns) && right > left) {
        const COLORREF shade = Adjust(kOutOfRangeColour);
        if (mTopShaded)
            dc.FillSolidRect(OWL::TRect(left, top, right, top + mTopLimitRow), shade);
        if (mBottomShaded)
            dc.FillSolidRect(OWL::TRect(left, top + mBottomLimitRow, right, bottom), shade);
    }

    if (first < last) {
        DrawGrid(dc, left, right, leftTick, static_cast<const TimeGrid*>(context), noData);
        DrawLevelLines(dc, left, right);
    }
    // Only a stretch with a negative offset includes columns in front of the record.
    if (tick < 0)
        DrawRecordStart(dc, first, last, *position, x, flags);
    mLastRecord = record;
    return S_OK;
}

void GraticuleDrawer::DrawGrid(OWL::TDC& dc, int left, int right, LONGLONG leftTick, const TimeGrid* grid,
                               bool noData)
{
    // Without tick rows the vertical lines are left out as well.
    if (mTickRows.empty())
        return;
    double minor = 0.0, major = 0.0, step = 0.0, majorStep = 0.0;
    // A missing grid or an unusable step means no vertical lines; it also keeps the divisions
    // below from dividing by zero.
    const bool columns = grid && grid->minorStep > 0.0 && std::isfinite(grid->minorStep);
    if (columns) {
        step = grid->minorStep;
        majorStep = step * std::max(grid->minorPerMajor, 1);
        minor = grid->firstMinor;
        major = grid->firstMajor;
        const double at = static_cast<double>(leftTick);
        // Moves ahead by whole steps, so lines keep their places however the record is cut into
        // stretches. From 0 with step 10, a left tick of 34 starts at 30 and one of 36 at 40.
        if (std::floor(minor + 0.5) < at)
            minor += std::floor((at - minor) / step + 0.5) * step;
        if (std::floor(major + 0.5) < at)
            major += std::floor((at - major) / majorStep + 0.5) * majorStep;
    }
    if (!mGridShown || noData || right <= left)
        return;

    COLORREF majorColour = ShadeColour(mGridColour, mGridStyle == 1 ? -0.3 : 0.15);
    const HsvColour hsv = RgbToHsv(GetRValue(majorColour) / 256.0, GetGValue(majorColour) / 256.0,
                                   GetBValue(majorColour) / 256.0);
    // The minor shade grows with saturation up to a cap: 0.4 gives 0.25, while 0.8 would give 0.5
    // and is cut to 0.35.
    COLORREF minorColour = ShadeColour(majorColour, std::min(hsv.s / 1.6, 0.35));
    // Adjusted only now, since the minor shade has to start from the unadjusted major colour.
    majorColour = Adjust(majorColour);
    minorColour = Adjust(minorColour);

    const LONGLONG shift = leftTick - left;
    // Minor lines first, so that major lines cover them where they meet.
    for (const bool isMajor : {false, true}) {
        const COLORREF colour = isMajor ? majorColour : minorColour;
        OWL::TSavedDC saved(dc.GetHDC());
        const OWL::TBrush brush{OWL::TColor(colour)};
        dc.SelectObject(brush);
        // GDI turns black pixels of a monochrome source into the text colour and white ones into
        // the background colour. These two settings keep the mask black and white for the raster
        // operation.
        dc.SetTextColor(OWL::TColor(RGB(0, 0, 0)));
        dc.SetBkColor(OWL::TColor(RGB(255, 255, 255)));
        if (mGridStyle == 0 && !(mGraticuleFlags & kGraticuleNoRows))
            DrawRowLines(dc, left, right, colour, isMajor);
        if (columns && !(mGraticuleFlags & kGraticuleNoColumns)) {
            bool drawn = false;
            DrawColumnLines(dc, left, right, shift, isMajor ? major : minor, isMajor ? majorStep : step,
                            colour, isMajor, &drawn);
        }
        // The brush is destroyed before saved is, so it has to leave the DC here.
        dc.RestoreObjects();
    }
}

void GraticuleDrawer::DrawRowLines(OWL::TDC& dc, int left, int right, COLORREF, bool major)
{
    HBITMAP bitmap = major ? mMajorRowBitmap.Get() : mMinorRowBitmap.Get();
    if (!bitmap || !mColumnDC || right <= left)
        return;
    const OWL::TSavedDC savedColumn(mColumnDC.Get());
    const OWL::TSavedDC saved(dc.GetHDC());
    ::SelectObject(mColumnDC.Get(), bitmap);
    ::SetStretchBltMode(dc.GetHDC(), COLORONCOLOR);
    // One stretch of the single column across the whole width draws all rows of this kind at once.
    dc.StretchBlt(OWL::TRect(left, PaneTop(), right, PaneTop() + mBitmapHeight), mColumnDC.Get(),
                  OWL::TRect(0, 0, 1, mBitmapHeight), kMaskRop);
}

void GraticuleDrawer::DrawColumnLines(OWL::TDC& dc, int left, int right, LONGLONG shift, double first,
                                      double step, COLORREF, bool, bool* drawn)
{
    if (drawn)
        *drawn = false;
    // With a grid style other than 0 the mask has pixels at the minor tick rows alone, which gives
    // dotted columns and takes the place of the row lines.
    HBITMAP bitmap = mGridStyle != 0 ? mMinorRowBitmap.Get() : mLineColumnBitmap.Get();
    // Written as a negation so that a NaN step is refused too.
    if (!bitmap || !mColumnDC || !(step > 0.0))
        return;
    const OWL::TSavedDC saved(mColumnDC.Get());
    ::SelectObject(mColumnDC.Get(), bitmap);
    const bool any = ForEachGridColumn(left, right, shift, first, step, [&](int column) {
        dc.BitBlt(OWL::TRect(column, PaneTop(), column + 1, PaneTop() + mBitmapHeight), mColumnDC.Get(),
                  OWL::TPoint(0, 0), kMaskRop);
    });
    if (drawn)
        *drawn = any;
}

int GraticuleDrawer::LevelRow(double value, const KVT::String& prefix) const
{
    if (prefix.Length() > 0) {
        // The level is in the prefixed unit, and the prefix's first character gives the divisor:
        // with a reciprocal of 1000, 250 becomes 0.25. An answer of 0 leaves the value as it is.
        const double reciprocal = KVT::PrefixReciprocal(prefix.ToWString()[0]);
        value = reciprocal != 0.0 ? value / reciprocal : value;
    }
    const double row = (value + mDisplayOffset) * mDisplayScale;
    // Tested before the clamp, because casting NaN to int is undefined; infinities are caught by
    // the clamp.
    if (std::isnan(row))
        return kLevelRowLimit;
    return static_cast<int>(
        std::clamp(row, -static_cast<double>(kLevelRowLimit), static_cast<double>(kLevelRowLimit)));
}

// Gives rows relative to the pane's top. Rows 80 and 20 give upper 20 and lower 80; the other two
// outputs follow the levels' values and not the screen. With one level on, all four are its row;
// with none, the result is false and nothing is set.
bool GraticuleDrawer::LevelRows(int& upper, int& lower, int& higherValueRow, int& lowerValueRow) const
{
    const GraticulePreferences& p = mPreferences;
    const bool on1 = (p.levelFlags & kLevel1On) != 0;
    const bool on2 = (p.levelFlags & kLevel2On) != 0;
    if (!on1 && !on2)
        return false;
    const int row1 = on1 ? LevelRow(p.level1, p.level1Prefix) : 0;
    const int row2 = on2 ? LevelRow(p.level2, p.level2Prefix) : 0;
    if (on1 && on2) {
        upper = std::min(row1, row2);
        lower = std::max(row1, row2);
        const bool firstHigher = p.level1 >= p.level2;
        higherValueRow = firstHigher ? row1 : row2;
        lowerValueRow = firstHigher ? row2 : row1;
    } else {
        upper = lower = higherValueRow = lowerValueRow = on1 ? row1 : row2;
    }
    return true;
}

void GraticuleDrawer::FillLevels(OWL::TDC& dc, int left, int right)
{
    int upper = 0, lower = 0, higher = 0, lowerValue = 0;
    if (right <= left || !LevelRows(upper, lower, higher, lowerValue))
        return;
    const GraticulePreferences& p = mPreferences;
    const int top = PaneTop();
    const int height = PaneHeight();
    const bool both = (p.levelFlags & (kLevel1On | kLevel2On)) == (kLevel1On | kLevel2On);
    // The edge may lie on either side of the level, so the rows are put in order first. With a
    // negative scale and the higher level on row 20, the fill above covers rows 0 to 20.
    const auto fill = [&](int a, int b, COLORREF colour) {
        if (a > b)
            std::swap(a, b);
        dc.FillSolidRect(OWL::TRect(left, top + a, right, top + b), Adjust(colour));
    };
    // Up the screen is up the values when the scale is negative.
    const int aboveEdge = mDisplayScale > 0 ? height : 0;
    const int belowEdge = mDisplayScale > 0 ? 0 : height;
    // Needs two levels: with a single one both rows are the same and nothing lies between them.
    if ((p.levelFlags & kLevelFillBetween) && both)
        fill(upper, lower, p.betweenColour);
    if (p.levelFlags & kLevelFillAbove)
        fill(higher, aboveEdge, p.aboveColour);
    if (p.levelFlags & kLevelFillBelow)
        fill(lowerValue, belowEdge, p.belowColour);
}

// Each line is one pixel high and needs both its level and its line flag. Draw calls this after
// the grid, so the lines stay visible.
void GraticuleDrawer::DrawLevelLines(OWL::TDC& dc, int left, int right)
{
    int upper = 0, lower = 0, higher = 0, lowerValue = 0;
    if (right <= left || !LevelRows(upper, lower, higher, lowerValue))
        return;
    const GraticulePreferences& p = mPreferences;
    const int top = PaneTop();
    if ((p.levelFlags & kLevel1On) && (p.levelFlags & kLevel1Line))
        dc.FillSolidRect(OWL::TRect(left, top + upper, right, top + upper + 1), Adjust(p.level1Colour));
    if ((p.levelFlags & kLevel2On) && (p.levelFlags & kLevel2Line))
        dc.FillSolidRect(OWL::TRect(left, top + lower, right, top + lower + 1), Adjust(p.level2Colour));
}

void GraticuleDrawer::DrawRecordStart(OWL::TDC& dc, LONGLONG first, LONGLONG last,
                                      const PixMapPosition& position, int x, ULONG flags)
{
    // Record 0 has no gap in front of it to mark.
    if (position.record <= 0)
        return;
    const LONGLONG tick = position.offset;
    // Column of the record's first tick: x = 100 and offset -10 give 110.
    const int x0 = static_cast<int>(x - tick);
    const int top = PaneTop();
    const int height = PaneHeight();
    IDrawerDataPane* pane = GetDataPane();
    double ppmmX = 0.0;
    if (pane)
        pane->GetPixelsPerMmX(0, dc.GetHDC(), &ppmmX);

    int newAxisMode = 0;
    ULONG styleFlags = 0;
    if (mAxisMode != 0 && pane && GetRecordData() &&
        SUCCEEDED(pane->GetPaneModes(&newAxisMode, &styleFlags)) && !(styleFlags & kPaneNoRecordAxes)) {
        LONGLONG key = kDrawerNoChannel;
        pane->GetLaneChannel(GetPaneIndex(), 0, &key);
        // The count is capped at the array's size in the loop below, so a larger reported count
        // cannot lead past its end.
        LONG channels[256] = {};
        LONG count = 0;
        const LONG flagsForSet =
            static_cast<LONG>((mRequestFlags & ~0xFFu) | (DrawerChannelSelector(key) & 0xFFu));
        bool inSet = false;
        if (SUCCEEDED(
                GetRecordData()->GetRecordChannels(flagsForSet, position.record, 256, channels, &count)))
            for (LONG i = 0; i < std::min<LONG>(count, 256); ++i)
                inSet = inSet || channels[i] == DrawerChannelIndex(key);
        if (inSet) {
            if (IDragScale* control = AxisControl()) {
                // Rows count from 0 because the window origin is moved to the pane's top before
                // the control draws. With x0 = 110 and a label width of 40 the axis takes columns
                // 70 to 108.
                const RECT bounds{x0 - mLabelWidth, 0, x0 - 2, height};
                control->SetBounds(&bounds);
                OWL::TSavedDC saved(dc.GetHDC());
                const OWL::TPoint origin = dc.GetWindowOrg();
                dc.SetWindowOrg(OWL::TPoint(origin.x, origin.y - top));
                control->Draw(dc.GetHDC(), nullptr, 0);
            }
            // In print style the line is 0.3 mm wide, but at least one pixel. At 11.8 pixels per
            // mm that is 4, running from x0 - 3 up to, but not including, x0 + 1.
            const int width = IsPrintStyle() ? static_cast<int>(ppmmX * 0.3 + 0.5) : 1;
            const int w = std::max(width, 1);
            dc.FillSolidRect(OWL::TRect(x0 - 2 - (w - 1) / 2, top, x0 - 2 - (w - 1) / 2 + w, top + height),
                             OWL::TColor(RGB(0, 0, 0)));
            // The axis stands in for the separator, so the two are never drawn together.
            return;
        }
    }
    // The separator lies just before the record, at offsets -3 and -2, and only a stretch that
    // reaches it draws it. From offset -10, a length of 8 ends at -2 and draws; a length of 5 ends
    // at -5 and does not.
    if (mRecordSeparators && !(flags & kStretchNoSeparator) && -3 <= tick + (last - first) && tick < -1) {
        if (IsPrintStyle()) {
            double scaleX = 1.0, scaleY = 1.0;
            if (!pane || FAILED(pane->GetDeviceScale(0, &scaleX, &scaleY)))
                scaleX = 1.0;
            const int width = std::max(static_cast<int>(ppmmX * 0.4 + 0.5), 1);
            // The distance from the record grows with the device scale, as does the separator room
            // reserved in Reconfigure.
            const int at = static_cast<int>(x0 - 3 * scaleX);
            dc.FillSolidRect(
                OWL::TRect(at - (width - 1) / 2, top + 2, at - (width - 1) / 2 + width, top + height - 2),
                OWL::TColor(RGB(0, 0, 0)));
        } else {
            dc.FillSolidRect(OWL::TRect(x0 - 3, top + 2, x0 - 1, top + height - 2),
                             OWL::TColor(mSeparatorColour));
        }
    }
}

HRESULT GraticuleDrawer::Clone(ULONG flags, IDrevikRecordDrawer** clone)
{
    if (!clone)
        return S_OK;
    *clone = nullptr;
    GraticuleDrawer* copy = nullptr;
    if (flags & kCloneForMetafile) {
        // The flag is set after construction, on top of the flags copied from this drawer, and
        // keeps Draw from filling the background.
        copy = new (std::nothrow) MetafileGraticuleDrawer(*this);
        if (copy)
            copy->mGraticuleFlags |= kGraticuleMetafile;
    } else {
        copy = new (std::nothrow) GraticuleDrawer(*this);
    }
    if (!copy)
        return E_OUTOFMEMORY;
    *clone = copy;
    return S_OK;
}

void* GraticuleDrawer::GetPreferences()
{
    // Points into this drawer, so it is valid only as long as the drawer lives. Level drawing
    // reads these values on each call, so changes made through the pointer show at the next Draw.
    return &mPreferences;
}

} // namespace DrevikDraw
