// Drawers in a pane over the stand-in host's document, as a host view shows them: the view's
// display settings and the document's reference levels come from the host, and the host's
// record pixel map leaves the room before a record in which the graticule draws its separator.
#include "host/data/DataDocument.h"
#include "host/data/RecordPixMap.h"
#include "traceplot/GraticuleDrawer.h"
#include "traceplot/PolyLineTraceDrawer.h"
#include "traceplot/tests/DataPaneTestSupport.h"
#include "traceplot/tests/TraceplotTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using DataPaneTest::RecordingDataPane;
using DrevikDraw::GraticuleDrawer;
using TraceplotTest::Canvas;

namespace {

constexpr int kHostPaneWidth = 202; // 200 pixels in view
constexpr int kHostPaneHeight = 120;
const COLORREF kHostGridColour = RGB(40, 120, 200);

struct HostDisplayFixture : ::testing::Test
{
    // Records of 200 and 100 ticks, shown at one tick a pixel.
    ComRef<Host::DataFile> file = DataPaneTest::TwoRecordFile();
    ComRef<Host::DataDocument> document = ComRef<Host::DataDocument>::Adopt(new Host::DataDocument(file));
    ComRef<IPaneDataSource> source = file->CreatePaneDataSource();
    RecordingDataPane pane{source.Get()};
    ComRef<GraticuleDrawer> graticule = DrevikDraw::MakeDrawer<GraticuleDrawer>(
        0, MakeDrawerChannel(0, kDrawerSelectorChannel), 0, 0u, &kHostGridColour);

    HostDisplayFixture()
    {
        pane.SetLaneCount(1);
        pane.SetSize(OWL::TSize(kHostPaneWidth, kHostPaneHeight));
        pane.AddDrawer(0, 0, graticule.Get());
        pane.SetScale({1, 1}, nullptr, false);
    }

    // What a host view does when it shows the document or its settings change.
    HRESULT ApplyHostDisplay()
    {
        return pane.ApplyDisplaySettings(
            static_cast<IHostDisplaySettings*>(&document->GetDisplaySettingsObject()),
            static_cast<IHostDataDocument*>(document.Get()), -1);
    }

    // Pixels of a colour in a column of the lane.
    int ColumnPixels(Canvas& canvas, int x, COLORREF colour)
    {
        const OWL::TRect lane = pane.GetLane(0)->GetRect();
        int found = 0;
        for (int y = lane.top; y < lane.bottom; ++y)
            found += canvas.Pixel(x, y) == colour;
        return found;
    }
};

} // namespace

TEST_F(HostDisplayFixture, TheGraticuleDrawsItsSeparatorInTheRoomTheHostsMapLeavesBeforeARecord)
{
    ASSERT_EQ(ApplyHostDisplay(), S_OK);
    ASSERT_TRUE(graticule->GetRecordSeparators()) << "the host separates records";
    IRecordDataPixMap* map = pane.GetPixMap();
    ASSERT_NE(map, nullptr);
    LONGLONG firstStart = 0, firstEnd = 0, secondStart = 0;
    ASSERT_EQ(map->GetRecordRange(0, &firstStart, &firstEnd), S_OK);
    ASSERT_EQ(map->GetRecordStartPixel(0, 1, &secondStart), S_OK);
    EXPECT_EQ(firstEnd, 200);
    EXPECT_EQ(secondStart - firstEnd, 7) << "the separator's room at device scale 1";

    // The view shows pixels 100 to 300: pixel p stands at x p - 99.
    pane.SetRightEdge(300);
    pane.RefreshPanes();
    Canvas canvas(kHostPaneWidth, kHostPaneHeight);
    pane.Paint(canvas.dc, OWL::TRect(0, 0, kHostPaneWidth, kHostPaneHeight), nullptr);
    TestSupport::SaveShot(canvas.picture, L"graticule_record_separator");
    const int x0 = static_cast<int>(secondStart) - 99; // the second record's first column
    const int laneHeight = pane.GetLane(0)->GetRect().Height();
    EXPECT_GE(ColumnPixels(canvas, x0 - 3, GraticuleDrawer::kSeparatorColour), laneHeight - 5);
    EXPECT_GE(ColumnPixels(canvas, x0 - 2, GraticuleDrawer::kSeparatorColour), laneHeight - 5);
    EXPECT_EQ(ColumnPixels(canvas, x0, GraticuleDrawer::kSeparatorColour), 0);
    EXPECT_EQ(ColumnPixels(canvas, x0 - 10, GraticuleDrawer::kSeparatorColour), 0) << "the first record";

    // Records joined: the host's map closes the room and no separator is drawn.
    document->GetDisplaySettingsObject().SetRecordSeparators(false);
    ASSERT_EQ(ApplyHostDisplay(), S_OK);
    ASSERT_EQ(map->GetRecordStartPixel(0, 1, &secondStart), S_OK);
    EXPECT_EQ(secondStart, firstEnd);
    pane.RefreshPanes();
    Canvas joined(kHostPaneWidth, kHostPaneHeight);
    pane.Paint(joined.dc, OWL::TRect(0, 0, kHostPaneWidth, kHostPaneHeight), nullptr);
    for (int x = 90; x < 110; ++x)
        EXPECT_EQ(ColumnPixels(joined, x, GraticuleDrawer::kSeparatorColour), 0) << x;
}

TEST_F(HostDisplayFixture, TheDocumentsDisplaySettingsAndReferenceLevelsReachTheDrawers)
{
    auto trace = DrevikDraw::MakeDrawer<DrevikDraw::PolyLineTraceDrawer>(
        0, MakeDrawerChannel(0, kDrawerSelectorChannel), 1, nullptr, kDrawerNoChannel);
    pane.AddDrawer(0, 0, trace.Get());

    // Before the user changes anything: the host's defaults.
    ASSERT_EQ(ApplyHostDisplay(), S_OK);
    EXPECT_EQ(pane.GetBackgroundColour(), Host::DisplaySettings::kBackground);
    EXPECT_EQ(trace->GetTraceColour(), Host::DataDocument::kChannelColour);
    EXPECT_EQ(trace->GetPenWidth(), 1);
    const auto& levels = *static_cast<DrevikDraw::GraticulePreferences*>(graticule->GetPreferences());
    EXPECT_EQ(levels.levelFlags, 0u);
    EXPECT_TRUE(std::isnan(levels.level1));

    // The user's settings in the host.
    Host::DisplaySettings& display = document->GetDisplaySettingsObject();
    display.SetBackground(RGB(250, 250, 240));
    display.SetGrid(true, RGB(0, 160, 0), 1);
    document->SetChannelColour(0, RGB(200, 0, 120));
    ASSERT_TRUE(display.SetPenWidth(0, 3));
    ASSERT_TRUE(display.SetTraceStyle(0, 1));
    Host::ReferenceLevels& reference = document->GetReferenceLevels();
    Host::ReferenceLevel& upper = reference.Level(0, 1);
    upper.on = upper.lineShown = true;
    upper.colour = RGB(220, 0, 0);
    upper.value = 12.0;
    upper.text = L"threshold";
    upper.prefix = L"m";
    Host::ReferenceLevel& lower = reference.Level(0, 2);
    lower.on = true;
    lower.value = -3.5;
    reference.Fills(0).between = true;
    reference.Fills(0).betweenColour = RGB(10, 200, 250);

    ASSERT_EQ(ApplyHostDisplay(), S_OK);
    EXPECT_EQ(pane.GetBackgroundColour(), RGB(250, 250, 240));
    EXPECT_EQ(trace->GetTraceColour(), RGB(200, 0, 120));
    EXPECT_EQ(trace->GetPenWidth(), 3);
    EXPECT_EQ(trace->GetStyle(), 1);
    EXPECT_EQ(levels.levelFlags, DrevikDraw::kLevel1On | DrevikDraw::kLevel1Line | DrevikDraw::kLevel2On |
                                     DrevikDraw::kLevelFillBetween);
    EXPECT_EQ(levels.level1, 12.0);
    EXPECT_EQ(levels.level1Text.ToWString(), L"threshold");
    EXPECT_EQ(levels.level1Prefix.ToWString(), L"m");
    EXPECT_EQ(levels.level1Colour, RGB(220, 0, 0));
    EXPECT_EQ(levels.level2, -3.5);
    EXPECT_TRUE(levels.level2Text.ToWString().empty());
    EXPECT_EQ(levels.betweenColour, RGB(10, 200, 250));
    EXPECT_EQ(levels.aboveColour, RGB(254, 194, 194)) << "the host's default fill";
}
