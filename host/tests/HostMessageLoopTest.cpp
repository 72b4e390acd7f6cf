// The stand-in host's message loops, which offer each queued message to the window objects
// first, and the data document's channels as a table view's channel names read them.
#include "host/app/MessageLoop.h"
#include "host/data/DataDocument.h"
#include "host/tests/EventIdObserver.h"
#include "host/tests/HostEnvironment.h"
#include "hostclient/DocumentHelpers.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/owl/Window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records which messages the loop offers it before dispatch and which then reach its window
// procedure. It uses up key presses, so the two lists differ by exactly those.
class KeyTakingWindow : public OWL::TWindow
{
public:
    KeyTakingWindow() : TWindow(static_cast<OWL::TWindow*>(nullptr))
    {
        // A popup needs no parent window, and none is passed to the base class.
        Attr.Style = WS_POPUP;
        Attr.W = 50;
        Attr.H = 50;
    }
    bool PreProcessMsg(MSG& msg) override
    {
        offered.push_back(msg.message);
        // True tells the loop that the message is used up and must go no further.
        return msg.message == WM_KEYDOWN;
    }
    OWL::TResult WindowProc(OWL::TMsgId msg, OWL::TParam1 p1, OWL::TParam2 p2) override
    {
        // Creating and destroying the window sends other messages through here as well. Only the
        // two that the test posts are recorded, so the list stays predictable.
        if (msg == WM_KEYDOWN || msg == WM_APP)
            dispatched.push_back(msg);
        return TWindow::WindowProc(msg, p1, p2);
    }

    std::vector<UINT> offered;
    std::vector<UINT> dispatched;
};

TEST(HostMessageLoop, AMessageThatAWindowUsesUpIsNeitherTranslatedNorDispatched)
{
    KeyTakingWindow window;
    ASSERT_TRUE(window.Create());
    ::PostMessageW(window.GetHandle(), WM_KEYDOWN, VK_DOWN, 1);
    ::PostMessageW(window.GetHandle(), WM_APP, 0, 0);
    // Both posted messages are offered in the order they were posted. WM_KEYDOWN stops there, and
    // only WM_APP is dispatched.
    EXPECT_TRUE(Host::PumpMessages());
    EXPECT_EQ((std::vector<UINT>{WM_KEYDOWN, WM_APP}), window.offered);
    EXPECT_EQ((std::vector<UINT>{WM_APP}), window.dispatched);

    // The loop that runs until WM_QUIT routes the same way and answers its exit code.
    ::PostMessageW(window.GetHandle(), WM_KEYDOWN, VK_UP, 1);
    ::PostQuitMessage(7);
    // Windows delivers WM_QUIT only once no posted messages are left, so the key press is handled
    // first. It is the third message offered, and the dispatched list stays at one entry.
    EXPECT_EQ(7, Host::RunMessageLoop());
    EXPECT_EQ(3u, window.offered.size());
    EXPECT_EQ(1u, window.dispatched.size());
    window.Destroy();
}

TEST(HostDataDocumentChannels, AnswersItsChannelsAndTellsObserversWhenOneIsRenamed)
{
    Host::Recording recording;
    recording.channels.push_back({L"Vm", Host::SplitUnit(L"mV")});
    recording.channels.push_back({L"Im", Host::SplitUnit(L"pA")});
    // A channel without a unit is a valid case and counts like the others.
    recording.channels.push_back({L"Temp", Host::SplitUnit(L"")});
    auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)));
    auto doc = ComRef<Host::DataDocument>::Adopt(new Host::DataDocument(file));
    doc->SetFramework(HostTests::TheHost().GetFramework());
    IUnknown* unknown = static_cast<IHostDataDocument*>(doc.Get());

    LONG count = 0;
    ASSERT_EQ(S_OK, doc->GetViewChannelCount(0, &count));
    EXPECT_EQ(3, count);
    const LONG option = static_cast<LONG>(kRefKindChannel);
    // Channel numbers start at 0, so 1 is the second channel. The text is the name alone, without
    // its unit pA.
    EXPECT_EQ(L"Im", GetChannelText(unknown, MakeChannelReference(1, kRefKindChannel), option).ToWString());

    auto observer = ComRef<HostTests::EventIdObserver>::Adopt(new HostTests::EventIdObserver);
    ASSERT_EQ(S_OK, doc->Attach(observer.Get()));
    EXPECT_TRUE(doc->RenameChannel(1, L"Iclamp"));
    // With three channels the last number is 2, so 3 is refused. The refused rename sends no
    // event, which is why the observer has heard just one.
    EXPECT_FALSE(doc->RenameChannel(3, L"none"));
    EXPECT_EQ((std::vector<unsigned long>{GetHostDocEventId4()}), observer->heard);
    EXPECT_EQ(L"Iclamp",
              GetChannelText(unknown, MakeChannelReference(1, kRefKindChannel), option).ToWString());
    doc->Detach(observer.Get());

    // Counts set by a test stand as set.
    doc->SetChannelCounts(16, 16, 16);
    doc->GetViewChannelCount(0, &count);
    EXPECT_EQ(16, count);
}

} // namespace
