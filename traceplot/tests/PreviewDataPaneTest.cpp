/*
 * Drives a preview pane through its modes with a fake sampler, document and control bars, and
 * checks which calls reach them and in what order. Entering sampling mode makes the pane ask the
 * document for a scratch object, attach it to the sampler and show its data; going back to
 * document data detaches it and restores the earlier right edge. The fakes log into vectors that
 * tests clear between steps, so an expectation covers just the step before it. The fixture
 * attaches the window and then the sampler, and the mode tests build on that state.
 */
#include "host/com/ComObject.h"
#include "base/ResourceString.h"
#include "host/tests/HostEnvironment.h"
#include "hostclient/HUXCommands.h"
#include "traceplot/PreviewDataPane.h"
#include "traceplot/tests/DataPaneTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PreviewPaneTest {

using DrevikDraw::PreviewDataPane;

// The sampler's calls as "name" or "name:a,b".
class FakeSampler : public Host::ComObject<IHostPreviewSampler>
{
public:
    std::vector<std::string> calls;
    // These pointers hold no reference and serve only for comparing addresses.
    std::vector<IHostDataSourceDoc*> attached;
    HRESULT startResult = S_OK;
    const wchar_t* startText = nullptr;
    // Selects the start sequence. Zero makes QueryStart itself return startResult and startText;
    // nonzero makes it succeed without a text and ask for Start, which then returns them.
    int useStart = 0;
    short sampling = 0;

    HRESULT STDMETHODCALLTYPE Step(LONG, LONG a, LONG b) override
    {
        calls.push_back("step:" + std::to_string(a) + "," + std::to_string(b));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Attach(LONG, IHostDataSourceDoc* target) override
    {
        attached.push_back(target);
        // The comma operator logs the call first and then yields S_OK as the return value.
        return calls.push_back("attach"), S_OK;
    }
    HRESULT STDMETHODCALLTYPE Detach(LONG, IHostDataSourceDoc*) override
    {
        return calls.push_back("detach"), S_OK;
    }
    HRESULT STDMETHODCALLTYPE Prepare(LONG, LONG, LONG) override { return calls.push_back("prepare"), S_OK; }
    HRESULT STDMETHODCALLTYPE QueryStart(LONG, int* second, BSTR* text) override
    {
        calls.push_back("start");
        *second = useStart;
        // The text is written only if there is one, so the caller has to set its BSTR to null
        // beforehand and free whatever it gets back.
        if (!useStart && startText)
            *text = ::SysAllocString(startText);
        return useStart ? S_OK : startResult;
    }
    HRESULT STDMETHODCALLTYPE Start(LONG, LONG, BSTR* text) override
    {
        calls.push_back("start2");
        if (startText)
            *text = ::SysAllocString(startText);
        return startResult;
    }
    // Reports the sampling field as the test set it. Starting does not change it, so a test that
    // needs a running sampler sets it to 1 itself.
    HRESULT STDMETHODCALLTYPE IsSampling(LONG, short* now) override { return *now = sampling, S_OK; }
    HRESULT STDMETHODCALLTYPE SetDisplay(LONG, LONG) override { return E_NOTIMPL; }
};

// The scratch object: its sampling sink and where its storage went.
class ScratchObject : public Host::ComObject<IHostDataObjectFactory, IHostDataSourceDoc>
{
public:
    int storages = 0;

    HRESULT STDMETHODCALLTYPE CreateDataObject(IUnknown*, IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStorage(IUnknown*, IStorage* storage) override
    {
        // Only a non-null storage counts, so a call that clears the storage leaves the number as
        // it is.
        storages += storage ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataSource(ULONG, IUnknown** source) override
    {
        // The out pointer is cleared even on failure, so a caller that releases it unconditionally
        // does no harm.
        return *source = nullptr, E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CanStartSampling(BSTR*, short*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PrepareSampling(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StartRecord(LONG, IUnknown*, double, const double*, LONG, LONG, short) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE TicksAdded(LONG, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StopSampling(LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SamplingStopped(short) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DescribeChannel(LONGLONG, short, IUnknown*, HostRational, HostRational, HRESULT,
                                              IUnknown*) override
    {
        return E_NOTIMPL;
    }
};

// The document's data (a long recording) and the factory of scratch objects.
class DocumentSource : public DataPaneTest::MapSourceT<IHostDataObjectFactory>
{
public:
    // The extent of 100000 lies well beyond the right edges 4321 and 99 used by the tests, so both
    // fall inside the recording.
    DocumentSource()
        : MapSourceT(DataPaneTest::TwoRecordFile().Get(), [](IUnknown* data) -> IRecordDataPixMap* {
              auto* map = new DataPaneTest::FixedExtentPixMap(data);
              map->extent = 100000;
              return map;
          })
    {
    }

    // Holds a reference to each scratch object handed out, so a test can inspect one even after
    // the pane has let go of it. The size tells how often the pane asked for one.
    std::vector<ComRef<ScratchObject>> created;

    HRESULT STDMETHODCALLTYPE CreateDataObject(IUnknown*, IUnknown** object) override
    {
        // The vector keeps one reference and the AddRef below gives the caller its own, so either
        // side can release without ending the other's object.
        created.push_back(ComRef<ScratchObject>::Adopt(new ScratchObject));
        *object = static_cast<IHostDataObjectFactory*>(created.back().Get());
        (*object)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetStorage(IUnknown*, IStorage*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDataSource(ULONG, IUnknown** source) override
    {
        return *source = nullptr, E_NOTIMPL;
    }
};

class FakeBar : public DrevikDraw::PreviewControl
{
public:
    OWL::TSize wanted{70, 18};
    // The full history is kept, and tests read the last entry as the current state.
    std::vector<bool> enables;
    std::vector<OWL::TRect> bounds;
    int firstModes = 0;

    bool SetBounds(const OWL::TRect& rect) override { return bounds.push_back(rect), true; }
    // Before the first Enable call the bar counts as enabled.
    bool IsEnabled() override { return enables.empty() || enables.back(); }
    bool Enable(bool enable) override { return enables.push_back(enable), true; }
    void GetDesiredSize(OWL::TSize& size) override { size = wanted; }
    void SetAvailableButtons(uint32_t) override {}
    void SelectFirstMode() override { ++firstModes; }
    void NoSampler(ULONG, IUnknown* sampler) override { noSamplers.push_back(sampler); }
    std::vector<IUnknown*> noSamplers;
};

// Puts a FakeBar in place of each control bar. The pane owns the bars, while the raw pointers let
// tests look inside them and are valid only as long as the pane keeps them.
class TestPreviewPane : public DataPaneTest::RecordingPaneT<PreviewDataPane>
{
public:
    using RecordingPaneT::RecordingPaneT;
    FakeBar* previewBar = nullptr;
    FakeBar* traceBar = nullptr;

    void CreatePreviewControl(std::unique_ptr<DrevikDraw::PreviewControl>& bar, DrevikDraw::DataPane*,
                              LONG) override
    {
        auto made = std::make_unique<FakeBar>();
        // The raw pointer has to be taken before the move, which leaves made empty.
        previewBar = made.get();
        bar = std::move(made);
    }
    void CreateTraceControl(std::unique_ptr<DrevikDraw::PreviewControl>& bar, DrevikDraw::DataPane*,
                            ULONG) override
    {
        auto made = std::make_unique<FakeBar>();
        // Differs from the default 70 by 18, so the layout test can tell the two bars apart.
        made->wanted = {90, 20};
        traceBar = made.get();
        bar = std::move(made);
    }
};

TEST(SimpleDataPane, LaneIShowsChannelIAndKeysBeyondTheLanesAreNone)
{
    DataPaneTest::RecordingDataPane pane;
    ASSERT_EQ(S_OK, pane.SetLaneCount(3));
    LONGLONG key = 0;
    // Three lanes make 0 to 2 the valid indexes: lane 2 gives a channel, and lane 3 gives
    // kDrawerNoChannel.
    pane.ChannelOfLane(&key, 2);
    EXPECT_EQ(MakeDrawerChannel(2, 0xC0000000u), key);
    pane.ChannelOfLane(&key, 3);
    EXPECT_EQ(kDrawerNoChannel, key);
    EXPECT_EQ(DrevikDraw::kPaneNoLane, pane.LaneOfChannel(MakeDrawerChannel(5, 0)));
    EXPECT_EQ(1, pane.LaneOfChannel(MakeDrawerChannel(1, 0)));
    // The value -2 comes back unchanged, unlike 5, which lies past the last lane and gives
    // kPaneNoLane.
    EXPECT_EQ(-2, pane.LaneOfChannel(MakeDrawerChannel(-2, 0)));
    pane.FilterChannel(&key, MakeDrawerChannel(2, 4));
    EXPECT_EQ(MakeDrawerChannel(2, 4), key);
    pane.FilterSecondChannel(&key, MakeDrawerChannel(3, 0));
    EXPECT_EQ(kDrawerNoChannel, key);
}

// Members are destroyed in reverse order, so the pane goes first, while the document and the
// sampler it uses still exist.
struct PreviewPaneFixture : ::testing::Test
{
    ComRef<DocumentSource> document = ComRef<DocumentSource>::Adopt(new DocumentSource);
    ComRef<FakeSampler> sampler = ComRef<FakeSampler>::Adopt(new FakeSampler);
    std::unique_ptr<TestPreviewPane> pane;
    size_t messagesBefore = 0;

    void SetUp() override
    {
        // The host application is shared between tests and its message log keeps growing, so the
        // count at the start marks where this test's messages begin.
        messagesBefore = HostTests::TheHost().GetApplication().Messages().size();
        pane = std::make_unique<TestPreviewPane>(static_cast<IHostDataObjectFactory*>(document.Get()));
        // The trace bar is asked for before the window is attached. Tests use both fake bars
        // without a null check, so both must exist when SetUp ends.
        pane->SetPreviewFlags(PreviewDataPane::kWithTraceControl);
        ASSERT_EQ(S_OK, pane->AttachWindow(nullptr, nullptr));
        ASSERT_EQ(S_OK, pane->AttachSource(0, static_cast<IHostPreviewSampler*>(sampler.Get())));
    }
    // The messages shown since the test began.
    std::vector<Host::HostApplication::MessageRecord> Messages()
    {
        auto all = HostTests::TheHost().GetApplication().Messages();
        return {all.begin() + static_cast<std::ptrdiff_t>(messagesBefore), all.end()};
    }
};

TEST_F(PreviewPaneFixture, WithoutASamplerNothingSwitches)
{
    // Passing null takes the sampler away. The bar is disabled at once, but it gets no NoSampler
    // call because the pane is not in a sampling mode.
    pane->AttachSource(0, nullptr);
    EXPECT_TRUE(pane->previewBar->noSamplers.empty()); // still in document view
    EXPECT_FALSE(pane->previewBar->enables.back());
    // Without a sampler the request is ignored: the mode stays at document data and no scratch
    // object is created.
    pane->SetPreviewMode(PreviewDataPane::kSampling, 0, 0);
    EXPECT_EQ(PreviewDataPane::kDocumentData, pane->GetPreviewMode());
    EXPECT_TRUE(document->created.empty());
    EXPECT_EQ(S_FALSE, pane->UpdateWhileSampling());
    EXPECT_EQ(E_FAIL, pane->UpdateWhenStopped());
}

TEST_F(PreviewPaneFixture, SamplingShowsOneScratchObjectAndTheDocumentComesBackAtItsEdge)
{
    EXPECT_TRUE(pane->previewBar->enables.back());
    std::vector<IUnknown*> hooked;
    pane->SetScratchDataHook([&](IUnknown* object) { hooked.push_back(object); });
    // This edge is saved on entering sampling mode. The later change to 99 affects only the
    // scratch view, so 4321 is what returns at the end.
    pane->SetRightEdge(4321);

    pane->SetPreviewMode(PreviewDataPane::kSampling, 0, 0);
    ASSERT_EQ(1u, document->created.size());
    ScratchObject* scratch = document->created[0].Get();
    // The sampler gets its target before it prepares and starts. There is no "start2" entry
    // because useStart is 0.
    EXPECT_EQ((std::vector<std::string>{"attach", "prepare", "start"}), sampler->calls);
    EXPECT_EQ(static_cast<IHostDataSourceDoc*>(scratch), sampler->attached[0]);
    EXPECT_EQ(1, scratch->storages);
    EXPECT_EQ(1u, hooked.size());
    EXPECT_EQ(pane->GetSampledData(), pane->GetDataSource());
    EXPECT_EQ(4321, pane->GetSavedRightEdge());

    sampler->calls.clear();
    // Asking for the current mode again does nothing, so the running sampling is not restarted.
    pane->SetPreviewMode(PreviewDataPane::kSampling, 0, 0);
    EXPECT_TRUE(sampler->calls.empty());

    // Reapplying prepares and starts again with the same scratch object, without a second attach.
    // It is a request and not a state, so the mode still reads kSampling.
    pane->SetPreviewMode(PreviewDataPane::kReapply, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"prepare", "start"}), sampler->calls);
    EXPECT_EQ(1u, document->created.size());
    EXPECT_EQ(PreviewDataPane::kSampling, pane->GetPreviewMode());

    sampler->calls.clear();
    // The two extra arguments reach the sampler's Step as they are, and the pane goes on showing
    // the sampled data.
    pane->SetPreviewMode(PreviewDataPane::kPaused, 3, 4);
    EXPECT_EQ((std::vector<std::string>{"step:3,4"}), sampler->calls);
    EXPECT_EQ(pane->GetSampledData(), pane->GetDataSource());

    sampler->calls.clear();
    pane->SetRightEdge(99);
    // On the way back the sampler gets a step of 0,0 while the scratch object is still attached,
    // and only then the detach.
    pane->SetPreviewMode(PreviewDataPane::kDocumentData, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"step:0,0", "detach"}), sampler->calls);
    EXPECT_EQ(nullptr, pane->GetSampledData());
    EXPECT_EQ(pane->GetPreviewDataProvider(), pane->GetDataSource());
    EXPECT_EQ(4321, pane->GetRightEdge());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(PreviewPaneFixture, AFailedStartShowsOneMessageUnlessItsCodeIsTheSilentOne)
{
    // This code suppresses the message only. The pane stays in sampling mode although the start
    // failed.
    sampler->startResult = kSamplingSilentFailure;
    pane->SetPreviewMode(PreviewDataPane::kSampling, 0, 0);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(PreviewDataPane::kSampling, pane->GetPreviewMode());

    // The second start sequence, with no text of its own.
    sampler->startResult = E_FAIL;
    // QueryStart now succeeds and Start fails without a text, so the pane falls back on its own
    // wording.
    sampler->useStart = 1;
    pane->SetPreviewMode(PreviewDataPane::kReapply, 0, 0);
    ASSERT_EQ(1u, Messages().size());
    EXPECT_EQ(L"Cannot start sampling", Messages()[0].text);
    EXPECT_EQ(KVT::LoadResourceString(GetThisModuleInstance(), 26012, true).ToWString(),
              Messages()[0].caption);
    EXPECT_EQ(0x2010u, Messages()[0].type);

    // The sampler's own reason wins.
    sampler->useStart = 0;
    sampler->startText = L"No device";
    pane->SetPreviewMode(PreviewDataPane::kReapply, 0, 0);
    ASSERT_EQ(2u, Messages().size());
    EXPECT_EQ(L"No device", Messages()[1].text);

    // Restarting after a stop shows nothing.
    EXPECT_EQ(E_FAIL, pane->UpdateWhenStopped());
    EXPECT_EQ(2u, Messages().size());
    sampler->sampling = 1;
    // A sampler that is already running needs no restart, which S_FALSE reports.
    EXPECT_EQ(S_FALSE, pane->UpdateWhenStopped());
}

TEST_F(PreviewPaneFixture, ASamplerGoingInSamplingModeTellsTheBarAndMovesTheScratchObject)
{
    pane->SetPreviewMode(PreviewDataPane::kSampling, 0, 0);
    auto other = ComRef<FakeSampler>::Adopt(new FakeSampler);
    sampler->calls.clear();
    // The scratch object moves from the old sampler to the new one, which is attached but neither
    // prepared nor started here. As there is still a sampler, the bar gets no NoSampler call.
    pane->AttachSource(0, static_cast<IHostPreviewSampler*>(other.Get()));
    EXPECT_EQ((std::vector<std::string>{"detach"}), sampler->calls);
    EXPECT_EQ((std::vector<std::string>{"attach"}), other->calls);
    EXPECT_TRUE(pane->previewBar->noSamplers.empty());

    // Losing the sampler in sampling mode does reach the bar, with a null sampler. The pane only
    // disables the bar and leaves the choice of a mode to it.
    pane->AttachSource(0x5, nullptr);
    EXPECT_EQ(std::vector<IUnknown*>{nullptr}, pane->previewBar->noSamplers) << "the bar's no-sampler call";
    EXPECT_EQ(0, pane->previewBar->firstModes) << "the bar decides what it does";
    EXPECT_FALSE(pane->previewBar->enables.back());
    EXPECT_EQ(nullptr, pane->GetSampler());
}

TEST_F(PreviewPaneFixture, WhileSamplingUpdatesStepTheSampler)
{
    EXPECT_EQ(S_FALSE, pane->UpdateWhileSampling()); // no scratch data yet
    pane->SetPreviewMode(PreviewDataPane::kSampling, 0, 0);
    sampler->calls.clear();
    // Scratch data alone is not enough: while the sampler says it is not sampling, the update
    // returns S_FALSE and makes no step.
    EXPECT_EQ(S_FALSE, pane->UpdateWhileSampling());
    sampler->sampling = 1;
    EXPECT_EQ(S_OK, pane->UpdateWhileSampling());
    EXPECT_EQ((std::vector<std::string>{"step:0,0"}), sampler->calls);
}

TEST_F(PreviewPaneFixture, ANewDocumentSourceDropsTheScratchObject)
{
    pane->SetPreviewMode(PreviewDataPane::kSampling, 0, 0);
    sampler->calls.clear();
    auto next = ComRef<DocumentSource>::Adopt(new DocumentSource);
    // A new document ends the use of the old scratch object with a detach alone, without the 0,0
    // step that a change of mode sends first.
    pane->SetDataSource(0, static_cast<IHostDataObjectFactory*>(next.Get()), nullptr);
    EXPECT_EQ((std::vector<std::string>{"detach"}), sampler->calls);
    EXPECT_EQ(nullptr, pane->GetSampledData());
    // The cast goes through the same interface as the call above, because a COM object with
    // several interfaces can have several IUnknown addresses and the comparison is by address.
    EXPECT_EQ(static_cast<IUnknown*>(static_cast<IHostDataObjectFactory*>(next.Get())),
              pane->GetPreviewDataProvider());
}

// The trace bar takes the left axis column and its own size; the preview bar sits right of
// the data area; both in the row below it.
TEST_F(PreviewPaneFixture, TheBarsSitInTheControlRowWithTheirOwnSizes)
{
    // The outer bounds are 400 wide. The window itself starts 90 further right, at 100, which
    // leaves that strip free for the trace bar.
    pane->SetBounds(OWL::TRect(10, 20, 410, 220));
    ASSERT_FALSE(pane->moves.empty());
    const RECT window = pane->moves.back();
    EXPECT_EQ(10 + 90, window.left) << "the bar is wider than the axis column";
    EXPECT_EQ(410, window.right);
    EXPECT_EQ(OWL::TRect(10, 20, 410, 220), pane->GetBounds()) << "the bounds as given";
    // The test passes the window's size on itself, 410 - 100 = 310 wide, before it reads where the
    // bars were put.
    pane->SetSize(OWL::TSize(window.right - window.left, window.bottom - window.top));
    ASSERT_FALSE(pane->traceBar->bounds.empty());
    const OWL::TRect trace = pane->traceBar->bounds.back();
    const OWL::TRect preview = pane->previewBar->bounds.back();
    EXPECT_EQ(90, trace.right - trace.left);
    EXPECT_EQ(20, trace.bottom - trace.top);
    EXPECT_EQ(70, preview.right - preview.left);
    EXPECT_EQ(18, preview.bottom - preview.top);
    // Bar positions count from the left edge of the data area, so the trace bar runs from -90 to 0
    // and the preview bar starts 5 past the width.
    EXPECT_EQ(-90, trace.left);
    EXPECT_LE(trace.right, 0);
    EXPECT_EQ(pane->GetWidth() + 5, preview.left);
}

TEST_F(PreviewPaneFixture, TheTraceToggleReachesTheHook)
{
    std::vector<bool> shown;
    pane->SetTraceToggleHook([&](bool show, LONG, LONG) { shown.push_back(show); });
    // For command 8 the second argument decides: 1 hides, 2 shows, and 0 does not call the hook,
    // so three commands give two entries.
    pane->OnPreviewCommand(8, 1, 0);
    pane->OnPreviewCommand(8, 2, 0);
    pane->OnPreviewCommand(8, 0, 0);
    EXPECT_EQ((std::vector<bool>{false, true}), shown);
}

TEST(PreviewDataPane, SetBoundsWithoutAPreviewBarLeavesThePane)
{
    // This pane never had a window attached, so it has no bars, and SetBounds must cope with that
    // and move nothing.
    TestPreviewPane pane;
    pane.SetBounds(OWL::TRect(0, 0, 300, 200));
    EXPECT_TRUE(pane.moves.empty());
}

} // namespace PreviewPaneTest
