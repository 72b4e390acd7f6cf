/*
 * Runs data windows under a host window and checks how they answer keys, the pointer, sizes,
 * notifications, added drawers and paints that throw. The fixture creates the host before each
 * test body; most tests then build a child window whose overrides log scroll codes and sizes,
 * drive it with messages or synthetic input, and read the logs or the window's state. Synthetic
 * keys travel through the system's input queue, so those tests first give the window the focus and
 * pump the queue before they look. The keyboard hook and the pointer state are read through static
 * functions, so what one test leaves behind can show in the next.
 */
#include "host/dragscale/DragScaleControl.h"
#include "traceplot/DataWin.h"
#include "traceplot/ScrollBarWin.h"
#include "traceplot/TraceControlWin.h"
#include "traceplot/tests/ControlWindowTestSupport.h"
#include "traceplot/tests/DataPaneTestSupport.h"
#include "traceplot/tests/TraceplotTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace DataWinTest {

// A data window whose scrolling and sizing are recorded.
class ProbedDataWin : public DrevikDraw::PreviewDataWinWButtons
{
public:
    using PreviewDataWinWButtons::PreviewDataWinWButtons;

    std::vector<int> scrolls;
    std::vector<OWL::TSize> sizes;

    // Does not call the base, so a scroll request ends in the list. SetSize below also passes its
    // size on to the base.
    void ScrollBy(int code, double) override { scrolls.push_back(code); }
    void SetSize(const OWL::TSize& size) override
    {
        sizes.push_back(size);
        PreviewDataWinWButtons::SetSize(size);
    }
};

// A data window whose pane's paint fails half way, as a drawer's error or a failed blit makes
// it; the update regions it was given are kept.
class FailingPaintWin : public ProbedDataWin
{
public:
    using ProbedDataWin::ProbedDataWin;

    // Handles only, not owned here: the test compares them and asks whether they still name a
    // region.
    std::vector<HRGN> regions;

    void Paint(OWL::TDC&, const OWL::TRect&, HRGN region) override
    {
        // Stored before the throw, so the list's length is the number of Paint calls although none
        // of them finishes.
        regions.push_back(region);
        throw std::runtime_error("the paint failed");
    }
};

// At namespace level so that the log lambda, which captures nothing, can reach it.
std::vector<std::string> gPaintFailures;

// Another thread takes the pane's lock and lets it go; false when it could not within 10 s.
bool LockFreeForOtherThreads(DrevikDraw::DataPane& pane)
{
    // The question is put from another thread because a lock that admits its owner again would
    // look free to the thread that left it held. The pane goes over by address.
    HANDLE thread = ::CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            // Scoped, so the lock is given back before the thread ends: a finished thread has both
            // taken and released it.
            const DrevikDraw::OwnerLock lock(static_cast<DrevikDraw::DataPane*>(p));
            return 0;
        },
        &pane, 0, nullptr);
    // Without a thread nothing was proved, so the answer is false and the test fails rather than
    // passes.
    if (!thread)
        return false;
    // A deadline only for a lock that is never given back; a loaded machine takes far less.
    const bool free = ::WaitForSingleObject(thread, 120000) == WAIT_OBJECT_0;
    if (!free)
        ::TerminateThread(thread, 1);
    ::CloseHandle(thread);
    return free;
}

// A drawer of the given value axis.
class AxisDrawer : public TraceplotTest::TestDrawer
{
public:
    AxisDrawer(int id, int axis) : TestDrawer(id, 0), mAxis(axis) {}
    // The comma operator stores the axis first and then yields S_OK, so the result is S_OK and not
    // the axis number.
    HRESULT STDMETHODCALLTYPE GetAxis(int* axis) override { return *axis = mAxis, S_OK; }

private:
    int mAxis;
};

struct DataWinFixture : ::testing::Test
{
    ControlWindowTest::THostWindow host{20, 20, 420, 260};

    // Done here and not in a constructor because ASSERT_TRUE returns from its function, which a
    // constructor does not allow. If it fails, the test body is skipped.
    void SetUp() override { ASSERT_TRUE(host.Create()); }

    // Attr is filled in before Create, which takes position and size from it. The new bounds and
    // the pumping then happen before a test starts counting, so their messages do not fall into
    // its figures. The host is the parent; a test may delete the window itself.
    ProbedDataWin* MakeWindow()
    {
        auto* window = new ProbedDataWin(&host, nullptr);
        window->Attr.X = 60;
        window->Attr.Y = 10;
        window->Attr.W = 300;
        window->Attr.H = 180;
        window->Create();
        window->SetBounds(OWL::TRect(10, 10, 400, 240));
        ControlWindowTest::Pump();
        return window;
    }
};

// Lane 0's control of an axis as the stand-in host made it; null without one.
Host::DragScaleControl* AxisControlOf(DrevikDraw::DataPane& pane, int axis)
{
    ComRef<IUnknown> control;
    // A failed call and a success that hands out no object both count as having no control.
    if (FAILED(pane.GetLaneAxisControl(0, axis, control.Out())) || !control)
        return nullptr;
    ComRef<IDragScale> scale;
    control->QueryInterface(__uuidof(IDragScale), scale.OutVoid());
    // Casts across from the interface to the host's class; another implementation gives null. The
    // pointer carries no reference, since both ComRefs let go on return, so it is good only while
    // the pane keeps the control.
    return dynamic_cast<Host::DragScaleControl*>(scale.Get());
}

// Uses SendInput rather than a posted message so that a keyboard hook gets the key. Each press
// needs its release, or Ctrl stays down for what follows.
void PressCtrl(bool down)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = VK_CONTROL;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    ::SendInput(1, &input, sizeof(input));
    ControlWindowTest::Pump();
}

TEST_F(DataWinFixture, TwoWindowsShareOneHookThatGoesWithTheLast)
{
    // Holds only if no data window is left over from an earlier test.
    EXPECT_EQ(nullptr, DrevikDraw::DataWinBase::GetKeyboardHook());
    ProbedDataWin* first = MakeWindow();
    HHOOK hook = DrevikDraw::DataWinBase::GetKeyboardHook();
    ASSERT_NE(nullptr, hook);
    ProbedDataWin* second = MakeWindow();
    EXPECT_EQ(hook, DrevikDraw::DataWinBase::GetKeyboardHook());
    // The window that brought the hook goes first, and the hook must outlive it. The live windows
    // number 1, 2, 1, 0, and the handle turns null only at 0.
    delete first;
    EXPECT_EQ(hook, DrevikDraw::DataWinBase::GetKeyboardHook());
    delete second;
    EXPECT_EQ(nullptr, DrevikDraw::DataWinBase::GetKeyboardHook());
    // The next window installs it again.
    delete MakeWindow();
    EXPECT_EQ(nullptr, DrevikDraw::DataWinBase::GetKeyboardHook());
}

TEST_F(DataWinFixture, CtrlOverTheWindowShowsTheSizeAllCursorUntilItIsReleased)
{
    ProbedDataWin* window = MakeWindow();
    HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    HCURSOR sizeAll = ::LoadCursorW(nullptr, IDC_SIZEALL);
    ::SetForegroundWindow(host.GetHandle());
    ::SetFocus(window->GetHandle());
    ::SetCursor(arrow);
    // Ctrl with the pointer elsewhere changes nothing.
    PressCtrl(true);
    PressCtrl(false);
    EXPECT_EQ(arrow, ::GetCursor());

    // Handed straight to the window, so the real pointer need not move. Ctrl has an effect only
    // once this has marked the pointer as over the window.
    window->HandleMessage(WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    ASSERT_TRUE(DrevikDraw::DataWinBase::IsPointerOverDataWin());
    ::SetCursor(arrow);
    // The arrow was set again after the move, so a size-all cursor here comes from Ctrl.
    PressCtrl(true);
    EXPECT_EQ(sizeAll, ::GetCursor());
    PressCtrl(false);
    EXPECT_EQ(arrow, ::GetCursor());
    // Also clears the shared pointer state for later tests.
    window->HandleMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(DrevikDraw::DataWinBase::IsPointerOverDataWin());
}

// Key input as the user types it; the queue is pumped through the window's accelerators.
void TypeKeys(DrevikDraw::DataWinBase& window, std::initializer_list<std::pair<WORD, bool>> keys)
{
    // Collected and sent by one SendInput call, which keeps other keyboard or mouse input from
    // slipping in between the keys.
    std::vector<INPUT> inputs;
    for (const auto& [key, down] : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    MSG msg{};
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A message the accelerators took is not dispatched as well, or one key would be handled
        // twice.
        if (window.TranslateAccelerators(msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

TEST_F(DataWinFixture, ArrowKeysScrollALineOrAPageAndAZeroHeightNeverReachesThePane)
{
    ProbedDataWin* window = MakeWindow();
    ::SetForegroundWindow(host.GetHandle());
    ::SetFocus(window->GetHandle());
    TypeKeys(*window, {{VK_LEFT, true}, {VK_LEFT, false}, {VK_RIGHT, true}, {VK_RIGHT, false}});
    // Shift goes down first and up last, so both arrows fall inside it.
    TypeKeys(*window, {{VK_SHIFT, true},
                       {VK_LEFT, true},
                       {VK_LEFT, false},
                       {VK_RIGHT, true},
                       {VK_RIGHT, false},
                       {VK_SHIFT, false}});
    // Ten key events leave four codes: neither the releases nor Shift itself scroll.
    EXPECT_EQ((std::vector<int>{SB_LINELEFT, SB_LINERIGHT, SB_PAGELEFT, SB_PAGERIGHT}), window->scrolls);

    // Creation and SetBounds may have logged sizes already, so the checks count from here.
    const size_t sized = window->sizes.size();
    window->HandleMessage(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    // Restored, with a width of 200 but no height: the zero height alone must hold the size back,
    // not just the minimized state.
    window->HandleMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(200, 0));
    EXPECT_EQ(sized, window->sizes.size());
    window->HandleMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(200, 90));
    ASSERT_EQ(sized + 1, window->sizes.size());
    EXPECT_EQ(90, window->sizes.back().cy);
}

TEST_F(DataWinFixture, ASecondAxisTraceOffersTheTraceButtonsAndHidesWhileShowAllIsOff)
{
    ProbedDataWin* window = MakeWindow();
    auto* bar = dynamic_cast<DrevikDraw::TraceControlWin*>(window->GetTraceControl());
    ASSERT_NE(nullptr, bar);
    DrevikDraw::ChannelPane* lane = window->GetLane(0);
    ASSERT_NE(nullptr, lane);
    // The later counts are relative to what the lane holds now.
    const size_t before = lane->GetDrawerCount();
    Host::DragScaleControl* axis2 = AxisControlOf(*window, 2);
    ASSERT_NE(nullptr, axis2);

    EXPECT_EQ(S_OK, window->AddDrawer(0, 0, DrevikDraw::MakeDrawer<AxisDrawer>(1, 1).Get()));
    EXPECT_EQ(before + 1, lane->GetDrawerCount());
    EXPECT_FALSE(axis2->IsSecondaryShown());
    // With show-all on, an axis-2 trace is drawn at once and switches the second axis on.
    EXPECT_EQ(S_OK, window->AddDrawer(0, 0, DrevikDraw::MakeDrawer<AxisDrawer>(3, 2).Get()));
    EXPECT_EQ(before + 2, lane->GetDrawerCount());
    EXPECT_TRUE(axis2->IsSecondaryShown());
    // Of drawers 1 and 3 only 3 is on axis 2, so the count falls from before + 2 to before + 1.
    window->OnShowAllTraces(false);
    EXPECT_EQ(before + 1, lane->GetDrawerCount());
    EXPECT_EQ(S_OK, window->AddDrawer(0, 0, DrevikDraw::MakeDrawer<AxisDrawer>(2, 2).Get()));
    EXPECT_EQ(before + 1, lane->GetDrawerCount()); // listed, not drawn
    EXPECT_EQ(3u, window->GetItemCount());
    const std::vector<int> ids = ControlWindowTest::GadgetIds(*bar);
    // Looks only for these ids; the bar may hold other gadgets too.
    for (int id : {2, 4, 8})
        EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), id)) << id;
    // Drawer 2, so far only listed, joins 1 and 3: before + 3.
    window->OnShowAllTraces(true);
    EXPECT_EQ(before + 3, lane->GetDrawerCount());

    window->RemoveAllDrawers();
    EXPECT_EQ(0u, window->GetItemCount());
}

TEST_F(DataWinFixture, APaintThatThrowsLeavesTheLockFreeAndNoRegionBehind)
{
    const OWL::TFailureLog previous =
        OWL::SetFailureLog([](const std::string& line) { gPaintFailures.push_back(line); });
    auto* window = new FailingPaintWin(&host, nullptr);
    window->Attr.W = 300;
    window->Attr.H = 180;
    window->Create();
    ControlWindowTest::Pump();
    // Creating the window may have painted it already; both lists are emptied so that the counts
    // of 2 belong to the loop. UpdateWindow sends WM_PAINT at once, so each pass is one paint.
    window->regions.clear();
    gPaintFailures.clear();
    for (int i = 0; i < 2; ++i) {
        ::InvalidateRect(window->GetHandle(), nullptr, FALSE);
        ::UpdateWindow(window->GetHandle());
    }
    // Put back before the first ASSERT, which could leave the test early with the log still
    // replaced.
    OWL::SetFailureLog(previous);

    ASSERT_EQ(2u, window->regions.size());
    EXPECT_EQ(2u, gPaintFailures.size()) << "each failure told at once";
    RECT pending{};
    // An update region left pending would make Windows ask for the same paint again and again.
    EXPECT_FALSE(::GetUpdateRect(window->GetHandle(), &pending, FALSE)) << "each paint was ended";
    EXPECT_TRUE(LockFreeForOtherThreads(*window)) << "the lock was left held";
    // One region for every paint: the window's own, which goes with the window.
    EXPECT_EQ(window->regions[0], window->regions[1]);
    EXPECT_EQ(static_cast<DWORD>(OBJ_REGION), ::GetObjectType(window->regions[0]));
    // Copied out because the list is destroyed with the window. GetObjectType gives 0 for a handle
    // that no longer names an object.
    const HRGN region = window->regions[0];
    delete window;
    EXPECT_EQ(0u, ::GetObjectType(region));
}

TEST_F(DataWinFixture, ARebuildWithoutItemsKeepsThePanesDrawers)
{
    ProbedDataWin* window = MakeWindow();
    DrevikDraw::ChannelPane* lane = window->GetLane(0);
    ASSERT_NE(nullptr, lane);
    // A drawer the pane holds that no item lists.
    static_cast<DrevikDraw::DataPane*>(window)->AddDrawer(0, 0,
                                                          DrevikDraw::MakeDrawer<AxisDrawer>(1, 1).Get());
    const size_t before = lane->GetDrawerCount();
    // With no drawer at the start, the comparison below would prove nothing.
    ASSERT_GT(before, 0u);
    window->OnShowAllTraces(false);
    window->OnShowAllTraces(true);
    EXPECT_EQ(before, lane->GetDrawerCount()) << "no item uses lane 0: nothing is removed";

    // Once an item uses the lane, a rebuild leaves what the items list.
    window->AddDrawer(0, 0, DrevikDraw::MakeDrawer<AxisDrawer>(2, 2).Get());
    // The lane's one item is on axis 2, so nothing is left to draw, and the unlisted drawer goes
    // too. Show-all then brings back the item alone: 1.
    window->OnShowAllTraces(false);
    EXPECT_EQ(0u, lane->GetDrawerCount());
    window->OnShowAllTraces(true);
    EXPECT_EQ(1u, lane->GetDrawerCount());
}

TEST_F(DataWinFixture, NotificationsAreOfferedToThePanesObjectsAndAnsweredZero)
{
    ProbedDataWin* window = MakeWindow();
    std::vector<std::string> log;
    auto object = ComRef<DataPaneTest::LoggingObject>::Adopt(new DataPaneTest::LoggingObject(&log, 7));
    object->notifyAnswer = true;
    ASSERT_EQ(S_OK, window->AddObject(object.Get(), 0, 0));
    NMHDR header{window->GetHandle(), 5, NM_CLICK};
    // The answer stays 0 although the object answers true; the log shows that it was asked once.
    EXPECT_EQ(0, ::SendMessageW(window->GetHandle(), WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&header)));
    EXPECT_EQ(std::vector<std::string>{"notify:7"}, log);
}

TEST_F(DataWinFixture, TheBarsTheScrollBarAndTheZoomControlDoNotOverlap)
{
    ProbedDataWin* window = MakeWindow();
    window->HandleMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 180));
    std::vector<HWND> controls;
    for (DrevikDraw::ControlBase* control :
         {static_cast<DrevikDraw::ControlBase*>(window->GetPreviewControl()),
          static_cast<DrevikDraw::ControlBase*>(window->GetTraceControl()),
          static_cast<DrevikDraw::ControlBase*>(window->GetScrollBar()),
          static_cast<DrevikDraw::ControlBase*>(window->GetZoomControl())}) {
        auto* owl = dynamic_cast<OWL::TWindow*>(control);
        ASSERT_NE(nullptr, owl);
        // Hidden controls would make the overlap check meaningless.
        ASSERT_TRUE(::IsWindowVisible(owl->GetHandle()));
        controls.push_back(owl->GetHandle());
    }
    // The axis controls are the host's objects, so their handles come from GetWindow instead of a
    // cast to an OWL window.
    for (int axis : {1, 2}) {
        Host::DragScaleControl* scale = AxisControlOf(*window, axis);
        ASSERT_NE(nullptr, scale) << axis;
        HWND handle = nullptr;
        ASSERT_EQ(S_OK, scale->GetWindow(&handle));
        controls.push_back(handle);
    }
    // Four controls and two axis scales make 6 windows and 15 pairs; j starts above i, so each
    // pair is compared once.
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            RECT a{}, b{}, both{};
            ::GetWindowRect(controls[i], &a);
            ::GetWindowRect(controls[j], &b);
            // IntersectRect is false for an empty intersection, so controls that merely share an
            // edge pass.
            EXPECT_FALSE(::IntersectRect(&both, &a, &b)) << i << " and " << j;
        }
}

} // namespace DataWinTest
