// The application loop's offer of queued messages to the window objects from the target up
// through its parents, and the wheel entry of the response tables.
#include "platform/owl/Application.h"
#include "platform/owl/Window.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

class TOfferedWindow : public OWL::TWindow
{
public:
    TOfferedWindow(OWL::TWindow* parent, std::vector<TOfferedWindow*>& log) : TWindow(parent), Log(log)
    {
        Attr.Style = parent ? (WS_CHILD | WS_VISIBLE) : WS_POPUP;
        Attr.W = 120;
        Attr.H = 80;
    }
    bool PreProcessMsg(MSG& msg) override
    {
        Log.push_back(this);
        if (Throws)
            throw std::runtime_error("offer failed");
        return msg.message == Takes;
    }

    std::vector<TOfferedWindow*>& Log;
    UINT Takes = 0;
    bool Throws = false;
    int Turns = 0;
    int LastDelta = 0;
    bool UseTurn = true;

    bool EvMouseWheel(UINT, int delta, const OWL::TPoint&)
    {
        ++Turns;
        LastDelta = delta;
        return UseTurn;
    }

    DECLARE_RESPONSE_TABLE(TOfferedWindow);
};

// clang-format off
DEFINE_RESPONSE_TABLE1(TOfferedWindow, OWL::TWindow)
    EV_WM_MOUSEWHEEL,
END_RESPONSE_TABLE;
// clang-format on

MSG QueuedTo(HWND window, UINT message)
{
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    return msg;
}

TEST(OwlAppMsg, OfferGoesFromTheTargetUpThroughItsParentsUntilOneTakesIt)
{
    std::vector<TOfferedWindow*> log;
    TOfferedWindow top(nullptr, log);
    auto* middle = new TOfferedWindow(&top, log);
    auto* inner = new TOfferedWindow(middle, log);
    ASSERT_TRUE(top.Create());

    MSG key = QueuedTo(inner->GetHandle(), WM_KEYDOWN);
    EXPECT_FALSE(OWL::ProcessAppMsg(key));
    EXPECT_EQ((std::vector<TOfferedWindow*>{inner, middle, &top}), log);

    log.clear();
    middle->Takes = WM_KEYDOWN;
    EXPECT_TRUE(OWL::ProcessAppMsg(key));
    EXPECT_EQ((std::vector<TOfferedWindow*>{inner, middle}), log);

    // A window that fails is passed over, not the end of the walk.
    log.clear();
    middle->Takes = 0;
    inner->Throws = true;
    top.Takes = WM_KEYDOWN;
    OWL::TFailureLog previous = OWL::SetFailureLog([](const std::string&) {});
    EXPECT_TRUE(OWL::ProcessAppMsg(key));
    OWL::SetFailureLog(previous);
    EXPECT_EQ((std::vector<TOfferedWindow*>{inner, middle, &top}), log);

    // Windows without an object and messages without a window take nothing.
    MSG threadMessage = QueuedTo(nullptr, WM_APP);
    EXPECT_FALSE(OWL::ProcessAppMsg(threadMessage));
    top.Destroy();
}

TEST(OwlAppMsg, WheelEntryGetsTheSignedDeltaAndPassesAnUnusedTurnOn)
{
    std::vector<TOfferedWindow*> log;
    TOfferedWindow top(nullptr, log);
    auto* child = new TOfferedWindow(&top, log);
    ASSERT_TRUE(top.Create());

    ::SendMessageW(child->GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), 0);
    EXPECT_EQ(1, child->Turns);
    EXPECT_EQ(-240, child->LastDelta);
    EXPECT_EQ(0, top.Turns);

    // Not used: the default processing hands the turn to the parent.
    child->UseTurn = false;
    ::SendMessageW(child->GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(2, child->Turns);
    EXPECT_EQ(1, top.Turns);
    EXPECT_EQ(120, top.LastDelta);
    top.Destroy();
}

} // namespace
