// The preview's control bars on windows of the test display: the preview bar's mode buttons,
// their enabled states and tooltips with and without a sampler, the pane's mode switch and the
// preview-source event its observers get; the trace bar's available buttons, the source-only
// toggle that disables and restores the layouts, the spacer that keeps the toggle at the right
// end; and the tooltip control that a press silences.
#include "base/tests/support/WindowShot.h"
#include "host/com/ComObject.h"
#include "traceplot/PreviewControlWin.h"
#include "traceplot/PreviewSourceEvent.h"
#include "traceplot/TraceControlWin.h"
#include "traceplot/tests/ControlWindowTestSupport.h"
#include "traceplot/tests/DataPaneTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ControlWindowTest::Click;
using ControlWindowTest::GadgetIds;
using ControlWindowTest::TipOf;
using DrevikDraw::TraceControlWin;

namespace {

// An object with no behaviour beyond IUnknown. The tests need it for its address: which object an
// event carried is decided by comparing pointers.
class BarObject : public Host::ComObject<IUnknown>
{
};

// A preview pane's part recorded: the modes asked for, the trace commands, and the objects
// it answers with.
class PreviewTestPane : public DataPaneTest::RecordingDataPane
{
public:
    using RecordingDataPane::RecordingDataPane;

    std::vector<LONG> modes;
    // Each entry is the command's id and its flags; the third argument of OnPreviewCommand is
    // dropped.
    std::vector<std::pair<int, ULONG>> commands;
    // The provider and the sampled data are two separate objects from the start, so an event that
    // carried the wrong one would show.
    ComRef<IUnknown> provider = ComRef<IUnknown>::Adopt(new BarObject);
    ComRef<IUnknown> sampled = ComRef<IUnknown>::Adopt(new BarObject);
    // Null until a test sets it, so a fresh pane answers as one without a sampler.
    ComRef<IUnknown> sampler;

    // The recorded value is the id of the mode's button: 100, 101 or 102. The other two arguments
    // are not kept.
    void SetPreviewMode(LONG mode, LONG, LONG) override { modes.push_back(mode); }
    void OnPreviewCommand(int command, ULONG flags, LONG) override { commands.emplace_back(command, flags); }
    IUnknown* GetPreviewDataProvider() override { return provider.Get(); }
    IUnknown* GetSampledData() override { return sampled.Get(); }
    IUnknown* GetSampler() override { return sampler.Get(); }
};

// Keeps what each notification carried, in order of arrival, so that a test can check the events
// after a series of clicks.
class SourceObserver : public Host::ComObject<IObserver>
{
public:
    struct Seen
    {
        unsigned long id;
        uint32_t eventId;
        int32_t which;
        // The raw pointer from the payload, with no reference taken. The tests compare it with the
        // objects that the fixture's pane still holds at that point.
        IUnknown* data;
    };
    std::vector<Seen> events;

    HRESULT STDMETHODCALLTYPE RegisterWith(ISubject*) override { return S_OK; }
    // The payload is cast without a check of the id, so this observer must be attached where
    // nothing but preview-source events arrive. The id of the notification and the one inside the
    // event are stored apart, which lets a test check that they agree.
    HRESULT STDMETHODCALLTYPE OnNotify(ISubject*, unsigned long id, ULONG_PTR, void* payload) override
    {
        const auto* event = static_cast<const DrevikDraw::PreviewSourceEvent*>(payload);
        events.push_back({id, event->eventId, event->which, event->data});
        return S_OK;
    }
};

struct BarFixture : ::testing::Test
{
    // Members go in reverse order, the observer first and the host window last. The bars are
    // locals of the tests and go before all of them, so the host and pane pointers they were given
    // stay valid for their whole life.
    ControlWindowTest::THostWindow host{30, 30, 300, 80};
    PreviewTestPane pane;
    ComRef<SourceObserver> observer = ComRef<SourceObserver>::Adopt(new SourceObserver);

    BarFixture()
    {
        EXPECT_TRUE(host.Create());
        EXPECT_EQ(static_cast<ISubject*>(&pane)->Attach(observer.Get()), S_OK);
    }
    // This body runs before the members are destroyed, so the pane and the observer both still
    // exist when they are parted.
    ~BarFixture() override { static_cast<ISubject*>(&pane)->Detach(observer.Get()); }

    // A made bar at (10, 10) of the host.
    template <class Bar> std::unique_ptr<Bar> Made(std::unique_ptr<Bar> bar)
    {
        // The window has to exist before it can be moved. SWP_NOSIZE keeps the size the bar got at
        // its creation, which the tests of the shrink-wrapped width rely on.
        EXPECT_TRUE(bar->Create());
        bar->SetWindowPos(nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ControlWindowTest::Pump();
        return bar;
    }
    std::unique_ptr<PreviewControlWin> PreviewBar(uint32_t flags, DrevikDraw::DataPane* owner)
    {
        return Made(std::make_unique<PreviewControlWin>(&host, owner, flags));
    }
    std::unique_ptr<TraceControlWin> TraceBar(uint32_t mask, DrevikDraw::DataPane* owner)
    {
        return Made(std::make_unique<TraceControlWin>(&host, owner, mask));
    }
};

bool IsDown(const OWL::TButtonGadget& button)
{
    // Tells whether the button is latched, which is separate from being held by the mouse; the
    // tooltip test asks IsPressed for that.
    return button.GetButtonState() == OWL::TButtonGadget::Down;
}

} // namespace

TEST_F(BarFixture, ThePreviewBarOffersTheDocumentViewUnlessItsFlagSaysNo)
{
    auto full = PreviewBar(0, &pane);
    EXPECT_EQ(GadgetIds(*full), (std::vector<int>{100, 101, 102}));
    EXPECT_TRUE(IsDown(full->GetButton(100)));
    EXPECT_FALSE(IsDown(full->GetButton(101)));
    EXPECT_EQ(full->GetStyle() & WS_BORDER, 0u);
    OWL::TSize wanted;
    // The width the gadgets ask for is compared with the width the window really has.
    full->GetDesiredSize(wanted);
    EXPECT_EQ(full->GetWindowRect().Width(), wanted.cx) << "it shrink-wraps";
    EXPECT_EQ(full->GetButton(100).GetBounds().left, 0) << "no margins";

    // Without the document view the first remaining button, 101, starts Down, so one mode is
    // selected in either form of the bar.
    auto sampling = PreviewBar(kPreviewBarNoDocumentView, &pane);
    EXPECT_EQ(GadgetIds(*sampling), (std::vector<int>{101, 102}));
    EXPECT_TRUE(IsDown(sampling->GetButton(101)));
    EXPECT_FALSE(IsDown(sampling->GetButton(102)));
}

TEST_F(BarFixture, WithoutASamplerStartAndPauseAreDisabled)
{
    auto bar = PreviewBar(0, &pane);
    // The enabled states are brought up to date here, so this call has to come before they are
    // read.
    bar->IdleAction(0);
    EXPECT_FALSE(bar->GetButton(101).GetEnabled());
    EXPECT_FALSE(bar->GetButton(102).GetEnabled());
    EXPECT_TRUE(bar->GetButton(100).GetEnabled());
    EXPECT_EQ(TipOf(*bar, 101), L"No Ampvane available - sampling is disabled");
    EXPECT_EQ(TipOf(*bar, 100), L"Drevik View");
    EXPECT_EQ(TipOf(*bar, 102), L"Pause Sampling");
    TestSupport::SaveWindowShot(bar->GetHandle(), L"preview-control-bar-no-sampler");

    // A bar without a pane counts as having no sampler and ignores its commands.
    auto alone = PreviewBar(0, nullptr);
    alone->IdleAction(0);
    EXPECT_FALSE(alone->GetButton(101).GetEnabled());
    EXPECT_EQ(TipOf(*alone, 101), L"No Ampvane available - sampling is disabled");
    // The command goes to the bar as a message because button 101 is disabled at this point. With
    // a null owner the handler has no pane to call.
    alone->SendMessage(WM_COMMAND, 101, 0);
    EXPECT_TRUE(pane.modes.empty());
    EXPECT_TRUE(observer->events.empty());
}

TEST_F(BarFixture, WithASamplerPauseWaitsForSamplingAndEachModeTellsThePaneAndItsObservers)
{
    // Set before the bar is made and before its first idle pass, so that pass already finds a
    // sampler.
    pane.sampler = ComRef<IUnknown>::Adopt(new BarObject);
    auto bar = PreviewBar(0, &pane);
    bar->IdleAction(0);
    EXPECT_TRUE(bar->GetButton(101).GetEnabled());
    EXPECT_FALSE(bar->GetButton(102).GetEnabled()) << "the document view is Down";
    EXPECT_EQ(TipOf(*bar, 101), L"Start Sampling");

    Click(*bar, bar->GetButton(101));
    EXPECT_TRUE(IsDown(bar->GetButton(101)));
    EXPECT_FALSE(IsDown(bar->GetButton(100))) << "the modes are exclusive";
    // Button 102 was disabled while 100 was Down. The click on 101 changes the mode, and this pass
    // then enables 102, without which the next click could not pause.
    bar->IdleAction(0);
    EXPECT_TRUE(bar->GetButton(102).GetEnabled());
    TestSupport::SaveWindowShot(bar->GetHandle(), L"preview-control-bar-sampling");

    Click(*bar, bar->GetButton(102));
    Click(*bar, bar->GetButton(100));
    EXPECT_EQ(pane.modes, (std::vector<LONG>{101, 102, 100}));
    const unsigned long id = DrevikDraw::PreviewSourceEventId();
    EXPECT_EQ(id & 0xFFFFu, 0u);
    // An assertion that ends the test on failure, because the loop below indexes three events.
    ASSERT_EQ(observer->events.size(), 3u);
    // One row for each click, in the order 101, 102, 100. Sampling and pausing both report source
    // 1 with the sampled data, so a pause does not change the source; the document view reports 0
    // with the provider.
    const struct
    {
        int32_t which;
        IUnknown* data;
    } expected[] = {{1, pane.sampled.Get()}, {1, pane.sampled.Get()}, {0, pane.provider.Get()}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(observer->events[i].id, id);
        EXPECT_EQ(observer->events[i].eventId, id);
        EXPECT_EQ(observer->events[i].which, expected[i].which);
        EXPECT_EQ(observer->events[i].data, expected[i].data);
    }

    // Button 100 was the last one clicked, so sampling is chosen again to give SelectFirstMode
    // something to change.
    Click(*bar, bar->GetButton(101));
    bar->SelectFirstMode();
    EXPECT_TRUE(IsDown(bar->GetButton(100)));
    EXPECT_FALSE(IsDown(bar->GetButton(101)));
    EXPECT_EQ(pane.modes.back(), 100);
    // Told that the sampler goes while sampling, the bar takes the preview back to the
    // document's data: without a sampler no mode could be switched later.
    Click(*bar, bar->GetButton(101));
    bar->NoSampler(0, nullptr);
    EXPECT_TRUE(IsDown(bar->GetButton(100)));
    EXPECT_EQ(pane.modes.back(), 100);

    EXPECT_TRUE(bar->Enable(false));
    EXPECT_FALSE(bar->IsEnabled());
    EXPECT_FALSE(bar->GetButton(100).GetEnabled());
    PreviewControlWin unmade(&host, &pane, 0);
    EXPECT_FALSE(unmade.Enable(false)) << "no window yet";
    EXPECT_FALSE(unmade.GetButton(101).GetEnabled()) << "the gadgets change all the same";
}

TEST_F(BarFixture, TheTraceBarOffersTheMasksButtonsAndTheToggleDisablesTheLayouts)
{
    // The button ids double as bits of the mask. Mask 0 enables none of 2, 4 and 8, while 15 = 1 +
    // 2 + 4 + 8 covers all three.
    auto none = TraceBar(0, &pane);
    for (int id : {2, 4, 8})
        EXPECT_FALSE(none->GetButton(id).GetEnabled()) << id;
    none->SetAvailableButtons(15);
    for (int id : {2, 4, 8})
        EXPECT_TRUE(none->GetButton(id).GetEnabled()) << id;
    EXPECT_EQ(GadgetIds(*none), (std::vector<int>{2, 4, TraceControlWin::kSpacerId, 8}));

    auto bar = TraceBar(15, &pane);
    bar->IdleAction(0);
    EXPECT_TRUE(bar->GetButton(2).GetEnabled());
    Click(*bar, bar->GetButton(8));
    EXPECT_TRUE(IsDown(bar->GetButton(8)));
    bar->IdleAction(0);
    // While the toggle is Down an idle pass disables both layouts but leaves the toggle itself
    // enabled, or it could not be turned off again.
    EXPECT_FALSE(bar->GetButton(2).GetEnabled());
    EXPECT_FALSE(bar->GetButton(4).GetEnabled());
    EXPECT_TRUE(bar->GetButton(8).GetEnabled());
    TestSupport::SaveWindowShot(bar->GetHandle(), L"trace-control-bar-source-only");
    Click(*bar, bar->GetButton(8));
    bar->IdleAction(0);
    EXPECT_TRUE(bar->GetButton(2).GetEnabled());
    EXPECT_TRUE(bar->GetButton(4).GetEnabled());

    // A mask without the toggle's bit disables it whatever else happens.
    auto partial = TraceBar(2 | 4, &pane);
    partial->IdleAction(0);
    EXPECT_FALSE(partial->GetButton(8).GetEnabled());
    EXPECT_TRUE(partial->GetButton(4).GetEnabled());
}

TEST_F(BarFixture, TurningTheToggleOffRestoresTheLastLayout)
{
    auto bar = TraceBar(15, &pane);
    // Clears the record, clicks in the given order and returns a copy of the commands. The bar is
    // not reset between runs, so its latched buttons and last layout carry over.
    const auto run = [&](std::initializer_list<int> clicks) {
        pane.commands.clear();
        for (int id : clicks)
            Click(*bar, bar->GetButton(id));
        return pane.commands;
    };
    using Commands = std::vector<std::pair<int, ULONG>>;
    // Three clicks give four commands. Layout 2 is sent with flags 0, the toggle with 1 when it
    // goes on and 2 when it goes off, and then the bar sends layout 2 again by itself.
    EXPECT_EQ(run({2, 8, 8}), (Commands{{2, 0}, {8, 1}, {8, 2}, {2, 0}}));
    EXPECT_TRUE(bar->IsStacked());
    // The same clicks with layout 4 bring back 4, which shows that the last layout chosen is
    // restored and not a fixed one.
    EXPECT_EQ(run({4, 8, 8}), (Commands{{4, 0}, {8, 1}, {8, 2}, {4, 0}}));
    EXPECT_FALSE(bar->IsStacked());

    // Without a pane the commands do nothing, the toggle's tooltip is still given.
    auto alone = TraceBar(15, nullptr);
    pane.commands.clear();
    Click(*alone, alone->GetButton(2));
    EXPECT_TRUE(pane.commands.empty());
    // With no pane the toggle still has its text, while layout button 2 gives an empty one.
    EXPECT_EQ(TipOf(*alone, 8), L"Autoscale and show the source trace only");
    EXPECT_EQ(TipOf(*alone, 2), L"");
}

TEST_F(BarFixture, TheSpacerKeepsTheToggleAtTheRightEnd)
{
    auto bar = TraceBar(15, &pane);
    const int button = bar->GetButton(2).GetBounds().Width();
    EXPECT_EQ(bar->GetWindowRect().Width(), 3 * button) << "shrink-wrapped, the spacer takes nothing";
    // The new width is 160 - 10 = 150 and the height stays as it was. The three buttons keep their
    // width, so the spacer takes 150 - 3 * button.
    EXPECT_TRUE(bar->SetBounds(OWL::TRect(10, 10, 160, 10 + bar->GetWindowRect().Height())));
    EXPECT_EQ(bar->GetButton(2).GetBounds().left, 0);
    EXPECT_EQ(bar->GetButton(4).GetBounds().left, button);
    // Gadget bounds count from the bar's own left edge, so the right end is 150 and not 160.
    EXPECT_EQ(bar->GetButton(8).GetBounds().right, 150);
    EXPECT_EQ(bar->GetButton(8).GetBounds().left, 150 - button);
    TestSupport::SaveWindowShot(bar->GetHandle(), L"trace-control-bar");
}

TEST_F(BarFixture, ThePressSilencesTheTooltipsAndTheTooltipsAreTheEnablersTexts)
{
    auto bar = TraceBar(15, &pane);
    // Four tools match the bar's four gadgets, the spacer included.
    EXPECT_EQ(::SendMessageW(bar->GetTooltip(), TTM_GETTOOLCOUNT, 0, 0), 4);
    EXPECT_EQ(TipOf(*bar, 2), L"Autoscale and stack traces");
    EXPECT_EQ(TipOf(*bar, 4), L"Autoscale and overlay traces");
    EXPECT_EQ(TipOf(*bar, 8), L"Autoscale and show the source trace only");

    ControlWindowTest::ActivationLog log(bar->GetTooltip());
    const LPARAM at = ControlWindowTest::CentreOf(bar->GetButton(4));
    // Press and release are sent separately so that the state between them can be read: the
    // tooltip is off (0) and the button is held. The release adds the 1 that turns the tooltip on
    // again.
    bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_EQ(log.states, std::vector<int>{0});
    EXPECT_TRUE(bar->GetButton(4).IsPressed());
    bar->SendMessage(WM_LBUTTONUP, 0, at);
    EXPECT_EQ(log.states, (std::vector<int>{0, 1}));
    EXPECT_EQ(pane.commands.size(), 1u) << "the release still clicks";

    auto preview = PreviewBar(0, &pane);
    ControlWindowTest::ActivationLog previewLog(preview->GetTooltip());
    // The pane has no sampler here, so this part checks the tooltip's off and on states and leaves
    // the mode alone.
    Click(*preview, preview->GetButton(102));
    EXPECT_EQ(previewLog.states, (std::vector<int>{0, 1}));
}
