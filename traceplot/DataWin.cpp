/*
 * Gives a data pane a real window. DataWinBase::WindowProc takes the Windows messages apart and
 * calls the Ev handlers, and DataWin<PreviewDataPane> hands these on to the pane it also derives
 * from. The pane in turn gets its bars and controls from factory methods here, which create them
 * under the same parent as the data window. The pane is attached once the window has its handle
 * and detached before the window is cleaned up. PreviewDataWinWButtons also keeps a list of its
 * drawers, so that traces can be hidden and brought back.
 */
#include "traceplot/DataWin.h"

#include "platform/owl/PaintDC.h"
#include "platform/owl/UniqueHandle.h"
#include "traceplot/PreviewControlWin.h"
#include "traceplot/ScrollBarWin.h"
#include "traceplot/TraceControlWin.h"
#include "traceplot/ZoomControlWin.h"

#include <windowsx.h>

#include <set>

namespace DrevikDraw {

namespace {

// Shared by the data windows of the thread that installed the hook.
OWL::THookHandle gKeyboardHook;
// Counts the living data windows: the first one installs the hook and the last one removes it.
int gDataWindows = 0;
// Set by every mouse move over a data window and cleared on leaving it; the keyboard hook does
// nothing while it is false.
bool gPointerOverDataWin = false;
// The cursor to go back to when Ctrl is released.
HCURSOR gSavedCursor = nullptr;

// A control made after its parent window exists is not made with the parent: make it now.
template <class Control> Control* MadeWithParent(Control* control)
{
    OWL::TWindow* parent = control->GetParentO();
    if (parent && parent->GetHandle() && !control->GetHandle())
        control->Create();
    return control;
}

POINT PointOf(LPARAM lp)
{
    // The coordinates are signed: on a screen left of the main one x can be -10, which LOWORD
    // would turn into 65526.
    return {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
}

} // namespace

DataWinBase::DataWinBase(OWL::TWindow* parent) : OWL::TWindow(parent, L"")
{
    Attr.AccelTable = L"DREVIKDRAWACCELS";
    // The hook goes with the last data window, so that it never calls code of an unloaded
    // module; the next window installs it again.
    if (gDataWindows++ == 0 && !gKeyboardHook) {
        // The module is found from the hook procedure's own address, so the right one is named
        // also when this code lives in a DLL. Its reference count is not raised, so the hook does
        // not keep the module loaded.
        HMODULE module = nullptr;
        ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                 GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCWSTR>(&DataWinBase::KeyboardHookProc), &module);
        // The thread id limits the hook to this thread; keys going to other threads do not pass
        // through it.
        gKeyboardHook.Reset(
            ::SetWindowsHookExW(WH_KEYBOARD, &DataWinBase::KeyboardHookProc, module, ::GetCurrentThreadId()));
    }
}

DataWinBase::~DataWinBase()
{
    // The flag is cleared along with the hook, because a destroyed window gets no more leave
    // messages and the next one must not start with the old state.
    if (--gDataWindows == 0) {
        RemoveKeyboardHook();
        gPointerOverDataWin = false;
    }
}

HHOOK DataWinBase::GetKeyboardHook()
{
    return gKeyboardHook.Get();
}

bool DataWinBase::IsPointerOverDataWin()
{
    return gPointerOverDataWin;
}

void DataWinBase::RemoveKeyboardHook()
{
    gKeyboardHook.Reset();
}

// Only system calls that report by their answers: nothing here throws, and every key goes on
// to the next hook.
LRESULT CALLBACK DataWinBase::KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) noexcept
{
    // Shows the size-all cursor while Ctrl is down, also when the mouse does not move and no
    // cursor message comes.
    if (gPointerOverDataWin) {
        HCURSOR sizeAll = ::LoadCursorW(nullptr, IDC_SIZEALL);
        HCURSOR current = ::GetCursor();
        if (::GetAsyncKeyState(VK_CONTROL) != 0) {
            // Holding Ctrl repeats the key message. Without this test the second one would save
            // the size-all cursor over the real one, and the release could not restore it.
            if (current != sizeAll) {
                gSavedCursor = current;
                ::SetCursor(sizeAll);
            }
        } else if (current == sizeAll) {
            ::SetCursor(gSavedCursor);
        }
    }
    return ::CallNextHookEx(gKeyboardHook.Get(), code, wParam, lParam);
}

// The bar gets this window's parent as its own, so the two are siblings. It is created here at
// once if that parent already exists.
std::unique_ptr<ScrollBar> DataWinBase::MakeScrollBar(DataPane* owner)
{
    std::unique_ptr<ScrollBarWin> bar(new ScrollBarWin(GetParentO(), owner));
    MadeWithParent(bar.get());
    return bar;
}

std::unique_ptr<ZoomControl> DataWinBase::MakeZoomControl(DataPane* owner, LONG flags)
{
    std::unique_ptr<ZoomControlWin> control(
        new ZoomControlWin(GetParentO(), owner, 0, static_cast<uint32_t>(flags)));
    MadeWithParent(control.get());
    return control;
}

// Moves and sizes only: the window is not activated, and its place among its siblings stays as
// KeepControlsAfterThis left it.
bool DataWinBase::PlaceWindow(int x, int y, int width, int height, bool redraw)
{
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    if (!redraw)
        flags |= SWP_NOREDRAW;
    return SetWindowPos(nullptr, x, y, width, height, flags);
}

int DataWinBase::ScrollContents(int dx, const OWL::TRect& rect)
{
    // The rectangle is both the area to scroll and the clip, so no pixel moves into a neighbouring
    // pane. SW_INVALIDATE leaves the uncovered strip to the next paint.
    return ::ScrollWindowEx(GetHandle(), dx, 0, &rect, &rect, nullptr, nullptr, SW_INVALIDATE);
}

void DataWinBase::InvalidateAll(bool erase)
{
    if (GetHandle())
        Invalidate(erase);
}

void DataWinBase::InvalidateArea(const OWL::TRect& rect, bool erase)
{
    // Without the test a call before creation would pass a null handle, for which Windows repaints
    // all windows on the screen.
    if (GetHandle())
        ::InvalidateRect(GetHandle(), &rect, erase);
}

void DataWinBase::EvMouseMove(UINT, POINT)
{
    gPointerOverDataWin = true;
}

void DataWinBase::EvMouseLeave()
{
    gPointerOverDataWin = false;
}

// True ends the message in WindowProc. For this window itself the answer is false, which leaves
// the cursor to the default processing.
bool DataWinBase::EvSetCursor(HWND window, UINT, UINT)
{
    return window != GetHandle();
}

OWL::TResult DataWinBase::WindowProc(OWL::TMsgId msg, OWL::TParam1 p1, OWL::TParam2 p2)
{
    switch (msg) {
    case WM_ERASEBKGND:
        // Claims that the background is erased, which avoids a flash before each paint. The paint
        // therefore has to cover the whole update area itself.
        return 1;
    case WM_PAINT:
        EvPaint();
        return 0;
    case WM_MOVE:
        EvMove(PointOf(p2));
        return 0;
    case WM_SIZE:
        EvSize(static_cast<UINT>(p1), SIZE{LOWORD(p2), HIWORD(p2)});
        return 0;
    case WM_MOUSEWHEEL: {
        // Unlike the button and move messages, the wheel gives its point in screen coordinates;
        // OnMouseWheel converts it.
        const POINT point = PointOf(p2);
        return EvMouseWheel(GET_KEYSTATE_WPARAM(p1), GET_WHEEL_DELTA_WPARAM(p1), point) ? 0
                                                                                        : DefaultProcessing();
    }
    case WM_MOUSEMOVE:
        EvMouseMove(static_cast<UINT>(p1), PointOf(p2));
        return 0;
    case WM_MOUSELEAVE:
        EvMouseLeave();
        return 0;
    case WM_LBUTTONDOWN:
        EvLButtonDown(static_cast<UINT>(p1), PointOf(p2));
        return 0;
    case WM_LBUTTONDBLCLK:
        EvLButtonDblClk(static_cast<UINT>(p1), PointOf(p2));
        return 0;
    case WM_LBUTTONUP:
        EvLButtonUp(static_cast<UINT>(p1), PointOf(p2));
        return 0;
    case WM_RBUTTONDOWN:
        EvRButtonDown(static_cast<UINT>(p1), PointOf(p2));
        return 0;
    case WM_RBUTTONUP:
        EvRButtonUp(static_cast<UINT>(p1), PointOf(p2));
        return 0;
    case WM_TIMER:
        EvTimer(static_cast<UINT_PTR>(p1));
        return 0;
    case WM_SETCURSOR:
        return EvSetCursor(reinterpret_cast<HWND>(p1), LOWORD(p2), HIWORD(p2)) ? TRUE : DefaultProcessing();
    case WM_NOTIFY:
        EvNotify(p1, p2);
        return 0;
    default:
        return OWL::TWindow::WindowProc(msg, p1, p2);
    }
}

// The data window over the preview pane.

DataWin<PreviewDataPane>::DataWin(OWL::TWindow* parent, IUnknown* provider)
    : DataWinBase(parent), PreviewDataPane(provider)
{
    Attr.Style = WS_CHILD | WS_VISIBLE;
}

DataWin<PreviewDataPane>::~DataWin()
{
    // The pane's control windows go before the window.
    DestroyControls();
}

void DataWin<PreviewDataPane>::SetupWindow()
{
    // The base class goes first and the pane is attached after it, since the pane needs the
    // finished handles. The controls are put in order last.
    DataWinBase::SetupWindow();
    ::SetFocus(GetHandle());
    AttachWindow(GetParentH(), GetHandle());
    KeepControlsAfterThis();
}

void DataWin<PreviewDataPane>::CleanupWindow()
{
    // The pane lets go of the window before the base class cleans it up, the reverse of
    // SetupWindow.
    PreviewDataPane::DetachWindow();
    DataWinBase::CleanupWindow();
}

// Line and page commands are sent to the scroll bar as the WM_HSCROLL message that its own arrows
// would cause, so keys and mouse take the same path. Other commands go to the base class.
OWL::TResult DataWin<PreviewDataPane>::EvCommand(UINT id, HWND control, UINT notifyCode)
{
    static const struct
    {
        UINT command;
        UINT code;
    } kArrows[] = {{kLineLeft, SB_LINELEFT},
                   {kLineRight, SB_LINERIGHT},
                   {kPageLeft, SB_PAGELEFT},
                   {kPageRight, SB_PAGERIGHT}};
    for (const auto& arrow : kArrows) {
        if (arrow.command != id)
            continue;
        // The pane knows its bar only as a ScrollBar, so the window behind it is found by a cast.
        // It is null without a bar, and the command then returns 1.
        auto* bar = dynamic_cast<OWL::TWindow*>(GetScrollBar());
        if (!bar)
            return 1;
        bar->HandleMessage(WM_HSCROLL, arrow.code, reinterpret_cast<LPARAM>(bar->GetHandle()));
        return 0;
    }
    return DataWinBase::EvCommand(id, control, notifyCode);
}

void DataWin<PreviewDataPane>::CreateScrollBar(std::unique_ptr<ScrollBar>& bar, DataPane* pane)
{
    bar = MakeScrollBar(pane);
}

void DataWin<PreviewDataPane>::CreateZoomControl(std::unique_ptr<ZoomControl>& control, DataPane* pane,
                                                 LONG options)
{
    control = MakeZoomControl(pane, options);
}

void DataWin<PreviewDataPane>::EvMove(const POINT& point)
{
    // For a child window these are the coordinates of its client area within the parent.
    mOriginX = point.x;
    mOriginY = point.y;
}

void DataWin<PreviewDataPane>::EvSize(UINT, const SIZE& size)
{
    // A minimised window has no height: the pane keeps its layout.
    if (size.cx >= 0 && size.cy > 0)
        SetSize(OWL::TSize(size.cx, size.cy));
}

void DataWin<PreviewDataPane>::EvPaint()
{
    // Held by owners: a paint that throws leaves the lock free and the paint ended.
    const OwnerLock lock(this);
    // Flushed first, because the updates can invalidate more of the window, which this paint
    // should then include.
    FlushPendingUpdates();
    // Has to be read before the paint DC exists: beginning a paint validates the window and
    // empties its update region.
    mUpdateRegionResult = ::GetUpdateRgn(GetHandle(), mUpdateRegion, FALSE);
    OWL::TPaintDC dc(GetHandle());
    const RECT& paint = dc.Ps.rcPaint;
    static_cast<DataPane&>(*this).Paint(dc, OWL::TRect(paint.left, paint.top, paint.right, paint.bottom),
                                        mUpdateRegion);
}

void DataWin<PreviewDataPane>::EvLButtonUp(UINT keys, POINT point)
{
    DataWinBase::EvLButtonUp(keys, point);
    PreviewDataPane::OnLButtonUp(keys, point);
}

bool DataWin<PreviewDataPane>::EvMouseWheel(UINT keys, int delta, POINT point)
{
    // The pane's answer is dropped; returning false lets WindowProc go on to the default
    // processing.
    PreviewDataPane::OnMouseWheel(keys, delta, point);
    return false;
}

void DataWin<PreviewDataPane>::EvMouseMove(UINT keys, POINT point)
{
    // Windows sends one leave message per request, so tracking is asked for at the first move
    // after each leave. The flag is -1 while a request is open, which saves a system call on every
    // further move.
    if (mLeaveTracking == 0) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, GetHandle(), 0};
        ::TrackMouseEvent(&track);
        mLeaveTracking = -1;
    }
    DataWinBase::EvMouseMove(keys, point);
    PreviewDataPane::OnMouseMove(keys, point);
}

void DataWin<PreviewDataPane>::EvMouseLeave()
{
    // The request is used up; resetting the flag makes the next move ask again.
    mLeaveTracking = 0;
    DataWinBase::EvMouseLeave();
    PreviewDataPane::OnMouseLeave();
}

bool DataWin<PreviewDataPane>::EvSetCursor(HWND window, UINT hitTest, UINT message)
{
    // The pane has the first say. Only when it sets no cursor does the window test decide.
    return PreviewDataPane::OnSetCursor(window, hitTest, message) || window != GetHandle();
}

void PreviewDataWin::CreatePreviewControl(std::unique_ptr<PreviewControl>& bar, DataPane* pane, LONG options)
{
    std::unique_ptr<PreviewControlWin> made(
        new PreviewControlWin(GetParentO(), pane, static_cast<uint32_t>(options)));
    MadeWithParent(made.get());
    bar = std::move(made);
}

void PreviewDataWin::CreateTraceControl(std::unique_ptr<PreviewControl>& bar, DataPane*, ULONG)
{
    // A plain preview window has no trace control, so users of GetTraceControl have to expect
    // null. PreviewDataWinWButtons replaces this method.
    bar.reset();
}

// The data window with trace buttons.

PreviewDataWinWButtons::PreviewDataWinWButtons(OWL::TWindow* parent, IUnknown* provider)
    : PreviewDataWin(parent, provider)
{
    SetPreviewFlags(15);
    // The hook captures this object, so the destructor takes it out again before the members go.
    SetTraceToggleHook([this](bool show, LONG, LONG) { OnShowAllTraces(show); });
}

PreviewDataWinWButtons::~PreviewDataWinWButtons()
{
    SetTraceToggleHook(nullptr);
    mItems.clear();
}

void PreviewDataWinWButtons::CreateTraceControl(std::unique_ptr<PreviewControl>& bar, DataPane* pane,
                                                ULONG flags)
{
    std::unique_ptr<TraceControlWin> made(new TraceControlWin(GetParentO(), pane, flags));
    MadeWithParent(made.get());
    bar = std::move(made);
}

// A flagged item is a drawer that draws against axis 2; such drawers are the ones that can be
// hidden.
bool PreviewDataWinWButtons::AnyFlagged() const
{
    for (const auto& item : mItems)
        if (item.flagged)
            return true;
    return false;
}

// Records each drawer, also a hidden one, so that RebuildDrawers can bring it back. The lane and
// type passed in are not used: everything goes to lane 0 with type 0.
HRESULT PreviewDataWinWButtons::AddDrawer(int, ULONG, IDrevikRecordDrawer* drawer)
{
    if (!drawer)
        return E_POINTER;
    int axis = 0;
    HRESULT hr = drawer->GetAxis(&axis);
    // A drawer that cannot name its axis counts as unflagged and is always drawn. For a hidden
    // drawer the result returned is that of GetAxis.
    const bool flagged = SUCCEEDED(hr) && axis == 2;
    // Added before AnyFlagged is asked, so the buttons and the second axis take this drawer into
    // account.
    mItems.push_back({0, 0, ComRef<IDrevikRecordDrawer>(drawer), flagged});
    if (mShowAll || !flagged)
        hr = PreviewDataWin::AddDrawer(0, 0, drawer);
    // Scaling to the data is offered with anything drawn; stacking, and showing the source
    // alone, only with a second trace (against the second axis) to stack or hide.
    const bool anyFlagged = AnyFlagged();
    if (GetTraceControl())
        GetTraceControl()->SetAvailableButtons(static_cast<uint32_t>(
            TraceControlWin::kOverlayId |
            (anyFlagged ? TraceControlWin::kStackId | TraceControlWin::kSourceOnlyId : 0)));
    ComRef<IUnknown> control;
    ComRef<IDragScale> scale;
    if (SUCCEEDED(GetLaneAxisControl(0, 2, control.Out())) && control &&
        SUCCEEDED(control->QueryInterface(__uuidof(IDragScale), scale.OutVoid())) && scale)
        scale->ShowSecondary(0, anyFlagged ? -1 : 0);
    return hr;
}

// Clearing lane 0 is enough, because AddDrawer puts every drawer there. The list is emptied too,
// or the next rebuild would bring the drawers back.
void PreviewDataWinWButtons::RemoveAllDrawers()
{
    if (ChannelPane* lane = GetLane(0))
        lane->RemoveDrawers(0, kDrawerAllChannels);
    RefreshPanes();
    mItems.clear();
    if (GetTraceControl())
        GetTraceControl()->SetAvailableButtons(0);
}

void PreviewDataWinWButtons::OnShowAllTraces(bool show)
{
    // The choice stays in force for drawers added later, as AddDrawer reads the same flag.
    mShowAll = show;
    RebuildDrawers();
}

void PreviewDataWinWButtons::RebuildDrawers()
{
    // Only the panes that items use lose their drawers: without items nothing is removed.
    std::set<int32_t> lanes;
    // The set holds each lane once, so a pane shared by several items is cleared a single time.
    for (const auto& item : mItems)
        lanes.insert(item.lane);
    bool removed = false;
    for (const int32_t lane : lanes) {
        ChildPaneBase* pane = lane == -1 ? static_cast<ChildPaneBase*>(GetTimeScale()) : GetLane(lane);
        if (!pane)
            continue;
        pane->RemoveDrawers(0, kDrawerAllChannels);
        mPendingUpdates |= kPaneUpdateAll;
        removed = true;
    }
    // A pane left without the drawers it showed is drawn again, also when none comes back.
    if (removed)
        RefreshPanes();
    // Calls the base class's AddDrawer on purpose: this class's own would append to mItems during
    // the loop over it and record every drawer twice.
    for (const auto& item : mItems)
        if (mShowAll || !item.flagged)
            PreviewDataWin::AddDrawer(item.lane, static_cast<ULONG>(item.type), item.drawer.Get());
}

} // namespace DrevikDraw
