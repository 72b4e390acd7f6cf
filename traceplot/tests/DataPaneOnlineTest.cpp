// The data pane on a window while the stand-in's data file samples a square wave into it: the
// view follows the newest data and shows the new samples, the write head wraps, the periodic
// refresh of interactive objects, the end of a record, a pane that ignores online data, and
// pictures before, during and after sampling and zoomed in and out.
#include "base/tests/support/WindowShot.h"
#include "traceplot/tests/DataPaneTestSupport.h"
#include "traceplot/tests/TraceplotTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using DataPaneTest::PaneWindow;
using DataPaneTest::RecordingDataPane;

namespace {

constexpr int kOnlineWidth = 402; // 400 pixels in view
constexpr int kOnlineHeight = 150;
constexpr int kHalfPeriod = 50; // ticks of each level of the square wave
constexpr float kHigh = 0.002f;
const COLORREF kOnlineTrace = RGB(0, 0, 255);
const COLORREF kOnlineGrid = RGB(40, 120, 200);

float SquareWave(int tick)
{
    return (tick / kHalfPeriod) % 2 == 0 ? kHigh : -kHigh;
}

struct OnlineFixture : ::testing::Test
{
    ComRef<Host::DataFile> file;
    ComRef<IPaneDataSource> source;
    DataPaneTest::ControlParent parent;
    std::vector<std::string> log;
    DWORD now = 5000;
    int sampled = 0; // ticks of the square wave sampled so far

    // 150 ticks recorded before sampling starts.
    OnlineFixture()
    {
        Host::Recording recording;
        recording.channels = {{L"Vm", Host::SplitUnit(L"mV")}};
        auto& samples = recording.AddRecord(0.001, 0.0).samples[0];
        for (; sampled < 150; ++sampled)
            samples.push_back(SquareWave(sampled));
        file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)));
        source = file->CreatePaneDataSource();
    }

    // A shown pane at the scale (one tick a pixel), with a grid and the trace of channel 0 in
    // its lane.
    std::unique_ptr<PaneWindow> MakePane(ULONG style = 0x80000000u, KVTRationalImp::rational scale = {1, 1})
    {
        auto pane = std::make_unique<PaneWindow>(source.Get(), kOnlineWidth, kOnlineHeight);
        pane->SetStyleFlags(style);
        pane->SetTickCountFunction([this] { return now; });
        EXPECT_EQ(pane->AttachWindow(parent.handle, pane->handle), S_OK);
        pane->SetSize(OWL::TSize(kOnlineWidth, kOnlineHeight));
        EXPECT_TRUE(DataPaneTest::ShowGridAndTrace(*pane, &kOnlineGrid, &kOnlineTrace, scale));
        IInteractiveObject* object = new DataPaneTest::LoggingObject(&log, 1);
        pane->AddObjectTake(&object, 0, 0);
        pane->InvalidateWindow(false);
        ::UpdateWindow(pane->handle);
        return pane;
    }

    // One block of the square wave, the clock moved on by ms first.
    void Sample(int ticks, DWORD ms = 100)
    {
        now += ms;
        std::vector<float> block;
        for (int i = 0; i < ticks; ++i, ++sampled)
            block.push_back(SquareWave(sampled));
        file->AppendSamples({block});
    }

    // Where the trace is in a column of the lane: 1 above its middle, -1 below, 0 not drawn.
    static int TraceSide(const TestSupport::WindowPicture& picture, const OWL::TRect& lane, int x)
    {
        const int middle = (lane.top + lane.bottom) / 2;
        int above = 0, below = 0;
        for (int y = lane.top; y < lane.bottom; ++y)
            if (picture.Pixel(x, y) == kOnlineTrace)
                (y < middle ? above : below)++;
        return above > below ? 1 : below > above ? -1 : 0;
    }
    // The pixels the map leaves before a record after the first (the graticule's room).
    static LONGLONG RoomBefore(RecordingDataPane& pane, LONG record)
    {
        LONGLONG start = 0, end = 0, next = 0;
        pane.GetPixMap()->GetRecordRange(record - 1, &start, &end);
        pane.GetPixMap()->GetRecordStartPixel(0, record, &next);
        return next - end;
    }
    // The wave's tick (counted over every record) of the first tick of a record.
    LONGLONG RecordStartTick(LONG record)
    {
        LONGLONG ticks = 0;
        for (LONG r = 0; r < record; ++r) {
            LONG length = 0;
            file->GetRecordLength(0, r, &length);
            ticks += length;
        }
        return ticks;
    }
    // Columns x0 to x1 of the lane against the wave's level at the ticks each shows, away from
    // the level changes (5 ticks) and the room the map leaves before a record: {columns
    // checked, columns that differ}.
    std::pair<int, int> CheckLevels(const TestSupport::WindowPicture& picture, RecordingDataPane& pane,
                                    int x0, int x1)
    {
        const OWL::TRect lane = pane.GetLane(0)->GetRect();
        const KVTRationalImp::rational scale = pane.GetScale();
        const LONGLONG n = scale.GetNumerator(), d = scale.GetDenominator();
        int checked = 0, wrong = 0;
        for (int x = x0; x < x1; ++x) {
            const LONGLONG pixel = pane.GetRightEdge() - (lane.right - x);
            PixMapPosition position{};
            if (pane.GetPixMap()->PixelToPosition(pixel, &position, nullptr) != S_OK || position.offset < 0)
                continue;
            const LONGLONG start = RecordStartTick(position.record);
            const LONGLONG first = start + position.offset * n / d;
            const LONGLONG last =
                start + std::max(position.offset * n / d, ((position.offset + 1) * n - 1) / d);
            if (first < 5 || (first - 5) / kHalfPeriod != (last + 5) / kHalfPeriod)
                continue;
            ++checked;
            wrong += TraceSide(picture, lane, x) != (SquareWave(static_cast<int>(first)) > 0 ? 1 : -1);
        }
        return {checked, wrong};
    }
};

} // namespace

TEST_F(OnlineFixture, FollowingTheSamplingShowsTheNewSamplesAtTheRightEdge)
{
    auto pane = MakePane();
    const TestSupport::WindowPicture before = TestSupport::CaptureWindow(pane->handle);
    TestSupport::SaveShot(before, L"data_pane_before_sampling");
    const OWL::TRect lane = pane->GetLane(0)->GetRect();
    // The time labels sit in their band below the lane, on white.
    const OWL::TRect band = pane->GetTimeScale()->GetRect();
    EXPECT_GT(TraceplotTest::DarkPixels(before, 260, band.top, 400, band.bottom), 10);
    EXPECT_LT(TraceplotTest::DarkPixels(before, 260, band.top, 400, band.bottom),
              (400 - 260) * band.Height() / 4);
    EXPECT_EQ(pane->GetRightEdge(), 150) << "a short recording ends at the right edge";

    file->BeginSampling();
    EXPECT_TRUE(pane->IsSampling());
    EXPECT_TRUE(pane->IsFollowingLatest());
    file->BeginRecord(0.001, 1.0);
    EXPECT_TRUE(pane->IsInRecord());
    for (int block = 0; block < 6; ++block) {
        SCOPED_TRACE(block);
        const int sweepBefore = pane->GetSweepX();
        const LONGLONG edgeBefore = pane->GetRightEdge();
        Sample(100);
        LONGLONG extent = 0;
        pane->GetPixMap()->GetExtent(&extent);
        EXPECT_EQ(extent, sampled + RoomBefore(*pane, 1));
        EXPECT_EQ(pane->GetRightEdge(), extent);
        // The write head moves by the shift (the room before the record with the first block)
        // and wraps past the visible width.
        const int shift = static_cast<int>(extent - edgeBefore);
        EXPECT_EQ(shift, block == 0 ? 100 + RoomBefore(*pane, 1) : 100);
        EXPECT_EQ(pane->GetSweepX(),
                  sweepBefore + shift > 400 ? sweepBefore + shift - 400 : sweepBefore + shift);

        const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(pane->handle);
        // The newest columns show the newest samples.
        const auto [checked, wrong] = CheckLevels(picture, *pane, lane.right - 100, lane.right);
        EXPECT_GT(checked, 60);
        EXPECT_EQ(wrong, 0);
        if (block == 3)
            TestSupport::SaveShot(picture, L"data_pane_during_sampling");
    }
    file->EndSampling();
    EXPECT_FALSE(pane->IsSampling());
    EXPECT_EQ(pane->GetSweepX(), 400);
    EXPECT_EQ(DataPaneTest::EntriesOf(log, "stopped"), std::vector<std::string>{"stopped:1"});
    TestSupport::SaveWindowShot(pane->handle, L"data_pane_after_sampling");

    // Zoomed in around the middle and out: the trace still shows the wave's levels.
    const POINT middle{200, 50};
    pane->SetScale({1, 4}, &middle, true);
    const TestSupport::WindowPicture zoomedIn = TestSupport::CaptureWindow(pane->handle);
    TestSupport::SaveShot(zoomedIn, L"data_pane_zoomed_in");
    const auto [inChecked, inWrong] = CheckLevels(zoomedIn, *pane, lane.left, lane.right);
    EXPECT_GT(inChecked, 200);
    EXPECT_EQ(inWrong, 0);
    pane->SetScale({5, 1}, nullptr, true);
    TestSupport::SaveWindowShot(pane->handle, L"data_pane_zoomed_out");
    EXPECT_EQ(pane->GetRightEdge(), (sampled + 4) / 5 + RoomBefore(*pane, 1))
        << "all 750 ticks in 150 pixels";
}

TEST_F(OnlineFixture, AShortRecordingMovesTheEdgeWithoutFollowingAndObjectsRefreshEvery300Ms)
{
    auto pane = MakePane();
    pane->SetLaneFlags(DrevikDraw::kPaneLaneNoFollow | 0xC0000000u);
    pane->SetFollowLatest(false, false, 0);
    file->BeginSampling();
    EXPECT_FALSE(pane->IsFollowingLatest());
    file->BeginRecord(0.001, 1.0);
    Sample(100, 0);
    EXPECT_EQ(pane->GetRightEdge(), 250 + RoomBefore(*pane, 1))
        << "below the visible width the edge moves anyway";
    Sample(300, 0);
    EXPECT_EQ(pane->GetRightEdge(), 400) << "beyond it the view only fills its width";
    Sample(100, 0);
    EXPECT_EQ(pane->GetRightEdge(), 400);

    // The first tick comes more than 300 ms after the record began, the next block within
    // 300 ms of it gives none.
    log.clear();
    Sample(10, 200);
    Sample(10, 150);
    Sample(10, 100);
    Sample(10, 100);
    Sample(10, 101);
    EXPECT_EQ(DataPaneTest::EntriesOf(log, "tick").size(), 2u);

    // A record that continues keeps the edge where it is when it ends; one that does not
    // moves it back to the extent.
    pane->SetRightEdge(sampled + 50);
    file->EndRecord();
    EXPECT_EQ(pane->GetRightEdge(), sampled + 50);
    file->BeginRecord(0.001, 2.0, false);
    Sample(20);
    pane->SetRightEdge(sampled + 50);
    file->EndRecord();
    LONGLONG extent = 0;
    pane->GetPixMap()->GetExtent(&extent);
    EXPECT_EQ(pane->GetRightEdge(), extent);
    EXPECT_EQ(extent, sampled + RoomBefore(*pane, 1) + RoomBefore(*pane, 2));
    file->EndSampling();
}

TEST_F(OnlineFixture, APaneThatIgnoresOnlineDataLeavesItAllToThePixelMap)
{
    auto pane = MakePane(0x80000000u | DrevikDraw::kPaneIgnoreOnline);
    auto* map = static_cast<Host::RecordPixMap*>(pane->GetPixMap());
    const LONGLONG edge = pane->GetRightEdge();
    const int sweep = pane->GetSweepX();
    log.clear();
    file->BeginSampling();
    file->BeginRecord(0.001, 1.0);
    EXPECT_TRUE(map->IsSampling());
    EXPECT_EQ(map->GetOpenRecord(), 1);
    Sample(100, 1000);
    EXPECT_FALSE(pane->IsSampling());
    EXPECT_FALSE(pane->IsInRecord());
    file->EndSampling();
    EXPECT_FALSE(map->IsSampling());
    EXPECT_EQ(pane->GetRightEdge(), edge);
    EXPECT_EQ(pane->GetSweepX(), sweep);
    EXPECT_TRUE(DataPaneTest::EntriesOf(log, "sampling").empty());
    EXPECT_TRUE(DataPaneTest::EntriesOf(log, "tick").empty());
    EXPECT_TRUE(DataPaneTest::EntriesOf(log, "stopped").empty());
}

// Online drawing away from one tick a pixel: the newest columns show the newest samples at
// 10 ticks a pixel and at 4 pixels a tick.
TEST_F(OnlineFixture, TheNewSamplesAreDrawnInTheirColumnsAtOtherScales)
{
    const struct
    {
        KVTRationalImp::rational scale;
        int ticksPerBlock; // 60 pixels each
        const wchar_t* shot;
    } cases[] = {{{10, 1}, 600, L"data_pane_sampling_10_ticks_a_pixel"},
                 {{1, 4}, 15, L"data_pane_sampling_4_pixels_a_tick"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shot);
        auto pane = MakePane(0x80000000u, c.scale);
        const OWL::TRect lane = pane->GetLane(0)->GetRect();
        file->BeginSampling();
        file->BeginRecord(0.001, 1.0);
        for (int block = 0; block < 8; ++block) {
            SCOPED_TRACE(block);
            Sample(c.ticksPerBlock);
            LONGLONG extent = 0;
            pane->GetPixMap()->GetExtent(&extent);
            EXPECT_EQ(pane->GetRightEdge(), extent);
            const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(pane->handle);
            const auto [checked, wrong] = CheckLevels(picture, *pane, lane.right - 60, lane.right);
            EXPECT_GE(checked, 20);
            EXPECT_EQ(wrong, 0);
            if (block == 7)
                TestSupport::SaveShot(picture, c.shot);
        }
        // The whole view, the old data scrolled along with the new.
        const auto [checked, wrong] =
            CheckLevels(TestSupport::CaptureWindow(pane->handle), *pane, lane.left, lane.right);
        EXPECT_GT(checked, 150);
        EXPECT_EQ(wrong, 0);
        file->EndSampling();
    }
}
