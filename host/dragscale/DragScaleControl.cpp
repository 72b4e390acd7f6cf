/*
 * Implements an axis control that shows a range of values with ticks, labels and a caption, and
 * lets the user move or stretch that range with the mouse. Mouse messages enter through Handle and
 * OnMessage; drags, auto scaling and the range setters all pass through TakeRange, which stores a
 * valid range, and then Changed, which repaints and sends observers the new map. Drawing,
 * measuring and the tick queries recompute map and ticks from the current range and bounds, so
 * they agree with each other. The range is kept in shown units, and the units pair turns it into
 * values for observers. Without a window the control can still be drawn, measured and queried.
 */
#include "host/dragscale/DragScaleControl.h"

#include "host/app/ObjectWindowProc.h"
#include "host/com/ComGuard.h"

#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace Host {

namespace {

const wchar_t kDragScaleClass[] = L"NorvexStandInDragScale";
constexpr int kTickLength = 6;
// Pixels at least between two ticks along each kind of axis.
constexpr int kMinTickSpacingX = 60;
constexpr int kMinTickSpacingY = 30;
// Pixels at least between two minor ticks.
constexpr int kMinMinorSpacing = 5;
// A stretch by this many pixels halves or doubles the span.
constexpr double kStretchPixelsPerOctave = 100.0;

// Looks the module up by the address of this very function, so the window class belongs to the
// module holding this code even when that is a DLL and not the executable. The reference count is
// left alone, so there is nothing to free.
HINSTANCE ThisModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// Labels along x sit side by side and need room for their width; along y they are stacked and need
// only their height.
int LabelSpacing(bool vertical)
{
    return vertical ? kMinTickSpacingY : kMinTickSpacingX;
}

// The axis font at 8 points on a device of that vertical resolution, turned by escapement
// (tenths of a degree); turned text needs a TrueType face.
OWL::TGdiHandle<HFONT> AxisFont(int dpi, int escapement = 0)
{
    // A negative height asks for the character height instead of the cell height. At 96 dpi 8
    // points give 8 * 96 / 72, rounded to 11 pixels.
    return OWL::TGdiHandle<HFONT>(
        CreateFontW(-MulDiv(8, dpi, 72), 0, escapement, escapement, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                    escapement ? OUT_TT_ONLY_PRECIS : OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, L"MS Shell Dlg 2"));
}

// Measures on dc, or on the screen without one, in the axis font.
class MeasuringDC
{
public:
    explicit MeasuringDC(HDC dc)
        : mScreen(dc ? nullptr : GetDC(nullptr)), mDC(dc ? dc : mScreen.Get()),
          mFont(AxisFont(GetDeviceCaps(mDC, LOGPIXELSY))), mSaved(mDC)
    {
        SelectObject(mDC, mFont.Get());
    }
    operator HDC() const { return mDC; }

private:
    // The order of these members matters. Each is initialised from those above it, and they are
    // destroyed in reverse: the saved state comes back first, which takes the font out of the DC
    // before the font is deleted, and a screen DC is released last.
    OWL::TWindowDCHandle mScreen;
    HDC mDC;
    OWL::TGdiHandle<HFONT> mFont;
    OWL::TSavedDC mSaved;
};

} // namespace

DragScaleControl::DragScaleControl(int style, int id, int offset)
    : mStyle(style), mId(id), mInset(AxisInset(offset))
{
}

DragScaleControl::~DragScaleControl() = default;

// Gives null for a null pointer and for an IDragScale that some other class implements.
DragScaleControl* AsStandInDragScale(IDragScale* control)
{
    return dynamic_cast<DragScaleControl*>(control);
}

void* DragScaleControl::FindInterface(REFIID iid)
{
    // Only a control with a window has one to give.
    if (iid == IID_IOleWindow && !mWindow)
        return nullptr;
    return ComObject::FindInterface(iid);
}

// The window starts with no size; a later SetBounds gives it its place. The class is registered on
// the first call only, and this object travels as the creation parameter so that the window
// procedure can find it.
bool DragScaleControl::CreateWindowIn(HWND parent)
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        WNDCLASSW wc{};
        // Without this style Windows sends no WM_LBUTTONDBLCLK, and a double click would start a
        // second drag instead of auto scaling.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &ObjectWindowProc<DragScaleControl, &DragScaleControl::mWindow,
                                           &DragScaleControl::mWindowOwner, &DragScaleControl::Handle>;
        wc.hInstance = ThisModule();
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_SIZEALL));
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)); // the buffer's background
        wc.lpszClassName = kDragScaleClass;
        RegisterClassW(&wc);
    });
    mWindow = CreateWindowExW(0, kDragScaleClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(mId)), ThisModule(), this);
    return mWindow != nullptr;
}

LRESULT DragScaleControl::Handle(UINT msg, WPARAM wp, LPARAM lp)
{
    // An observer may drop the last other reference while it is being called.
    const ComRef<IDragScale> keep(static_cast<IDragScale*>(this));
    return OnMessage(msg, wp, lp);
}

void DragScaleControl::PaintBuffer(OWL::TDC& dc, const OWL::TRect&)
{
    // The bounds are the parent's coordinates; the window sits on them.
    const OWL::TSavedDC saved(dc);
    // With bounds starting at (200, 50) the origin becomes (-200, -50), so what DrawAxis puts at
    // (200, 50) lands on the window's first pixel.
    SetViewportOrgEx(dc, -mBounds.left, -mBounds.top, nullptr);
    DrawAxis(dc, nullptr);
}

LRESULT DragScaleControl::OnMessage(UINT msg, WPARAM wp, LPARAM lp)
{
    const POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    if (LRESULT painted = 0; HandlePaintMessage(mWindow, msg, wp, lp, painted))
        return painted;
    switch (msg) {
    case WM_LBUTTONDOWN:
        BeginDrag(DragKind::Move, at);
        return 0;
    case WM_RBUTTONDOWN:
        BeginDrag(DragKind::Stretch, at);
        return 0;
    case WM_MOUSEMOVE:
        if (mDrag != DragKind::None)
            DragTo(at);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        // The release may be at a point no mouse move reported, so the last stretch of the way is
        // applied before the drag ends. Releasing either button ends the drag, whichever one began
        // it.
        if (mDrag != DragKind::None) {
            DragTo(at);
            EndDrag();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // lp is the window that gains the capture. Losing it to another window ends the drag,
        // since the button release may then never arrive here.
        if (mDrag != DragKind::None && reinterpret_cast<HWND>(lp) != mWindow)
            EndDrag();
        return 0;
    case WM_LBUTTONDBLCLK:
        AutoScale();
        return 0;
    default:
        return DefWindowProcW(mWindow, msg, wp, lp);
    }
}

// The pixels the axis itself covers: the inset is taken off both ends, so a width of 300 with an
// inset of 12 leaves 276. Bounds that are empty or reversed give 0, and below 2 there is no usable
// map.
int DragScaleControl::Length() const
{
    const long extent = Vertical() ? mBounds.bottom - mBounds.top : mBounds.right - mBounds.left;
    return static_cast<int>(std::max(0L, extent - 2L * mInset));
}

// The first axis pixel in the parent's coordinates. Pixels from Map are relative to it, so drawing
// has to add it.
int DragScaleControl::Origin() const
{
    return (Vertical() ? mBounds.top : mBounds.left) + mInset;
}

// Takes shown units, not values, and has scale 0 when the axis is shorter than two pixels; whoever
// divides by the scale must check that first.
AxisMap DragScaleControl::Map() const
{
    return MapAxis(mLower, mUpper, Length(), Vertical());
}

// The units pair (factor, offset) means shown = (value + offset) * factor: the range, its
// ticks and labels are shown units, and observers get a map that takes values.
AxisMap DragScaleControl::ValueMap() const
{
    // Putting the units pair into (shown + offset) * scale and taking the factor out gives this
    // map. With units (2, 10), scale 1 and offset -20 it is (2, 0): value 15 is shown as 50 and
    // falls on pixel 30 either way. SetUnits refuses a factor of 0, by which this divides.
    const AxisMap shown = Map();
    return AxisMap{shown.scale * mConversion[0], mConversion[1] + shown.offset / mConversion[0]};
}

double DragScaleControl::ShownOfValue(double value) const
{
    return (value + mConversion[1]) * mConversion[0];
}

// Worked out afresh on each call. A range of 0 to 100 along x over 301 pixels has room for 5 steps
// of 60 pixels, which gives step 20 and the six ticks 0, 20 and so on to 100.
AxisTicks DragScaleControl::DisplayTicks() const
{
    return ChooseAxisTicks(mLower, mUpper, Length(), LabelSpacing(Vertical()));
}

// With that step of 20, cut in 4, the minor marks come every 5 units or 15 pixels, making 21 marks
// in all.
std::vector<AxisMark> DragScaleControl::DisplayMarks() const
{
    return AxisMarks(DisplayTicks(), mLower, mUpper, Length(), kMinMinorSpacing);
}

// Title and units together read "Title (units)"; units alone stand without brackets, and with
// neither the result is empty and no caption is drawn.
std::wstring DragScaleControl::Caption() const
{
    std::wstring caption = mTitle.ToWString();
    if (!mUnits.IsEmpty())
        caption += caption.empty() ? mUnits.ToWString() : L" (" + mUnits.ToWString() + L")";
    return caption;
}

// Measures whatever font is selected in dc, so the axis font has to be selected first.
int DragScaleControl::TextHeight(HDC dc) const
{
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    return metrics.tmHeight;
}

// Draws in the parent's coordinates at mBounds, so a caller with another origin must shift dc
// beforehand. attributeDc serves only to give the resolution for the font size; when it is null,
// dc gives it.
void DragScaleControl::DrawAxis(HDC dc, HDC attributeDc) const
{
    if (mOff || Length() < 2 || mBounds.right <= mBounds.left || mBounds.bottom <= mBounds.top)
        return;
    const int dpi = GetDeviceCaps(attributeDc ? attributeDc : dc, LOGPIXELSY);
    const OWL::TGdiHandle<HFONT> font = AxisFont(dpi);
    const OWL::TGdiHandle<HFONT> upright = AxisFont(dpi, 900);
    // Declared after both fonts so that it is destroyed before them: dc gets its former font back
    // before these are deleted.
    OWL::TSavedDC saved(dc);
    SelectObject(dc, font.Get());
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    const int h = TextHeight(dc);
    const RECT& b = mBounds;
    const bool opposite = (mStyle & kDragScaleOppositeSide) != 0;
    const double step = DisplayTicks().step;
    const AxisMap map = Map();
    for (const AxisMark& mark : DisplayMarks()) {
        const int length = mark.major ? kTickLength : kTickLength / 2;
        // Minor marks get an empty label, so the text calls below draw nothing for them.
        const std::wstring label = mark.major ? AxisTickLabel(mark.value, step) : std::wstring();
        SIZE size{};
        GetTextExtentPoint32W(dc, label.c_str(), static_cast<int>(label.size()), &size);
        if (Vertical()) {
            const int y = Origin() + AxisPixel(map, mark.value);
            if (y < Origin() || y >= Origin() + Length())
                continue;
            const int edge = opposite ? b.left : b.right;
            const int inward = opposite ? 1 : -1;
            MoveToEx(dc, edge, y, nullptr);
            LineTo(dc, edge + inward * length, y);
            const int ly = std::clamp<int>(y - h / 2, b.top, b.bottom - h);
            const int lx = opposite ? edge + kTickLength + 2 : edge - kTickLength - 2 - size.cx;
            TextOutW(dc, lx, ly, label.c_str(), static_cast<int>(label.size()));
        } else {
            const int x = Origin() + AxisPixel(map, mark.value);
            if (x < Origin() || x >= Origin() + Length())
                continue;
            const int edge = opposite ? b.top : b.bottom - 1;
            const int inward = opposite ? 1 : -1;
            MoveToEx(dc, x, edge, nullptr);
            LineTo(dc, x, edge + inward * length);
            const int lx = std::clamp<int>(x - size.cx / 2, b.left, b.right - size.cx);
            const int ly = opposite ? edge + kTickLength + 1 : edge - kTickLength - 1 - h;
            TextOutW(dc, lx, ly, label.c_str(), static_cast<int>(label.size()));
        }
    }
    const std::wstring caption = Caption();
    if (caption.empty())
        return;
    SIZE size{};
    // The caption is measured while the level font is still selected, so size.cx is its running
    // length for both directions.
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    if (Vertical()) {
        SelectObject(dc, upright.Get());
        const int x = opposite ? b.right - 2 - h : b.left + 2;
        // Text turned by 90 degrees runs upward from its starting point, so it starts half its
        // length below the middle. In bounds from 0 to 200 a caption 60 long starts at 130 and
        // ends at 70.
        const int y = (b.top + b.bottom) / 2 + size.cx / 2;
        TextOutW(dc, x, y, caption.c_str(), static_cast<int>(caption.size()));
    } else {
        const int x = (b.left + b.right) / 2 - size.cx / 2;
        const int y = opposite ? b.top + kTickLength + 1 + h + 3 : b.bottom - 1 - kTickLength - 1 - 2 * h - 3;
        TextOutW(dc, x, y, caption.c_str(), static_cast<int>(caption.size()));
    }
}

// The one place where the range shown is replaced. It works on its own copies and stores them at
// the end, so a refused range leaves the old one in place. keepInLimits is set for drags, auto
// scaling and refreshing; ranges set by the program pass false and may go beyond the limits.
bool DragScaleControl::TakeRange(double lower, double upper, bool keepInLimits)
{
    if (!NormaliseAxisRange(lower, upper))
        return false;
    if (keepInLimits) {
        // The minimum span comes before the limits, so where the two conflict the limits win.
        if (upper - lower < mMinimumSpan)
            upper = lower + mMinimumSpan;
        if (mLimitUpper > mLimitLower) {
            const double span = upper - lower;
            // A range wider than the limits becomes the limits; a narrower one is pushed back
            // inside with its span kept. With limits 0 to 100, a range of 90 to 130 becomes 60 to
            // 100.
            if (span >= mLimitUpper - mLimitLower) {
                lower = mLimitLower;
                upper = mLimitUpper;
            } else if (lower < mLimitLower) {
                lower = mLimitLower;
                upper = lower + span;
            } else if (upper > mLimitUpper) {
                upper = mLimitUpper;
                lower = upper - span;
            }
        }
    }
    mLower = lower;
    mUpper = upper;
    return true;
}

// Call this after a range or units change. TakeRange does not compare old and new, so observers
// also hear of a range equal to the last one, for instance while a drag pushes against a limit.
void DragScaleControl::Changed()
{
    if (mWindow)
        InvalidateRect(mWindow, nullptr, TRUE);
    const AxisMap map = ValueMap();
    const double pair[2] = {map.scale, map.offset};
    for (const Observer& o : ObserversNow())
        o.observer->OnScalingChanged(mId, 0, pair);
}

void DragScaleControl::BeginDrag(DragKind kind, POINT at)
{
    // A second button pressed during a drag is ignored, so observers get one OnBeginDrag for each
    // OnEndDrag.
    if (mDrag != DragKind::None)
        return;
    mDrag = kind;
    mDragFrom = at;
    OWL::TakeCapture(mCapture, mWindow);
    for (const Observer& o : ObserversNow())
        o.observer->OnBeginDrag(mId, 0);
}

void DragScaleControl::DragTo(POINT at)
{
    const int moved = Vertical() ? at.y - mDragFrom.y : at.x - mDragFrom.x;
    const AxisMap map = Map();
    // Scale 0 means an axis too short to map, and the move below would divide by it.
    if (moved == 0 || map.scale == 0)
        return;
    // Each step counts from the previous point and applies to the present range. Movement spent
    // against a limit is thus used up, and turning back moves the axis at once.
    mDragFrom = at;
    bool taken = false;
    // At 1 pixel per unit, dragging 0 to 100 right by 10 gives -10 to 90, and the value 50 goes
    // from pixel 50 to 60 with the pointer. The negative scale of a vertical axis makes the same
    // formula right for y.
    if (mDrag == DragKind::Move) {
        // The scale follows the pointer: what was under it stays under it.
        const double shift = -moved / map.scale;
        taken = TakeRange(mLower + shift, mUpper + shift, true);
    } else {
        // Pulling the labels apart (right, or down) narrows the span from its lower end.
        const double span = (mUpper - mLower) * std::pow(2.0, -moved / kStretchPixelsPerOctave);
        // The lower end stays put. From 0 to 100, pulling 100 pixels right gives 0 to 50, and 100
        // pixels left gives 0 to 200.
        taken = TakeRange(mLower, mLower + span, true);
    }
    if (taken)
        Changed();
}

void DragScaleControl::EndDrag()
{
    // Cleared before the capture is given up, because that sends WM_CAPTURECHANGED straight away
    // and its handler would otherwise end the drag a second time.
    mDrag = DragKind::None;
    mCapture.Reset();
    for (const Observer& o : ObserversNow())
        o.observer->OnEndDrag(mId, 0, 0);
}

// Returns to the range from SetAutoScaleRange without asking observers for their data, which is
// what Refresh does. OnScalingChanged goes out before OnAutoScale.
void DragScaleControl::AutoScale()
{
    if (TakeRange(mAutoLower, mAutoUpper, true))
        Changed();
    for (const Observer& o : ObserversNow())
        o.observer->OnAutoScale(mId, 0, 0);
}

// A null argument leaves that part as it was. The pair is checked before anything is stored, so a
// refused one leaves the text unchanged too.
HRESULT DragScaleControl::SetUnits(const double* conversion, IAutoKVTString* text)
{
    return Guard([&] {
        bool converted = false;
        if (conversion) {
            if (!std::isfinite(conversion[0]) || !std::isfinite(conversion[1]) || conversion[0] == 0)
                return E_INVALIDARG;
            converted = conversion[0] != mConversion[0] || conversion[1] != mConversion[1];
            mConversion[0] = conversion[0];
            mConversion[1] = conversion[1];
        }
        if (text)
            mUnits = KVT::String(text);
        // The shown range stays; the values it stands for, and so the observers' map, change.
        if (converted)
            Changed();
        else
            Repaint();
        return S_OK;
    });
}

// Either pointer may be null; the text is handed over with a reference that the caller releases.
HRESULT DragScaleControl::GetUnits(double* conversion, IAutoKVTString** text)
{
    if (conversion) {
        conversion[0] = mConversion[0];
        conversion[1] = mConversion[1];
    }
    if (text)
        *text = mUnits.GetInterfaceAddRef();
    return S_OK;
}

// The pair is upper first, then lower, as in GetRange and the other calls taking a range array. A
// reversed pair is swapped, not refused.
HRESULT DragScaleControl::SetRange(const double* range)
{
    if (!range)
        return E_POINTER;
    return Guard([&] {
        if (!TakeRange(range[1], range[0], false))
            return E_INVALIDARG;
        Changed();
        return S_OK;
    });
}

HRESULT DragScaleControl::GetRange(double* range)
{
    if (!range)
        return E_POINTER;
    range[0] = mUpper;
    range[1] = mLower;
    return S_OK;
}

// The first observer to answer S_OK decides, and later ones are not asked. When none does, upper
// and lower are left untouched, which GetDataRange relies on.
bool DragScaleControl::ObservedDataRange(double& upper, double& lower)
{
    // Observers answer in values unless they clear unscaled: those are shown as the units pair
    // says.
    for (const Observer& o : ObserversNow()) {
        // The pair starts as the auto range turned back into values, so an observer that fills in
        // only one end leaves a sensible other.
        double pair[2] = {ValueOfShown(mAutoUpper), ValueOfShown(mAutoLower)};
        short unscaled = -1;
        if (o.observer->GetDataRange(mId, pair, &unscaled) != S_OK)
            continue;
        if (unscaled) {
            pair[0] = ShownOfValue(pair[0]);
            pair[1] = ShownOfValue(pair[1]);
            // A negative factor turns the order round: with units (-1, 0) the values 10 and 2 are
            // shown as -10 and -2 and must change places.
            if (pair[0] < pair[1])
                std::swap(pair[0], pair[1]);
        }
        upper = pair[0];
        lower = pair[1];
        return true;
    }
    return false;
}

// Observers come first, then the range from SetAutoScaleRange; with neither the answer is S_FALSE.
HRESULT DragScaleControl::GetDataRange(double* range)
{
    if (!range)
        return E_POINTER;
    return Guard([&] {
        if (ObservedDataRange(range[0], range[1]))
            return S_OK;
        // Without data the caller's pair stays.
        if (!mAutoGiven)
            return S_FALSE;
        range[0] = mAutoUpper;
        range[1] = mAutoLower;
        return S_OK;
    });
}

// Bounds are in the parent's coordinates. Without a window they are simply kept, for Draw, GetMap
// and the tick queries to work from.
HRESULT DragScaleControl::SetBounds(const RECT* bounds)
{
    if (!bounds)
        return E_POINTER;
    mBounds = *bounds;
    if (mWindow)
        MoveWindow(mWindow, mBounds.left, mBounds.top, std::max(0L, mBounds.right - mBounds.left),
                   std::max(0L, mBounds.bottom - mBounds.top), TRUE);
    return S_OK;
}

// The map takes values, not shown units, and gives pixels from the axis origin, inset included. On
// S_FALSE the caller's pair is not written.
HRESULT DragScaleControl::GetMap(int* info, double* map)
{
    if (info)
        *info = 0;
    if (!map)
        return E_POINTER;
    if (Length() < 2)
        return S_FALSE;
    const AxisMap m = ValueMap();
    map[0] = m.scale;
    map[1] = m.offset;
    return S_OK;
}

HRESULT DragScaleControl::GetLabelWidth(int labelSize, HDC dc, HDC dcThird, int* width)
{
    if (!width)
        return E_POINTER;
    // The third DC is preferred, then dc, then the screen.
    const MeasuringDC measuring(dcThird ? dcThird : dc);
    // labelSize counts digits, each measured as a zero. Five digits of 6 pixels take 30, and tick
    // and gap add 8, making 38.
    const std::wstring digits(static_cast<size_t>(std::clamp(labelSize, 0, 64)), L'0');
    SIZE size{};
    GetTextExtentPoint32W(measuring, digits.c_str(), static_cast<int>(digits.size()), &size);
    *width = size.cx + kTickLength + 2;
    return S_OK;
}

HRESULT DragScaleControl::Measure(int code, HDC dc, int, int* extent)
{
    if (!extent)
        return E_POINTER;
    if (code != kDragScaleMeasureExtent)
        return E_INVALIDARG;
    const MeasuringDC measuring(dc);
    const int h = TextHeight(measuring);
    // These terms follow the stack DrawAxis builds: tick, gap, label, gap, caption. With text 13
    // high the extent is 40, and the caption starts 37 from the edge; a change to one needs the
    // other changed as well.
    if (!Vertical()) {
        *extent = kTickLength + 1 + h + 3 + h + 4;
        return S_OK;
    }
    // Room for the widest label of the present ticks, never less than six digits' worth.
    SIZE size{};
    GetTextExtentPoint32W(measuring, L"-0.000", 6, &size);
    int widest = size.cx;
    // The width depends on the ticks of the moment, so a new range can need a new measurement.
    // Room for the caption is included even when there is none.
    const AxisTicks ticks = DisplayTicks();
    for (int i = 0; i < ticks.count; ++i) {
        const std::wstring label = AxisTickLabel(ticks.Value(i), ticks.step);
        GetTextExtentPoint32W(measuring, label.c_str(), static_cast<int>(label.size()), &size);
        widest = std::max<int>(widest, size.cx);
    }
    *extent = kTickLength + 2 + widest + 4 + h + 4;
    return S_OK;
}

HRESULT DragScaleControl::GetTickSpacing(int* info, double* start, double* step)
{
    if (info)
        *info = 0;
    if (!start || !step)
        return E_POINTER;
    // For 0 to 100 over 301 pixels with step 20, start is 300 and step -60 in both directions: the
    // caller walks from the far end back to the origin. Both are left unrounded.
    const AxisTicks ticks = DisplayTicks();
    const AxisMap map = Map();
    if (ticks.count < 1 || map.scale == 0) {
        *start = 0;
        *step = 0;
        return S_FALSE;
    }
    // Farthest from the origin: the last tick along x, the lowest value down y.
    const double last = Vertical() ? ticks.Value(0) : ticks.Value(ticks.count - 1);
    *start = (last + map.offset) * map.scale;
    *step = -std::fabs(ticks.step * map.scale);
    return S_OK;
}

HRESULT DragScaleControl::SetTitle(IAutoKVTString* title)
{
    return Guard([&] {
        // Null clears the title, whereas a null text in SetUnits keeps the old units.
        mTitle = title ? KVT::String(title) : KVT::String();
        Repaint();
        return S_OK;
    });
}

HRESULT DragScaleControl::SetOption(short on, int value)
{
    mOptionOn = on != 0;
    mOption = value;
    Repaint();
    return S_OK;
}

// For changes that alter the look but not the map: unlike Changed, it tells observers nothing.
void DragScaleControl::Repaint()
{
    if (mWindow)
        InvalidateRect(mWindow, nullptr, TRUE);
}

HRESULT DragScaleControl::Refresh()
{
    return Guard([&] {
        // A refresh scales the axis to the data its observers have in view, a twentieth of
        // the span clear of each end; without data it only repaints.
        double upper = 0, lower = 0;
        // An unscaled answer comes back in the observer's own order, so reversed ends are still
        // possible here and count as no data.
        if (ObservedDataRange(upper, lower) && std::isfinite(upper) && std::isfinite(lower) &&
            upper >= lower) {
            // Data from 0 to 100 is shown as -5 to 105. A single value gets no margin here, as
            // TakeRange widens it: 50 becomes 45 to 55, unless limits or the minimum span alter
            // that.
            const double margin = upper > lower ? (upper - lower) / 20 : 0.0;
            if (TakeRange(lower - margin, upper + margin, true)) {
                Changed();
                return S_OK;
            }
        }
        Repaint();
        return S_OK;
    });
}

// A disabled window gets no mouse input, so the user cannot drag it; the axis is drawn as before.
HRESULT DragScaleControl::Enable(short on)
{
    if (mWindow)
        EnableWindow(mWindow, on != 0);
    return S_OK;
}

HRESULT DragScaleControl::SetFlag(int, short value, IDragScale*)
{
    // Zero switches the axis off: DrawAxis returns at once and only the background remains.
    mOff = value == 0;
    Repaint();
    return S_OK;
}

HRESULT DragScaleControl::SetScaleOption(int, short option, int value, int)
{
    mOptionOn = option != 0;
    mOption = value;
    Repaint();
    return S_OK;
}

HRESULT DragScaleControl::Draw(HDC dc, HDC attributeDc, int)
{
    if (!dc)
        return E_POINTER;
    return Guard([&] {
        DrawAxis(dc, attributeDc);
        return S_OK;
    });
}

// Leaves the shown range alone. The pair is used by the next AutoScale, as the starting answer for
// observers, and by GetDataRange when no observer has data.
HRESULT DragScaleControl::SetAutoScaleRange(const double* range)
{
    if (!range)
        return E_POINTER;
    double lower = range[1], upper = range[0];
    if (!NormaliseAxisRange(lower, upper))
        return E_INVALIDARG;
    mAutoLower = lower;
    mAutoUpper = upper;
    mAutoGiven = true;
    return S_OK;
}

// Duplicates are not filtered out: an observer added twice is called twice and needs two Unadvise
// calls.
HRESULT DragScaleControl::Advise(IDragScaleObserver* observer, void* context)
{
    if (!observer)
        return E_POINTER;
    return Guard([&] {
        mObservers.push_back(Observer{ComRef<IDragScaleObserver>(observer), context});
        return S_OK;
    });
}

HRESULT DragScaleControl::Unadvise(IDragScaleObserver* observer)
{
    // Compares plain pointers, so the caller must pass the same interface pointer it gave to
    // Advise.
    const auto found = std::find_if(mObservers.begin(), mObservers.end(),
                                    [&](const Observer& o) { return o.observer.Get() == observer; });
    if (found == mObservers.end())
        return E_INVALIDARG;
    mObservers.erase(found);
    return S_OK;
}

// Equal or reversed ends are refused. The shown range does not move now; the limits take hold at
// the next drag, auto scale or refresh.
HRESULT DragScaleControl::SetLimits(double upper, double lower)
{
    if (!std::isfinite(upper) || !std::isfinite(lower) || !(upper > lower))
        return E_INVALIDARG;
    mLimitLower = lower;
    mLimitUpper = upper;
    return S_OK;
}

HRESULT DragScaleControl::SetMinimumSpan(double span, double)
{
    if (!std::isfinite(span) || span < 0)
        return E_INVALIDARG;
    mMinimumSpan = span;
    return S_OK;
}

// The dragging bit is worked out from mDrag on each call and never stored, so it cannot outlast
// the drag.
HRESULT DragScaleControl::GetState(int* state)
{
    if (!state)
        return E_POINTER;
    *state = mState | (mDrag != DragKind::None ? kDragScaleStateDragging : 0);
    return S_OK;
}

HRESULT DragScaleControl::SetState(int state)
{
    // Whether the user drags is the control's to say.
    mState = state & ~kDragScaleStateDragging;
    return S_OK;
}

// The copy starts with no window, no observers and no drag of its own, so moving either axis
// leaves the other as it is.
HRESULT DragScaleControl::CloneScaling(int, IDragScale** clone)
{
    if (!clone)
        return E_POINTER;
    *clone = nullptr;
    return Guard([&] {
        // The new object's first reference is adopted here and passed to the caller by Detach; if
        // something fails in between, the copy is released and the caller keeps the null set
        // above.
        auto copy = ComRef<DragScaleControl>::Adopt(new DragScaleControl(mStyle, mId));
        // Copied directly because the constructor takes an offset, from which the inset is
        // derived, not the inset itself.
        copy->mInset = mInset;
        copy->mBounds = mBounds;
        copy->mLower = mLower;
        copy->mUpper = mUpper;
        copy->mAutoLower = mAutoLower;
        copy->mAutoUpper = mAutoUpper;
        copy->mAutoGiven = mAutoGiven;
        copy->mLimitLower = mLimitLower;
        copy->mLimitUpper = mLimitUpper;
        copy->mMinimumSpan = mMinimumSpan;
        copy->mConversion[0] = mConversion[0];
        copy->mConversion[1] = mConversion[1];
        copy->mUnits = mUnits;
        copy->mTitle = mTitle;
        copy->mOff = mOff;
        *clone = static_cast<IDragScale*>(copy.Detach());
        return S_OK;
    });
}

HRESULT DragScaleControl::ShowSecondary(short, short on)
{
    mSecondary = on != 0;
    Repaint();
    return S_OK;
}

// Counts minor marks as well as labelled ones, which is the capacity GetTicks needs to return them
// all.
HRESULT DragScaleControl::GetTickCount(int* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<int>(DisplayMarks().size());
    return S_OK;
}

HRESULT DragScaleControl::GetTicks(int capacity, DragScaleTick* ticks, int* written)
{
    if (!written || (capacity > 0 && !ticks))
        return E_POINTER;
    const std::vector<AxisMark> marks = DisplayMarks();
    const AxisMap map = Map();
    // A short array gets the first marks in ascending value, which on a vertical axis means from
    // the bottom up. Capacity 0 is allowed with a null array and writes a count of 0.
    const int n = std::clamp(static_cast<int>(marks.size()), 0, std::max(capacity, 0));
    for (int i = 0; i < n; ++i) {
        const AxisMark& mark = marks[static_cast<size_t>(i)];
        ticks[i] = DragScaleTick{AxisPixel(map, mark.value), mark.major ? 2 : 1};
    }
    *written = n;
    return S_OK;
}

// Gives the whole control with its insets, not just the stretch the axis covers; empty bounds fail
// and leave rect alone.
HRESULT DragScaleControl::GetRect(RECT* rect)
{
    if (!rect)
        return E_POINTER;
    if (mBounds.right <= mBounds.left || mBounds.bottom <= mBounds.top)
        return E_FAIL;
    *rect = mBounds;
    return S_OK;
}

HRESULT DragScaleControl::GetRangeLimits(double* upper, double* lower)
{
    if (!upper || !lower)
        return E_POINTER;
    *upper = mLimitUpper;
    *lower = mLimitLower;
    return S_OK;
}

// Takes the lower end first, unlike SetRange, and like it does not apply the limits.
HRESULT DragScaleControl::SetRangeBounds(int, double minimum, double maximum)
{
    return Guard([&] {
        if (!TakeRange(minimum, maximum, false))
            return E_INVALIDARG;
        Changed();
        return S_OK;
    });
}

HRESULT DragScaleControl::SetAxisMode(int, const double*, int)
{
    Repaint();
    return S_OK;
}

// Without a window the caller gets null along with E_FAIL; FindInterface does not offer IOleWindow
// in that state either.
HRESULT DragScaleControl::GetWindow(HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = mWindow;
    return mWindow ? S_OK : E_FAIL;
}

} // namespace Host
