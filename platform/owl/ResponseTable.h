#pragma once
// Response tables: static lists that bind window messages to Ev members and
// commands to Cm members. A class declares its table with
// DECLARE_RESPONSE_TABLE and defines it with
//
//   DEFINE_RESPONSE_TABLE1(TMyWindow, OWL::TWindow)
//     EV_WM_PAINT,
//     EV_COMMAND(CM_FOO, CmFoo),
//   END_RESPONSE_TABLE;
//
// Find searches the class's own table first, then its bases' tables.
#include "platform/owl/Point.h"
#include "platform/owl/Size.h"

#include <windows.h>

#include <commctrl.h>
#include <windowsx.h>

namespace OWL {

using TMsgId = UINT;
using TParam1 = WPARAM;
using TParam2 = LPARAM;
using TResult = LRESULT;

class TWindow;
class TCommandEnabler;

using TDispatcher = TResult (*)(TWindow& window, TParam1 p1, TParam2 p2);

// Code of an EV_COMMAND entry: matches menu (0) and accelerator (1) commands and button clicks.
constexpr UINT kCommandCodes = 0xFFFFFFFFu;
// Id of an EV_NOTIFY_AT_CHILD entry: a control's notification that its parent hands to the
// control's own table first (control ids are 16-bit, so this matches no real id).
constexpr UINT kNotifyAtChild = 0xFFFFFFFFu;

// Sent by an edit to itself when it lost the focus while its validator refuses its text.
constexpr UINT WM_CHILDINVALID = 0x7FFE;
// Sent with a TCommandEnabler* in lParam (wParam 0) to ask a window for a command's state.
constexpr UINT WM_COMMAND_ENABLE = 0x7FFF;
// Code of an EV_COMMAND_ENABLE entry: it answers for its command only (an EV_MESSAGE entry of
// WM_COMMAND_ENABLE answers for every command).
constexpr UINT kCommandEnableById = 1;

struct TResponseTableEntry
{
    TMsgId Msg;
    UINT Id;   // command or control id for WM_COMMAND entries
    UINT Code; // notification code for WM_COMMAND entries
    TDispatcher Dispatcher;
};

struct TEventInfo
{
    TMsgId Msg;
    UINT Id = 0;
    UINT Code = 0;
    const TResponseTableEntry* Entry = nullptr;
};

// Looks the event up in one table (ended by an entry with a null dispatcher).
inline bool SearchEntries(const TResponseTableEntry* entries, TEventInfo& info)
{
    for (const TResponseTableEntry* e = entries; e->Dispatcher; ++e) {
        if (e->Msg != info.Msg)
            continue;
        if (info.Msg == WM_COMMAND_ENABLE && e->Code == kCommandEnableById && e->Id != info.Id)
            continue;
        // A WM_NOTIFY entry with an id or a code answers for that control's notification only;
        // one without (EV_MESSAGE) for every notification.
        if (info.Msg == WM_NOTIFY && (e->Id != 0 || e->Code != 0) &&
            (e->Id != info.Id || e->Code != info.Code))
            continue;
        if (info.Msg == WM_COMMAND) {
            if (e->Id != info.Id)
                continue;
            bool codeMatches =
                e->Code == kCommandCodes ? (info.Code == 0 || info.Code == 1) : e->Code == info.Code;
            if (!codeMatches)
                continue;
        }
        info.Entry = e;
        return true;
    }
    return false;
}

namespace Dispatch {

template <class> struct MemberClass;
template <class C, class T> struct MemberClass<T C::*>
{
    using Type = C;
};
template <auto F> using ClassOf = typename MemberClass<decltype(F)>::Type;

template <auto F> ClassOf<F>& Target(TWindow& w)
{
    return static_cast<ClassOf<F>&>(w);
}

inline TPoint PointOf(TParam2 p2)
{
    return TPoint(GET_X_LPARAM(p2), GET_Y_LPARAM(p2));
}

// void Handler()
template <auto F> TResult Void(TWindow& w, TParam1, TParam2)
{
    (Target<F>(w).*F)();
    return 0;
}
// TResult Handler(TParam1, TParam2)
template <auto F> TResult Message(TWindow& w, TParam1 p1, TParam2 p2)
{
    return (Target<F>(w).*F)(p1, p2);
}
// bool EvCreate(CREATESTRUCT&): false fails the creation
template <auto F> TResult Create(TWindow& w, TParam1, TParam2 p2)
{
    return (Target<F>(w).*F)(*reinterpret_cast<CREATESTRUCTW*>(p2)) ? 0 : -1;
}
// void EvTimer(UINT_PTR id)
template <auto F> TResult Timer(TWindow& w, TParam1 p1, TParam2)
{
    (Target<F>(w).*F)(static_cast<UINT_PTR>(p1));
    return 0;
}
// UINT EvNCHitTest(const TPoint& screenPoint)
template <auto F> TResult HitTest(TWindow& w, TParam1, TParam2 p2)
{
    return (Target<F>(w).*F)(PointOf(p2));
}
// void EvSize(UINT sizeType, const TSize&)
template <auto F> TResult Size(TWindow& w, TParam1 p1, TParam2 p2)
{
    (Target<F>(w).*F)(static_cast<UINT>(p1), TSize(LOWORD(p2), HIWORD(p2)));
    return 0;
}
// void EvLButtonDown(UINT modKeys, const TPoint&) and the other mouse messages
template <auto F> TResult Mouse(TWindow& w, TParam1 p1, TParam2 p2)
{
    (Target<F>(w).*F)(static_cast<UINT>(p1), PointOf(p2));
    return 0;
}
// bool EvMouseWheel(UINT modKeys, int zDelta, const TPoint& screenPoint): answered 0 when used,
// otherwise the default processing passes the turn on to the parent
template <auto F> TResult MouseWheel(TWindow& w, TParam1 p1, TParam2 p2)
{
    if ((Target<F>(w).*F)(LOWORD(p1), GET_WHEEL_DELTA_WPARAM(p1), PointOf(p2)))
        return 0;
    return Target<F>(w).DefaultProcessing();
}
// UINT EvGetDlgCode(const MSG*): the message being translated, or null
template <auto F> TResult DlgCode(TWindow& w, TParam1, TParam2 p2)
{
    return (Target<F>(w).*F)(reinterpret_cast<const MSG*>(p2));
}
// bool EvEraseBkgnd(HDC)
template <auto F> TResult EraseBkgnd(TWindow& w, TParam1 p1, TParam2)
{
    return (Target<F>(w).*F)(reinterpret_cast<HDC>(p1)) ? 1 : 0;
}

// void EvKeyDown(UINT key, UINT repeatCount, UINT flags), also for WM_KEYUP and WM_CHAR
template <auto F> TResult Key(TWindow& w, TParam1 p1, TParam2 p2)
{
    (Target<F>(w).*F)(static_cast<UINT>(p1), LOWORD(p2), HIWORD(p2));
    return 0;
}
// void EvSetFocus(HWND lostFocus), void EvKillFocus(HWND getFocus)
template <auto F> TResult Focus(TWindow& w, TParam1 p1, TParam2)
{
    (Target<F>(w).*F)(reinterpret_cast<HWND>(p1));
    return 0;
}
// void EvMove(const TPoint& clientOrigin)
template <auto F> TResult Move(TWindow& w, TParam1, TParam2 p2)
{
    (Target<F>(w).*F)(PointOf(p2));
    return 0;
}
// void EvChildInvalid(HWND child)
template <auto F> TResult ChildInvalid(TWindow& w, TParam1 p1, TParam2)
{
    (Target<F>(w).*F)(reinterpret_cast<HWND>(p1));
    return 0;
}
// void EvEnable(bool enabled)
template <auto F> TResult Enable(TWindow& w, TParam1 p1, TParam2)
{
    (Target<F>(w).*F)(p1 != 0);
    return 0;
}

// void EvDrawItem(UINT ctrlId, const DRAWITEMSTRUCT&): answered TRUE
template <auto F> TResult DrawItem(TWindow& w, TParam1 p1, TParam2 p2)
{
    (Target<F>(w).*F)(static_cast<UINT>(p1), *reinterpret_cast<const DRAWITEMSTRUCT*>(p2));
    return TRUE;
}
// void EvMeasureItem(UINT ctrlId, MEASUREITEMSTRUCT&): answered TRUE
template <auto F> TResult MeasureItem(TWindow& w, TParam1 p1, TParam2 p2)
{
    (Target<F>(w).*F)(static_cast<UINT>(p1), *reinterpret_cast<MEASUREITEMSTRUCT*>(p2));
    return TRUE;
}
// void EvInitMenuPopup(HMENU popup, UINT index, bool sysMenu)
template <auto F> TResult InitMenuPopup(TWindow& w, TParam1 p1, TParam2 p2)
{
    (Target<F>(w).*F)(reinterpret_cast<HMENU>(p1), LOWORD(p2), HIWORD(p2) != 0);
    return 0;
}

// void EvHScroll(UINT code, UINT thumbPos, HWND control), also for WM_VSCROLL
template <auto F> TResult Scroll(TWindow& w, TParam1 p1, TParam2 p2)
{
    (Target<F>(w).*F)(LOWORD(p1), HIWORD(p1), reinterpret_cast<HWND>(p2));
    return 0;
}

// void CeHandler(TCommandEnabler&): the enabler in lParam
template <auto F> TResult CommandEnable(TWindow& w, TParam1, TParam2 p2)
{
    (Target<F>(w).*F)(*reinterpret_cast<TCommandEnabler*>(p2));
    return 0;
}

// void EvWindowPosChanged(const WINDOWPOS&)
template <auto F> TResult WindowPosChanged(TWindow& w, TParam1, TParam2 p2)
{
    (Target<F>(w).*F)(*reinterpret_cast<const WINDOWPOS*>(p2));
    return 0;
}
// void EvContextMenu(HWND childHwnd, int x, int y): screen coordinates, -1 -1 from the keyboard
template <auto F> TResult ContextMenu(TWindow& w, TParam1 p1, TParam2 p2)
{
    (Target<F>(w).*F)(reinterpret_cast<HWND>(p1), GET_X_LPARAM(p2), GET_Y_LPARAM(p2));
    return 0;
}
// bool EvSetCursor(HWND cursorWindow, UINT hitTest, TMsgId mouseMsg): true when the cursor is set
template <auto F> TResult SetCursor(TWindow& w, TParam1 p1, TParam2 p2)
{
    return (Target<F>(w).*F)(reinterpret_cast<HWND>(p1), LOWORD(p2), HIWORD(p2)) ? TRUE : FALSE;
}

// TResult EvNotify(NMHDR&): the answer goes back to the control
template <auto F> TResult Notify(TWindow& w, TParam1, TParam2 p2)
{
    return (Target<F>(w).*F)(*reinterpret_cast<NMHDR*>(p2));
}
// bool EvDeltaPos(NMUPDOWN&): true refuses the change
template <auto F> TResult UpDownDelta(TWindow& w, TParam1, TParam2 p2)
{
    return (Target<F>(w).*F)(*reinterpret_cast<NMUPDOWN*>(p2)) ? TRUE : FALSE;
}

} // namespace Dispatch

} // namespace OWL

#define DECLARE_RESPONSE_TABLE(cls)                                                                          \
private:                                                                                                     \
    using TMyClass = cls;                                                                                    \
    static const ::OWL::TResponseTableEntry ResponseTableEntries_[];                                         \
                                                                                                             \
public:                                                                                                      \
    bool Find(::OWL::TEventInfo& info) override

#define DEFINE_RESPONSE_TABLE1(cls, base)                                                                    \
    bool cls::Find(::OWL::TEventInfo& info)                                                                  \
    {                                                                                                        \
        return ::OWL::SearchEntries(ResponseTableEntries_, info) || base::Find(info);                        \
    }                                                                                                        \
    const ::OWL::TResponseTableEntry cls::ResponseTableEntries_[] = {

#define DEFINE_RESPONSE_TABLE2(cls, base1, base2)                                                            \
    bool cls::Find(::OWL::TEventInfo& info)                                                                  \
    {                                                                                                        \
        return ::OWL::SearchEntries(ResponseTableEntries_, info) || base1::Find(info) || base2::Find(info);  \
    }                                                                                                        \
    const ::OWL::TResponseTableEntry cls::ResponseTableEntries_[] = {

// The entries as one table of rows.
// clang-format off
#define END_RESPONSE_TABLE {0, 0, 0, nullptr} }

#define EV_MESSAGE(msg, method) {(msg), 0, 0, &::OWL::Dispatch::Message<&TMyClass::method>}
#define EV_COMMAND(id, method) {WM_COMMAND, static_cast<UINT>(id), ::OWL::kCommandCodes, &::OWL::Dispatch::Void<&TMyClass::method>}
#define EV_CHILD_NOTIFY(id, code, method) \
    {WM_COMMAND, static_cast<UINT>(id), static_cast<UINT>(code), &::OWL::Dispatch::Void<&TMyClass::method>}
#define EV_NOTIFY_AT_CHILD(code, method) \
    {WM_COMMAND, ::OWL::kNotifyAtChild, static_cast<UINT>(code), &::OWL::Dispatch::Void<&TMyClass::method>}
#define EV_NOTIFY(id, code, method) {WM_NOTIFY, static_cast<UINT>(id), static_cast<UINT>(code), &::OWL::Dispatch::Notify<&TMyClass::method>}
#define EV_TCN_SELCHANGE(id, method) {WM_NOTIFY, static_cast<UINT>(id), static_cast<UINT>(TCN_SELCHANGE), &::OWL::Dispatch::Void<&TMyClass::method>}
#define EV_UDN_DELTAPOS(id, method) {WM_NOTIFY, static_cast<UINT>(id), static_cast<UINT>(UDN_DELTAPOS), &::OWL::Dispatch::UpDownDelta<&TMyClass::method>}
#define EV_COMMAND_ENABLE(id, method) {::OWL::WM_COMMAND_ENABLE, static_cast<UINT>(id), ::OWL::kCommandEnableById, &::OWL::Dispatch::CommandEnable<&TMyClass::method>}
#define EV_WM_CREATE {WM_CREATE, 0, 0, &::OWL::Dispatch::Create<&TMyClass::EvCreate>}
#define EV_WM_PAINT {WM_PAINT, 0, 0, &::OWL::Dispatch::Void<&TMyClass::EvPaint>}
#define EV_WM_ERASEBKGND {WM_ERASEBKGND, 0, 0, &::OWL::Dispatch::EraseBkgnd<&TMyClass::EvEraseBkgnd>}
#define EV_WM_CLOSE {WM_CLOSE, 0, 0, &::OWL::Dispatch::Void<&TMyClass::EvClose>}
#define EV_WM_DESTROY {WM_DESTROY, 0, 0, &::OWL::Dispatch::Void<&TMyClass::EvDestroy>}
#define EV_WM_TIMER {WM_TIMER, 0, 0, &::OWL::Dispatch::Timer<&TMyClass::EvTimer>}
#define EV_WM_NCHITTEST {WM_NCHITTEST, 0, 0, &::OWL::Dispatch::HitTest<&TMyClass::EvNCHitTest>}
#define EV_WM_SIZE {WM_SIZE, 0, 0, &::OWL::Dispatch::Size<&TMyClass::EvSize>}
#define EV_WM_LBUTTONDOWN {WM_LBUTTONDOWN, 0, 0, &::OWL::Dispatch::Mouse<&TMyClass::EvLButtonDown>}
#define EV_WM_LBUTTONUP {WM_LBUTTONUP, 0, 0, &::OWL::Dispatch::Mouse<&TMyClass::EvLButtonUp>}
#define EV_WM_RBUTTONUP {WM_RBUTTONUP, 0, 0, &::OWL::Dispatch::Mouse<&TMyClass::EvRButtonUp>}
#define EV_WM_MOUSEWHEEL {WM_MOUSEWHEEL, 0, 0, &::OWL::Dispatch::MouseWheel<&TMyClass::EvMouseWheel>}
#define EV_WM_MOUSEMOVE {WM_MOUSEMOVE, 0, 0, &::OWL::Dispatch::Mouse<&TMyClass::EvMouseMove>}
#define EV_WM_LBUTTONDBLCLK {WM_LBUTTONDBLCLK, 0, 0, &::OWL::Dispatch::Mouse<&TMyClass::EvLButtonDblClk>}
#define EV_WM_RBUTTONDOWN {WM_RBUTTONDOWN, 0, 0, &::OWL::Dispatch::Mouse<&TMyClass::EvRButtonDown>}
#define EV_WM_MBUTTONDOWN {WM_MBUTTONDOWN, 0, 0, &::OWL::Dispatch::Mouse<&TMyClass::EvMButtonDown>}
#define EV_WM_MOUSELEAVE {WM_MOUSELEAVE, 0, 0, &::OWL::Dispatch::Void<&TMyClass::EvMouseLeave>}
#define EV_WM_KEYDOWN {WM_KEYDOWN, 0, 0, &::OWL::Dispatch::Key<&TMyClass::EvKeyDown>}
#define EV_WM_KEYUP {WM_KEYUP, 0, 0, &::OWL::Dispatch::Key<&TMyClass::EvKeyUp>}
#define EV_WM_GETDLGCODE {WM_GETDLGCODE, 0, 0, &::OWL::Dispatch::DlgCode<&TMyClass::EvGetDlgCode>}
#define EV_WM_SETFOCUS {WM_SETFOCUS, 0, 0, &::OWL::Dispatch::Focus<&TMyClass::EvSetFocus>}
#define EV_WM_KILLFOCUS {WM_KILLFOCUS, 0, 0, &::OWL::Dispatch::Focus<&TMyClass::EvKillFocus>}
#define EV_WM_ENABLE {WM_ENABLE, 0, 0, &::OWL::Dispatch::Enable<&TMyClass::EvEnable>}
#define EV_WM_CANCELMODE {WM_CANCELMODE, 0, 0, &::OWL::Dispatch::Void<&TMyClass::EvCancelMode>}
#define EV_WM_THEMECHANGED {WM_THEMECHANGED, 0, 0, &::OWL::Dispatch::Message<&TMyClass::EvThemeChanged>}
#define EV_WM_MOVE {WM_MOVE, 0, 0, &::OWL::Dispatch::Move<&TMyClass::EvMove>}
#define EV_WM_CHAR {WM_CHAR, 0, 0, &::OWL::Dispatch::Key<&TMyClass::EvChar>}
#define EV_WM_CHILDINVALID {::OWL::WM_CHILDINVALID, 0, 0, &::OWL::Dispatch::ChildInvalid<&TMyClass::EvChildInvalid>}
#define EV_WM_DRAWITEM {WM_DRAWITEM, 0, 0, &::OWL::Dispatch::DrawItem<&TMyClass::EvDrawItem>}
#define EV_WM_MEASUREITEM {WM_MEASUREITEM, 0, 0, &::OWL::Dispatch::MeasureItem<&TMyClass::EvMeasureItem>}
#define EV_WM_WINDOWPOSCHANGED {WM_WINDOWPOSCHANGED, 0, 0, &::OWL::Dispatch::WindowPosChanged<&TMyClass::EvWindowPosChanged>}
#define EV_WM_CONTEXTMENU {WM_CONTEXTMENU, 0, 0, &::OWL::Dispatch::ContextMenu<&TMyClass::EvContextMenu>}
#define EV_WM_SETCURSOR {WM_SETCURSOR, 0, 0, &::OWL::Dispatch::SetCursor<&TMyClass::EvSetCursor>}
#define EV_WM_INITMENUPOPUP {WM_INITMENUPOPUP, 0, 0, &::OWL::Dispatch::InitMenuPopup<&TMyClass::EvInitMenuPopup>}
#define EV_WM_HSCROLL {WM_HSCROLL, 0, 0, &::OWL::Dispatch::Scroll<&TMyClass::EvHScroll>}
#define EV_WM_VSCROLL {WM_VSCROLL, 0, 0, &::OWL::Dispatch::Scroll<&TMyClass::EvVScroll>}
// clang-format on
