// The window layer's thunks and windows of their own class: the thunk puts the object in place of
// the first argument, blocks are handed out again, messages go through the map with its handled
// flag, a failing handler is logged, and the final message comes after the window's last message.
#include "platform/atl/CWindowImpl.h"
#include "platform/atl/ThunkAllocator.h"
#include "platform/owl/Window.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Receives the thunk's calls in place of a window handle. A call counts on the object whose
// address the thunk put in, so two targets show which one a block points to.
struct ThunkTarget
{
    int calls = 0;
};

// Call it only through a thunk: it dereferences its first argument as a ThunkTarget. The sum it
// returns shows that the other three arguments arrived unchanged.
LRESULT CALLBACK ThunkedProc(HWND first, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* target = reinterpret_cast<ThunkTarget*>(first);
    ++target->calls;
    return static_cast<LRESULT>(msg + wp + lp);
}

TEST(AtlThunk, CallsTheProcedureWithTheObjectInPlaceOfTheFirstArgument)
{
    ThunkTarget a;
    ThunkTarget b;
    ATL::CStdCallThunk thunk;
    ASSERT_TRUE(thunk.Init(reinterpret_cast<const void*>(&ThunkedProc), &a));
    auto proc = reinterpret_cast<WNDPROC>(thunk.GetCodeAddress());
    // 0x1234 is no valid address, so the call works only if the thunk replaced it with &a. The
    // answer is 5 + 6 + 7 = 18.
    EXPECT_EQ(proc(reinterpret_cast<HWND>(0x1234), 5, 6, 7), 18);
    EXPECT_EQ(a.calls, 1);
    ASSERT_TRUE(thunk.Init(reinterpret_cast<const void*>(&ThunkedProc), &b));
    EXPECT_EQ(thunk.GetCodeAddress(), reinterpret_cast<void*>(proc)) << "the same block, pointed elsewhere";
    proc(nullptr, 0, 0, 0);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
}

TEST(AtlThunk, FreedBlocksAreHandedOutAgainAndBlocksDoNotOverlap)
{
    ATL::CThunkAllocator& allocator = ATL::CThunkAllocator::Get();
    std::vector<void*> blocks;
    for (int i = 0; i < 300; ++i) { // more than one page
        blocks.push_back(allocator.Allocate());
        ASSERT_NE(blocks.back(), nullptr);
    }
    // Compares every pair, since blocks from different pages may come in any address order. Starts
    // at least kBlockSize apart mean that no two blocks overlap.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t j = i + 1; j < blocks.size(); ++j)
            ASSERT_GE(std::abs(static_cast<char*>(blocks[i]) - static_cast<char*>(blocks[j])),
                      static_cast<std::ptrdiff_t>(ATL::CThunkAllocator::kBlockSize));
    // Allocating right after the free must give the same block back. That also makes blocks[17]
    // valid again, so the loop below frees each block once.
    void* freed = blocks[17];
    allocator.Free(freed);
    EXPECT_EQ(allocator.Allocate(), freed);
    for (void* block : blocks)
        allocator.Free(block);
}

// Messages from WM_APP up are private to the application, so the default procedure has no work for
// them and answers 0.
constexpr UINT kAtlPing = WM_APP + 1;
constexpr UINT kAtlPassOn = WM_APP + 2;
constexpr UINT kAtlFail = WM_APP + 3;
constexpr UINT kAtlDestroyInside = WM_APP + 4;

// Given a flag, the object deletes itself in OnFinalMessage and must be allocated with new.
// Without one it can live on the stack, and its owner reads the counters after the window is gone.
class TMapWindow : public ATL::CWindowImpl<TMapWindow>
{
public:
    DECLARE_WND_CLASS_EX(L"NorvexAtlTestWindow", CS_DBLCLKS, COLOR_WINDOW)

    explicit TMapWindow(bool* deleted = nullptr) : mDeleted(deleted) {}
    ~TMapWindow() override
    {
        if (mDeleted)
            *mDeleted = true;
    }

    int passes = 0;
    int finals = 0;
    // -1 means that OnDestroyInside never ran; 0 means that it ran and the final message had not
    // come by then.
    int finalsDuringHandler = -1;
    HWND finalHandle = nullptr;

    BEGIN_MSG_MAP(TMapWindow)
    MESSAGE_HANDLER(kAtlPing, OnPing)
    MESSAGE_HANDLER(kAtlPassOn, OnPassOn)
    MESSAGE_HANDLER(kAtlFail, OnFail)
    MESSAGE_HANDLER(kAtlDestroyInside, OnDestroyInside)
    END_MSG_MAP()

protected:
    void OnFinalMessage(HWND window) override
    {
        // The counters come first: after delete this no member may be touched.
        ++finals;
        finalHandle = window;
        if (mDeleted)
            delete this;
    }

private:
    LRESULT OnPing(UINT, WPARAM wp, LPARAM, BOOL&) { return static_cast<LRESULT>(wp + 1); }
    LRESULT OnPassOn(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        ++passes;
        // Clearing handled sends the message on to the default procedure and drops the 99, which
        // differs from the default's 0 so that the test can tell the two answers apart.
        handled = FALSE;
        return 99;
    }
    LRESULT OnFail(UINT, WPARAM, LPARAM, BOOL&) { throw std::runtime_error("the handler broke"); }
    LRESULT OnDestroyInside(UINT, WPARAM, LPARAM, BOOL&)
    {
        // DestroyWindow sends WM_DESTROY and WM_NCDESTROY before it returns, so the window's last
        // message passes while this handler is still on the stack. The object must survive that,
        // as the next line still uses its members.
        DestroyWindow();
        finalsDuringHandler = finals;
        return 5;
    }

    bool* mDeleted;
};

// The failure log is a plain function pointer that can carry no state, so the lines are collected
// in a global.
std::vector<std::string> gAtlFailures;
void CaptureAtlFailure(const std::string& line)
{
    gAtlFailures.push_back(line);
}

// Makes a popup without a parent, 100 by 50, that stays hidden because WS_VISIBLE is not set.
// Gives null when the object already has a window.
HWND MakeWindow(TMapWindow& window)
{
    const RECT r{10, 10, 110, 60};
    return window.Create(nullptr, r, L"atl", WS_POPUP, 0, nullptr, ::GetModuleHandleW(nullptr));
}

TEST(AtlWindow, MessagesGoThroughTheMapAndUnhandledOnesToTheDefaultProcedure)
{
    TMapWindow window;
    HWND handle = MakeWindow(window);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(window.m_hWnd, handle);
    EXPECT_EQ(window.GetWindowText(), L"atl");
    // The window class starts each window with StartWindowProc; another address here shows that it
    // was replaced during creation.
    EXPECT_NE(::GetWindowLongPtrW(handle, GWLP_WNDPROC),
              reinterpret_cast<LONG_PTR>(&ATL::CWindowImplBase::StartWindowProc))
        << "the thunk took over";
    EXPECT_EQ(::SendMessageW(handle, kAtlPing, 41, 0), 42);
    EXPECT_EQ(::SendMessageW(handle, kAtlPassOn, 0, 0), 0) << "the default procedure's answer";
    EXPECT_EQ(window.passes, 1);

    TMapWindow other;
    ASSERT_NE(MakeWindow(other), nullptr);
    ::SendMessageW(other, kAtlPassOn, 0, 0);
    EXPECT_EQ(other.passes, 1);
    EXPECT_EQ(window.passes, 1) << "each window reaches its own object";
    EXPECT_EQ(MakeWindow(window), nullptr) << "made once";
}

TEST(AtlWindow, AFailingHandlerIsLoggedAndAnsweredByTheDefaultProcedure)
{
    gAtlFailures.clear();
    const OWL::TFailureLog previous = OWL::SetFailureLog(&CaptureAtlFailure);
    TMapWindow window;
    ASSERT_NE(MakeWindow(window), nullptr);
    // The exception must end inside the window procedure, as it may not cross the system's frames.
    // The sender just sees the default answer, 0.
    EXPECT_EQ(::SendMessageW(window, kAtlFail, 0, 0), 0);
    OWL::SetFailureLog(previous);
    ASSERT_EQ(gAtlFailures.size(), 1u);
    EXPECT_NE(gAtlFailures[0].find("the handler broke"), std::string::npos);
    EXPECT_EQ(::SendMessageW(window, kAtlPing, 1, 0), 2) << "still working";
}

TEST(AtlWindow, TheFinalMessageComesAfterTheLastMessageOnceNoHandlerOfTheWindowRuns)
{
    TMapWindow window;
    HWND handle = MakeWindow(window);
    ASSERT_NE(handle, nullptr);
    // The handler's own 5 still reaches the sender, although the window was destroyed before the
    // handler returned.
    EXPECT_EQ(::SendMessageW(handle, kAtlDestroyInside, 0, 0), 5);
    EXPECT_EQ(window.finalsDuringHandler, 0) << "not while the handler that destroyed it runs";
    EXPECT_EQ(window.finals, 1);
    EXPECT_EQ(window.finalHandle, handle);
    EXPECT_EQ(window.m_hWnd, nullptr);
    EXPECT_FALSE(::IsWindow(handle));

    bool deleted = false;
    // Allocated with new because OnFinalMessage deletes it. After the message loop self dangles,
    // so only the flag and the handle may be used.
    auto* self = new TMapWindow(&deleted);
    HWND selfHandle = MakeWindow(*self);
    ASSERT_NE(selfHandle, nullptr);
    ::PostMessageW(selfHandle, WM_CLOSE, 0, 0);
    // Posting only queues WM_CLOSE. The map has no entry for it, so once dispatched it gets the
    // default processing, which destroys the window.
    EXPECT_FALSE(deleted);
    MSG msg{};
    // PeekMessage returns at once when the queue is empty, which ends the loop; GetMessage would
    // wait there.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&msg);
    EXPECT_TRUE(deleted) << "deleted itself after its window";
}

TEST(AtlWindow, AnObjectThatGoesFirstTakesItsWindowAlong)
{
    HWND handle = nullptr;
    {
        // The inner scope runs the destructor before the check; the handle is kept outside it
        // because the object is gone by then.
        TMapWindow window;
        handle = MakeWindow(window);
        ASSERT_NE(handle, nullptr);
    }
    EXPECT_FALSE(::IsWindow(handle));
}

} // namespace
