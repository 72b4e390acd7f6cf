// The event drawer on a host formula object with a detector expression: markers at the
// events' pixels, non-finite events left out, fill colours from the event-draw class, a
// stretch that begins in an earlier record, metafile pens; and a picture of grid, trace and
// events together.
#include "host/data/DataFile.h"
#include "host/data/RecordPixMap.h"
#include "host/tests/CalcHostSetup.h"
#include "host/tests/FormulaInstall.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "traceplot/EventDrawer.h"
#include "traceplot/GraticuleDrawer.h"
#include "traceplot/PolyLineTraceDrawer.h"
#include "traceplot/tests/TraceplotTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

using DrevikDraw::EventDrawer;
using TraceplotTest::Canvas;

namespace {

constexpr int kEventsWidth = 120;
constexpr int kEventsHeight = 50;
const COLORREF kPaper = RGB(1, 2, 3);
const COLORREF kMarkerLine = EventDrawer::kLineColour;
constexpr unsigned long kTestDrawType = 0x7A5E0003;

// Colours every event's marker one colour.
class OneColourDrawClass : public Host::ComObject<IPODEventDrawClass>
{
public:
    HRESULT STDMETHODCALLTYPE GetEventColour(LONG, const void* event, COLORREF* colour) override
    {
        if (!event)
            return E_FAIL;
        *colour = RGB(0, 160, 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEventText(LONG, IUnknown*, LONG, const void*, double,
                                           IAutoKVTString** text) override
    {
        *text = nullptr;
        return E_NOTIMPL;
    }
};

struct EventDrawerTest : ::testing::Test
{
    TraceplotTest::FakePane pane;
    ComRef<Host::DataFile> file;
    ComRef<Host::RecordPixMap> map;
    LONG objectId = -1;

    EventDrawerTest()
    {
        HostTests::PrepareCalcHost();
        Host::Recording recording;
        recording.channels = {{L"Vm", Host::SplitUnit(L"V")}};
        auto& first = recording.AddRecord(0.001, 0.0).samples[0];
        first.assign(1000, 0.0f);
        first[200] = first[600] = 1.0f;
        first[800] = std::numeric_limits<float>::infinity(); // an event whose value is not finite
        auto& second = recording.AddRecord(0.001, 1.0).samples[0];
        second.assign(1000, 0.0f);
        second[5] = 1.0f;
        Open(std::move(recording));
    }
    ~EventDrawerTest() override { CalcTest::TestEventDrawType() = 0; }

    // The recording, its pixel map, and a formula object of its peaks.
    void Open(Host::Recording recording)
    {
        file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)));
        map = ComRef<Host::RecordPixMap>::Adopt(
            new Host::RecordPixMap(static_cast<IHostDataFile*>(file.Get())));

        ComRef<IHostDocumentInfo> info;
        EXPECT_EQ(file->QueryInterface(IID_IHostDocumentInfo, info.OutVoid()), S_OK);
        LONGLONG reference = 0;
        EXPECT_EQ(info->CreateObject(0, 0, 0, nullptr, &reference), S_OK);
        EXPECT_EQ(HostTests::InstallFormula(HostTests::TheHost().GetFramework(),
                                            static_cast<IHostDataFile*>(file.Get()), reference,
                                            L"TPeak(ch1, 0.5)"),
                  S_OK);
        objectId = static_cast<LONG>(reference & 0xFFFFFFFF);
    }

    ComRef<EventDrawer> Make()
    {
        auto drawer = DrevikDraw::MakeDrawer<EventDrawer>(0, MakeDrawerChannel(objectId, kRefKindObject));
        const RECT rect{0, 0, kEventsWidth, kEventsHeight};
        drawer->SetDataPane(&pane);
        drawer->SetPaneRect(0, &rect);
        drawer->SetRecordDataPixMap(0, map.Get());
        return drawer;
    }

    static void Draw(IDrevikRecordDrawer* drawer, HDC dc, LONGLONG first, LONGLONG last,
                     PixMapPosition position, int x)
    {
        const RECT clip{0, 0, kEventsWidth, kEventsHeight};
        ASSERT_EQ(drawer->Draw(dc, first, last, &position, x, &clip, 0, nullptr, nullptr), S_OK);
    }

    // The events of pixels 0 to 100 drawn into an enhanced metafile, which the caller deletes.
    HENHMETAFILE RecordEvents()
    {
        HDC recorder = ::CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(recorder, nullptr);
        if (!recorder)
            return nullptr;
        Draw(Make().Get(), recorder, 0, 100, {0, 0}, 0);
        return ::CloseEnhMetaFile(recorder);
    }

    // Marker line pixels in a column below the circles.
    static int LinePixels(Canvas& canvas, int x)
    {
        int count = 0;
        for (int y = 10; y < kEventsHeight; ++y)
            count += canvas.Pixel(x, y) == kMarkerLine;
        return count;
    }
};

TEST_F(EventDrawerTest, EveryFiniteEventGetsADottedLineAndASevenPixelCircle)
{
    const auto drawer = Make();
    Canvas canvas(kEventsWidth, kEventsHeight, kPaper);
    Draw(drawer.Get(), canvas.dc.GetHDC(), 0, 100, {0, 0}, 0);

    for (int d : {20, 60}) {
        EXPECT_EQ(canvas.Pixel(d, 3), RGB(255, 255, 255)) << "white fill without a draw class, at " << d;
        EXPECT_EQ(canvas.Pixel(d, 0), RGB(0, 0, 0)) << d;
        EXPECT_EQ(canvas.Pixel(d - 3, 3), RGB(0, 0, 0)) << d;
        EXPECT_EQ(canvas.Pixel(d + 3, 3), RGB(0, 0, 0)) << d;
        EXPECT_EQ(canvas.Pixel(d - 4, 3), kPaper) << d;
        EXPECT_EQ(canvas.Pixel(d + 4, 3), kPaper) << d;
        EXPECT_EQ(canvas.Pixel(d, 7), kPaper) << "seven pixels high, at " << d;
        const int line = LinePixels(canvas, d);
        EXPECT_GE(line, 18) << d;
        EXPECT_LE(line, 22) << "every other pixel, at " << d;
    }
    EXPECT_EQ(LinePixels(canvas, 80), 0) << "the event with an infinite value";
    EXPECT_EQ(canvas.Pixel(80, 3), kPaper);
}

TEST_F(EventDrawerTest, TheDrawClassColoursTheCircles)
{
    CalcTest::TestEventDrawType() = static_cast<long>(kTestDrawType);
    auto drawClass = ComRef<OneColourDrawClass>::Adopt(new OneColourDrawClass);
    ASSERT_EQ(HostTests::TheHost().GetFramework().Objects().RegisterService(
                  kTestDrawType, static_cast<IPODEventDrawClass*>(drawClass.Get())),
              S_OK);
    const auto drawer = Make();
    Canvas canvas(kEventsWidth, kEventsHeight, kPaper);
    Draw(drawer.Get(), canvas.dc.GetHDC(), 0, 100, {0, 0}, 0);
    EXPECT_EQ(canvas.Pixel(20, 3), RGB(0, 160, 0));
    EXPECT_EQ(canvas.Pixel(20, 0), RGB(0, 0, 0));
}

TEST_F(EventDrawerTest, AStretchFromAnEarlierRecordStartsAtTickZero)
{
    const auto drawer = Make();
    Canvas canvas(kEventsWidth, kEventsHeight, kPaper);
    // Pixels 95 to 115: record 1 begins at pixel 100, its event at tick 5 lies at 100.5.
    Draw(drawer.Get(), canvas.dc.GetHDC(), 95, 115, {-5, 1}, 0);
    EXPECT_EQ(canvas.Pixel(6, 3), RGB(255, 255, 255));
    EXPECT_GT(LinePixels(canvas, 6), 0);
}

TEST_F(EventDrawerTest, AnEventPastPixelTwoToThe31IsDrawnAtItsColumn)
{
    // 40,000 ticks at 100,000 pixels a tick: a 4 * 10^9 pixel extent, the event at tick 30,000
    // on pixel 3 * 10^9, far beyond what an int holds.
    Host::Recording recording;
    recording.channels = {{L"Vm", Host::SplitUnit(L"V")}};
    auto& samples = recording.AddRecord(0.001, 0.0).samples[0];
    samples.assign(40000, 0.0f);
    samples[30000] = 1.0f;
    Open(std::move(recording));
    const HostRational scale{1, 100000};
    ASSERT_EQ(map->SetScale(&scale), S_OK);
    LONGLONG extent = 0;
    ASSERT_EQ(map->GetExtent(&extent), S_OK);
    ASSERT_GT(extent, LONGLONG{1} << 31);
    double pixel = 0.0;
    ASSERT_EQ(map->TickToPixel(0, 0, 30000.0, &pixel), S_OK);
    ASSERT_GT(pixel, 2147483648.0);

    // The stretch begins 40 pixels before the event and is drawn from x 10.
    const auto first = static_cast<LONGLONG>(std::floor(pixel)) - 40;
    const auto drawer = Make();
    Canvas canvas(kEventsWidth, kEventsHeight, kPaper);
    Draw(drawer.Get(), canvas.dc.GetHDC(), first, first + 100, {first, 0}, 10);
    const int column = static_cast<int>(std::floor(pixel + 0.5) - static_cast<double>(first)) + 10;
    EXPECT_EQ(column, 50);
    EXPECT_EQ(canvas.Pixel(column, 3), RGB(255, 255, 255)) << "the circle's fill";
    EXPECT_GE(LinePixels(canvas, column), 18) << "the line";
    int elsewhere = 0;
    for (int x = 0; x < kEventsWidth; ++x)
        if (std::abs(x - column) > 3)
            elsewhere += LinePixels(canvas, x) + (canvas.Pixel(x, 3) != kPaper);
    EXPECT_EQ(elsewhere, 0) << "nothing drawn anywhere else";
}

TEST_F(EventDrawerTest, MetafilesGetTheAlternatePenLikeTheScreen)
{
    HENHMETAFILE metafile = RecordEvents();
    const std::vector<DWORD> pens = TraceplotTest::MetafilePenStyles(metafile);
    ::DeleteEnhMetaFile(metafile);
    EXPECT_NE(std::find_if(pens.begin(), pens.end(),
                           [](DWORD style) { return (style & PS_STYLE_MASK) == PS_ALTERNATE; }),
              pens.end());
}

// The dotted line lets what lies below show in its gaps: it is drawn over a transparent
// background (an opaque one fills a styled pen's gaps with the background colour), and the
// caller's mode is its own again afterwards.
TEST_F(EventDrawerTest, TheLinesGapsLeaveWhatLiesBelow)
{
    HENHMETAFILE metafile = RecordEvents();
    const std::vector<int> modes = TraceplotTest::MetafileLineBackgrounds(metafile);
    ::DeleteEnhMetaFile(metafile);
    EXPECT_EQ(std::vector<int>(2, TRANSPARENT), modes) << "the two events' lines";

    Canvas canvas(kEventsWidth, kEventsHeight, kPaper);
    ::SetBkMode(canvas.dc.GetHDC(), OPAQUE);
    Draw(Make().Get(), canvas.dc.GetHDC(), 0, 100, {0, 0}, 0);
    EXPECT_EQ(OPAQUE, ::GetBkMode(canvas.dc.GetHDC()));
}

TEST_F(EventDrawerTest, APictureOfGridTraceAndEvents)
{
    constexpr int kWidth = 240;
    constexpr int kHeight = 90;
    const RECT rect{0, 0, kWidth, kHeight};
    auto ticks = ComRef<TraceplotTest::FakeTicks>::Adopt(new TraceplotTest::FakeTicks);
    ticks->ticks = {{5, 1}, {25, 2}, {45, 1}, {65, 2}, {85, 1}};
    const COLORREF gridColour = RGB(90, 140, 200);
    auto grid = DrevikDraw::MakeDrawer<DrevikDraw::GraticuleDrawer>(0, 0, 0, 0, &gridColour);
    const COLORREF traceColour = RGB(0, 0, 160);
    auto trace = DrevikDraw::MakeDrawer<DrevikDraw::PolyLineTraceDrawer>(0, 0, 1, &traceColour);
    auto events = Make();
    const double pair[2] = {-40.0, -1.8}; // 0 at row 72, 1 at row 32
    for (IDrevikRecordDrawer* drawer :
         std::initializer_list<IDrevikRecordDrawer*>{grid.Get(), trace.Get(), events.Get()}) {
        drawer->SetDataPane(&pane);
        drawer->SetPaneRect(0, &rect);
        drawer->SetRecordDataPixMap(0, map.Get());
        drawer->SetAxisScale(1, 0, pair, static_cast<IDragScaleTicks*>(ticks.Get()));
    }
    const HostRational scale{5, 1};
    map->SetScale(&scale); // record 0 over 200 pixels, record 1 from pixel 207
    const RECT clip{0, 0, kWidth, kHeight};
    Canvas canvas(kWidth, kHeight, kPaper);
    DrevikDraw::TimeGrid timeGrid{0.0, 0.0, 20.0, 5};
    for (IDrevikRecordDrawer* drawer :
         std::initializer_list<IDrevikRecordDrawer*>{grid.Get(), trace.Get(), events.Get()}) {
        const PixMapPosition first{0, 0};
        drawer->Draw(canvas.dc.GetHDC(), 0, 200, &first, 0, &clip, 0, &timeGrid, nullptr);
        LONGLONG start = 0;
        map->GetRecordStartPixel(0, 1, &start);
        const PixMapPosition second{200 - start, 1};
        drawer->Draw(canvas.dc.GetHDC(), 200, kWidth, &second, 200, &clip, 0, &timeGrid, nullptr);
    }
    EXPECT_EQ(canvas.Pixel(30, 72), traceColour) << "the baseline";
    EXPECT_EQ(canvas.Pixel(40, 3), RGB(255, 255, 255)) << "the marker of the event at tick 200";
    // Its dotted line stands over the spike's column (rows 32 to 72), and the trace shows in
    // the line's gaps: every row of the column is the trace's or the line's, half the trace's.
    int traced = 0, lined = 0;
    for (int y = 33; y < 72; ++y) {
        const COLORREF p = canvas.Pixel(40, y);
        traced += p == traceColour;
        lined += p == kMarkerLine;
        EXPECT_TRUE(p == traceColour || p == kMarkerLine) << "row " << y;
    }
    EXPECT_GE(traced, 18);
    EXPECT_GE(lined, 18);
    EXPECT_TRUE(TestSupport::SaveShot(canvas.picture, L"traceplot_grid_trace_events"));
}

} // namespace
