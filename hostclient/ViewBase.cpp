/*
 * Gives a view window its command states, its size grip and its trace colours. The event table
 * leads command updates to the CmUpdate handlers, and both CanPrint and MsgViewFrame walk from the
 * view site through its container to the frame on every call. Painting and hit testing share
 * SizeGripRect and IsFrameMaximised, so the drawn corner and the sizing corner agree. The trace
 * colours sit in one shared table, built at start-up, which later calls may switch to another
 * colour set.
 */
#include "hostclient/ViewBase.h"
#include "platform/owl/Window.h"

#include "platform/hostapi/ComRef.h"

#include "hostclient/HostAccessors.h"
#include "hostclient/QueryUnowned.h"
#include "platform/owl/DC.h"
#include "platform/owl/UniqueHandle.h"
#include "platform/owl/UIMetric.h"
#include "platform/owl/WindowDC.h"

#include <algorithm>

namespace {

// The table entries take the address of a function that returns the id, so each constant gets a
// function of its own.
unsigned long CopyCommandId()
{
    return ViewBase::kCopyCommandId;
}
unsigned long PrintCommandId()
{
    return ViewBase::kPrintCommandId;
}
unsigned long Command80170001Id()
{
    return ViewBase::kCommand80170001;
}
unsigned long ViewFrameMessageId()
{
    return ViewBase::kViewFrameMessageId;
}

} // namespace

HUX_DEFINE_EVENT_TABLE(ViewBase, HUXCppEventHandler,
                       HUXCommandStateEntry(&CopyCommandId, &ViewBase::CmUpdateCommandText),
                       HUXCommandStateEntry(&PrintCommandId, &ViewBase::CmUpdatePrint),
                       HUXCommandStateEntry(&Command80170001Id, &ViewBase::CmUpdate80170001),
                       HUXMessageEntry(&ViewFrameMessageId, 0xFFFF, &ViewBase::MsgViewFrame))

// One entry a row: the formatter would join them.
// clang-format off
DEFINE_RESPONSE_TABLE1(ViewBase, OWL::TBufferedWindow)
    EV_WM_NCHITTEST,
END_RESPONSE_TABLE;
// clang-format on

ViewBase::ViewBase(OWL::TWindow* parent, IDocViewClass* viewClass, IDocView2* viewObject, IUnknown* viewSite,
                   LPCWSTR title, OWL::TModule* module)
    : TBufferedWindow(parent, title, module), mModuleObject(module), mViewSite(viewSite),
      mViewClass(viewClass), mViewObject(viewObject)
{
    if (mViewClass) {
        OWL::TBstrHandle name;
        // The length, not a terminator, bounds the name.
        if (SUCCEEDED(mViewClass->GetClassName(name.Out())) && name)
            mTitle = KVT::String(name.Get(), static_cast<int>(SysStringLen(name.Get())));
    }
    if (IViewSite* site = QueryUnowned<IViewSite>(mViewSite, IID_IViewSite)) {
        ComRef<IUnknown> object;
        if (SUCCEEDED(site->GetSiteObject(object.Out())) && object)
            mSiteObject = object.Get(); // the view site keeps it alive
    }
}

ViewBase::~ViewBase() = default;

bool ViewBase::CanPrint()
{
    IHostViewFrame* frame = GetHostViewFrame();
    if (!frame)
        return false;
    // Stays 0, which means no printing, when the frame fails without writing an answer.
    short can = 0;
    frame->CanPrint(&can);
    return can != 0;
}

IHostViewFrame* ViewBase::GetHostViewFrame()
{
    IViewSite* site = QueryUnowned<IViewSite>(mViewSite, IID_IViewSite);
    if (!site)
        return nullptr;
    ComRef<IHostViewContainer> container;
    if (FAILED(site->GetContainer(container.Out())) || !container)
        return nullptr;
    ComRef<IHostViewFrame> frame;
    if (FAILED(container->GetViewFrame(frame.Out())) || !frame)
        return nullptr;
    return frame.Get(); // the view site keeps it alive
}

void ViewBase::GetViewId(std::uint64_t& id)
{
    // Without a view class the id stays 0; without a view object only the low 32 bits are filled.
    id = 0;
    if (!mViewClass)
        return;
    unsigned long classId = 0;
    mViewClass->GetClassId(&classId);
    unsigned long second = 0;
    unsigned long flags = 0;
    if (mViewObject) {
        mViewObject->GetSecondValue(&second);
        mViewObject->GetFlags(&flags);
    }
    // For second 3, flags 0x10005 and class id 0x12340002 the high part is 0x00030005 and the id
    // 0x0003000512340002. The upper 16 bits of second and of flags drop out.
    const std::uint32_t high = static_cast<std::uint32_t>(second << 16 | (flags & 0xFFFF));
    id = static_cast<std::uint64_t>(high) << 32 | classId;
}

OWL::TRect ViewBase::SizeGripRect(const OWL::TRect& client)
{
    // The larger metric gives a square: with 17 and a client area of 300 by 200 it is (283, 183,
    // 300, 200).
    const int s = std::max<int>(OWL::TUIMetric::CyVScroll, OWL::TUIMetric::CxHScroll);
    const int w = client.Width();
    const int h = client.Height();
    return OWL::TRect(w - s, h - s, w, h);
}

void ViewBase::DrawSizeGrip(HDC dc, const OWL::TRect& client, bool frameMaximised)
{
    OWL::TRect square = SizeGripRect(client);
    if (frameMaximised)
        ::FillRect(dc, &square, ::GetSysColorBrush(COLOR_BTNFACE));
    else
        ::DrawFrameControl(dc, &square, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
}

bool ViewBase::IsFrameMaximised() const
{
    // The frame is two levels up; a view without both levels counts as not maximised.
    HWND parent = GetParentH();
    HWND frame = parent ? ::GetParent(parent) : nullptr;
    return frame && ::IsZoomed(frame);
}

void ViewBase::Paint(OWL::TDC& dc, bool erase, OWL::TRect& rect)
{
    if (mDrawSizeGrip)
        DrawSizeGrip(dc.GetHDC(), GetClientRect(), IsFrameMaximised());
    TBufferedWindow::Paint(dc, erase, rect);
}

UINT ViewBase::EvNCHitTest(const OWL::TPoint& screenPoint)
{
    // A maximised frame shows no grip, so its corner must not act as one. The hit test has its own
    // switch, apart from mDrawSizeGrip.
    if (!IsFrameMaximised() && mHitTestSizeGrip) {
        const OWL::TRect square = SizeGripRect(GetClientRect());
        // A copy, because the base class needs the point in screen coordinates.
        OWL::TPoint point = screenPoint;
        ScreenToClient(point);
        if (::PtInRect(&square, point))
            return HTBOTTOMRIGHT;
    }
    return TBufferedWindow::EvNCHitTest(screenPoint);
}

void ViewBase::CmUpdateCommandText(IHUXCommandState& state)
{
    KVT::String text;
    GetCopyCommandText(text);
    state.SetText(text.GetInterface());
    state.SetEnabled(CanCopy() ? VARIANT_TRUE : VARIANT_FALSE);
}

void ViewBase::CmUpdatePrint(IHUXCommandState& state)
{
    KVT::String text;
    GetPrintCommandText(text);
    IHostApplication* host = nullptr;
    // The accessor can throw; the command then still gets its unlocalised text and its state.
    try {
        host = HostAppAccessor::Get();
    } catch (...) {
        OWL::LogCaught("Asking the framework for the host application");
    }
    unsigned long language = 0;
    if (host && SUCCEEDED(host->GetLanguageId(&language)))
        text = LocalisePrintCommandText(text, language);
    state.SetText(text.GetInterface());
    state.SetEnabled(CanPrint() ? VARIANT_TRUE : VARIANT_FALSE);
}

void ViewBase::CmUpdate80170001(IHUXCommandState& state)
{
    state.SetEnabled(CanDoCommand80170001() ? VARIANT_TRUE : VARIANT_FALSE);
}

HRESULT ViewBase::MsgViewFrame()
{
    if (IHostViewFrame* frame = GetHostViewFrame())
        frame->OnViewMessage();
    return 1; // not claimed: the message goes on to the children
}

KVT::String LocalisePrintCommandText(const KVT::String& text, unsigned long languageId)
{
    // Low byte 10 is Spanish: 0x040A and 0x0C0A both pass, 0x0409 (English) does not.
    if ((languageId & 0xFF) != 10)
        return text;
    static const KVT::String print(L"&Print");
    static const KVT::String imprimir(L"&Imprimir");
    // Only a leading &Print is replaced: "&Print Preview" becomes "&Imprimir Preview". The length
    // test keeps Substring within the text.
    if (text.Length() < print.Length() || text.Substring(0, print.Length()) != print)
        return text;
    KVT::String result(text);
    result.Replace(0, print.Length(), imprimir);
    return result;
}

bool IsHostApplicationVisible()
{
    // Looked up once: a null store is kept as well, and from then on the application counts as
    // visible.
    static IHostPropertyStore* const store = []() -> IHostPropertyStore* {
        try {
            IHostApplication* host = HostAppAccessor::Get();
            ComRef<IHostPropertyStore> found;
            if (host && SUCCEEDED(host->GetPropertyStore(found.Out())) && found)
                return found.Get(); // the host application keeps it for the life of the process
        } catch (...) {
            OWL::LogCaught("Asking the host application for its property store");
        }
        return nullptr;
    }();
    if (!store)
        return true;
    static const KVT::String key("kvt\\application\\visible", CP_UTF8);
    // Preset to 1, so a store that writes nothing means visible.
    unsigned char visible = 1;
    store->GetBool(key.GetInterface(), &visible);
    return visible != 0;
}

// ---- trace colours ----

namespace {

// A COLORREF is 0x00BBGGRR, so the first entry is pure red and the second pure blue.
const COLORREF kBasicColours[21] = {0x000000FF, 0x00FF0000, 0x00008000, 0x00FF00FF, 0x00800000, 0x00000080,
                                    0x00008080, 0x00800080, 0x00808000, 0x00000000, 0x0000FF00, 0x00FFFF00,
                                    0x000080FF, 0x008000FF, 0x00FF0080, 0x00004080, 0x00C08000, 0x0000A0E0,
                                    0x00FF8000, 0x00C08080, 0x0000FFFF};
const unsigned char kBasicIndex[21] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10,
                                       11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

const COLORREF kExtendedColours[37] = {
    0x000000D5, 0x000058EA, 0x000080AA, 0x0000BFA8, 0x0000AA55, 0x00006A0E, 0x00208000, 0x006AAA00,
    0x00AAAA00, 0x00EA9300, 0x00FF4000, 0x00950013, 0x00D5006A, 0x00BF00A8, 0x009F00D5, 0x005800EA,
    0x006A6A6A, 0x00000000, 0x00FF55EA, 0x00DA6AFF, 0x00AF80FF, 0x006A6AFF, 0x006AA3FF, 0x0055D5FF,
    0x006AFFED, 0x0055FFAA, 0x002BFF45, 0x0070FF40, 0x00BFFF55, 0x00FFFF40, 0x00FFC86A, 0x00FF8F6A,
    0x00FF6A7D, 0x00FF6AB5, 0x00B5B5B5, 0x008A8A8A, 0x00555555};
// An order for the first 18 extended colours, each named once: entry 1 is 10, which is 0x00FF4000.
const unsigned char kExtendedIndex[18] = {0, 10, 5, 14, 11, 7, 2, 12, 6, 1, 9, 4, 15, 13, 8, 16, 3, 17};

// A local static, so it is constructed by the time the start-up build below asks for it.
TraceColourTable& Table()
{
    static TraceColourTable table;
    return table;
}

// Built once at start-up for mode false, as the trace drawers expect.
const bool kTableBuiltAtStartUp = (BuildTraceColourTable(false), true);

} // namespace

const TraceColourTable& GetTraceColourTable()
{
    (void)kTableBuiltAtStartUp;
    return Table();
}

void BuildTraceColourTable(bool mode, int bitsPerPixel)
{
    TraceColourTable& t = Table();
    // A depth of 0 asks the screen and keeps a table already built for the same mode; an explicit
    // depth builds anew.
    if (bitsPerPixel == 0) {
        if (t.built && t.mode == mode)
            return;
        OWL::TScreenDC screen;
        bitsPerPixel = screen.GetDeviceCaps(BITSPIXEL);
    }
    if (bitsPerPixel <= 8 || mode) {
        t.colours = kBasicColours;
        t.index = kBasicIndex;
        // Both counts stop short of the 21 entries, so these moduli never reach the last one,
        // yellow.
        const std::uint16_t n = bitsPerPixel <= 8 ? 12 : 20;
        t.count = n;
        t.indexModulus = n;
        t.lookupModulus = n;
        t.lookupStart = 0;
        t.mode = true;
    } else {
        t.colours = kExtendedColours;
        t.index = kExtendedIndex;
        // Split in two: index covers entries 0 to 17 and lookups cover 18 to 36, so 18 + 19 = 37.
        t.count = 37;
        t.indexModulus = 18;
        t.lookupModulus = 19;
        t.lookupStart = 18;
        t.mode = false;
    }
    t.built = true;
}

COLORREF GetTraceColour(ITraceColourSource* object, std::uint16_t number)
{
    // Also switches the shared table: no object selects the basic colours, an object the extended
    // ones where the screen has more than 8 bits per pixel.
    BuildTraceColourTable(object == nullptr);
    if (object) {
        COLORREF colour = 0;
        object->GetTraceColour(number, &colour);
        return colour;
    }
    const TraceColourTable& t = Table();
    // Reached only without an object, so the basic colours are in use: number 25 gives 25 % 20 =
    // 5, which is 0x00000080, or, in a table built for 8 bits or fewer, 25 % 12 = 1, which is
    // 0x00FF0000.
    return t.colours[t.lookupStart + number % t.lookupModulus];
}
