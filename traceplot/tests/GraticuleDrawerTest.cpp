// The graticule over a fake pane and a fake tick control: grid rows and columns, the current
// record's colour, the no-data colour, reference levels, range shading, record separators and
// the metafile variant.
#include "host/data/DataFile.h"
#include "host/data/RecordPixMap.h"
#include "traceplot/GraticuleDrawer.h"
#include "traceplot/MetafileGraticuleDrawer.h"
#include "traceplot/ShadeColour.h"
#include "traceplot/tests/TraceplotTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using DrevikDraw::GraticuleDrawer;
using TraceplotTest::Canvas;

namespace {

// The tests read single pixels, so these sizes fix which rows and columns exist: rows 0 to 59 and
// columns 0 to 99. A change here moves the clip, the pane rectangle and the metafile frame
// together.
constexpr int kGridWidth = 100;
constexpr int kGridHeight = 60;
const COLORREF kGridColour = RGB(40, 120, 200);
const DrevikDraw::TimeGrid kTimeGrid{0.0, 0.0, 20.0, 2}; // minor columns every 20, major every 40

// Supplies a recording, its pixel map and a tick control that a test may alter before it calls
// Make(). Attach() hands these to a drawer, and DrawRecord() then paints a stretch of one record
// whose pixels can be compared.
struct GraticuleTest : ::testing::Test
{
    TraceplotTest::FakePane pane;
    ComRef<Host::DataFile> file;
    ComRef<Host::RecordPixMap> map;
    ComRef<TraceplotTest::FakeTicks> ticks =
        ComRef<TraceplotTest::FakeTicks>::Adopt(new TraceplotTest::FakeTicks);

    // Builds three records so that index 1 has no samples and index 2 is the last, which the tests
    // for missing data and for the current record rely on. In the ticks the second number is the
    // level: 2 marks a major row (10 and 50), 1 a minor row (30).
    GraticuleTest()
    {
        Host::Recording recording;
        recording.channels = {{L"Vm", Host::SplitUnit(L"mV")}};
        recording.AddRecord(0.001, 0.0).samples[0].assign(1000, 0.0f);
        recording.AddRecord(0.001, 1.0); // no samples: no data
        recording.AddRecord(0.001, 2.0).samples[0].assign(1000, 0.0f);
        file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)));
        map = ComRef<Host::RecordPixMap>::Adopt(
            new Host::RecordPixMap(static_cast<IHostDataFile*>(file.Get())));
        ticks->ticks = {{10, 2}, {30, 1}, {50, 2}};
    }

    ComRef<GraticuleDrawer> Make(ULONG flags = 0)
    {
        auto drawer = DrevikDraw::MakeDrawer<GraticuleDrawer>(0, 0, 0, flags, &kGridColour);
        Attach(drawer.Get());
        return drawer;
    }

    // Kept apart from Make() because drawers built in other ways, such as a metafile clone or one
    // with a channel selector, need the same wiring before they can draw.
    void Attach(IDrevikRecordDrawer* drawer)
    {
        const RECT rect{0, 0, kGridWidth, kGridHeight};
        drawer->SetDataPane(&pane);
        drawer->SetPaneIndex(0, 0);
        drawer->SetPaneRect(0, &rect);
        drawer->SetRecordDataPixMap(0, map.Get());
        // A factor of 1 and an offset of 0 make a value equal to its row, so a level of 22.0 is
        // expected at row 22. Larger values therefore lie further down the pane.
        const double pair[2] = {1.0, 0.0};
        drawer->SetAxisScale(1, 0, pair, static_cast<IDragScaleTicks*>(ticks.Get()));
    }

    // Paints from column x to the right edge of the pane, so the stretch shortens as x grows: x =
    // 10 gives the range 1000 to 1090, which is 90 pixels. A negative offset makes the record
    // begin inside the stretch rather than at or before its left edge.
    static void DrawRecord(IDrevikRecordDrawer* drawer, Canvas& canvas, LONG record, LONGLONG offset = 0,
                           int x = 0)
    {
        const PixMapPosition position{offset, record};
        const RECT clip{0, 0, kGridWidth, kGridHeight};
        // Draw takes the time grid through a non-const pointer, so each call gets its own copy of
        // the constant.
        DrevikDraw::TimeGrid grid = kTimeGrid;
        drawer->Draw(canvas.dc.GetHDC(), 1000, 1000 + kGridWidth - x, &position, x, &clip, 0, &grid, nullptr);
    }

    static COLORREF MajorColour() { return DrevikDraw::ShadeColour(kGridColour, 0.15); }
    // Derives the expected minor colour from the major one, not from the grid colour itself. The
    // amount is the major colour's saturation divided by 1.6 and stops at 0.35, a limit reached
    // once the saturation is 0.56 or more (0.56 / 1.6 = 0.35).
    static COLORREF MinorColour()
    {
        const COLORREF major = MajorColour();
        const DrevikDraw::HsvColour hsv = DrevikDraw::RgbToHsv(
            GetRValue(major) / 256.0, GetGValue(major) / 256.0, GetBValue(major) / 256.0);
        return DrevikDraw::ShadeColour(major, std::min(hsv.s / 1.6, 0.35));
    }
};

TEST(ShadeColour, WhiteByNothingLosesOneStepOfValue)
{
    // An amount of 0 is not an identity: white comes back one step darker, so a shaded colour must
    // not be compared with the colour that went in.
    EXPECT_EQ(DrevikDraw::ShadeColour(RGB(255, 255, 255), 0.0), RGB(254, 254, 254));
    // An amount beyond -1..1 counts as 1: all saturation goes, the value rises to white.
    EXPECT_EQ(DrevikDraw::ShadeColour(RGB(200, 0, 0), 5.0), DrevikDraw::ShadeColour(RGB(200, 0, 0), 1.0));
    const DrevikDraw::HsvColour red = DrevikDraw::RgbToHsv(1.0, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(red.h, 0.0);
    EXPECT_DOUBLE_EQ(red.s, 1.0);
    // Black has no hue, which is reported as -1; code that uses the hue has to allow for a value
    // outside the circle.
    EXPECT_DOUBLE_EQ(DrevikDraw::RgbToHsv(0.0, 0.0, 0.0).h, -1.0);
    double r = 0, g = 0, b = 0;
    // Hue is in degrees: 240 is blue, so full saturation at half value leaves 0.5 in blue and
    // nothing in red and green.
    DrevikDraw::HsvToRgb({240.0, 1.0, 0.5}, r, g, b);
    EXPECT_DOUBLE_EQ(r, 0.0);
    EXPECT_DOUBLE_EQ(g, 0.0);
    EXPECT_DOUBLE_EQ(b, 0.5);
}

TEST_F(GraticuleTest, RowsAtTheTicksAndColumnsAtTheTimeGridInTheirColours)
{
    const auto drawer = Make();
    // The canvas starts in a colour that no drawing is expected to produce, so a white pixel shows
    // that the drawer painted its background and did not merely leave the pixel alone.
    Canvas canvas(kGridWidth, kGridHeight, RGB(1, 2, 3));
    DrawRecord(drawer.Get(), canvas, 0);

    // Column 5 lies between the time columns at 0 and 20, so these samples can only meet rows.
    // Likewise row 25 below lies between the ticks at 10 and 30, so samples there can only meet
    // columns.
    EXPECT_EQ(canvas.Pixel(5, 10), MajorColour());
    EXPECT_EQ(canvas.Pixel(5, 50), MajorColour());
    EXPECT_EQ(canvas.Pixel(5, 30), MinorColour());
    EXPECT_EQ(canvas.Pixel(5, 20), RGB(255, 255, 255)) << "the pane's background between rows";
    EXPECT_EQ(canvas.Pixel(20, 25), MinorColour());
    EXPECT_EQ(canvas.Pixel(40, 25), MajorColour());
    EXPECT_EQ(canvas.Pixel(41, 25), RGB(255, 255, 255));
    // Without this the checks above could pass even if major and minor lines were drawn alike.
    EXPECT_NE(MajorColour(), MinorColour());
}

TEST_F(GraticuleTest, NoTicksNoGrid)
{
    ticks->ticks.clear();
    const auto drawer = Make();
    Canvas canvas(kGridWidth, kGridHeight, RGB(1, 2, 3));
    DrawRecord(drawer.Get(), canvas, 0);
    // Every column is scanned, including those at 20 and 40 where the time grid would put lines:
    // an empty tick list suppresses the columns as well as the rows.
    for (int x = 0; x < kGridWidth; ++x)
        for (int y : {10, 25, 30, 50})
            ASSERT_EQ(canvas.Pixel(x, y), RGB(255, 255, 255)) << x << ", " << y;
}

TEST_F(GraticuleTest, CurrentRecordColourOnlyWhileActiveWithItsFlagClear)
{
    struct Case
    {
        bool active;
        short flag;
        LONG record;
        COLORREF expected;
    } cases[] = {
        {true, 0, 2, GraticuleDrawer::kCurrentRecordColour}, // the data file's current record is its last
        {true, 1, 2, RGB(255, 255, 255)},
        {false, 0, 2, RGB(255, 255, 255)},
        {true, 0, 0, RGB(255, 255, 255)},
    };
    for (const Case& c : cases) {
        // A new drawer for each case, because SetCurrentRecord leaves its state behind and the
        // inactive case depends on that call never having been made.
        const auto drawer = Make();
        if (c.active)
            drawer->SetCurrentRecord(0, c.flag);
        Canvas canvas(kGridWidth, kGridHeight, RGB(1, 2, 3));
        DrawRecord(drawer.Get(), canvas, c.record);
        // Pixel (5, 20) is on no row and no column, so it shows the plain background colour of the
        // record.
        EXPECT_EQ(canvas.Pixel(5, 20), c.expected) << c.active << " " << c.flag << " " << c.record;
    }
}

TEST_F(GraticuleTest, ARecordWithoutDataIsNeutralAndHasNoGrid)
{
    const auto drawer = Make();
    Canvas canvas(kGridWidth, kGridHeight, RGB(1, 2, 3));
    DrawRecord(drawer.Get(), canvas, 1);
    EXPECT_EQ(canvas.Pixel(5, 20), ::GetSysColor(COLOR_3DLIGHT));
    // Row 10 is a major tick, so finding the neutral colour here too shows that the grid is left
    // out and not just hidden between its lines.
    EXPECT_EQ(canvas.Pixel(5, 10), ::GetSysColor(COLOR_3DLIGHT));

    // Asked not to ask, it draws the grid as usual.
    const auto unasked = Make(DrevikDraw::kGraticuleNoDataQuery);
    DrawRecord(unasked.Get(), canvas, 1);
    EXPECT_EQ(canvas.Pixel(5, 10), MajorColour());
}

TEST_F(GraticuleTest, ReferenceLevelsFillAndLine)
{
    const auto drawer = Make();
    // This is a reference to the drawer's own preferences, so later assignments through it take
    // effect at the next Draw without another call.
    DrevikDraw::GraticulePreferences& levels = drawer->Preferences();
    levels.level1 = 22.0; // rows are values at a display scale of 1
    levels.level2 = 44.0;
    levels.levelFlags = DrevikDraw::kLevel1On | DrevikDraw::kLevel2On | DrevikDraw::kLevel1Line |
                        DrevikDraw::kLevel2Line | DrevikDraw::kLevelFillBetween | DrevikDraw::kLevelFillAbove;
    Canvas canvas(kGridWidth, kGridHeight, RGB(1, 2, 3));
    DrawRecord(drawer.Get(), canvas, 0);
    // With values equal to rows, the levels at 22 and 44 split the pane into three zones. Row 35
    // is between them and row 55 is above the higher one; row 15 is below the lower one and stays
    // white because the fill below is not switched on.
    EXPECT_EQ(canvas.Pixel(5, 22), levels.level1Colour);
    EXPECT_EQ(canvas.Pixel(5, 44), levels.level2Colour);
    EXPECT_EQ(canvas.Pixel(5, 35), levels.betweenColour);
    EXPECT_EQ(canvas.Pixel(5, 55), levels.aboveColour) << "above the higher level, towards the bottom";
    EXPECT_EQ(canvas.Pixel(5, 15), RGB(255, 255, 255));
    EXPECT_EQ(canvas.Pixel(5, 50), MajorColour()) << "the grid over the fill";

    // A level far beyond the pane sits at row 16000: its fill below covers the whole pane.
    levels.level1 = 1e12;
    // The assignment replaces the whole set of flags, so level 2, both lines and the other fills
    // are off, and the fill below level 1 is the only one left to draw.
    levels.levelFlags = DrevikDraw::kLevel1On | DrevikDraw::kLevelFillBelow;
    Canvas distant(kGridWidth, kGridHeight, RGB(1, 2, 3));
    DrawRecord(drawer.Get(), distant, 0);
    EXPECT_EQ(distant.Pixel(5, 0), levels.belowColour);
    EXPECT_EQ(distant.Pixel(5, kGridHeight - 1), levels.belowColour);
}

TEST_F(GraticuleTest, OutOfRangeShading)
{
    // The limits are rows: what lies above row 5 or below row 55 is out of range, so rows 2 and 57
    // are shaded and row 20 is not. Column 70 is sampled because it falls between the time columns
    // at 60 and 80.
    ticks->upper = 5.0;
    ticks->lower = 55.0;
    const auto drawer = Make();
    Canvas canvas(kGridWidth, kGridHeight, RGB(1, 2, 3));
    DrawRecord(drawer.Get(), canvas, 0);
    EXPECT_EQ(canvas.Pixel(70, 2), GraticuleDrawer::kOutOfRangeColour);
    EXPECT_EQ(canvas.Pixel(70, 57), GraticuleDrawer::kOutOfRangeColour);
    EXPECT_EQ(canvas.Pixel(70, 20), RGB(255, 255, 255));

    // Leaving out the columns also turns off the range shading, although the limits in the tick
    // control are the same.
    const auto plain = Make(DrevikDraw::kGraticuleNoColumns);
    Canvas unshaded(kGridWidth, kGridHeight, RGB(1, 2, 3));
    DrawRecord(plain.Get(), unshaded, 0);
    EXPECT_EQ(unshaded.Pixel(70, 2), RGB(255, 255, 255));
}

TEST_F(GraticuleTest, ARecordStartInTheStretchDrawsTheSeparator)
{
    const auto drawer = Make();
    Canvas canvas(kGridWidth, kGridHeight, RGB(1, 2, 3));
    // Record 2 begins 8 pixels into the stretch drawn from x 10: its first column is 18.
    DrawRecord(drawer.Get(), canvas, 2, -8, 10);
    // The line is two pixels wide and stands 3 and 2 pixels before the record's first column: 18 -
    // 3 = 15 and 18 - 2 = 16. Column 17 stays free between the line and the data.
    EXPECT_EQ(canvas.Pixel(15, 30), GraticuleDrawer::kSeparatorColour);
    EXPECT_EQ(canvas.Pixel(16, 30), GraticuleDrawer::kSeparatorColour);
    EXPECT_NE(canvas.Pixel(17, 30), GraticuleDrawer::kSeparatorColour);
    EXPECT_NE(canvas.Pixel(15, 0), GraticuleDrawer::kSeparatorColour) << "the line leaves two rows free";
}

TEST_F(GraticuleTest, AMetafileClonePaintsNoBackgroundAndDrawsItsGridWithPens)
{
    const auto drawer = Make();
    ComRef<IDrevikRecordDrawer> clone;
    ASSERT_EQ(drawer->Clone(GraticuleDrawer::kCloneForMetafile, clone.Out()), S_OK);
    ASSERT_NE(dynamic_cast<DrevikDraw::MetafileGraticuleDrawer*>(clone.Get()), nullptr);
    // The clone is a drawer of its own and is wired like one, so the drawing does not depend on
    // which attachments Clone carries over.
    Attach(clone.Get());

    // The frame is in hundredths of a millimetre, and 254 / 960 is 25.4 mm over 96 pixels. A width
    // of 100 pixels gives 100 * 100 * 254 / 960 = 2645, about 26.5 mm. Multiplying first keeps the
    // integer division from cutting the factor to 0.
    const RECT frame{0, 0, kGridWidth * 100 * 254 / 960, kGridHeight * 100 * 254 / 960};
    HDC recorder = ::CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
    ASSERT_NE(recorder, nullptr);
    {
        const PixMapPosition position{0, 0};
        const RECT clip{0, 0, kGridWidth, kGridHeight};
        DrevikDraw::TimeGrid grid = kTimeGrid;
        clone->Draw(recorder, 1000, 1000 + kGridWidth, &position, 0, &clip, 0, &grid, nullptr);
    }
    // Closing ends the recording and yields the handle that can be examined and played; all
    // drawing on the recorder has to come before it.
    HENHMETAFILE metafile = ::CloseEnhMetaFile(recorder);
    ASSERT_NE(metafile, nullptr);
    const std::vector<DWORD> types = TraceplotTest::MetafileRecordTypes(metafile);
    EXPECT_EQ(std::count(types.begin(), types.end(), EMR_BITBLT), 0);
    EXPECT_EQ(std::count(types.begin(), types.end(), EMR_STRETCHBLT), 0);
    const std::vector<DWORD> pens = TraceplotTest::MetafilePenStyles(metafile);
    ASSERT_FALSE(pens.empty());
    // The mask drops the end cap and join bits, so only the pen's type and its dash pattern are
    // compared.
    for (DWORD style : pens)
        EXPECT_EQ(style & (PS_TYPE_MASK | PS_STYLE_MASK), DWORD(PS_GEOMETRIC | PS_DOT));

    Canvas canvas(kGridWidth, kGridHeight, RGB(200, 0, 0));
    const RECT target{0, 0, kGridWidth, kGridHeight};
    ASSERT_TRUE(::PlayEnhMetaFile(canvas.dc.GetHDC(), metafile, &target));
    ::DeleteEnhMetaFile(metafile);
    EXPECT_EQ(canvas.Pixel(70, 20), RGB(200, 0, 0)) << "no background painted";
    int gridPixels = 0;
    // A dotted row has gaps whose place depends on the playback, so pixels are counted instead of
    // sampled. The time columns at 0, 20, 40, 60 and 80 cross this row too, but at about one pixel
    // each they cannot exceed 10 by themselves.
    for (int x = 0; x < kGridWidth; ++x)
        gridPixels += canvas.Pixel(x, 10) != RGB(200, 0, 0);
    EXPECT_GT(gridPixels, 10) << "a dotted row at the major tick";
}

} // namespace

TEST_F(GraticuleTest, DisplaySettingsSetTheGridAndTheRecordSeparators)
{
    const COLORREF green = RGB(30, 160, 60);
    struct Case
    {
        const char* label;
        HRESULT answer;
        // A COM-style truth value: -1 is true and 0 is false.
        short shown;
        int style;
        COLORREF row; // at a major tick row, left of any column
    } cases[] = {
        {"lines", S_OK, -1, 0, DrevikDraw::ShadeColour(green, 0.15)},
        {"hidden", S_OK, 0, 0, RGB(255, 255, 255)},
        {"dots draw no rows", S_OK, -1, 2, RGB(255, 255, 255)},
        {"a failed query changes nothing", E_FAIL, 0, 2, MajorColour()},
    };
    for (const Case& c : cases) {
        const auto drawer = Make();
        auto settings =
            ComRef<TraceplotTest::FakeDisplaySettings>::Adopt(new TraceplotTest::FakeDisplaySettings);
        settings->answer = c.answer;
        settings->gridShown = c.shown;
        settings->gridColour = green;
        settings->gridStyle = c.style;
        settings->separators = 0;
        // The answer is S_OK in every case, even when the settings query fails. In the failing
        // case the drawer keeps the colour given to Make() and its separators, so neither the
        // green nor the hidden grid gets through.
        EXPECT_EQ(drawer->ApplySettings(static_cast<IHostDisplaySettings*>(settings.Get()), nullptr, -1),
                  S_OK);
        Canvas canvas(kGridWidth, kGridHeight, RGB(1, 2, 3));
        DrawRecord(drawer.Get(), canvas, 0);
        EXPECT_EQ(canvas.Pixel(5, 10), c.row) << c.label;
        EXPECT_EQ(drawer->GetRecordSeparators(), c.answer != S_OK) << c.label;
    }

    // Separators off: the pixel map is told again (no room for a separator's labels) and no
    // line is drawn at a record start.
    const auto drawer = Make();
    EXPECT_EQ(drawer->GetLabelWidth(), 2);
    auto settings = ComRef<TraceplotTest::FakeDisplaySettings>::Adopt(new TraceplotTest::FakeDisplaySettings);
    settings->separators = 0;
    drawer->ApplySettings(static_cast<IHostDisplaySettings*>(settings.Get()), nullptr, -1);
    EXPECT_EQ(drawer->GetLabelWidth(), 0);
    Canvas canvas(kGridWidth, kGridHeight, RGB(1, 2, 3));
    // The same stretch as in the separator test, where the line stands at columns 15 and 16.
    DrawRecord(drawer.Get(), canvas, 2, -8, 10);
    EXPECT_NE(canvas.Pixel(15, 30), GraticuleDrawer::kSeparatorColour);
}

TEST_F(GraticuleTest, ReferenceLevelsComeFromTheDocumentPropertiesOfTheChannel)
{
    auto drawer = DrevikDraw::MakeDrawer<GraticuleDrawer>(0, MakeDrawerChannel(3, kDrawerSelectorChannel), 0,
                                                          0, &kGridColour);
    Attach(drawer.Get());
    auto document = ComRef<TraceplotTest::FakePropertyValues>::Adopt(new TraceplotTest::FakePropertyValues);
    // The fields are on, line shown and colour. Level 2 is on without a line, so it takes part in
    // the fills but its green is never expected on the canvas.
    document->lines[1] = {-1, -1, RGB(200, 0, 0)};
    document->lines[2] = {-1, 0, RGB(0, 200, 0)};
    document->values[1] = 22.0;
    document->values[2] = 44000.0; // in milli units: row 44
    document->texts[1] = L"upper";
    document->prefixes[2] = L"m";
    // Three switches come first, for above, between and below, and then their colours in the same
    // order. Above is off, so its colour must not appear.
    document->fills = {0, -1, -1, RGB(1, 1, 1), RGB(10, 200, 250), RGB(250, 250, 10)};
    ASSERT_EQ(drawer->ApplySettings(nullptr, static_cast<IHostPropertyValues*>(document.Get()), -1), S_OK);

    using Read = std::tuple<unsigned long, long, long>;
    // The order is part of the contract, since the result of ApplySettings is that of the last
    // read. The fills belong to the channel as a whole and are read once, with index -1.
    EXPECT_EQ(document->reads, (std::vector<Read>{{kPropertyLevelLine, 3, 1},
                                                  {kPropertyLevelLine, 3, 2},
                                                  {kPropertyLevelValue, 3, 1},
                                                  {kPropertyLevelValue, 3, 2},
                                                  {kPropertyLevelFills, 3, -1}}));
    const auto& levels = *static_cast<DrevikDraw::GraticulePreferences*>(drawer->GetPreferences());
    EXPECT_EQ(levels.levelFlags, DrevikDraw::kLevel1On | DrevikDraw::kLevel1Line | DrevikDraw::kLevel2On |
                                     DrevikDraw::kLevelFillBetween | DrevikDraw::kLevelFillBelow);
    EXPECT_EQ(levels.level1, 22.0);
    // The value is stored as the document gives it; the milli prefix is applied only for drawing,
    // where 44000 becomes 44.
    EXPECT_EQ(levels.level2, 44000.0);
    EXPECT_EQ(levels.level1Text.ToWString(), L"upper");
    EXPECT_EQ(levels.level2Prefix.ToWString(), L"m");
    EXPECT_EQ(levels.level2Colour, RGB(0, 200, 0));
    EXPECT_EQ(levels.belowColour, RGB(250, 250, 10));

    // Drawn: the line of level 1, the fill between the levels (rows 22 and 44) and below the
    // lower level (towards the top); nothing is filled above the higher one.
    Canvas canvas(kGridWidth, kGridHeight, RGB(1, 2, 3));
    DrawRecord(drawer.Get(), canvas, 0);
    EXPECT_EQ(canvas.Pixel(5, 22), RGB(200, 0, 0));
    EXPECT_EQ(canvas.Pixel(5, 35), RGB(10, 200, 250));
    EXPECT_EQ(canvas.Pixel(5, 15), RGB(250, 250, 10));
    EXPECT_EQ(canvas.Pixel(5, 55), RGB(255, 255, 255));
}

TEST_F(GraticuleTest, LevelSettingsAnswerTheLastReadAndKeepWhatFailedToRead)
{
    struct Case
    {
        const char* label;
        unsigned long failedId;
        long failedIndex;
        HRESULT expected;
        ULONG flags; // after levels 1 and the fills were set before
    } cases[] = {
        {"the fills are read last", kPropertyLevelFills, -1, E_ACCESSDENIED,
         DrevikDraw::kLevel2On | DrevikDraw::kLevelFillAbove},
        {"an earlier failure is not the result", kPropertyLevelLine, 1, S_OK,
         DrevikDraw::kLevel1On | DrevikDraw::kLevel2On},
    };
    for (const Case& c : cases) {
        const auto drawer = Make();
        drawer->Preferences().levelFlags = DrevikDraw::kLevel1On | DrevikDraw::kLevelFillAbove;
        auto document =
            ComRef<TraceplotTest::FakePropertyValues>::Adopt(new TraceplotTest::FakePropertyValues);
        document->lines[2] = {-1, 0, RGB(0, 0, 0)};
        document->failures[{c.failedId, c.failedIndex}] = E_ACCESSDENIED;
        EXPECT_EQ(drawer->ApplySettings(nullptr, static_cast<IHostPropertyValues*>(document.Get()), -1),
                  c.expected)
            << c.label;
        EXPECT_EQ(drawer->Preferences().levelFlags, c.flags) << c.label;
    }

    // A document without properties reads nothing.
    const auto drawer = Make();
    auto settings = ComRef<TraceplotTest::FakeDisplaySettings>::Adopt(new TraceplotTest::FakeDisplaySettings);
    // The object passed as the document offers display settings and no properties. This counts as
    // nothing to read rather than as a failure, and the flags stay at 0.
    EXPECT_EQ(drawer->ApplySettings(nullptr, static_cast<IHostDisplaySettings*>(settings.Get()), -1), S_OK);
    EXPECT_EQ(drawer->Preferences().levelFlags, 0u);
}
