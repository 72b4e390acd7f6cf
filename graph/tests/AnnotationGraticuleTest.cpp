/*
 * Checks the pointer annotation and the grid lines by drawing them on a test canvas and counting
 * pixels. ToldPoint answers the annotation's lookups with set values or with the query itself, and
 * ToldAxis reports set ticks and spacing, so the expected pixels can be worked out by hand. The
 * grid is drawn in one fixed colour that IsGrid recognises, which lets the column and row counters
 * tell a line from a mere crossing.
 */
#include "graph/tests/PlotterTestSupport.h"

#include "graph/BasicAnnotation.h"
#include "graph/DragScaleFactory.h"
#include "graph/Graph2DDrawer.h"
#include "graph/GraphGraticule.h"

#include "host/dragscale/DragScaleControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using PlotterTests::Canvas;
using PlotterTests::kWhite;

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// A data object that answers every lookup as told and keeps the last query.
class ToldPoint : public MGraph1::PlotDataBase
{
public:
    bool GetPoint(unsigned, MGraph1::MouseTrackHint& query) override
    {
        // Copied before the results are filled in, so a test sees the query just as the annotation
        // built it.
        last = query;
        // With echo the result is the queried position, which lets a test choose where the marker
        // goes.
        if (echo) {
            query.resultX = query.queryX;
            query.resultY = query.queryY;
        } else {
            query.resultX = x;
            query.resultY = y;
        }
        query.valid = valid;
        query.text = KVT::String(L"here");
        return answer;
    }
    MGraph1::MouseTrackHint last;
    bool echo = false;
    double x = 0, y = 0;
    bool valid = true;
    bool answer = true;
};

// An axis of the stand-in host with its ticks and spacing as a test says.
class ToldAxis : public Host::DragScaleControl
{
public:
    ToldAxis(int tickCount, double start, double step)
        : Host::DragScaleControl(0, 0), mCount(tickCount), mStart(start), mStep(step)
    {
        const RECT bounds{0, 0, 100, 100};
        SetBounds(&bounds);
    }
    HRESULT STDMETHODCALLTYPE GetTickCount(int* count) override
    {
        *count = mCount;
        return S_OK;
    }
    // The positions are 17, 57, 97, 137 and 177 for five ticks. None of them is a position that
    // the spacing test expects a line at, so lines from ticks and lines from spacing can't be
    // confused.
    HRESULT STDMETHODCALLTYPE GetTicks(int capacity, DragScaleTick* ticks, int* written) override
    {
        *written = std::min(capacity, mCount);
        for (int i = 0; i < *written; ++i)
            ticks[i] = DragScaleTick{17 + 40 * i, 1};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTickSpacing(int* info, double* start, double* step) override
    {
        *info = 0;
        *start = mStart;
        *step = mStep;
        return S_OK;
    }

private:
    int mCount;
    double mStart;
    double mStep;
};

ComRef<IDragScale> Told(int tickCount, double start, double step)
{
    return ComRef<IDragScale>::Adopt(new ToldAxis(tickCount, start, step));
}

bool IsGrid(COLORREF c)
{
    // The match is exact, so a blended pixel does not count. A COLORREF holds blue in its high
    // byte, which makes this a light blue.
    return c == 0xFFAFAF;
}

// Grid pixels in column x (or row y) of the plot.
int GridInColumn(const Canvas& canvas, int x)
{
    const OWL::TRect& p = canvas.Plot();
    // The right edge is exclusive, so x to x + 1 is one column over the plot's height.
    return canvas.Count(OWL::TRect(x, p.top, x + 1, p.bottom), IsGrid);
}
int GridInRow(const Canvas& canvas, int y)
{
    const OWL::TRect& p = canvas.Plot();
    return canvas.Count(OWL::TRect(p.left, y, p.right, y + 1), IsGrid);
}

} // namespace

TEST(BasicAnnotation, TrackingTurnsThePointerIntoValuesAndTakesOnlyNumbers)
{
    const OWL::TRect plot(20, 10, 280, 210);
    // Scale comes first, then offset. A pixel lies (value + offset) * scale from the plot's edge,
    // so going back from y pixel 30 gives (30 - 10) / 2 - 1 = 9.
    MGraph1::GraphTransform xMap{0.0, 0.0}, yMap{2.0, 1.0};
    ToldPoint data;
    MGraph1::BasicAnnotation annotation;
    annotation.SetSource(&data, 3, false);
    EXPECT_FALSE(annotation.Track(70, 30, plot, plot)) << "no maps";
    annotation.SetXMap(&xMap, false);
    annotation.SetYMap(&yMap, false);

    data.x = 4;
    data.y = 5;
    ASSERT_TRUE(annotation.Track(70, 30, plot, plot));
    EXPECT_EQ(0.0, data.last.queryX) << "an x scale of 0 gives 0";
    EXPECT_EQ((30 - 10) / 2.0 - 1.0, data.last.queryY);
    EXPECT_EQ(50, data.last.offsetX);
    EXPECT_EQ(20, data.last.offsetY);
    EXPECT_EQ(4, annotation.GetPointX());
    EXPECT_EQ(5, annotation.GetPointY());
    KVT::String text;
    ASSERT_TRUE(annotation.GetText(text));
    EXPECT_EQ(std::wstring(L"here"), text.CStr());

    struct Case
    {
        const char* label;
        double x, y;
        bool answer;
    };
    // The first case follows a successful Track, so it also shows that a failed one drops the
    // point held before.
    const Case noPoint[] = {
        {"y not a number", 4, kNotANumber, true},
        {"x not a number", kNotANumber, 5, true},
        {"the lookup fails", 4, 5, false},
    };
    for (const Case& c : noPoint) {
        SCOPED_TRACE(c.label);
        data.x = c.x;
        data.y = c.y;
        data.answer = c.answer;
        EXPECT_FALSE(annotation.Track(70, 30, plot, plot));
        EXPECT_FALSE(annotation.HasPoint());
        EXPECT_FALSE(annotation.GetText(text));
    }
    annotation.SetSource(nullptr, 0, false);
    EXPECT_FALSE(annotation.Track(70, 30, plot, plot)) << "no source";
}

TEST(BasicAnnotation, MarksAPointWithACrossInsideAndACaretOnTheEdgeAboveOrBelow)
{
    struct Case
    {
        const char* label;
        double x, y;
        // Pixels (from the plot's corner) that must be marked; none when the point is not marked.
        std::vector<OWL::TPoint> marked;
    };
    // Arm length in pixels. A caret has its tip on the edge row and its two ends s rows further
    // into the plot.
    const int s = 5;
    // The plot is 260 by 200 pixels. A y of -30 or 260 is moved to an edge and marked there, but
    // an x of -1 or 260 is already outside and gives no mark; column 259 would be the last one
    // inside.
    const Case cases[] = {
        {"inside: a cross", 100, 50, {{100, 50 - s}, {100, 50 + s}, {100 - s, 50}, {100 + s, 50}, {100, 49}}},
        {"above: a caret on the top edge", 100, -30, {{100, 0}, {100 - s, s}, {100 + s, s}}},
        {"below: a caret on the bottom edge", 100, 260, {{100, 198}, {100 - s, 198 - s}, {100 + s, 198 - s}}},
        {"left of the plot", -1, 50, {}},
        {"right of the plot", 260, 50, {}},
        {"far away", 1e300, -1e300, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Canvas canvas; // plot (20, 10)-(280, 210), value v on pixel edge + v
        ToldPoint data;
        data.echo = true;
        MGraph1::BasicAnnotation annotation;
        canvas.Attach(annotation);
        annotation.SetSource(&data, 0, false);
        ASSERT_TRUE(annotation.SetPosition(c.x, c.y, canvas.Plot()));
        canvas.Draw(annotation);
        if (c.marked.empty()) {
            EXPECT_EQ(0, canvas.Ink());
            continue;
        }
        for (const OWL::TPoint& p : c.marked)
            EXPECT_NE(kWhite, canvas.AtPlot(p.x, p.y)) << p.x << "," << p.y;
        // The marker stands at canvas column 20 + 100 = 120. With arms of 5 and one spare pixel on
        // each side, ink may lie in columns 114 to 126 and nowhere else.
        EXPECT_EQ(0, canvas.Ink(OWL::TRect(0, 0, 300, 220)) -
                         canvas.Ink(OWL::TRect(120 - s - 1, 0, 120 + s + 2, 220)))
            << "nothing beside the marker";
    }
    // The position is the one that gave a cross above, so the valid flag must be what keeps the
    // canvas blank.
    Canvas canvas;
    ToldPoint data;
    data.echo = true;
    data.valid = false;
    MGraph1::BasicAnnotation annotation;
    canvas.Attach(annotation);
    annotation.SetSource(&data, 0, false);
    annotation.SetPosition(100, 50, canvas.Plot());
    canvas.Draw(annotation);
    EXPECT_EQ(0, canvas.Ink()) << "a point that is not valid is not marked";
}

TEST(GraphGraticule, LinesAtTheStandInAxesTicksOrDotsWhereTheyCross)
{
    ComRef<IDragScale> x, y;
    ASSERT_EQ(S_OK, CreateDragScaleControl(x.Out(), 0, -1, MGraph1::Graph2DDrawer::kXAxisStyle));
    ASSERT_EQ(S_OK, CreateDragScaleControl(y.Out(), 0, -1, MGraph1::Graph2DDrawer::kYAxisStyle));
    Canvas canvas(340, 260, OWL::TRect(60, 10, 330, 210));
    const OWL::TRect& plot = canvas.Plot();
    // The axes start at the plot's left and top edges, so tick positions count from the plot and
    // can be added to plot.left and plot.top.
    const RECT xBounds{plot.left, plot.bottom, plot.right, 260};
    const RECT yBounds{0, plot.top, plot.left, plot.bottom};
    x->SetBounds(&xBounds);
    y->SetBounds(&yBounds);
    // The upper end comes first: x runs from 0 to 0.05 and y from -0.08 to 0.04.
    const double xRange[2] = {0.05, 0.0}, yRange[2] = {0.04, -0.08};
    x->SetRange(xRange);
    y->SetRange(yRange);
    auto ticksOf = [](IDragScale* axis) {
        ComRef<IDragScaleTicks> ticks;
        axis->QueryInterface(IID_IDragScaleTicks, ticks.OutVoid());
        std::vector<DragScaleTick> all(64);
        int written = 0;
        ticks->GetTicks(64, all.data(), &written);
        // Cuts the list to the ticks the axis wrote, so no empty entry is taken for a tick at
        // position 0.
        all.resize(static_cast<size_t>(written));
        return all;
    };
    const std::vector<DragScaleTick> xTicks = ticksOf(x.Get()), yTicks = ticksOf(y.Get());
    // Without ticks the loops below would have nothing to check and would pass.
    ASSERT_GE(xTicks.size(), 3u);
    ASSERT_GE(yTicks.size(), 3u);

    MGraph1::GraphGraticule graticule(0xFFAFAF);
    graticule.SetAxes(x.Get(), y.Get());
    graticule.SetPlotRect(plot);
    graticule.Draw(canvas.Dc(), nullptr, nullptr);
    std::vector<int> columns, rows;
    for (const DragScaleTick& t : xTicks) {
        if (t.position >= 0 && t.position < plot.Width()) {
            columns.push_back(plot.left + t.position);
            // A third of the height, 66 of 200 pixels, shows a line without asking for a solid
            // one. Horizontal lines alone give a column at most one pixel each.
            EXPECT_GT(GridInColumn(canvas, plot.left + t.position), plot.Height() / 3)
                << "tick " << t.position;
        }
    }
    for (const DragScaleTick& t : yTicks) {
        if (t.position >= 0 && t.position < plot.Height()) {
            rows.push_back(plot.top + t.position);
            EXPECT_GT(GridInRow(canvas, plot.top + t.position), plot.Width() / 3) << "tick " << t.position;
        }
    }
    // Between the ticks only the horizontal lines cross a column.
    for (int c = plot.left; c < plot.right; ++c) {
        if (std::find(columns.begin(), columns.end(), c) != columns.end())
            continue;
        // Sums the pixels that are set at the known rows, as a horizontal line may have a gap in
        // this column. A grid pixel at another row makes the two counts differ.
        int crossings = 0;
        for (int r : rows)
            crossings += IsGrid(canvas.At(c, r)) ? 1 : 0;
        EXPECT_EQ(crossings, GridInColumn(canvas, c)) << "column " << c;
    }
    TestSupport::SaveShot(canvas.Picture(), L"graph-graticule");

    canvas.Clear();
    MGraph1::GraphDisplayInfo dotted;
    dotted.mDotted = 1;
    graticule.SetInfo(dotted);
    graticule.Draw(canvas.Dc(), nullptr, nullptr);
    // Five columns and four rows, for example, must give 20 pixels; a line left in the picture
    // would raise the count.
    EXPECT_EQ(static_cast<int>(columns.size() * rows.size()), canvas.Count(plot, IsGrid))
        << "one dot per crossing";
    for (int c : columns)
        for (int r : rows)
            EXPECT_TRUE(IsGrid(canvas.At(c, r)));

    canvas.Clear();
    // Ends at column 50, left of the plot's 60, and starts at row 215, below its 210, so the two
    // share no pixel.
    const OWL::TRect outside(0, 215, 50, 250);
    graticule.Draw(canvas.Dc(), nullptr, &outside);
    EXPECT_EQ(0, canvas.Ink()) << "a clip beside the plot draws nothing";
}

TEST(GraphGraticule, AnAxisWithoutTicksSendsBothAxesToTheSpacing)
{
    struct Case
    {
        const char* label;
        int xTicks, yTicks;
    };
    const Case cases[] = {{"x has none", 0, 4}, {"y has none", 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Canvas canvas;
        const OWL::TRect& plot = canvas.Plot();
        // The spacing gives x lines at 200, 150, 100, 50 and 0, and y lines at 150, 110, 70 and
        // 30; the next y step would be -10, off the plot.
        const ComRef<IDragScale> x = Told(c.xTicks, 200, -50), y = Told(c.yTicks, 150, -40);
        MGraph1::GraphGraticule graticule(0xFFAFAF);
        graticule.SetAxes(x.Get(), y.Get());
        graticule.SetPlotRect(plot);
        graticule.Draw(canvas.Dc(), nullptr, nullptr);
        for (int g : {200, 150, 100, 50, 0})
            EXPECT_GT(GridInColumn(canvas, plot.left + g), plot.Height() / 3) << "x " << g;
        for (int h : {150, 110, 70, 30})
            EXPECT_GT(GridInRow(canvas, plot.top + h), plot.Width() / 3) << "y " << h;
        EXPECT_EQ(0, GridInColumn(canvas, plot.left + 17)) << "no line at a reported tick";
        // Five vertical lines may cross this row with one pixel each, so up to 5 are allowed.
        EXPECT_LT(GridInRow(canvas, plot.top + 17), 6) << "no line at a reported tick";
    }
}

TEST(GraphGraticule, SpacingsThatCannotBeDrawnDrawNothing)
{
    struct Case
    {
        const char* label;
        double xStart, xStep, yStart, yStep;
    };
    // Each case pairs one axis that can't be drawn with one that could, and the good axis must
    // stay blank too. Stepping from 20000 down to 0 by 1 gives 20001 positions, far more than the
    // plot has pixels. A step that is not a number fails every comparison, so a check for step >=
    // 0 alone would let it pass.
    const Case cases[] = {
        {"20000 lines of x", 20000, -1, 150, -40},
        {"20000 lines of y", 200, -50, 20000, -1},
        {"a step of 0", 200, 0, 150, -40},
        {"a positive step", 200, 50, 150, -40},
        {"a step that is not a number", 200, kNotANumber, 150, -40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Canvas canvas;
        // Neither axis has ticks, which leaves the spacing as the source of the lines.
        const ComRef<IDragScale> x = Told(0, c.xStart, c.xStep), y = Told(0, c.yStart, c.yStep);
        MGraph1::GraphGraticule graticule(0xFFAFAF);
        graticule.SetAxes(x.Get(), y.Get());
        graticule.SetPlotRect(canvas.Plot());
        graticule.Draw(canvas.Dc(), nullptr, nullptr);
        EXPECT_EQ(0, canvas.Ink());
    }
}
