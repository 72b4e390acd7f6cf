// The detection preview's base over the stand-in host: a preview window over placeholder 1053
// of a dialog page, the document's display settings and recording overlay, and the stand-in
// sampler feeding synthetic data into the preview's scratch object.
#include "base/ResourceString.h"
#include "base/tests/support/WindowShot.h"
#include "host/data/DataDocument.h"
#include "host/data/PreviewSampler.h"
#include "host/data/SyntheticRecording.h"
#include "host/tests/CalcHostSetup.h"
#include "host/tests/FormulaInstall.h"
#include "host/tests/HostEnvironment.h"
#include "hostclient/HUXCommands.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/owl/Dialog.h"
#include "traceplot/EventDrawer.h"
#include "traceplot/GraticuleDrawer.h"
#include "traceplot/PolyLineTraceDrawer.h"
#include "traceplot/PreviewPaneBase.h"
#include "traceplot/ShadeColour.h"
#include "traceplot/tests/ControlWindowTestSupport.h"

#include <gtest/gtest.h>

namespace PreviewPaneBaseTest {

// The template must contain a control with the id kPlaceholderId, because PlaceholderRect takes
// the expected window position from that control.
constexpr int kPreviewPage = 3200;
// LanePixels counts exact matches, so the trace, the grid and the event line colour have to stay
// different from one another. The drawers are given the address of these constants, which stay
// alive for the whole run.
const COLORREF kPreviewTrace = RGB(0, 0, 160);
const COLORREF kPreviewGrid = RGB(90, 140, 200);

// Two channels of action potentials, two records of 1 s at 10 kHz.
ComRef<Host::DataFile> SyntheticFile()
{
    // The recipe fills channel 0 only as far as this function relies on it; the second channel is
    // added by hand below.
    Host::SyntheticRecipe recipe;
    recipe.records = 2;
    recipe.eventRate = 6.0;
    Host::Recording recording = Host::GenerateSynthetic(recipe).recording;
    // The unit is volts because UpdatePreview gives its axis range in volts.
    recording.channels[0].unit = Host::SplitUnit(L"V");
    recording.channels.push_back({L"Im", Host::SplitUnit(L"nA")});
    // Each record needs one sample vector per channel, as long as that of channel 0. Adding a
    // channel above without this loop would leave the records a vector short.
    for (auto& record : recording.records)
        record->samples.push_back(std::vector<float>(record->samples[0].size(), 0.0f));
    return ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)));
}

// Grid and trace on lane 0, and the events of a detector's object when one is given.
class TestPreview : public ExtLib::PreviewPaneBase
{
public:
    int updates = 0;
    // A negative number means no event drawer; 0 already counts as an object. Set it before
    // UpdatePreview runs, since it is read only there.
    LONG eventObject = -1;

    HRESULT UpdatePreview() override
    {
        // Needs an earlier Init, as the window is used without a null check. The drawers are
        // removed first, so that a second call again ends with two drawers, or three with a
        // detector, instead of adding to the old ones.
        ++updates;
        DrevikDraw::PreviewDataWinWButtons* window = GetPreviewWindow();
        window->RemoveAllDrawers();
        // The ComRef from MakeDrawer is a temporary that ends with this statement, so the drawer
        // lives on only through the references the window and its lane take.
        window->AddDrawer(
            0, 0, DrevikDraw::MakeDrawer<DrevikDraw::GraticuleDrawer>(0, 0, 0, 0, &kPreviewGrid).Get());
        window->AddDrawer(
            0, 0, DrevikDraw::MakeDrawer<DrevikDraw::PolyLineTraceDrawer>(0, 0, 1, &kPreviewTrace).Get());
        if (eventObject >= 0)
            window->AddDrawer(0, 0,
                              DrevikDraw::MakeDrawer<DrevikDraw::EventDrawer>(
                                  0, MakeDrawerChannel(eventObject, kRefKindObject))
                                  .Get());
        // The recording's range in volts: +40 mV at the top, -80 mV at the bottom.
        const double range[2] = {0.04, -0.08};
        // The range comes before InvalidateDrawers and RefreshPanes, so that the drawers are
        // refreshed with the new scale and not the one before it.
        ApplyAxisRange(0, range);
        window->GetLane(0)->InvalidateDrawers(0); // the axis scale to the drawers
        window->RefreshPanes();
        return S_OK;
    }
};

// Members are built from top to bottom and destroyed in reverse: the file comes before the
// document made from it, and the preview goes before the page that is the parent of its window.
// Keep this order when adding members.
struct PreviewFixture : ::testing::Test
{
    ComRef<Host::DataFile> file = SyntheticFile();
    ComRef<Host::DataDocument> document = ComRef<Host::DataDocument>::Adopt(new Host::DataDocument(file));
    // This makes only the C++ object; the dialog's window comes with Create in SetUp. Init needs
    // that window to exist if it is to make the preview window at once.
    OWL::TDialog page{nullptr, kPreviewPage};
    TestPreview preview; // after the page: it deletes its window first
    // The message list belongs to the host shared by the tests, so each test remembers its length
    // at the start and looks only at what was added later.
    size_t messagesBefore = 0;

    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on the
        // page's window.
        ASSERT_TRUE(page.Create());
        messagesBefore = HostTests::TheHost().GetApplication().Messages().size();
    }
    // Document and Source hand out borrowed pointers without adding a reference. They are good
    // only as long as the fixture's own members.
    IUnknown* Document() { return static_cast<IHostDataDocument*>(document.Get()); }
    IUnknown* Source() { return static_cast<IHostDataFile*>(file.Get()); }
    OWL::TRect PlaceholderRect()
    {
        // The rectangle is read in screen coordinates and then mapped, as two points, into the
        // page's client coordinates, in which the tests compare it with the preview window's
        // bounds.
        RECT r{};
        ::GetWindowRect(::GetDlgItem(page.GetHandle(), ExtLib::PreviewPaneBase::kPlaceholderId), &r);
        ::MapWindowPoints(nullptr, page.GetHandle(), reinterpret_cast<POINT*>(&r), 2);
        return OWL::TRect(r.left, r.top, r.right, r.bottom);
    }
    std::vector<Host::HostApplication::MessageRecord> Messages()
    {
        // Copies the tail of the list, empty when nothing was added. This relies on the list not
        // getting shorter during a test; otherwise the start would lie past the end.
        auto all = HostTests::TheHost().GetApplication().Messages();
        return {all.begin() + static_cast<std::ptrdiff_t>(messagesBefore), all.end()};
    }
    // Pixels of a colour over the preview's lane 0, as the window shows it now.
    static int LanePixels(DrevikDraw::PreviewDataWinWButtons& window, COLORREF colour)
    {
        // Takes one picture and then looks up the lane's coordinates in it directly. The right and
        // bottom edges are excluded, and a blended pixel does not count, since only an equal
        // colour adds 1.
        const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(window.GetHandle());
        const OWL::TRect lane = window.GetLane(0)->GetRect();
        int count = 0;
        for (int y = lane.top; y < lane.bottom; ++y)
            for (int x = lane.left; x < lane.right; ++x)
                count += picture.Pixel(x, y) == colour;
        return count;
    }
    // A host object whose formula is a detector on channel 1: its events are the spikes'
    // peaks above 0 V.
    LONG DetectorObject()
    {
        // The host is prepared for calculation before a formula is installed. The checks below are
        // EXPECT and not ASSERT because ASSERT can only be used in functions returning void.
        HostTests::PrepareCalcHost();
        ComRef<IHostDocumentInfo> info;
        EXPECT_EQ(S_OK, file->QueryInterface(IID_IHostDocumentInfo, info.OutVoid()));
        LONGLONG reference = 0;
        EXPECT_EQ(S_OK, info->CreateObject(0, 0, 0, nullptr, &reference));
        EXPECT_EQ(S_OK, HostTests::InstallFormula(HostTests::TheHost().GetFramework(),
                                                  static_cast<IHostDataFile*>(file.Get()), reference,
                                                  L"TPeak(ch1, 0)"));
        // The object number is the low 32 bits of the reference: 0x200000007, for example, gives
        // 7. UpdatePreview puts that number into the event drawer's channel.
        return static_cast<LONG>(reference & 0xFFFFFFFF);
    }
    // The preview showing record 0 with its drawers, sized over the placeholder.
    DrevikDraw::PreviewDataWinWButtons& ShowPreview()
    {
        // Init has to come first because it makes the window the other calls work on. The zoom of
        // 25 ticks per pixel is what the picture test's widths are based on. The returned
        // reference ends with the next Init, which replaces the window.
        preview.Init(Document(), Source(), &page);
        preview.ShowRecord(0);
        preview.UpdatePreview();
        preview.ZoomTo(MakeHostPosition(0, 0), 25.0);
        ControlWindowTest::Pump();
        return *preview.GetPreviewWindow();
    }
};

TEST_F(PreviewFixture, InitKeepsSixteenChannelsAndTheDocumentsDisplaySettings)
{
    // Init reads the display settings, so they are all set before it; a later change shows only
    // after another Init.
    document->SetDisplayMode(3);
    Host::DisplayValues& values = document->GetDisplayValuesObject();
    values.Set(kDisplayKeyBackgroundColour, 0x00050004); // host colour 4: blue
    values.Set(kDisplayKeyGridColour, 42);
    values.Set(kDisplayKeyGridShown, 0);

    preview.Init(Document(), Source(), &page);
    EXPECT_EQ(16, preview.GetChannelCount()) << "two channels keep sixteen";
    EXPECT_EQ(RGB(0, 0, 255), preview.GetBackground());
    EXPECT_EQ(42, preview.GetPreviewValue());
    EXPECT_FALSE(preview.GetFlag());
    DrevikDraw::PreviewDataWinWButtons* window = preview.GetPreviewWindow();
    ASSERT_NE(nullptr, window);
    EXPECT_NE(nullptr, window->GetHandle()) << "the page exists, so the window is made";
    // The display mode is in the low byte of the label mode; the mask leaves the higher bits out
    // of the comparison.
    EXPECT_EQ(3u, window->GetTimeLabelState().mode & 0xFFu);
    EXPECT_EQ(nullptr, preview.GetOverlay()) << "no recording source";

    // A second Init replaces the window and reads the settings again.
    values.Set(kDisplayKeyGridShown, 5);
    // The value 5 shows that the grid flag is on for a nonzero value other than 1. The local
    // window pointer belongs to the first Init and must not be used from here on.
    preview.Init(Document(), Source(), &page);
    EXPECT_NE(nullptr, preview.GetPreviewWindow());
    EXPECT_TRUE(preview.GetFlag());
}

TEST_F(PreviewFixture, ShowRecordMapsThroughTheSourceAndLiesOverThePlaceholder)
{
    // With a null source there is nothing to map record 1 through, so the preview falls back to
    // record 0 but is still placed over the placeholder.
    preview.Init(Document(), nullptr, &page);
    preview.ShowRecord(1);
    EXPECT_EQ(0, preview.GetCurrentRecord()) << "without a source: record 0";
    EXPECT_EQ(PlaceholderRect(), preview.GetPreviewWindow()->GetBounds());

    preview.Init(Document(), Source(), &page);
    preview.ShowRecord(1);
    EXPECT_EQ(1, preview.GetCurrentRecord());
    EXPECT_EQ(PlaceholderRect(), preview.GetPreviewWindow()->GetBounds());
}

TEST_F(PreviewFixture, AStoppedRecordingSourceIsDrawnOverThePreview)
{
    auto recorder = ComRef<Host::PreviewSampler>::Adopt(new Host::PreviewSampler);
    document->SetRecordingSource(ComRef<IUnknown>(static_cast<IHostRecordingSource*>(recorder.Get())));
    // Sampling, or without a record: no overlay.
    preview.Init(Document(), Source(), &page);
    EXPECT_EQ(nullptr, preview.GetOverlay());

    ComRef<IUnknown> scratch;
    // The recorder needs somewhere to put its data: a scratch object from the file, reached
    // through its IHostDataSourceDoc interface.
    ASSERT_EQ(S_OK, file->CreateDataObject(nullptr, scratch.Out()));
    ComRef<IHostDataSourceDoc> sink;
    ASSERT_EQ(S_OK, scratch->QueryInterface(IID_IHostDataSourceDoc, sink.OutVoid()));
    ASSERT_EQ(S_OK, recorder->Attach(0, sink.Get()));
    int second = 0;
    ASSERT_EQ(S_OK, recorder->QueryStart(0, &second, nullptr));
    // Init decides about the overlay from the recorder's state at that moment, so each change of
    // state here is followed by a new Init.
    preview.Init(Document(), Source(), &page);
    EXPECT_EQ(nullptr, preview.GetOverlay()) << "still sampling";

    recorder->Stop();
    preview.Init(Document(), Source(), &page);
    ASSERT_NE(nullptr, preview.GetOverlay());
    // The literal is unsigned, hence the cast: as a LONG it is the negative number with only the
    // top bit set.
    EXPECT_EQ(static_cast<LONG>(0x80000000u), recorder->DisplayMode());
    EXPECT_EQ(preview.GetOverlay(), preview.GetPreviewWindow()->GetSampler());
    // Hiding takes the overlay off the window only. The preview keeps the object, so showing it
    // again puts back the same one.
    preview.ShowOverlay(false);
    EXPECT_EQ(nullptr, preview.GetPreviewWindow()->GetSampler());
    preview.ShowOverlay(true);
    EXPECT_EQ(preview.GetOverlay(), preview.GetPreviewWindow()->GetSampler());
}

TEST_F(PreviewFixture, TheStandInSamplerSwitchesThePreviewBetweenDocumentAndLiveData)
{
    DrevikDraw::PreviewDataWinWButtons& window = ShowPreview();
    auto sampler = ComRef<Host::PreviewSampler>::Adopt(new Host::PreviewSampler);
    ASSERT_EQ(S_OK, window.AttachSource(0, static_cast<IHostPreviewSampler*>(sampler.Get())));
    // Remembered before live mode, to compare with the edge after the return to the document.
    const LONGLONG edge = window.GetRightEdge();

    window.SetPreviewMode(DrevikDraw::PreviewDataPane::kSampling, 0, 0);
    // A borrowed pointer, used later only to compare identity. It must not be used once the window
    // is back on document data, where GetSampledData is null.
    IUnknown* scratch = window.GetSampledData();
    ASSERT_NE(nullptr, scratch);
    EXPECT_EQ(1, sampler->Starts());
    EXPECT_TRUE(sampler->IsSamplingNow());
    ASSERT_NE(nullptr, sampler->GetTarget());
    EXPECT_NE(nullptr, sampler->GetTarget()->GetStorage()) << "the scratch object has its storage";

    // Again: nothing; re-applied: a restart into the same scratch object.
    window.SetPreviewMode(DrevikDraw::PreviewDataPane::kSampling, 0, 0);
    EXPECT_EQ(1, sampler->Starts());
    EXPECT_EQ(1, sampler->Prepares());
    window.SetPreviewMode(DrevikDraw::PreviewDataPane::kReapply, 0, 0);
    EXPECT_EQ(2, sampler->Starts());
    EXPECT_EQ(scratch, window.GetSampledData());
    // The restart goes on in the same scratch object without emptying it: after two starts it
    // holds two records.
    EXPECT_EQ(2, sampler->GetTarget()->GetRecording().records.size());

    // One update brings one step of data into the newest record, so its length is exactly
    // kStepTicks.
    EXPECT_EQ(S_OK, window.UpdateWhileSampling());
    EXPECT_EQ(Host::PreviewSampler::kStepTicks,
              sampler->GetTarget()->GetRecording().records.back()->LengthTicks());

    window.SetPreviewMode(DrevikDraw::PreviewDataPane::kDocumentData, 0, 0);
    EXPECT_EQ(nullptr, window.GetSampledData());
    EXPECT_EQ(edge, window.GetRightEdge()) << "the document at its saved right edge";
    EXPECT_TRUE(Messages().empty());
}

TEST_F(PreviewFixture, AFailedStartOfTheStandInSamplerShowsOneMessageUnlessSilent)
{
    DrevikDraw::PreviewDataWinWButtons& window = ShowPreview();
    auto sampler = ComRef<Host::PreviewSampler>::Adopt(new Host::PreviewSampler);
    window.AttachSource(0, static_cast<IHostPreviewSampler*>(sampler.Get()));
    // This code marks a start that failed without a message: the host's list stays empty although
    // sampling is not running.
    sampler->SetStartFailure(kSamplingSilentFailure);
    window.SetPreviewMode(DrevikDraw::PreviewDataPane::kSampling, 0, 0);
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(sampler->IsSamplingNow());

    sampler->SetStartFailure(E_ACCESSDENIED);
    // The window is still in sampling mode after the failed start, so kReapply is used to force a
    // new attempt.
    window.SetPreviewMode(DrevikDraw::PreviewDataPane::kReapply, 0, 0);
    // Exactly one message for both attempts together, which also shows that the silent one added
    // nothing afterwards.
    ASSERT_EQ(1u, Messages().size());
    EXPECT_EQ(L"Cannot start sampling", Messages()[0].text);
    // The caption is loaded from the module's string table, so the test follows a change of the
    // resource text.
    EXPECT_EQ(KVT::LoadResourceString(GetThisModuleInstance(), 26012, true).ToWString(),
              Messages()[0].caption);

    // Detaching the sampler while in live mode tells the bar.
    ASSERT_NE(nullptr, window.GetPreviewControl());
    EXPECT_TRUE(window.GetPreviewControl()->IsEnabled());
    window.AttachSource(0, nullptr);
    EXPECT_FALSE(window.GetPreviewControl()->IsEnabled());
    EXPECT_EQ(nullptr, sampler->GetTarget());
}

TEST_F(PreviewFixture, PicturesOfTheRecordingAndOfLiveSamplingOverThePlaceholder)
{
    // Set before ShowPreview, which calls UpdatePreview; any later and the event drawer would be
    // missing from the lane.
    preview.eventObject = DetectorObject();
    DrevikDraw::PreviewDataWinWButtons& window = ShowPreview();
    ::RedrawWindow(page.GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ControlWindowTest::Pump();
    EXPECT_TRUE(TestSupport::SaveWindowShot(page.GetHandle(), L"traceplot_preview_recording"));
    EXPECT_EQ(PlaceholderRect(), window.GetBounds());
    EXPECT_EQ(3u, window.GetLane(0)->GetDrawerCount());
    // The grid's major lines in its own colour, and the trace over them.
    const COLORREF majorGrid = DrevikDraw::ShadeColour(kPreviewGrid, 0.15);
    const int lane = window.GetLane(0)->GetRect().Height();
    // Counts are compared with the lane's height: a full vertical line one pixel wide gives one
    // height, so this asks for more than two such lines.
    EXPECT_GT(LanePixels(window, majorGrid), 2 * lane) << "major grid lines";
    EXPECT_GT(LanePixels(window, kPreviewTrace), 240) << "a trace over the 244 pixels of the record";
    EXPECT_GT(LanePixels(window, DrevikDraw::EventDrawer::kLineColour), lane) << "the detector's events";

    auto sampler = ComRef<Host::PreviewSampler>::Adopt(new Host::PreviewSampler);
    window.AttachSource(0, static_cast<IHostPreviewSampler*>(sampler.Get()));
    window.SetPreviewMode(DrevikDraw::PreviewDataPane::kSampling, 0, 0);
    ASSERT_TRUE(sampler->IsSamplingNow());
    // At 25 ticks per pixel 6000 ticks are 240 pixels wide, which is why the live trace is
    // expected to have more than 200 pixels and not 240 as above.
    ASSERT_EQ(S_OK, sampler->Feed(6000));
    EXPECT_EQ(window.GetSampledData(), window.GetDataSource());
    LONGLONG extent = 0;
    ASSERT_NE(nullptr, window.GetPixMap());
    window.GetPixMap()->GetExtent(&extent);
    EXPECT_EQ(6000 / 25, extent) << "the live record in the preview's pixel map";
    ::RedrawWindow(page.GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ControlWindowTest::Pump();
    EXPECT_TRUE(TestSupport::SaveWindowShot(page.GetHandle(), L"traceplot_preview_sampling"));
    EXPECT_GT(LanePixels(window, majorGrid), 2 * lane);
    EXPECT_GT(LanePixels(window, kPreviewTrace), 200) << "the live trace";
    EXPECT_GT(LanePixels(window, DrevikDraw::EventDrawer::kLineColour), lane)
        << "the detector's events in the live data: the scratch data has the file's formula objects";
    EXPECT_EQ(3u, window.GetLane(0)->GetDrawerCount()) << "the drawers stay for the live data";
}

// The references a drawn event drawer takes (on its window's pixel map, the data file, the
// detector's event enumerator) go with the window, and the drawer with its last holder.
TEST_F(PreviewFixture, AnEventDrawerGoesWithItsWindowExactlyOnce)
{
    // Reads the reference count without changing it: at 3, AddRef makes it 4 and Release returns
    // 3. The object must still be alive.
    const auto refs = [](IUnknown* object) {
        object->AddRef();
        return object->Release();
    };
    const LONG object = DetectorObject();
    // Taken after DetectorObject, so that references kept by the installed formula are part of the
    // baseline and do not look like a leak at the end.
    const ULONG fileRefs = refs(Source());
    auto events =
        DrevikDraw::MakeDrawer<DrevikDraw::EventDrawer>(0, MakeDrawerChannel(object, kRefKindObject));
    {
        // A preview of its own, because the fixture's lives until the test is over; the closing
        // brace destroys this one and its window while the counts can still be read.
        TestPreview other;
        other.Init(Document(), Source(), &page);
        other.ShowRecord(0);
        other.UpdatePreview();
        DrevikDraw::PreviewDataWinWButtons& window = *other.GetPreviewWindow();
        ASSERT_EQ(S_OK, window.AddDrawer(0, 0, events.Get()));
        EXPECT_EQ(3u, refs(events.Get())) << "the test, the lane and the window's list";
        ::RedrawWindow(window.GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        ControlWindowTest::Pump();
        // The drawer takes its references when it draws, so without this proof of a real paint the
        // counts below would show little.
        EXPECT_GT(LanePixels(window, DrevikDraw::EventDrawer::kLineColour), 0) << "the events were drawn";
    }
    EXPECT_EQ(1u, refs(events.Get())) << "only the test's reference is left";
    // Releases the last reference, and the drawer with it, before the file's count is compared
    // with the baseline.
    events = {};
    EXPECT_EQ(fileRefs, refs(Source())) << "nothing the drawer or the window took is kept";
}

} // namespace PreviewPaneBaseTest
