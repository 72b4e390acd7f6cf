// How the data pane paints with recording drawers over the stand-in's pixel map: a paint with
// nothing marked only copies the bitmaps, records are drawn from the recording's first pixel,
// a pane without lanes shows its empty background, scrolls shift or redraw, and a changed
// comment redraws only the columns around it.
#include "hostclient/tests/TestComment.h"
#include "traceplot/tests/DataPaneTestSupport.h"
#include "traceplot/tests/TraceplotTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using DataPaneTest::RecordingDataPane;
using TraceplotTest::Canvas;
using TraceplotTest::DrawCall;

namespace {

// The first and last columns are the border, so the data area runs from x 1 up to but not
// including x 201. Pixel p of the recording therefore stands at x = p + 201 - right edge, which
// the expected positions below rely on.
constexpr int kDrawWidth = 202; // 200 pixels in view
constexpr int kDrawHeight = 120;
const COLORREF kTraceBlue = RGB(0, 0, 255);

// Drawers and objects write through raw pointers into calls and log. The tests keep their panes in
// local variables, so a pane is destroyed before these members. Each test gets a new fixture and
// starts with both lists empty.
struct DrawFixture : ::testing::Test
{
    ComRef<Host::DataFile> file = DataPaneTest::TwoRecordFile();
    ComRef<IPaneDataSource> source = file->CreatePaneDataSource();
    std::vector<DrawCall> calls;
    std::vector<std::string> log;

    // Lanes showing a trace drawer each, at one tick a pixel: records of 200 and 100 pixels.
    std::unique_ptr<RecordingDataPane> MakePane(int lanes)
    {
        auto pane = std::make_unique<RecordingDataPane>(source.Get());
        pane->SetLaneCount(lanes);
        pane->SetSize(OWL::TSize(kDrawWidth, kDrawHeight));
        // Drawer ids are the lane number plus one, and every drawer reports into the same calls
        // list, so a test can clear that list and see whether any drawer ran since.
        for (int lane = 0; lane < lanes; ++lane)
            pane->AddDrawer(lane, 0,
                            DrevikDraw::MakeDrawer<TraceplotTest::TestDrawer>(lane + 1, 0, &calls,
                                                                              TraceplotTest::Picture::Trace)
                                .Get());
        pane->SetScale({1, 1}, nullptr, false);
        // The 1 is the number that appears in the object's log entries, as in "scrolled:1/4". The
        // pointer is handed over by address and the test never deletes the object.
        IInteractiveObject* object = new DataPaneTest::LoggingObject(&log, 1);
        pane->AddObjectTake(&object, 0, 0);
        return pane;
    }
    static int BluePixels(Canvas& canvas, const OWL::TRect& rect)
    {
        // Counts exact colour matches over a half-open rectangle: the right column and bottom row
        // are not included.
        int blue = 0;
        for (int x = rect.left; x < rect.right; ++x)
            for (int y = rect.top; y < rect.bottom; ++y)
                blue += canvas.Pixel(x, y) == kTraceBlue;
        return blue;
    }
    // Every layer of every pane left with nothing to draw.
    static void ForgetRanges(RecordingDataPane& pane)
    {
        // Building a pane and placing its right edge leave layers marked. Calling this directly
        // before the step under test means that whatever is marked afterwards came from that step.
        pane.GetTimeScale()->ResetLayers(DrevikDraw::ChildPaneBase::kResetForce);
        for (int lane = 0; lane < pane.GetLaneCount(); ++lane)
            pane.GetLane(lane)->ResetLayers(DrevikDraw::ChildPaneBase::kResetForce);
    }
};

} // namespace

// The first paint has to call the drawers, the second has to give the same picture without them.
// Comparing the two blue counts shows that the second picture came from stored pixels.
TEST_F(DrawFixture, APaintWithNothingMarkedOnlyCopiesTheBitmaps)
{
    auto pane = MakePane(1);
    pane->SetRightEdge(250);
    // Adding a drawer leaves an update pending. The first flush reports that it had work, the
    // second that none is left.
    ASSERT_NE(pane->GetPendingUpdates(), 0u) << "the drawer added";
    EXPECT_TRUE(pane->FlushPendingUpdates());
    EXPECT_EQ(pane->GetPendingUpdates(), 0u);
    EXPECT_FALSE(pane->FlushPendingUpdates()) << "nothing left, in the pane or its pixel map";
    const OWL::TRect all(0, 0, kDrawWidth, kDrawHeight);
    const OWL::TRect lane = pane->GetLane(0)->GetRect();
    Canvas canvas(kDrawWidth, kDrawHeight);
    pane->Paint(canvas.dc, all, nullptr);
    ASSERT_FALSE(calls.empty());
    const int drawn = BluePixels(canvas, lane);
    EXPECT_GT(drawn, 100);
    EXPECT_FALSE(pane->IsLayoutPending());

    calls.clear();
    // A fresh canvas is needed here: on the first one, the old trace would still be counted even
    // if the second paint copied nothing.
    Canvas again(kDrawWidth, kDrawHeight);
    pane->Paint(again.dc, all, nullptr);
    EXPECT_TRUE(calls.empty()) << "no drawer is called";
    EXPECT_EQ(BluePixels(again, lane), drawn) << "the bitmaps were copied";
    // Objects take part in both paints, so the log holds two entries of each kind although the
    // drawers ran for the first paint alone.
    EXPECT_EQ(DataPaneTest::EntriesOf(log, "paint").size(), 2u);
    EXPECT_EQ(DataPaneTest::EntriesOf(log, "draw").size(), 2u);

    // Painting switched off draws nothing at all.
    pane->SetPaintEnabled(false);
    // Without this refresh the check would prove nothing, because a paint with nothing marked
    // calls no drawer anyway.
    pane->RefreshPanes();
    pane->Paint(again.dc, all, nullptr);
    EXPECT_TRUE(calls.empty());
}

TEST_F(DrawFixture, DrawDataFromBeforeTheRecordingStartsAtItsFirstPixel)
{
    auto pane = MakePane(1);
    // The view shows pixels -100 to 100: pixel 0 stands at x 101.
    pane->SetRightEdge(100);
    pane->RefreshPanes();
    Canvas canvas(kDrawWidth, kDrawHeight);
    pane->DrawData(canvas.dc, 0, OWL::TRect(1, 0, kDrawWidth - 1, kDrawHeight), 1, kDrawWidth - 1);
    ASSERT_FALSE(calls.empty());
    for (const DrawCall& call : calls) {
        EXPECT_EQ(call.position.record, 0);
        // Holds wherever a call starts: one whose first pixel is 0 has its origin at x 101, one
        // starting at pixel 40 has it at x 141. Record 0 begins at pixel 0, so the offset in the
        // record equals the first pixel.
        EXPECT_EQ(call.xOrigin - call.first, 101) << "pixel 0 at x 101";
        EXPECT_EQ(call.position.offset, call.first);
        EXPECT_EQ(call.flags & 0xFF000000u, 0x0E000000u) << "a recorded record, into the bitmaps";
    }
    const OWL::TRect lane = pane->GetLane(0)->GetRect();
    // DrawData put the trace into the lane's bitmaps, so it has to be copied to the canvas before
    // pixels can be counted. Columns 101 to 200 show pixels 0 to 99.
    pane->BlitLanes(canvas.dc);
    EXPECT_GT(BluePixels(canvas, OWL::TRect(101, lane.top, 201, lane.bottom)), 100);
}

TEST_F(DrawFixture, APaneWithoutLanesShowsItsBackgroundAndTheEmptyBand)
{
    // Built directly instead of through MakePane, so it has neither lanes nor drawers. Both ways
    // of painting, DrawData and PaintBackground, must give the same result.
    RecordingDataPane pane(source.Get());
    pane.SetSize(OWL::TSize(kDrawWidth, kDrawHeight));
    const COLORREF background = RGB(20, 30, 90);
    pane.SetBackground(background);
    const int bottom = 1 + pane.GetDataAreaHeight();
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        // White differs from the background set above, so a pixel still white at the end was not
        // painted over.
        Canvas canvas(kDrawWidth, kDrawHeight, RGB(255, 255, 255));
        if (full)
            pane.PaintBackground(canvas.dc, OWL::TRect(0, 0, kDrawWidth, kDrawHeight), nullptr);
        else
            pane.DrawData(canvas.dc, 0, OWL::TRect(0, 0, kDrawWidth, kDrawHeight), 1, kDrawWidth - 1);
        int back = 0, band = 0, other = 0;
        for (int x = 1; x < kDrawWidth - 1; ++x)
            for (int y = 1; y < bottom; ++y) {
                const COLORREF c = canvas.Pixel(x, y);
                back += c == background;
                band += c == DrevikDraw::DrawPreTriggerBackground::kHatchColour;
                // Anything that is neither background nor hatch counts as other. Zero of these
                // means the two colours cover the whole data area without a gap.
                other += c != background && c != DrevikDraw::DrawPreTriggerBackground::kHatchColour;
            }
        EXPECT_GT(back, 1000);
        EXPECT_GT(band, 1000);
        EXPECT_EQ(other, 0);
        EXPECT_EQ(canvas.Pixel(0, 10), RGB(255, 255, 255)) << "the border column is left alone";
        EXPECT_EQ(canvas.Pixel(100, bottom + 1), RGB(255, 255, 255)) << "below the data area";
        if (full)
            TestSupport::SaveShot(canvas.picture, L"data_pane_without_lanes");
    }
    EXPECT_TRUE(calls.empty());
}

TEST_F(DrawFixture, ScrollsShiftTheLayersOrRedrawEverything)
{
    auto pane = MakePane(1);
    pane->SetRightEdge(250);
    DrevikDraw::ChannelPane* lane = pane->GetLane(0);
    const OWL::TRect rect = lane->GetRect();

    ForgetRanges(*pane);
    log.clear();
    // A scroll by 10 moves the kept picture to the right and uncovers ten columns at the lane's
    // left edge. The object is told once, with 4 after the slash; the full redraw below gives 8.
    pane->ScrollByPixels(10);
    EXPECT_EQ(DataPaneTest::EntriesOf(log, "scrolled"), std::vector<std::string>{"scrolled:1/4"});
    EXPECT_EQ(lane->GetLayer(0).invalid, OWL::TRect(rect.left, rect.top, rect.left + 10, rect.bottom))
        << "only the uncovered strip";

    ForgetRanges(*pane);
    log.clear();
    // One pixel more than the 200 in view, so no column of the old picture can be reused and every
    // layer is marked over the whole lane.
    pane->ScrollByPixels(-201);
    EXPECT_EQ(DataPaneTest::EntriesOf(log, "scrolled"), std::vector<std::string>{"scrolled:1/8"});
    for (int layer = 0; layer < DrevikDraw::ChildPaneBase::kLayerCount; ++layer) {
        SCOPED_TRACE(layer);
        EXPECT_EQ(lane->GetLayer(layer).invalid, rect);
        EXPECT_TRUE(lane->GetLayer(layer).IsMarked());
    }
    EXPECT_EQ(pane->GetTimeScale()->GetLayer(0).invalid, pane->GetTimeScale()->GetRect());
}

TEST_F(DrawFixture, AChangedCommentRedrawsOnlyTheColumnsAroundIt)
{
    auto pane = MakePane(2);
    pane->SetRightEdge(200);
    // Record 0, tick 50: pixel 50 at x 50 + 202 - 1 - 200 = 51.
    const auto comment = [](LONG channel, LONG record, LONG tick) {
        auto made =
            ComRef<HostClientTests::TestComment>::Adopt(HostClientTests::TestComment::Make(0, channel));
        made->SetRecord(record);
        made->SetTickOffset(tick);
        return made;
    };
    ForgetRanges(*pane);
    // The temporary comment lives until the end of the full expression, so the face pointer stays
    // valid throughout the call. Channel 1 belongs to lane 1.
    ASSERT_EQ(pane->OnCommentChanged(0, comment(1, 0, 50)->GetFirstFace()), S_OK);
    const int half = pane->GetCommentMarkHalfWidth();
    // With a half width of zero the expected rectangle below would be empty and the comparison
    // would say little. A half width of 4, for example, marks x 47 up to 55.
    ASSERT_GT(half, 0);
    const OWL::TRect lane1 = pane->GetLane(1)->GetRect();
    EXPECT_EQ(pane->GetLane(1)->GetLayer(0).invalid,
              OWL::TRect(51 - half, lane1.top, 51 + half, lane1.bottom));
    EXPECT_TRUE(pane->GetLane(0)->GetLayer(0).invalid.IsEmpty()) << "the other lane keeps its pixels";
    EXPECT_TRUE(pane->GetTimeScale()->GetLayer(0).invalid.IsEmpty());

    // Without a channel: the time scale and every lane.
    ForgetRanges(*pane);
    // Tick 150 of record 0 stands at x 150 + 202 - 1 - 200 = 151.
    pane->OnCommentChanged(0, comment(-1, 0, 150)->GetFirstFace());
    EXPECT_EQ(pane->GetLane(0)->GetLayer(0).invalid.left, 151 - half);
    EXPECT_EQ(pane->GetLane(0)->GetLayer(0).invalid.right, 151 + half);
    EXPECT_EQ(pane->GetTimeScale()->GetLayer(0).invalid.left, 151 - half);

    // Out of view, on no lane, or without a data area: nothing.
    ForgetRanges(*pane);
    // Record 0 fills pixels 0 to 199, so tick 60 of record 1 lies at pixel 260 or later, past the
    // right edge at 200. The next call names channel 5, which neither lane shows.
    pane->OnCommentChanged(0, comment(-1, 1, 60)->GetFirstFace());
    pane->OnCommentChanged(0, comment(5, 0, 50)->GetFirstFace());
    for (int lane = 0; lane < 2; ++lane)
        EXPECT_TRUE(pane->GetLane(lane)->GetLayer(0).invalid.IsEmpty());
    // A width of 2 leaves just the two border columns. The marks are cleared again after resizing
    // so that they can't be mistaken for the comment's.
    pane->SetSize(OWL::TSize(2, kDrawHeight));
    ForgetRanges(*pane);
    pane->OnCommentChanged(0, comment(-1, 0, 50)->GetFirstFace());
    for (int lane = 0; lane < 2; ++lane)
        EXPECT_TRUE(pane->GetLane(lane)->GetLayer(0).invalid.IsEmpty());
}

TEST_F(DrawFixture, NewDataRedrawsOneLayerOfTheLanesAsked)
{
    auto pane = MakePane(2);
    // The view ends inside record 0, so its run reaches the right edge.
    pane->SetRightEdge(150);
    // A list of its own keeps these drawers apart from the ones MakePane added, so calls can show
    // that layer 0 was left alone.
    std::vector<DrawCall> layerCalls;
    for (int lane = 0; lane < 2; ++lane)
        pane->AddDrawer(lane, DrevikDraw::ChildPaneBase::kAddOwnBitmap,
                        DrevikDraw::MakeDrawer<TraceplotTest::TestDrawer>(10 + lane, 512, &layerCalls).Get());
    ForgetRanges(*pane);
    calls.clear();

    // Lane 1 alone, into the bitmaps (no DC), left open for the next block.
    pane->DrawNewData(2, false, 0, nullptr, 1, true);
    ASSERT_FALSE(layerCalls.empty());
    for (const DrawCall& call : layerCalls) {
        // Ids are 10 plus the lane, so 11 means lane 1. The next check requires both bits of the
        // mask and leaves the other flags open.
        EXPECT_EQ(call.id, 11);
        EXPECT_EQ(call.flags & 0x04400000u, 0x04400000u);
    }
    EXPECT_TRUE(calls.empty()) << "layer 0 is not drawn";
    // With the second argument false the layer stays marked over the whole lane, ready for more
    // data. The completing call below clears the mark.
    EXPECT_EQ(pane->GetLane(1)->GetLayer(2).invalid, pane->GetLane(1)->GetRect()) << "kept open";
    EXPECT_TRUE(pane->GetLane(0)->GetLayer(2).invalid.IsEmpty());

    // Every lane, completed; a lane beyond the lanes draws nothing.
    layerCalls.clear();
    pane->DrawNewData(2, true, 0, nullptr, -1, true);
    // A set, because a lane's drawer may be called more than once and what matters is which lanes
    // were drawn. Lane -1 stands for all of them.
    std::set<int> ids;
    for (const DrawCall& call : layerCalls)
        ids.insert(call.id);
    EXPECT_EQ(ids, (std::set<int>{10, 11}));
    EXPECT_TRUE(pane->GetLane(0)->GetLayer(2).invalid.IsEmpty()) << "completed";
    layerCalls.clear();
    pane->DrawNewData(2, true, 0, nullptr, 7, true);
    EXPECT_TRUE(layerCalls.empty());
}
