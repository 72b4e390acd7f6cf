/*
 * Hosts gadgets in one real window and acts for them towards the system: it lays them out in a row
 * or column, paints them, routes mouse input, and passes commands and tooltip requests on. Insert,
 * Remove and GadgetChangedSize lead to LayoutSession, which tiles the gadgets and then fits the
 * window around them. Gadgets may be inserted before the window has a handle; SetupWindow then
 * catches up on what Insert left out. A gadget still in the list when the window is destroyed is
 * deleted with it.
 */
#include "platform/owl/GadgetWindow.h"

#include "platform/owl/CommandEnabler.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/TooltipEnabler.h"

#include <commctrl.h>

#include <algorithm>

namespace OWL {

namespace {

// The gadget windows of this thread, for the idle step.
thread_local std::vector<TGadgetWindow*> tGadgetWindows;

} // namespace

TGadgetWindow::TGadgetWindow(TWindow* parent, TTileDirection direction, TFont* font, TModule* module)
    : TWindow(parent, nullptr, module), Font(font ? font : new TGadgetWindowFont), Direction(direction)
{
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPCHILDREN;
    SetBkgndColor(TColor::Sys3dFace);
    if (direction == Vertical) {
        ShrinkWrapWidth = true;
        ShrinkWrapHeight = false;
    }
    // The list is per thread, so the window must be destroyed on the thread that made it;
    // elsewhere the destructor would search another list and leave this pointer behind.
    tGadgetWindows.push_back(this);
}

TGadgetWindow::~TGadgetWindow()
{
    std::erase(tGadgetWindows, this);
    for (TGadget* gadget : std::vector<TGadget*>(Gadgets)) {
        // With Window cleared the gadget's destructor skips Remove, which would otherwise edit the
        // list and lay out a window that is going away.
        gadget->Window = nullptr;
        delete gadget;
    }
}

void TGadgetWindow::Insert(TGadget& gadget, TPlacement placement, TGadget* sibling)
{
    // A null or unknown sibling puts the gadget at the end for After and at the front otherwise.
    // Given a, b and sibling a, After yields a, new, b.
    auto at = std::find(Gadgets.begin(), Gadgets.end(), sibling);
    if (at == Gadgets.end())
        at = placement == After ? Gadgets.end() : Gadgets.begin();
    else if (placement == After)
        ++at;
    Gadgets.insert(at, &gadget);
    gadget.Window = this;
    gadget.Inserted();
    if (Handle) {
        gadget.Created();
        AddTool(gadget);
        LayoutSession();
    }
}

TGadget* TGadgetWindow::Remove(TGadget& gadget)
{
    // Null tells the caller that the gadget is not in this window. Otherwise the returned gadget
    // is the caller's to delete, as this window no longer lists it.
    if (gadget.Window != this)
        return nullptr;
    gadget.Removed();
    if (Tooltip) {
        // The size leaves out the final lpReserved member, because common controls before version
        // 6 refuse the larger structure. The tool is found by window handle and gadget id.
        TOOLINFOW tool{sizeof(TOOLINFOW) - sizeof(void*), 0, Handle, static_cast<UINT_PTR>(gadget.GetId())};
        ::SendMessageW(Tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    std::erase(Gadgets, &gadget);
    gadget.Window = nullptr;
    // Dropped here so that later mouse messages do not go to a gadget that may be deleted.
    if (AtMouse == &gadget)
        AtMouse = nullptr;
    if (Capture == &gadget) {
        Capture = nullptr;
        MouseCapture.Reset();
    }
    if (Handle)
        LayoutSession();
    return &gadget;
}

TGadget* TGadgetWindow::GadgetWithId(int id) const
{
    for (TGadget* gadget : Gadgets)
        if (gadget->GetId() == id)
            return gadget;
    return nullptr;
}

TGadget* TGadgetWindow::GadgetFromPoint(const TPoint& point) const
{
    for (TGadget* gadget : Gadgets) {
        const TRect& b = gadget->GetBounds();
        if (gadget->IsVisible() && gadget->PtIn(TPoint(point.x - b.left, point.y - b.top)))
            return gadget;
    }
    return nullptr;
}

void TGadgetWindow::GetDesiredSize(TSize& size)
{
    int along = 0;
    int across = 0;
    // Sizes add up along the tiling direction and the largest counts across it: 20 by 18 and 30 by
    // 22 side by side need 50 by 22, before margins and frame.
    for (TGadget* gadget : Gadgets) {
        TSize s;
        gadget->GetDesiredSize(s);
        if (Direction == Horizontal) {
            along += s.cx;
            across = std::max<int>(across, s.cy);
        } else {
            along += s.cy;
            across = std::max<int>(across, s.cx);
        }
    }
    const TSize frame = [this] {
        if (!Handle)
            return TSize(0, 0);
        const TRect window = GetWindowRect();
        const TRect client = GetClientRect();
        return TSize(window.Width() - client.Width(), window.Height() - client.Height());
    }();
    const int marginsX = Margins.Left + Margins.Right + frame.cx;
    const int marginsY = Margins.Top + Margins.Bottom + frame.cy;
    size.cx = Direction == Horizontal ? along + marginsX : across + marginsX;
    size.cy = Direction == Horizontal ? across + marginsY : along + marginsY;
}

void TGadgetWindow::TileGadgets()
{
    std::vector<TSize> sizes(Gadgets.size());
    int used = 0;
    int wide = 0;
    for (size_t i = 0; i < Gadgets.size(); ++i) {
        Gadgets[i]->GetDesiredSize(sizes[i]);
        used += Direction == Horizontal ? sizes[i].cx : sizes[i].cy;
        wide += Gadgets[i]->GetWideAsPossible() ? 1 : 0;
    }
    if (wide > 0 && Handle) {
        const TRect client = GetClientRect();
        const int room = Direction == Horizontal ? client.Width() - Margins.Left - Margins.Right
                                                 : client.Height() - Margins.Top - Margins.Bottom;
        int free = std::max(room - used, 0);
        for (size_t i = 0; i < Gadgets.size(); ++i) {
            if (!Gadgets[i]->GetWideAsPossible())
                continue;
            // Dividing by the gadgets still to be served hands out the rounding remainder as well:
            // 100 spare pixels for three become 33, 33 and 34.
            const int share = free / wide--;
            free -= share;
            (Direction == Horizontal ? sizes[i].cx : sizes[i].cy) += share;
        }
    }
    int pos = Direction == Horizontal ? Margins.Left : Margins.Top;
    for (size_t i = 0; i < Gadgets.size(); ++i) {
        const TSize& s = sizes[i];
        TRect bounds = Direction == Horizontal ? TRect(pos, Margins.Top, pos + s.cx, Margins.Top + s.cy)
                                               : TRect(Margins.Left, pos, Margins.Left + s.cx, pos + s.cy);
        Gadgets[i]->SetBounds(bounds);
        pos += Direction == Horizontal ? s.cx : s.cy;
    }
    UpdateTools();
}

void TGadgetWindow::LayoutSession()
{
    TileGadgets();
    if (!Handle)
        return;
    if (ShrinkWrapWidth || ShrinkWrapHeight) {
        TSize wanted;
        GetDesiredSize(wanted);
        const TRect now = GetWindowRect();
        const int w = ShrinkWrapWidth ? wanted.cx : now.Width();
        const int h = ShrinkWrapHeight ? wanted.cy : now.Height();
        // A resize normally comes back as WM_SIZE, and EvSize tiles again for the new client area.
        // EvSize does not call LayoutSession, so the two do not chase each other.
        if (w != now.Width() || h != now.Height())
            SetWindowPos(nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Invalidate(true);
}

void TGadgetWindow::GadgetChangedSize(TGadget&)
{
    LayoutSession();
}

bool TGadgetWindow::IdleAction(long idleCount)
{
    bool more = false;
    // A copy, because enabling a command may insert or remove gadgets, which would invalidate
    // iterators into the member list.
    for (TGadget* gadget : std::vector<TGadget*>(Gadgets)) {
        gadget->CommandEnable();
        // The call stands before more so that || cannot skip it once an earlier gadget has asked
        // for more.
        more = gadget->IdleAction(idleCount) || more;
    }
    return more;
}

void TGadgetWindow::IdleActionAll(long idleCount)
{
    for (TGadgetWindow* window : std::vector<TGadgetWindow*>(tGadgetWindows))
        if (window->Handle)
            window->IdleAction(idleCount);
}

void TGadgetWindow::GadgetSetCapture(TGadget& gadget)
{
    Capture = &gadget;
    if (Handle)
        TakeCapture(MouseCapture, Handle);
}

void TGadgetWindow::GadgetReleaseCapture(TGadget& gadget)
{
    if (Capture != &gadget)
        return;
    Capture = nullptr;
    MouseCapture.Reset();
}

void TGadgetWindow::GadgetCommand(TGadget& gadget)
{
    // The zero window handle in the message marks it as not coming from a child control, which is
    // what EvCommand tests.
    if (Handle)
        SendMessage(WM_COMMAND, MAKEWPARAM(gadget.GetId(), 0), 0);
}

TResult TGadgetWindow::EvCommand(UINT id, HWND hWndCtl, UINT notifyCode)
{
    TEventInfo info{WM_COMMAND, id, notifyCode};
    if (hWndCtl || Find(info))
        return TWindow::EvCommand(id, hWndCtl, notifyCode);
    // The gadgets' commands that this window does not handle are the parent's.
    if (HWND parent = GetParentH())
        return ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, notifyCode), 0);
    return DefaultProcessing();
}

void TGadgetWindow::SetupWindow()
{
    TWindow::SetupWindow();
    Tooltip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, Handle, nullptr, nullptr, nullptr);
    // The rectangles registered here may still be empty; LayoutSession below sends the right ones
    // through UpdateTools. The tooltip has to exist first, as AddTool does nothing without it.
    for (TGadget* gadget : Gadgets) {
        gadget->Created();
        AddTool(*gadget);
    }
    LayoutSession();
}

void TGadgetWindow::AddTool(TGadget& gadget)
{
    if (!Tooltip)
        return;
    // The tooltip watches the window's mouse messages itself and asks for the text when it shows.
    TOOLINFOW tool{sizeof(TOOLINFOW) - sizeof(void*),
                   TTF_SUBCLASS,
                   Handle,
                   static_cast<UINT_PTR>(gadget.GetId()),
                   gadget.GetBounds(),
                   nullptr,
                   LPSTR_TEXTCALLBACKW,
                   0};
    ::SendMessageW(Tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TGadgetWindow::UpdateTools()
{
    if (!Tooltip)
        return;
    for (TGadget* gadget : Gadgets) {
        TOOLINFOW tool{sizeof(TOOLINFOW) - sizeof(void*), 0, Handle, static_cast<UINT_PTR>(gadget->GetId()),
                       gadget->GetBounds()};
        ::SendMessageW(Tooltip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void TGadgetWindow::Paint(TDC& dc, bool, TRect& rect)
{
    for (TGadget* gadget : Gadgets) {
        const TRect& b = gadget->GetBounds();
        TRect overlap;
        if (!gadget->IsVisible() || !::IntersectRect(&overlap, &b, &rect))
            continue;
        TSavedDC saved(dc);
        // Clipped before the origin moves, because the bounds are in window coordinates;
        // afterwards the clip would be shifted by b.left and b.top.
        dc.IntersectClipRect(b);
        ::SetViewportOrgEx(dc, b.left, b.top, nullptr);
        gadget->Paint(dc);
    }
}

LPCWSTR TGadgetWindow::GetClassName()
{
    return L"OWL_GadgetWindow";
}

TGadget* TGadgetWindow::MouseTarget(const TPoint& point, TPoint& relative) const
{
    // The captured gadget gets the point even when it lies outside, so relative can be negative: x
    // 5 with bounds starting at 30 gives -25. Without a gadget relative is left untouched.
    TGadget* gadget = Capture ? Capture : GadgetFromPoint(point);
    if (gadget)
        relative = TPoint(point.x - gadget->GetBounds().left, point.y - gadget->GetBounds().top);
    return gadget;
}

void TGadgetWindow::EvMouseMove(UINT modKeys, const TPoint& point)
{
    TPoint relative;
    // While captured, no enter or leave is reported, so AtMouse may be out of date until the first
    // move after release.
    if (Capture) {
        MouseTarget(point, relative);
        Capture->MouseMove(modKeys, relative);
        return;
    }
    TGadget* under = GadgetFromPoint(point);
    if (under != AtMouse) {
        if (AtMouse) {
            const TRect& b = AtMouse->GetBounds();
            AtMouse->MouseLeave(modKeys, TPoint(point.x - b.left, point.y - b.top));
        }
        AtMouse = under;
        if (AtMouse) {
            const TRect& b = AtMouse->GetBounds();
            AtMouse->MouseEnter(modKeys, TPoint(point.x - b.left, point.y - b.top));
        }
    }
    // Tested again because MouseEnter may have removed the gadget, and Remove clears AtMouse.
    if (AtMouse) {
        const TRect& b = AtMouse->GetBounds();
        AtMouse->MouseMove(modKeys, TPoint(point.x - b.left, point.y - b.top));
    }
}

void TGadgetWindow::RouteButton(void (TGadget::*handler)(UINT, const TPoint&), bool press, UINT modKeys,
                                const TPoint& point)
{
    // A press goes only to an enabled gadget; a release also to a disabled one, which may hold
    // the capture.
    TPoint relative;
    if (TGadget* gadget = MouseTarget(point, relative); gadget && (!press || gadget->GetEnabled()))
        (gadget->*handler)(modKeys, relative);
}

void TGadgetWindow::EvLButtonDown(UINT modKeys, const TPoint& point)
{
    RouteButton(&TGadget::LButtonDown, true, modKeys, point);
}

void TGadgetWindow::EvLButtonUp(UINT modKeys, const TPoint& point)
{
    RouteButton(&TGadget::LButtonUp, false, modKeys, point);
}

void TGadgetWindow::EvRButtonDown(UINT modKeys, const TPoint& point)
{
    RouteButton(&TGadget::RButtonDown, true, modKeys, point);
}

void TGadgetWindow::EvRButtonUp(UINT modKeys, const TPoint& point)
{
    RouteButton(&TGadget::RButtonUp, false, modKeys, point);
}

TResult TGadgetWindow::EvSysColorChange(TParam1, TParam2)
{
    for (TGadget* gadget : Gadgets)
        gadget->SysColorChange();
    Invalidate(true);
    return 0;
}

void TGadgetWindow::EvCommandEnable(TCommandEnabler& ce)
{
    // Handlers of this window come first. The parent gets ce by address, which works because
    // SendMessageW waits: ce may live on the caller's stack, as in EvNotify.
    if (FindCommandEnable(ce))
        return;
    // The commands are the parent's.
    if (HWND parent = GetParentH())
        ::SendMessageW(parent, WM_COMMAND_ENABLE, 0, reinterpret_cast<LPARAM>(&ce));
}

void TGadgetWindow::EvSize(UINT sizeType, const TSize& size)
{
    TWindow::EvSize(sizeType, size);
    // Wide gadgets depend on the new client size. Tiling alone is enough; LayoutSession could
    // resize the window again from within its own size message.
    TileGadgets();
    Invalidate(true);
}

TResult TGadgetWindow::EvNotify(TParam1, TParam2 p2)
{
    auto* header = reinterpret_cast<NMHDR*>(p2);
    if (!Tooltip || header->hwndFrom != Tooltip || header->code != TTN_GETDISPINFOW)
        return DefaultProcessing();
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(p2);
    // The text is fetched through the same message that enables commands, so whoever handles the
    // command's state can supply it.
    TTooltipEnabler enabler(static_cast<UINT>(header->idFrom), Handle);
    SendMessage(WM_COMMAND_ENABLE, 0, reinterpret_cast<TParam2>(&enabler));
    // Kept in a member because the tooltip reads the pointer after this function has returned; a
    // local string would be gone. A null hinst marks lpszText as text rather than a resource.
    TooltipText = enabler.GetText();
    info->lpszText = TooltipText.data();
    info->hinst = nullptr;
    return 0;
}

// clang-format off
DEFINE_RESPONSE_TABLE1(TGadgetWindow, TWindow)
    EV_WM_MOUSEMOVE,
    EV_WM_LBUTTONDOWN,
    EV_WM_LBUTTONUP,
    EV_WM_RBUTTONDOWN,
    EV_WM_RBUTTONUP,
    EV_MESSAGE(WM_SYSCOLORCHANGE, EvSysColorChange),
    EV_WM_SIZE,
    EV_MESSAGE(WM_NOTIFY, EvNotify),
END_RESPONSE_TABLE;
// clang-format on

} // namespace OWL
