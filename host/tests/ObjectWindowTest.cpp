// The stand-in's plain windows, each owned by the object that answers it: destroyed once when
// the object goes, and forgotten when something else destroyed it first.
#include "host/app/ObjectWindowProc.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

class Answering
{
public:
    // log takes the WM_DESTROY and WM_NCDESTROY that the object answers.
    explicit Answering(std::vector<UINT>& log, HWND owner = nullptr) : mLog(log)
    {
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &Host::ObjectWindowProc<Answering, &Answering::mWindow, &Answering::mWindowOwner,
                                                     &Answering::Handle>;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"NorvexObjectWindowTest";
            return RegisterClassW(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        mWindow = CreateWindowExW(0, L"NorvexObjectWindowTest", L"", WS_POPUP, 0, 0, 40, 40, owner, nullptr,
                                  GetModuleHandleW(nullptr), this);
    }

    HWND Window() const { return mWindow; }
    bool Owns() const { return static_cast<bool>(mWindowOwner); }

private:
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_DESTROY || message == WM_NCDESTROY)
            mLog.push_back(message);
        return DefWindowProcW(mWindow, message, wParam, lParam);
    }

    std::vector<UINT>& mLog;
    HWND mWindow = nullptr;
    Host::ObjectWindowOwner mWindowOwner;
};

TEST(ObjectWindowTest, TheObjectGoingDestroysItsWindowWithoutAnsweringIt)
{
    std::vector<UINT> log;
    HWND window = nullptr;
    {
        const Answering object(log);
        window = object.Window();
        ASSERT_TRUE(IsWindow(window));
        EXPECT_TRUE(object.Owns());
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(&object), GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(log.empty()) << "an object that is going answers none of its window's last messages";
}

TEST(ObjectWindowTest, AWindowDestroyedElsewhereIsForgotten)
{
    // The user's close (the default answer to WM_CLOSE): the object sees WM_DESTROY, then holds
    // no window.
    std::vector<UINT> closedLog;
    const Answering closed(closedLog);
    HWND window = closed.Window();
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(std::vector<UINT>{WM_DESTROY}, closedLog);
    EXPECT_EQ(nullptr, closed.Window());
    EXPECT_FALSE(closed.Owns());

    // An owned window goes with its owner's.
    std::vector<UINT> ownerLog;
    std::vector<UINT> ownedLog;
    std::optional<Answering> owner(std::in_place, ownerLog);
    const Answering owned(ownedLog, owner->Window());
    window = owned.Window();
    ASSERT_TRUE(IsWindow(window));
    ASSERT_EQ(owner->Window(), GetWindow(window, GW_OWNER));
    owner.reset();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(std::vector<UINT>{WM_DESTROY}, ownedLog);
    EXPECT_TRUE(ownerLog.empty());
    EXPECT_EQ(nullptr, owned.Window());
    EXPECT_FALSE(owned.Owns());
}

} // namespace
