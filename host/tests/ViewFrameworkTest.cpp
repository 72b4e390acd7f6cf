// Module views against the stand-in host: a view class makes a view object, which puts a
// window of a small test view class into a real host window, and goes through close and
// detach without leaks; the view base window's command states, size grip, identity, and
// the trace colour table.
#include "host/docview/Commands.h"
#include "host/docview/ViewSites.h"
#include "host/tests/DocViewServicesForTests.h"
#include "hostclient/HUXOwlDocView.h"
#include "hostclient/HUXOwlDocViewClass.h"
#include "hostclient/IterEnum.h"
#include "hostclient/TypeIds.h"
#include "hostclient/ViewBase.h"
#include "platform/hostapi/IHostDocument.h"
#include "platform/owl/Bitmap.h"
#include "platform/owl/MemoryDC.h"
#include "platform/owl/WindowDC.h"
#include "hostclient/FrameworkServiceAccessor.h"

#include <gtest/gtest.h>

namespace {

// {3A0164E8-C511-47E2-B377-56B95126B505}
constexpr GUID kTestViewGuid = {0x3A0164E8, 0xC511, 0x47E2, {0xB3, 0x77, 0x56, 0xB9, 0x51, 0x26, 0xB5, 0x05}};

// The static counters outlive the objects they count, so a test can still ask after a close or
// detach has deleted the window. sAlive has to come back to 0 by itself, while sCleanedUp is set
// to 0 in the fixture's SetUp.
class TestView : public ViewBase
{
public:
    // The class, view and site pointers may all be null: MaximisedFrameHasNoGripToHit makes a
    // window that way. The trailing int is ignored here.
    TestView(OWL::TWindow* parent, IDocViewClass* viewClass, IDocView2* view, IUnknown* viewSite,
             OWL::TModule* module, int)
        : ViewBase(parent, viewClass, view, viewSite, L"Test view window", module)
    {
        // OWL takes a window's size from Attr when it creates the window, so the size has to be
        // set by then.
        Attr.W = 200;
        Attr.H = 150;
        ++sAlive;
    }
    ~TestView() override { --sAlive; }

    void GetCopyCommandText(KVT::String& text) override { text = L"Copy Test View"; }
    void GetPrintCommandText(KVT::String& text) override { text = L"&Print Test View..."; }
    bool CanCopy() override { return canCopy; }
    // Where a view lets go of what it registered with its document.
    void CleanupWindow() override
    {
        // This count rises only if the window is destroyed while the TestView part still exists.
        // Were the window destroyed from a base class destructor, the virtual call would land in
        // the base class version and the count would stay 0.
        ++sCleanedUp;
        ViewBase::CleanupWindow();
    }

    // Public so that a test can flip it between two command queries and see that the state is
    // asked for afresh.
    bool canCopy = true;
    static inline int sAlive = 0;
    static inline int sCleanedUp = 0;
};

using TestDocView = HUXOwlDocView<TestView>;
using TestViewClass = HUXOwlDocViewClass<TestDocView>;

// GetPixel returns CLR_INVALID for a point outside the clipping region. That differs from white
// and would be counted as a mark, so the points passed must lie inside the bitmap.
COLORREF Pixel(const OWL::TDC& dc, int x, int y)
{
    return ::GetPixel(dc.GetHDC(), x, y);
}

// Release returns the count after its own decrement, so with the AddRef before it the result is
// the count as it stood before the call. The caller must be holding a reference of its own; at a
// count of 0 the Release could delete the object.
template <class T> ULONG CountOf(T* object)
{
    object->AddRef();
    return object->Release();
}

class ViewFramework : public testing::Test
{
protected:
    // A failed ASSERT here ends SetUp and skips the test body, but TearDown still runs. The view
    // class and both sites are made before the first ASSERT because TearDown uses them without a
    // null check.
    void SetUp() override
    {
        HostTests::DocViewServices();
        TestView::sCleanedUp = 0;
        // The raw pointer owns the count that the new object starts with. TearDown expects exactly
        // that one to be left and then releases it.
        viewClass = new TestViewClass(L"Test View", &kTestViewGuid, &kNorvexViewCategory, 1, KVT::String(),
                                      &OWL::GetGlobalModule());
        viewSite = ComRef<Host::ViewSite>::Adopt(new Host::ViewSite);
        windowSite = ComRef<Host::HostWindowSite>::Adopt(new Host::HostWindowSite);
        ASSERT_TRUE(IsWindow(windowSite->Window()));
        ASSERT_EQ(S_OK, viewClass->CreateView(nullptr, static_cast<IViewSite*>(viewSite.Get()), view.Out()));
        // A borrowed pointer to the same object that view holds, taken without a reference. The
        // counts checked in the tests therefore include view and client but not this one.
        object = dynamic_cast<TestDocView*>(view.Get());
        ASSERT_NE(nullptr, object);
        view->QueryInterface(IID_IClientWindow, client.OutVoid());
        ASSERT_TRUE(client);
    }
    void TearDown() override
    {
        // The references go before the checks, since the view object must be gone before its holds
        // on the class and the sites can be. The borrowed pointer is cleared before view lets go,
        // so that it is not left dangling.
        client.Reset();
        object = nullptr;
        view.Reset();
        EXPECT_EQ(0, TestView::sAlive);
        EXPECT_EQ(0u, viewClass->GetOpenViews());
        EXPECT_EQ(1u, CountOf(static_cast<IHostWindowSite*>(windowSite.Get())));
        EXPECT_EQ(1u, CountOf(static_cast<IViewSite*>(viewSite.Get())));
        EXPECT_EQ(1u, CountOf(static_cast<IDocViewClass*>(viewClass)));
        // The class goes last, after its count was checked, and only then can its own site be
        // expected to be gone.
        viewClass->Release();
        EXPECT_EQ(0, Host::ViewClassSite::Alive());
    }

    // EXPECT is used because the fatal ASSERT macros of gtest work only in functions that return
    // void. A failed attach therefore still returns, and a caller that depends on the window has
    // to check the handle.
    HWND Attach()
    {
        HWND window = nullptr;
        EXPECT_EQ(S_OK, client->Attach(windowSite.Get(), &window));
        return window;
    }

    TestViewClass* viewClass = nullptr;
    ComRef<Host::ViewSite> viewSite;
    ComRef<Host::HostWindowSite> windowSite;
    ComRef<IDocView> view;
    ComRef<IClientWindow> client;
    TestDocView* object = nullptr;
};

TEST_F(ViewFramework, AttachedViewLivesInTheHostWindowAndClosesOnce)
{
    EXPECT_EQ(1u, viewClass->GetOpenViews());
    BSTR title = nullptr;
    EXPECT_EQ(S_OK, view->GetTitle(&title));
    EXPECT_STREQ(L"Test View", title);
    SysFreeString(title);

    // Taken with the view made but not yet attached, as a baseline. The close must give back
    // exactly one reference on the site, and comparing against this count avoids fixing how many
    // there are in total.
    const ULONG siteRefs = CountOf(static_cast<IViewSite*>(viewSite.Get()));
    HWND window = Attach();
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(windowSite->Window(), GetParent(window));
    EXPECT_EQ(1, TestView::sAlive);
    // The window's handler holds the view as its proxy and as its sender's root.
    EXPECT_EQ(4u, CountOf(view.Get()));

    // A second attach fails and the first window and its site stay.
    {
        // The second host window site lives only in this block, so its window and references are
        // out of the way before the close is tested.
        ComRef<Host::HostWindowSite> other = ComRef<Host::HostWindowSite>::Adopt(new Host::HostWindowSite);
        HWND second = nullptr;
        EXPECT_EQ(E_FAIL, client->Attach(other.Get(), &second));
        EXPECT_EQ(nullptr, second);
        EXPECT_EQ(window, object->GetViewWindow()->GetHandle());
        EXPECT_EQ(static_cast<IHostWindowSite*>(windowSite.Get()), object->GetHostWindowSite());
        // A refused attach must not leave an OWL window object bound to the host window that was
        // offered.
        EXPECT_EQ(nullptr, OWL::GetWindowPtr(other->Window()));
        EXPECT_EQ(1, TestView::sAlive);
    }

    // Once attached, the view answers with its window's caption instead of the class title it gave
    // before. The pointer is cleared because its string has been freed, and SysFreeString accepts
    // null if no new one arrives.
    title = nullptr;
    view->GetTitle(&title);
    EXPECT_STREQ(L"Test view window", title);
    SysFreeString(title);

    VARIANT_BOOL can = VARIANT_FALSE;
    EXPECT_EQ(S_OK, view->CanClose(&can));
    EXPECT_NE(VARIANT_FALSE, can);

    // The host window may keep the view open.
    windowSite->SetCloseAnswer(S_FALSE);
    // S_FALSE is a success code in COM, so the refusal shows only in an exact comparison;
    // SUCCEEDED would take it for a close.
    EXPECT_EQ(S_FALSE, view->Close());
    EXPECT_TRUE(IsWindow(window));
    windowSite->SetCloseAnswer(S_OK);

    EXPECT_EQ(S_OK, view->Close());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(0, TestView::sAlive);
    // The window was destroyed while the whole view window object was there.
    EXPECT_EQ(1, TestView::sCleanedUp);
    EXPECT_EQ(nullptr, OWL::GetWindowPtr(windowSite->Window())); // the alias went too
    ASSERT_EQ(1u, viewSite->Closed().size());
    EXPECT_EQ(siteRefs - 1, CountOf(static_cast<IViewSite*>(viewSite.Get())));
    // Two are left, view and client. The two that the window's handler held, which made four while
    // attached, went with the window.
    EXPECT_EQ(2u, CountOf(view.Get()));

    // Closing again, then detaching, changes nothing.
    EXPECT_EQ(S_OK, view->Close());
    EXPECT_EQ(1u, viewSite->Closed().size());
    // The refused close and the accepted one each asked the host window. The repeated close
    // returned S_OK without asking again.
    EXPECT_EQ(2, windowSite->CloseRequests());
    EXPECT_EQ(0, client->Detach());
    EXPECT_EQ(siteRefs - 1, CountOf(static_cast<IViewSite*>(viewSite.Get())));
}

TEST_F(ViewFramework, DetachDeletesTheWindowAndCloseThenFailsCleanly)
{
    // A view with no window attached fails to close, unlike one that has already been closed,
    // which answers S_OK again.
    EXPECT_EQ(E_FAIL, view->Close()); // before attach
    EXPECT_TRUE(viewSite->Closed().empty());

    HWND window = Attach();
    ComRef<IHostWindowSite> site;
    EXPECT_EQ(S_OK, client->GetSite(site.Out()));
    EXPECT_EQ(static_cast<IHostWindowSite*>(windowSite.Get()), site.Get());
    site.Reset();

    EXPECT_EQ(0, client->Detach());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(0, TestView::sAlive);
    EXPECT_EQ(1, TestView::sCleanedUp);
    EXPECT_EQ(nullptr, OWL::GetWindowPtr(windowSite->Window()));
    EXPECT_EQ(2u, CountOf(view.Get()));

    EXPECT_EQ(E_FAIL, view->Close()); // after detach
    EXPECT_TRUE(viewSite->Closed().empty());
    // Preset to the opposite value, so that VARIANT_FALSE afterwards shows that CanClose wrote its
    // result although it returned S_FALSE.
    VARIANT_BOOL can = VARIANT_TRUE;
    EXPECT_EQ(S_FALSE, view->CanClose(&can));
    EXPECT_EQ(VARIANT_FALSE, can);

    // The view can be attached again.
    window = Attach();
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(S_OK, view->Close());
    // One notice in all: the two failed closes above told the site nothing.
    EXPECT_EQ(1u, viewSite->Closed().size());
}

TEST_F(ViewFramework, ViewIdAndClosingNotices)
{
    ComRef<IDocView2> view2;
    view->QueryInterface(IID_IDocView2, view2.OutVoid());
    // Only the low 16 bits of the flags enter the view id, so 0xABC12345 contributes 0x2345. The
    // second value 7 goes above them, which makes the upper half 0x00072345, and the class id
    // fills the lower half. With a type index of 3 the class id would be 0x00030001 and the view
    // id 0x0007234500030001.
    view2->SetFlags(0xABC12345);
    view2->SetSecondValue(7);
    unsigned long classId = 0;
    viewClass->GetClassId(&classId);
    EXPECT_EQ((static_cast<unsigned long>(HostTests::TheHost().GetFramework().Types().IndexOf(kTestViewGuid))
               << 16) |
                  1,
              classId);

    ULONGLONG id = 0;
    EXPECT_EQ(S_OK, view->GetViewId(&id));
    EXPECT_EQ((ULONGLONG{(7UL << 16) | 0x2345} << 32) | classId, id);

    Attach();
    std::uint64_t fromWindow = 0;
    object->GetView()->GetViewId(fromWindow);
    EXPECT_EQ(id, fromWindow);
    EXPECT_EQ(viewSite->SiteObject(), object->GetView()->GetSiteObject());
    // The window reports the class title here, although the view's own GetTitle gives the window
    // caption once attached.
    EXPECT_EQ(L"Test View", object->GetView()->GetTitle());

    // The notice goes to both the view's site and the class's site, but it does not close
    // anything; the Close below still has a window to close.
    EXPECT_EQ(S_OK, view->OnClosing());
    ASSERT_EQ(1u, viewSite->Closing().size());
    ASSERT_EQ(1u, Host::ViewClassSite::LastMade()->ClosingViews().size());
    EXPECT_EQ(S_OK, view->Close());
}

TEST_F(ViewFramework, CommandStatesAndMessagesReachTheViewWindow)
{
    Attach();
    ComRef<IHUXCommandHandler> commands;
    view->QueryInterface(IID_IHUXCommandHandler, commands.OutVoid());

    ComRef<Host::CommandState> copy = ComRef<Host::CommandState>::Adopt(new Host::CommandState);
    EXPECT_EQ(S_OK, commands->QueryCommand(ViewBase::kCopyCommandId, copy.Get()));
    EXPECT_EQ(L"Copy Test View", copy->Text());
    EXPECT_EQ(VARIANT_TRUE, copy->Enabled());
    object->GetView()->canCopy = false;
    commands->QueryCommand(ViewBase::kCopyCommandId, copy.Get());
    EXPECT_EQ(VARIANT_FALSE, copy->Enabled());

    // Print follows the host view frame and the host's language.
    auto& app = HostTests::TheHost().GetApplication();
    viewSite->Frame().SetCanPrint(1);
    // The view window supplies its text in English, and the leading word is replaced according to
    // this language before the text reaches the command state.
    app.SetLanguageId(0x0C0A);
    ComRef<Host::CommandState> print = ComRef<Host::CommandState>::Adopt(new Host::CommandState);
    EXPECT_EQ(S_OK, commands->QueryCommand(ViewBase::kPrintCommandId, print.Get()));
    EXPECT_EQ(L"&Imprimir Test View...", print->Text());
    EXPECT_EQ(VARIANT_TRUE, print->Enabled());
    app.SetLanguageId(0x0409);
    viewSite->Frame().SetCanPrint(0);
    // The same state object is queried again, so both the Spanish text and the enabled flag from
    // before must be overwritten.
    commands->QueryCommand(ViewBase::kPrintCommandId, print.Get());
    EXPECT_EQ(L"&Print Test View...", print->Text());
    EXPECT_EQ(VARIANT_FALSE, print->Enabled());

    ComRef<Host::CommandState> other = ComRef<Host::CommandState>::Adopt(new Host::CommandState);
    EXPECT_EQ(S_OK, commands->QueryCommand(ViewBase::kCommand80170001, other.Get()));
    // EnabledSet tells a command that was explicitly disabled from one whose state was left
    // untouched, which the value alone could not show.
    EXPECT_TRUE(other->EnabledSet());
    EXPECT_EQ(VARIANT_FALSE, other->Enabled());
    EXPECT_FALSE(other->TextSet());

    // The frame's message reaches the frame and is not claimed.
    ComRef<IMessage> message;
    MessageServiceAccessor::Get()->CreateMessage(ViewBase::kViewFrameMessageId, 0, 0, 0, nullptr,
                                                 message.Out());
    ComRef<IMessageHandler> handler;
    view->QueryInterface(IID_IMessageHandler, handler.OutVoid());
    EXPECT_EQ(0, handler->HandleMessage(message.Get()));
    EXPECT_EQ(1, viewSite->Frame().MessagesSeen());
    EXPECT_EQ(S_OK, view->Close());
}

TEST_F(ViewFramework, SizeGripIsDrawnAndHitInTheCorner)
{
    HWND window = Attach();
    TestView* testView = object->GetView();
    const OWL::TRect client = testView->GetClientRect();
    const OWL::TRect grip = ViewBase::SizeGripRect(client);
    ASSERT_GT(grip.Width(), 0);
    EXPECT_EQ(client.right, grip.right);
    EXPECT_EQ(client.bottom, grip.bottom);

    // Painted into a memory device context: the grip marks its square and nothing else.
    OWL::TScreenDC screen;
    // Made from the screen's device context to get a colour bitmap, since a fresh memory device
    // context holds a one-pixel monochrome one. The bitmap is declared before dc so that it is
    // destroyed after it; GDI does not delete a bitmap that is still selected.
    OWL::TBitmap bitmap(screen.GetHDC(), client.Width(), client.Height());
    OWL::TMemoryDC dc(bitmap);
    ::PatBlt(dc.GetHDC(), 0, 0, client.Width(), client.Height(), WHITENESS);
    // Paint takes its rectangle by non-const reference, so the const client rectangle needs a
    // copy.
    OWL::TRect all = client;
    testView->Paint(dc, false, all);
    int marked = 0;
    for (int y = grip.top; y < grip.bottom; ++y)
        for (int x = grip.left; x < grip.right; ++x)
            marked += Pixel(dc, x, y) != RGB(255, 255, 255);
    EXPECT_GT(marked, 0);
    EXPECT_EQ(RGB(255, 255, 255), Pixel(dc, grip.left - 1, grip.top - 1));
    EXPECT_EQ(RGB(255, 255, 255), Pixel(dc, 0, 0));

    // A maximised frame gets the corner in the button face instead.
    ::PatBlt(dc.GetHDC(), 0, 0, client.Width(), client.Height(), WHITENESS);
    ViewBase::DrawSizeGrip(dc.GetHDC(), client, true);
    // The device may not hold the exact system colour, for example at 16 bits per pixel, so the
    // pixels are compared with the nearest colour it can show.
    const COLORREF face = ::GetNearestColor(dc.GetHDC(), ::GetSysColor(COLOR_BTNFACE));
    for (int y = grip.top; y < grip.bottom; ++y)
        for (int x = grip.left; x < grip.right; ++x)
            ASSERT_EQ(face, Pixel(dc, x, y)) << x << "," << y;

    // The right and bottom edges are exclusive, so this point is one pixel inside the last one.
    // WM_NCHITTEST takes screen coordinates, hence the conversion before sending.
    POINT corner = {client.right - 2, client.bottom - 2};
    ClientToScreen(window, &corner);
    EXPECT_EQ(HTBOTTOMRIGHT, SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)));
    POINT middle = {client.right / 2, client.bottom / 2};
    ClientToScreen(window, &middle);
    EXPECT_EQ(HTCLIENT, SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(middle.x, middle.y)));
    testView->SetSizeGrip(true, false);
    EXPECT_NE(HTBOTTOMRIGHT, SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)));
    EXPECT_EQ(S_OK, view->Close());
}

TEST(ViewBaseWindow, MaximisedFrameHasNoGripToHit)
{
    // The maximised window is the frame, two levels above the view window: frame, then host, then
    // view. The grip's state therefore cannot be read from the direct parent alone.
    HWND frame = CreateWindowExW(0, L"STATIC", L"frame", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    HWND host = CreateWindowExW(0, L"STATIC", L"host", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, frame, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(frame && host);
    ShowWindow(frame, SW_MAXIMIZE);
    ASSERT_TRUE(IsZoomed(frame));
    {
        // The OWL object wraps the existing host window. The block ends its life, and the view
        // window's with it, before the frame is destroyed.
        OWL::TWindow parent(host);
        auto* testView = new TestView(&parent, nullptr, nullptr, nullptr, &OWL::GetGlobalModule(), 0);
        testView->Create();
        EXPECT_EQ(L"", testView->GetTitle());
        // Starts at 1 so that the 0 must have been written by GetViewId, which has no view to ask
        // here.
        std::uint64_t id = 1;
        testView->GetViewId(id);
        EXPECT_EQ(0u, id);
        const OWL::TRect client = testView->GetClientRect();
        POINT corner = {client.right - 2, client.bottom - 2};
        ClientToScreen(testView->GetHandle(), &corner);
        EXPECT_NE(HTBOTTOMRIGHT,
                  SendMessageW(testView->GetHandle(), WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)));

        OWL::TScreenDC screen;
        OWL::TBitmap bitmap(screen.GetHDC(), client.Width(), client.Height());
        OWL::TMemoryDC dc(bitmap);
        ::PatBlt(dc.GetHDC(), 0, 0, client.Width(), client.Height(), WHITENESS);
        OWL::TRect all = client;
        testView->Paint(dc, false, all);
        // The last pixel in the button face shows that Paint itself finds out about the maximised
        // frame; the size grip test passed that in by hand.
        EXPECT_EQ(::GetNearestColor(dc.GetHDC(), ::GetSysColor(COLOR_BTNFACE)),
                  Pixel(dc, client.right - 1, client.bottom - 1));
    } // the parent window object deletes its child
    EXPECT_EQ(0, TestView::sAlive);
    DestroyWindow(frame);
}

TEST(ViewBaseWindow, PrintTextRule)
{
    // The text changes only if it begins with the whole of "&Print", so a missing ampersand, a
    // later position or the shorter "&Prin" leaves it alone. The language must carry 0x0A in its
    // low byte: 0x0C0A and 0x040A do, while 0x0A07 has it in the high byte and keeps the English
    // text.
    struct Case
    {
        const wchar_t* text;
        unsigned long language;
        const wchar_t* expected;
    } const cases[] = {
        {L"&Print Norvex View", 0x0C0A, L"&Imprimir Norvex View"},
        {L"&Print Norvex View", 0x040A, L"&Imprimir Norvex View"},
        {L"&Print", 0x0C0A, L"&Imprimir"},
        {L"Print Norvex View", 0x0C0A, L"Print Norvex View"},
        {L"Quick &Print", 0x0C0A, L"Quick &Print"},
        {L"&Prin", 0x0C0A, L"&Prin"},
        {L"&Print Norvex View", 0x0409, L"&Print Norvex View"},
        {L"&Print Norvex View", 0x0A07, L"&Print Norvex View"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KVT::String(c.expected), LocalisePrintCommandText(KVT::String(c.text), c.language))
            << c.text << " " << c.language;
}

TEST(ViewBaseWindow, HostApplicationVisibility)
{
    auto& app = HostTests::TheHost().GetApplication();
    EXPECT_TRUE(IsHostApplicationVisible());
    // Switched off and on again, so an answer remembered from the first call would fail.
    app.SetVisible(false);
    EXPECT_FALSE(IsHostApplicationVisible());
    app.SetVisible(true);
    EXPECT_TRUE(IsHostApplicationVisible());
}

// Lives on the stack of the test, so its reference counting is a fixed answer and deletes nothing.
// It must outlive the calls it is passed to.
class FixedColours : public ITraceColourSource
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
    // The number is folded into the colour, so 5 gives 0x00100005. That value is not in the basic
    // table, which shows both that the source was asked and that the number reached it.
    HRESULT STDMETHODCALLTYPE GetTraceColour(unsigned short number, COLORREF* colour) override
    {
        *colour = 0x00100000 | number;
        return S_OK;
    }
};

TEST(ViewBaseWindow, TraceColourPeriods)
{
    // COLORREF keeps red in the low byte, so the first entry is red and the second blue. Number 13
    // shows the two periods apart: at 8 bits it wraps to entry 1, 0x00FF0000, and at 32 bits it is
    // entry 13, 0x008000FF.
    const COLORREF basic[20] = {0x000000FF, 0x00FF0000, 0x00008000, 0x00FF00FF, 0x00800000,
                                0x00000080, 0x00008080, 0x00800080, 0x00808000, 0x00000000,
                                0x0000FF00, 0x00FFFF00, 0x000080FF, 0x008000FF, 0x00FF0080,
                                0x00004080, 0x00C08000, 0x0000A0E0, 0x00FF8000, 0x00C08080};
    // A 256-colour screen: period 12 through the basic colours.
    BuildTraceColourTable(true, 8);
    for (std::uint16_t n = 0; n < 40; ++n)
        ASSERT_EQ(basic[n % 12], GetTraceColour(nullptr, n)) << n;
    // True colour: period 20.
    BuildTraceColourTable(true, 32);
    for (std::uint16_t n = 0; n < 60; ++n)
        ASSERT_EQ(basic[n % 20], GetTraceColour(nullptr, n)) << n;

    // The trace drawers in mode false: period 18 through the first 18 extended colours.
    BuildTraceColourTable(false, 32);
    const TraceColourTable& table = GetTraceColourTable();
    EXPECT_FALSE(table.mode);
    EXPECT_EQ(37, table.count);
    const COLORREF extended[18] = {0x000000D5, 0x000058EA, 0x000080AA, 0x0000BFA8, 0x0000AA55, 0x00006A0E,
                                   0x00208000, 0x006AAA00, 0x00AAAA00, 0x00EA9300, 0x00FF4000, 0x00950013,
                                   0x00D5006A, 0x00BF00A8, 0x009F00D5, 0x005800EA, 0x006A6A6A, 0x00000000};
    // Each index from 0 to 17 occurs once, so the drawers use all 18 colours before repeating,
    // though not in table order. Drawer 1 gets extended[10], 0x00FF4000, and drawer 19 gets it
    // again.
    const int order[18] = {0, 10, 5, 14, 11, 7, 2, 12, 6, 1, 9, 4, 15, 13, 8, 16, 3, 17};
    for (unsigned n = 0; n < 54; ++n)
        ASSERT_EQ(extended[order[n % 18]], table.DrawerColour(n)) << n;
    // Its lookup starts past the drawers' colours.
    EXPECT_EQ(0x00FF55EAu, table.colours[table.lookupStart]);

    // An object gives its own colours and leaves the table in mode false.
    FixedColours source;
    EXPECT_EQ(0x00100005u, GetTraceColour(&source, 5));
    BuildTraceColourTable(false);
}

TEST(ViewClassEnumerator, DocumentInterfacesInOrderWithCloneAndPointerChecks)
{
    HostTests::DocViewServices();
    // The fifth argument is the name that GetName returns, in place of the title given first.
    auto* viewClass = new TestViewClass(L"Enum View", &kTestViewGuid, &kNorvexViewCategory, 1,
                                        KVT::String(L"Shown"), &OWL::GetGlobalModule());
    BSTR name = nullptr;
    viewClass->GetName(&name);
    EXPECT_STREQ(L"Shown", name);
    SysFreeString(name);

    // Compared as a difference, because other objects may already be holding the module. The
    // enumerator adds one lock, and releasing it and its clone must bring the count back here.
    const long locks = KVTCOM::ModuleLock::GetLockCount();
    ComRef<IEnumInterface> ids;
    ASSERT_EQ(S_OK, viewClass->GetDocumentInterfaces(ids.Out()));
    EXPECT_EQ(locks + 1, KVTCOM::ModuleLock::GetLockCount());

    // Next stores pointers to the GUIDs and not copies, so the array needs no room for the GUIDs
    // themselves.
    const GUID* got[2] = {};
    EXPECT_EQ(E_POINTER, ids->Next(0, got, nullptr));
    EXPECT_EQ(E_POINTER, ids->Next(2, nullptr, nullptr));
    // With a null count pointer, a request for one item succeeds while the request for none above
    // failed. The failed calls did not move the position, so this is still the first interface.
    EXPECT_EQ(S_OK, ids->Next(1, got, nullptr));
    EXPECT_EQ(IID_IHostDocument, *got[0]);

    ComRef<IEnumInterface> copy;
    // The clone takes over the position, with one of the two interfaces already read. Asking it
    // for two therefore yields only the second, with S_FALSE and a count of 1.
    ASSERT_EQ(S_OK, ids->Clone(copy.Out()));
    EXPECT_EQ(E_POINTER, ids->Clone(nullptr));
    ULONG fetched = 9;
    EXPECT_EQ(S_FALSE, copy->Next(2, got, &fetched));
    EXPECT_EQ(1u, fetched);
    EXPECT_EQ(NX::Doc::IID_INXDocInterface, *got[0]);
    EXPECT_EQ(S_FALSE, copy->Skip(1));
    EXPECT_EQ(S_OK, copy->Reset());
    // Skipping exactly the two that exist is still S_OK; S_FALSE comes only when fewer are left
    // than asked for.
    EXPECT_EQ(S_OK, copy->Skip(2));

    copy.Reset();
    ids.Reset();
    EXPECT_EQ(locks, KVTCOM::ModuleLock::GetLockCount());

    // The class's commands go to a list made for the view's own GUID.
    viewClass->InitCommands();
    EXPECT_EQ(1, Host::ViewClassSite::LastMade()->InitCommandsSeen());
    ComRef<IHUXCommandHandler> none;
    EXPECT_EQ(S_OK, viewClass->CreateCommands(none.Get()));
    auto* list = dynamic_cast<Host::CommandList*>(viewClass->GetCommandList().list.Get());
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(kTestViewGuid, list->ClassGuid());
    // The list carries the class object's address as a plain number, which by itself keeps no
    // reference to the class.
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(viewClass), list->HostValue());
    viewClass->Release();
}

} // namespace
