// The trace drawers over a synthetic recording, the stand-in host's pixel map and its point
// cursors: where the samples land, record starts, cursor reuse, dimmed records, pen widths
// and custom units.
#include "host/data/DataFile.h"
#include "host/data/RecordPixMap.h"
#include "traceplot/CustomUnitsPolyLineTraceDrawer.h"
#include "traceplot/NullTraceDrawer.h"
#include "traceplot/PolyLineTraceDrawer.h"
#include "hostclient/ViewBase.h"
#include "traceplot/tests/TraceplotTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using DrevikDraw::PolyLineTraceDrawer;
using TraceplotTest::Canvas;

namespace {

// At 10 ticks per pixel the 100 columns show exactly one record of 1000 ticks.
constexpr int kTraceWidth = 100;
constexpr int kTraceHeight = 50;
constexpr LONG kSpikeTick = 505; // column 50 at 10 ticks per pixel
const COLORREF kTraceColour = RGB(0, 0, 255);
const COLORREF kWhite = RGB(255, 255, 255);
// Rows: (value - 1) x -40: 0 at row 40, 1 at row 0, 0.5 at row 20.
const double kTracePair[2] = {-40.0, -1.0};

// A pixel map that also says every record is in one state.
class StatePixMap : public Host::RecordPixMap, public IPixMapRecordState
{
public:
    using Host::RecordPixMap::RecordPixMap;
    // Reported for whichever record is asked about. A test sets it before it draws.
    LONG state = kPixMapRecordNormal;

    // Both bases bring their own IUnknown methods. These overrides send all three to RecordPixMap,
    // so the object has one identity and one reference count whichever interface a caller holds.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return Host::RecordPixMap::QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Host::RecordPixMap::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Host::RecordPixMap::Release(); }
    HRESULT STDMETHODCALLTYPE GetRedrawStart(LONG, LONG* a, LONG* b) override
    {
        *a = *b = -1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRecordState(LONG, LONG* s) override
    {
        *s = state;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLeadPixels(LONG, LONGLONG* pixels) override
    {
        *pixels = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataOffset(LONG, LONGLONG* pixel) override
    {
        *pixel = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTickRange(ULONG, LONGLONG, LONGLONG, LONG, double*, double*) override
    {
        // Fails without touching the two outputs, so a caller must not read them.
        return E_NOTIMPL;
    }

protected:
    void* FindInterface(REFIID iid) override
    {
        // The cast comes before the conversion to void*, because the second base lies at another
        // address in the object than RecordPixMap; a bare this would give callers the wrong
        // vtable. Other ids are left to the base.
        if (iid == IID_IPixMapRecordState)
            return static_cast<IPixMapRecordState*>(this);
        return Host::RecordPixMap::FindInterface(iid);
    }
};

// Shows source units with a milli prefix.
class MilliMapper : public DrevikDraw::UnitMapper
{
public:
    using UnitMapper::UnitMapper;
    void MapUnits(KVT::String& out, const KVT::String& source, int, int* outPrefix) override
    {
        // The text and the prefix number are separate outputs: the mapper changes the unit's name
        // here, and the drawer is expected to turn the prefix into the factor 1e-3 that the units
        // test checks.
        out = KVT::String(L"m" + source.ToWString());
        *outPrefix = 7;
    }
};

// Record 0 is flat at 0 with a single sample of 1 at kSpikeTick; record 1 is flat at 0.5. The
// three levels land on rows 40, 0 and 20, so one pixel tells which data was drawn. The pane does
// not count references, so it has to outlive the drawers, which the tests keep as locals.
struct TraceTest : ::testing::Test
{
    TraceplotTest::FakePane pane;
    ComRef<Host::DataFile> file;
    ComRef<StatePixMap> map;

    TraceTest()
    {
        Host::Recording recording;
        recording.channels = {{L"Vm", Host::SplitUnit(L"V")}};
        auto& first = recording.AddRecord(0.001, 0.0).samples[0];
        first.assign(1000, 0.0f);
        first[kSpikeTick] = 1.0f;
        recording.AddRecord(0.001, 1.0).samples[0].assign(1000, 0.5f);
        // The recording is moved into the file, so its samples have to be complete by now. Adopt
        // takes over the reference that new created instead of adding one.
        file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)));
        map = ComRef<StatePixMap>::Adopt(new StatePixMap(static_cast<IHostDataFile*>(file.Get())));
    }

    // Gives a drawer what it needs before Draw: the pane, its rectangle, the pixel map and the
    // value scale of axis 1. It passes on the map the fixture holds at this moment, so a test that
    // replaces the map must do so before calling this.
    template <class T> ComRef<T> Attach(ComRef<T> drawer)
    {
        const RECT rect{0, 0, kTraceWidth, kTraceHeight};
        drawer->SetDataPane(&pane);
        drawer->SetPaneRect(0, &rect);
        drawer->SetRecordDataPixMap(0, static_cast<IRecordDataPixMap*>(map.Get()));
        drawer->SetAxisScale(1, 0, kTracePair, nullptr);
        return drawer;
    }
    ComRef<PolyLineTraceDrawer> Make()
    {
        return Attach(DrevikDraw::MakeDrawer<PolyLineTraceDrawer>(0, 0, 1, &kTraceColour));
    }

    // Pixels first up to but not including last are painted from column x on, so 0 to 100 at x 0
    // fills columns 0 to 99. The fatal assertion only leaves this helper; the calling test goes on
    // to its own checks.
    static void Draw(IDrevikRecordDrawer* drawer, Canvas& canvas, LONGLONG first, LONGLONG last,
                     PixMapPosition position, int x, ULONG flags = 0)
    {
        const RECT clip{0, 0, kTraceWidth, kTraceHeight};
        ASSERT_EQ(drawer->Draw(canvas.dc.GetHDC(), first, last, &position, x, &clip, flags, nullptr, nullptr),
                  S_OK);
    }
};

TEST_F(TraceTest, AKnownSpikeLandsInItsColumn)
{
    const auto drawer = Make();
    Canvas canvas(kTraceWidth, kTraceHeight);
    Draw(drawer.Get(), canvas, 0, kTraceWidth, {0, 0}, 0);
    // The stroke of column 50 runs between rows 40 and 0, so row 5 is on it although no sample has
    // that value.
    EXPECT_EQ(canvas.Pixel(50, 5), kTraceColour);
    EXPECT_EQ(canvas.Pixel(50, 40), kTraceColour);
    EXPECT_EQ(canvas.Pixel(49, 5), kWhite);
    // Ticks 506 to 509 are 0 again, so column 50 ends on the baseline and column 51 has no stroke
    // back up to the spike.
    EXPECT_EQ(canvas.Pixel(51, 5), kWhite);
    for (int x : {0, 20, 49, 51, 99})
        EXPECT_EQ(canvas.Pixel(x, 40), kTraceColour) << x;
    EXPECT_EQ(canvas.Pixel(20, 39), kWhite);
    EXPECT_EQ(canvas.Pixel(20, 41), kWhite);
    EXPECT_EQ(file->PointCursorsMade(), 1u);
}

TEST_F(TraceTest, AStepBetweenTwoColumnsIsDrawnAsOneVerticalStroke)
{
    // 0 up to tick 499, 1 from tick 500 (column 50): column 50's line reaches back to the 0
    // that column 49 ended on, and no other column crosses the middle row.
    Host::Recording recording;
    recording.channels = {{L"Vm", Host::SplitUnit(L"V")}};
    auto& samples = recording.AddRecord(0.001, 0.0).samples[0];
    samples.assign(1000, 0.0f);
    std::fill(samples.begin() + 500, samples.end(), 1.0f);
    // Replaces the fixture's recording. This has to happen before Make, which hands the current
    // map to the drawer.
    file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)));
    map = ComRef<StatePixMap>::Adopt(new StatePixMap(static_cast<IHostDataFile*>(file.Get())));
    const auto drawer = Make();
    Canvas canvas(kTraceWidth, kTraceHeight);
    Draw(drawer.Get(), canvas, 0, kTraceWidth, {0, 0}, 0);
    // The top, middle and bottom rows together show an unbroken stroke and not just its two ends.
    for (int y : {0, 20, 40})
        EXPECT_EQ(canvas.Pixel(50, y), kTraceColour) << y;
    for (int x : {0, 49, 51, 99})
        EXPECT_EQ(canvas.Pixel(x, 20), kWhite) << x;
}

TEST_F(TraceTest, NothingLeftOfARecordStart)
{
    const auto drawer = Make();
    Canvas canvas(kTraceWidth, kTraceHeight);
    // Record 1 begins 5 pixels into the stretch drawn from x 10.
    Draw(drawer.Get(), canvas, 200, 260, {-5, 1}, 10);
    // Columns 0 to 9 lie left of the stretch and 10 to 14 are its five pixels before the record.
    // Row 20 is where the record's constant 0.5 would show.
    for (int x = 0; x < 15; ++x)
        EXPECT_EQ(canvas.Pixel(x, 20), kWhite) << x;
    // The 60 pixels from 200 to 260 start at x 10, so the last column drawn is 69 and column 70
    // stays white.
    for (int x = 15; x < 70; ++x)
        EXPECT_EQ(canvas.Pixel(x, 20), kTraceColour) << x;
    EXPECT_EQ(canvas.Pixel(70, 20), kWhite);
}

TEST_F(TraceTest, ACursorOnePixelAheadGoesOnWithoutANewOne)
{
    const auto drawer = Make();
    Canvas canvas(kTraceWidth, kTraceHeight);
    Draw(drawer.Get(), canvas, 0, 50, {0, 0}, 0, PolyLineTraceDrawer::kDrawKeepCursor);
    // Column 50 holds the spike but is the excluded end of this stretch.
    EXPECT_EQ(canvas.Pixel(50, 5), kWhite);
    LONGLONG extent = 0;
    EXPECT_EQ(drawer->GetDrawnExtent(0, 0, &extent), S_OK);
    EXPECT_EQ(extent, 50);
    // The next stretch starts a pixel early (the trace's left margin): the cursor is ahead.
    Draw(drawer.Get(), canvas, 49, 100, {49, 0}, 49, PolyLineTraceDrawer::kDrawKeepCursor);
    // The kept cursor stands at pixel 50 while the stretch begins at 49. Still only one cursor has
    // been made, and column 50 is now drawn.
    EXPECT_EQ(file->PointCursorsMade(), 1u);
    EXPECT_EQ(canvas.Pixel(50, 5), kTraceColour);
    EXPECT_EQ(canvas.Pixel(99, 40), kTraceColour);

    // A cursor elsewhere in the record is moved there; one not kept is gone afterwards.
    Draw(drawer.Get(), canvas, 0, 50, {0, 0}, 0);
    // The cursor kept at pixel 100 served this draw from 0 as well, so the count stays at one.
    // Without the keep flag it is dropped when the draw ends.
    EXPECT_EQ(file->PointCursorsMade(), 1u);
    Draw(drawer.Get(), canvas, 49, 100, {49, 0}, 49);
    // Nothing was left from the draw before, so this one had to make a second cursor.
    EXPECT_EQ(file->PointCursorsMade(), 2u);
    // The last draw did not keep its cursor either, and without a cursor there is no extent to
    // report.
    EXPECT_EQ(drawer->GetDrawnExtent(0, 0, &extent), S_FALSE);
}

// The style decides how a dimmed record looks: black in style 0 and dark grey in style 1. A hidden
// record leaves the canvas white. The probe at column 20, row 40 is on the baseline, far from the
// spike.
TEST_F(TraceTest, DimmedRecordsAreBlackOrGrey)
{
    struct Case
    {
        LONG state;
        int style;
        COLORREF expected;
    } cases[] = {
        {kPixMapRecordNormal, 0, kTraceColour},
        {kPixMapRecordDimmed, 0, RGB(0, 0, 0)},
        {kPixMapRecordDimmed, 1, RGB(66, 66, 66)},
        {kPixMapRecordHidden, 0, kWhite},
    };
    for (const Case& c : cases) {
        // The state is set before the drawer is made, and each case gets a new drawer and canvas,
        // so no colour or cursor carries over.
        map->state = c.state;
        const auto drawer = Make();
        drawer->SetStyle(c.style);
        Canvas canvas(kTraceWidth, kTraceHeight);
        Draw(drawer.Get(), canvas, 0, kTraceWidth, {0, 0}, 0);
        EXPECT_EQ(canvas.Pixel(20, 40), c.expected) << c.state << " " << c.style;
    }
}

// A pen of width 5 centred on column 50 covers columns 48 to 52, so the probes at 48 and 52 are
// its outermost columns. Outside print style the same setting leaves them white.
TEST_F(TraceTest, PenWidthCountsOnlyInPrintStyle)
{
    struct Case
    {
        bool print;
        bool wide;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        pane.printStyle = c.print;
        const auto drawer = Make();
        drawer->SetPenWidth(5);
        Canvas canvas(kTraceWidth, kTraceHeight);
        Draw(drawer.Get(), canvas, 0, kTraceWidth, {0, 0}, 0);
        // The spike's column: a wide pen reaches the columns beside it.
        EXPECT_EQ(canvas.Pixel(50, 5), kTraceColour);
        EXPECT_EQ(canvas.Pixel(48, 5) == kTraceColour, c.wide) << c.print;
        EXPECT_EQ(canvas.Pixel(52, 5) == kTraceColour, c.wide) << c.print;
    }
}

TEST_F(TraceTest, CustomUnitsComeThroughTheMapperWithTheReciprocalPrefixFactor)
{
    // The mapper is the only thing that sets this drawer apart from the plain one made further
    // down, so differences in the reported units come from it.
    const auto drawer = Attach(DrevikDraw::MakeDrawer<DrevikDraw::CustomUnitsPolyLineTraceDrawer>(
        0, 0, new MilliMapper(0, static_cast<LONG>(DrevikDraw::DrawerBase::kDefaultRequestFlags)), 1,
        &kTraceColour));
    KVT::String units;
    short hasData = 0;
    // Starts with values other than the expected ones, so that a call that wrote nothing would
    // fail the checks.
    double pair[2] = {0.0, 9.0};
    {
        // The inner block ends the out parameter's life before units is read.
        KVT::StringOutParam out(units);
        ASSERT_EQ(drawer->GetUnitsEx(1, 0, out, &hasData, pair, nullptr, nullptr), S_OK);
    }
    EXPECT_EQ(units.ToWString(), L"mV");
    // -1 is the COM value for true, VARIANT_TRUE.
    EXPECT_EQ(hasData, -1);
    EXPECT_DOUBLE_EQ(pair[0], 1e-3);
    EXPECT_DOUBLE_EQ(pair[1], 0.0);
    // Attach scaled axis 1, so axis 2 gets S_FALSE. The output pointers may be null in such a
    // call.
    EXPECT_EQ(drawer->GetUnitsEx(2, 0, nullptr, nullptr, pair, nullptr, nullptr), S_FALSE) << "another axis";

    // The plain drawer reports the channel's own units and scaling.
    const auto plain = Make();
    // pair still holds 1e-3 from the custom drawer, so the 1.0 checked below must have been
    // written by the plain one.
    double range[2] = {0.0, 0.0};
    {
        KVT::StringOutParam out(units);
        ASSERT_EQ(plain->GetUnitsEx(1, 0, out, nullptr, pair, range, nullptr), S_OK);
    }
    EXPECT_EQ(units.ToWString(), L"V");
    EXPECT_DOUBLE_EQ(pair[0], 1.0);
    EXPECT_DOUBLE_EQ(range[0], 1.0);
    EXPECT_DOUBLE_EQ(range[1], 0.0);
}

TEST_F(TraceTest, ClonesArePlainTracesAndTheNullDrawerDrawsNothing)
{
    const auto custom = Attach(DrevikDraw::MakeDrawer<DrevikDraw::CustomUnitsPolyLineTraceDrawer>(
        0, 0, new MilliMapper(0, 0), 1, &kTraceColour));
    ComRef<IDrevikRecordDrawer> clone;
    ASSERT_EQ(custom->Clone(0, clone.Out()), S_OK);
    // The two casts together fix the type: the clone is a polyline drawer but not the derived
    // custom one, so the mapper does not travel with it.
    auto* copy = dynamic_cast<PolyLineTraceDrawer*>(clone.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dynamic_cast<DrevikDraw::CustomUnitsPolyLineTraceDrawer*>(clone.Get()), nullptr);
    // The clone starts at factor 1 and offset 0, not with the -40 and -1 that Attach gave the
    // original. Whoever clones a drawer has to set its scale again; the colour is carried over.
    EXPECT_DOUBLE_EQ(copy->GetScalePair()[0], 1.0);
    EXPECT_DOUBLE_EQ(copy->GetScalePair()[1], 0.0);
    EXPECT_EQ(copy->GetTraceColour(), kTraceColour);

    const auto null = Attach(DrevikDraw::MakeDrawer<DrevikDraw::NullTraceDrawer>(0, 0));
    Canvas canvas(kTraceWidth, kTraceHeight);
    Draw(null.Get(), canvas, 0, kTraceWidth, {0, 0}, 0, PolyLineTraceDrawer::kDrawKeepCursor);
    for (int x = 0; x < kTraceWidth; ++x)
        ASSERT_EQ(canvas.Pixel(x, 40), kWhite) << x;
    LONGLONG extent = 0;
    // The kept cursor stands at the end of the stretch although nothing was painted, so a caller
    // that asks how far the data reached gets the same kind of answer as from a visible trace.
    EXPECT_EQ(null->GetDrawnExtent(0, 0, &extent), S_OK);
    EXPECT_EQ(extent, kTraceWidth) << "the data ran through the cursor";
}

TEST(TraceColour, ADrawerWithoutColourTakesTheTableColourOfItsChannel)
{
    // The null colour pointer asks for the default, and the table is looked up with the index 3
    // packed into the channel key, not with the whole key.
    const DrevikDraw::PolyLineTraceDrawer drawer(0, MakeDrawerChannel(3, 0), 1, nullptr);
    EXPECT_EQ(drawer.GetTraceColour(), GetTraceColourTable().DrawerColour(3));
}

} // namespace

// The filter is compared with the index of the key channel. For a formula that is the channel it
// is computed over, if there is one, and otherwise the formula itself; a recorded channel keeps
// its own key. So formula 7 over channel 2 answers to filter 2 and not to 7. A filter of -1
// matches every key.
TEST(TraceSettings, TheKeyChannelsSettingsUnlessTheFilterNamesAnother)
{
    const LONGLONG channel2 = MakeDrawerChannel(2, kDrawerSelectorChannel);
    const LONGLONG formula7 = MakeDrawerChannel(7, kDrawerSelectorHostObject);
    const std::string byKey = std::to_string(kDisplayColourByKey);
    struct Case
    {
        const char* label;
        LONGLONG channel;
        LONGLONG second;
        LONG filter;
        LONG keyIndex; // -1: not applied
        LONGLONG key;
    } cases[] = {
        {"every channel", channel2, kDrawerNoChannel, -1, 2, channel2},
        {"its own channel", channel2, kDrawerNoChannel, 2, 2, channel2},
        {"another channel", channel2, kDrawerNoChannel, 5, -1, 0},
        {"a formula over a channel takes the channel's", formula7, channel2, 2, 2, channel2},
        {"not the formula's own", formula7, channel2, 7, -1, 0},
        {"a formula alone is its own key", formula7, kDrawerNoChannel, 7, 7, formula7},
        {"a recorded channel ignores its second", channel2, MakeDrawerChannel(4, 0), 2, 2, channel2},
    };
    for (const Case& c : cases) {
        // A new drawer has style 0, the given colour and pen width 1. The settings below differ in
        // all three, so an applied setting can be told from an untouched one.
        auto drawer = DrevikDraw::MakeDrawer<PolyLineTraceDrawer>(0, c.channel, 1, &kTraceColour, c.second);
        auto settings =
            ComRef<TraceplotTest::FakeDisplaySettings>::Adopt(new TraceplotTest::FakeDisplaySettings);
        settings->traceStyle = 1;
        settings->traceColour = RGB(200, 10, 10);
        settings->penWidth = 4;
        EXPECT_EQ(
            drawer->ApplySettings(static_cast<IHostDisplaySettings*>(settings.Get()), nullptr, c.filter),
            S_OK);
        const bool applied = c.keyIndex >= 0;
        if (applied) {
            const std::string index = std::to_string(c.keyIndex);
            // The order of the queries is part of the check. Style and pen width are asked for by
            // the plain index, the colour by the whole key.
            EXPECT_EQ(settings->asked, (std::vector<std::string>{
                                           "value 2 " + index,
                                           "colour " + byKey + " " + std::to_string(c.key), "pen " + index}))
                << c.label;
        } else {
            // A filter that does not match is noticed before the settings are asked anything, and
            // the call still returns S_OK.
            EXPECT_TRUE(settings->asked.empty()) << c.label;
        }
        EXPECT_EQ(drawer->GetStyle(), applied ? 1 : 0) << c.label;
        EXPECT_EQ(drawer->GetTraceColour(), applied ? RGB(200, 10, 10) : kTraceColour) << c.label;
        EXPECT_EQ(drawer->GetPenWidth(), applied ? 4 : 1) << c.label;
    }
}

TEST_F(TraceTest, NewSettingsDropTheCursorAndDrawInTheNewColourAndPen)
{
    // Print style is on because only there does the pen width of the settings show in the picture.
    pane.printStyle = true;
    const auto drawer = Make();
    Canvas canvas(kTraceWidth, kTraceHeight);
    Draw(drawer.Get(), canvas, 0, kTraceWidth, {0, 0}, 0, PolyLineTraceDrawer::kDrawKeepCursor);
    ASSERT_TRUE(drawer->HasCursor());

    auto settings = ComRef<TraceplotTest::FakeDisplaySettings>::Adopt(new TraceplotTest::FakeDisplaySettings);
    settings->traceColour = RGB(0, 150, 0);
    settings->penWidth = 5;
    ASSERT_EQ(drawer->ApplySettings(static_cast<IHostDisplaySettings*>(settings.Get()), nullptr, 0), S_OK);
    // Applying settings drops the cursor that was kept, so the draw below has to make a second
    // one.
    EXPECT_FALSE(drawer->HasCursor());

    // A new canvas, so that the blue trace of the first draw cannot be mistaken for the result.
    Canvas redrawn(kTraceWidth, kTraceHeight);
    Draw(drawer.Get(), redrawn, 0, kTraceWidth, {0, 0}, 0);
    EXPECT_EQ(file->PointCursorsMade(), 2u);
    EXPECT_EQ(redrawn.Pixel(50, 5), RGB(0, 150, 0));
    EXPECT_EQ(redrawn.Pixel(48, 5), RGB(0, 150, 0)) << "the print pen of the settings";

    // Settings whose queries fail keep what the drawer had.
    settings->answer = E_FAIL;
    // The fake fills in its outputs even when it answers E_FAIL. The old colour survives only if
    // the drawer looks at the result before it uses the value.
    settings->traceColour = RGB(1, 1, 1);
    drawer->ApplySettings(static_cast<IHostDisplaySettings*>(settings.Get()), nullptr, -1);
    EXPECT_EQ(drawer->GetTraceColour(), RGB(0, 150, 0));
    EXPECT_EQ(drawer->GetPenWidth(), 5);
}

namespace {

// Two records at 20 kHz of 0 with one-sample spikes to 1 every 200 to 400 ticks, the second
// 24.3 x 1,460 ticks long (a whole number of columns at both scales).
Host::Recording SpikeTrains()
{
    // The gaps vary so that spikes fall at changing places within a column: k = 0, 1, 2 and 3 give
    // 200, 267, 334 and 201 ticks, which puts the first spikes at ticks 11, 211, 478, 812 and
    // 1013. No gap is longer than 399. The second record is 14,600 columns long at 24.3 ticks a
    // pixel and 243 at 1,460.
    Host::Recording recording;
    recording.channels = {{L"Vm", Host::SplitUnit(L"V")}};
    for (const size_t length : {size_t{160000}, size_t{354780}}) {
        auto& samples = recording.AddRecord(0.00005, 0.0).samples[0];
        samples.assign(length, 0.0f);
        for (size_t tick = 11, k = 0; tick < length; tick += 200 + (k * 67) % 200, ++k)
            samples[tick] = 1.0f;
    }
    return recording;
}

} // namespace

// On the host's own pixel map (no record states) a drawer keeps its cursor from one stretch to
// the next and moves it to where the next begins: in the second record, whose columns do not
// count from the pane's first pixel, at 24.3 and 1,460 ticks a pixel, stretch after stretch,
// some starting a pixel early. Every spike's column reaches the spike's row, as when the whole
// view is drawn at once with a new cursor.
TEST(TraceCursorReuse, EverySpikeOfAStretchDrawnWithAKeptCursorReachesItsRow)
{
    auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(SpikeTrains()));
    auto map =
        ComRef<Host::RecordPixMap>::Adopt(new Host::RecordPixMap(static_cast<IHostDataFile*>(file.Get())));
    const std::vector<float>& samples = file->GetRecording().records[1]->samples[0];
    TraceplotTest::FakePane pane;
    const struct
    {
        // Ticks per pixel as a fraction, so 243 over 10 is exactly 24.3.
        HostRational scale;
        LONGLONG from;              // the second record's first column in view
        std::vector<int> stretches; // widths; a negative one starts a pixel early
    } cases[] = {
        {{243, 10}, 300, {37, -64, 63, 1, -2, 95, 40}},
        {{1460, 1}, 2, {20, -30, 50, 45, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale.numerator);
        // Set before GetRecordRange, because the range is given in pixels and depends on the
        // scale.
        ASSERT_EQ(S_OK, map->SetScale(&c.scale));
        LONGLONG recordStart = 0, recordEnd = 0;
        ASSERT_EQ(S_OK, map->GetRecordRange(1, &recordStart, &recordEnd));
        // The first record has 160,000 ticks, about 109 columns even at the coarser scale, so the
        // second starts beyond column 100 in both cases.
        ASSERT_GT(recordStart, 100) << "the second record's columns count from its own start";
        int width = 0;
        for (int w : c.stretches)
            width += std::abs(w);
        // Each scale starts with a new drawer, so a cursor made for one scale is not used at the
        // other.
        ComRef<PolyLineTraceDrawer> drawer(new PolyLineTraceDrawer(0, 0, 1, &kTraceColour));
        const RECT rect{0, 0, width, kTraceHeight};
        drawer->SetDataPane(&pane);
        drawer->SetPaneRect(0, &rect);
        drawer->SetRecordDataPixMap(0, static_cast<IRecordDataPixMap*>(map.Get()));
        drawer->SetAxisScale(1, 0, kTracePair, nullptr);
        Canvas canvas(width, kTraceHeight);
        const RECT clip{0, 0, width, kTraceHeight};
        int x = 0;
        for (const int w : c.stretches) {
            // After a width of 37 the entry -64 starts at 36 and ends at 101, painting column 36
            // twice. At x 0 there is no earlier pixel to start from.
            const int start = w < 0 && x > 0 ? x - 1 : x;
            const int end = x + std::abs(w);
            // The offset counts from the start of the second record, while the first and last
            // pixels passed to Draw count from the start of the whole map; adding recordStart
            // takes one to the other.
            const PixMapPosition position{c.from + start, 1};
            ASSERT_EQ(S_OK, drawer->Draw(canvas.dc.GetHDC(), recordStart + position.offset,
                                         recordStart + c.from + end, &position, start, &clip,
                                         PolyLineTraceDrawer::kDrawKeepCursor, nullptr, nullptr));
            x = end;
        }
        // The file counts cursors over both scales, so one per drawer makes two at the end. A new
        // cursor for each stretch would exceed this at once.
        EXPECT_LE(file->PointCursorsMade(), 2u) << "the cursor kept from stretch to stretch";
        TestSupport::SaveShot(canvas.picture, c.scale.numerator == 243 ? L"trace-kept-cursor-24.3"
                                                                       : L"trace-kept-cursor-1460");
        // Each column's top row: the spike's (row 0) where its ticks hold one, the baseline's
        // (row 40) elsewhere.
        int spikes = 0;
        // Each column's own tick range, from its first tick up to the first of the next column,
        // decides what is expected there. The view ends well inside the record, at column 602 of
        // 14,600 and 167 of 243, so asking for the column after the last one still gives a tick of
        // the same record.
        for (int column = 0; column < width; ++column) {
            LONG record = -1, first = -1, last = -1;
            ASSERT_EQ(S_OK,
                      map->PixelToTick(kPixMapTickFloor, recordStart + c.from + column, &record, &first));
            ASSERT_EQ(S_OK,
                      map->PixelToTick(kPixMapTickFloor, recordStart + c.from + column + 1, &record, &last));
            const bool spike = std::any_of(samples.begin() + first, samples.begin() + last,
                                           [](float v) { return v > 0.5f; });
            spikes += spike;
            // kTraceHeight stands for no trace pixel found; the first hit from the top ends the
            // loop.
            int top = kTraceHeight;
            for (int y = 0; y < kTraceHeight && top == kTraceHeight; ++y)
                if (canvas.Pixel(column, y) == kTraceColour)
                    top = y;
            // The cursor's columns may hold a tick more or less than the map's at their edges.
            if (spike)
                EXPECT_LE(top, 1) << "a spike in column " << column;
            else if (canvas.Pixel(column, 40) == kTraceColour)
                EXPECT_TRUE(top >= 39 || top <= 1) << "column " << column;
            else
                ADD_FAILURE() << "nothing drawn in column " << column;
        }
        // Keeps the test from passing on a view without spikes. The finer view covers about 7,300
        // ticks, enough for some 24 spikes; at 1,460 ticks a pixel each column holds at least
        // three.
        EXPECT_GT(spikes, 20);
    }
}
