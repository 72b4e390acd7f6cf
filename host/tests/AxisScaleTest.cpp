/*
 * Checks the arithmetic behind an axis first and then the drag-scale control that offers such axes
 * through COM interfaces. A lower and upper value are put in order by NormaliseAxisRange, turned
 * into a scale and offset by MapAxis, and divided by ChooseAxisTicks, whose result AxisMarks fills
 * up with minor marks. The control tests set bounds, range and units, then read back ticks and
 * map, where a pixel is (value + offset) x scale. One of them paints a real window and compares
 * pixels, and the last two attach an observer that records the maps it is sent and supplies a data
 * range.
 */
#include "host/dragscale/AxisScale.h"
#include "base/tests/support/TestPopup.h"
#include "host/dragscale/DragScaleControl.h"
#include "host/dragscale/DragScaleFactory.h"

#include "base/String.h"
#include "base/tests/support/WindowShot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Both stand for input that has no place on an axis: as a range end they must be refused, and a
// NaN given to the pixel or label functions must still give a defined answer.
const double kAxisNan = std::numeric_limits<double>::quiet_NaN();
const double kAxisInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(AxisScale, RangesAreOrderedClampedAndWidenedOrRefused)
{
    struct Case
    {
        const char* label;
        double lower, upper;
        bool shown;
        double wantLower, wantUpper;
    };
    // A single value is widened by a tenth of its size on both sides, so 3 gives 2.7 to 3.3 and
    // -20 gives -22 to -18. Zero has no size to take a tenth of and gets -1 to 1. Ends beyond
    // 1e300 are brought back to it, which keeps their difference, 2e300, far below the largest
    // double.
    const Case cases[] = {
        {"plain", 0, 1, true, 0, 1},
        {"reversed", 5, 2, true, 2, 5},
        {"one value", 3, 3, true, 2.7, 3.3},
        {"negative value", -20, -20, true, -22, -18},
        {"zero", 0, 0, true, -1, 1},
        {"beyond the largest", -1e308, 1e308, true, -1e300, 1e300},
        {"not a number", kAxisNan, 1, false, 7, 8},
        {"infinite", -kAxisInf, 0, false, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        double lower = c.shown ? c.lower : 7, upper = c.shown ? c.upper : 8;
        if (!c.shown) {
            double l = c.lower, u = c.upper;
            EXPECT_FALSE(Host::NormaliseAxisRange(l, u));
            // NaN compares unequal to itself, so the plain comparison with the input could not
            // pass for it; the tests for NaN and infinity come first for that reason.
            EXPECT_TRUE(std::isnan(l) || std::isinf(l) || l == c.lower);
            continue;
        }
        ASSERT_TRUE(Host::NormaliseAxisRange(lower, upper));
        EXPECT_DOUBLE_EQ(c.wantLower, lower);
        EXPECT_DOUBLE_EQ(c.wantUpper, upper);
    }
}

TEST(AxisScale, SpansBelowWhatDoublesResolveAreWidenedSoThatTheMapStaysFinite)
{
    for (const double v : {1.0, 1e9, -3e-12, 1e-310}) {
        SCOPED_TRACE(v);
        // The upper end is the very next double, the narrowest span that is not empty. At 1e-310
        // that step is about 5e-324, and 999 pixels divided by it would overflow to infinity, so
        // the range has to be widened before it is mapped.
        double lower = v, upper = std::nextafter(v, kAxisInf);
        ASSERT_TRUE(Host::NormaliseAxisRange(lower, upper));
        EXPECT_LT(lower, upper);
        // Widening may move the ends outwards only: the value that was asked for must still lie on
        // the axis.
        EXPECT_LE(lower, v);
        EXPECT_GE(upper, v);
        const Host::AxisMap map = Host::MapAxis(lower, upper, 1000, false);
        EXPECT_TRUE(std::isfinite(map.scale));
        EXPECT_GT(map.scale, 0);
        EXPECT_EQ(0, Host::AxisPixel(map, lower));
        EXPECT_EQ(999, Host::AxisPixel(map, upper));
    }
}

TEST(AxisScale, MapPutsLowerAndUpperOnTheEndPixels)
{
    // 101 pixels have 100 steps between the first and the last, so a span of 10 gives 100 / 10 =
    // 10 pixels per unit. Dividing by the pixel count instead would put the upper end one step
    // past the axis.
    const Host::AxisMap x = Host::MapAxis(0, 10, 101, false);
    EXPECT_DOUBLE_EQ(10, x.scale);
    EXPECT_DOUBLE_EQ(0, x.offset);
    EXPECT_EQ(0, Host::AxisPixel(x, 0));
    EXPECT_EQ(100, Host::AxisPixel(x, 10));

    // With the last argument true the axis runs upwards: the scale is negative and the offset is
    // minus the upper value. Here 1 gives (1 - 1) x -100 = 0 and -1 gives (-1 - 1) x -100 = 200.
    const Host::AxisMap y = Host::MapAxis(-1, 1, 201, true);
    EXPECT_DOUBLE_EQ(-100, y.scale);
    EXPECT_DOUBLE_EQ(-1, y.offset);
    EXPECT_EQ(0, Host::AxisPixel(y, 1)) << "upper at the top";
    EXPECT_EQ(200, Host::AxisPixel(y, -1));
    EXPECT_EQ(100, Host::AxisPixel(y, 0));

    EXPECT_EQ(0, Host::MapAxis(0, 1, 1, false).scale) << "a single pixel has no scale";
    EXPECT_EQ(0, Host::MapAxis(0, 1, 0, true).scale);
    // Converting a double beyond the range of int is undefined in C++, so the result is limited to
    // 1000000000 before the conversion; NaN has no order to limit it by and becomes 0.
    EXPECT_EQ(1000000000, Host::AxisPixel(x, 1e300)) << "kept within int";
    EXPECT_EQ(0, Host::AxisPixel(x, kAxisNan));
}

TEST(AxisScale, TicksAreOneTwoOrFiveTimesAPowerOfTenInsideTheRange)
{
    struct Case
    {
        const char* label;
        double lower, upper;
        int pixels;
        double first, step;
        int count;
    };
    // The spacing asked for is 60 pixels. For -0.35 to 0.35 over 300 pixel steps that is 0.14
    // units, rounded up to 0.2. Over 1003 to 1047 in 120 steps it is 22 units, but 50 has no
    // multiple inside, so 20 is taken with ticks at 1020 and 1040, about 55 pixels apart. On 39
    // steps the same ticks would be under 18 pixels apart and there are none.
    const Case cases[] = {
        {"unit range", 0, 1, 601, 0, 0.1, 11},
        {"around zero", -0.35, 0.35, 301, -0.2, 0.2, 3},
        {"millivolts", -0.08, 0.04, 601, -0.08, 0.02, 7},
        {"millivolts on a short axis", -0.08, 0.04, 301, -0.05, 0.05, 2},
        {"no round value at the first step", 1003, 1047, 121, 1020, 20, 2},
        {"too short for two ticks", 1003, 1047, 40, 0, 0, 0},
        {"picoamperes", 1e-12, 2e-12, 601, 1e-12, 1e-13, 11},
        {"huge", -1e300, 1e300, 601, -1e300, 2e299, 11},
        {"short axis", 0, 1, 30, 0, 1, 2},
        {"single pixel", 0, 1, 1, 0, 0, 0},
        {"empty range", 1, 1, 600, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Host::AxisTicks ticks = Host::ChooseAxisTicks(c.lower, c.upper, c.pixels, 60);
        EXPECT_EQ(c.count, ticks.count);
        if (c.count == 0)
            continue;
        // The tolerances are fractions of the step because the cases run from 1e-13 to 2e299; a
        // fixed one would pass anything at the small end and nothing inexact at the large end.
        EXPECT_NEAR(c.step, ticks.step, std::fabs(c.step) * 1e-12);
        EXPECT_NEAR(c.first, ticks.first, std::fabs(c.step) * 1e-9);
        EXPECT_GE(ticks.Value(0), c.lower - std::fabs(c.step) * 1e-9);
        EXPECT_LE(ticks.Value(ticks.count - 1), c.upper + std::fabs(c.step) * 1e-9);
    }
    // The step here is 0.1, which doubles cannot hold exactly: -0.3 + 3 x 0.1 leaves about
    // 5.6e-17. The comparison with 0.0 is exact on purpose, as such a residue would reach the
    // label.
    const Host::AxisTicks around = Host::ChooseAxisTicks(-0.3, 0.3, 601, 60);
    bool zero = false;
    for (int i = 0; i < around.count; ++i)
        zero = zero || around.Value(i) == 0.0;
    EXPECT_TRUE(zero) << "the tick at zero is exactly 0, not a rounding residue";
}

TEST(AxisScale, MinorTicksFallBetweenAndBesideTheLabelledOnes)
{
    struct Case
    {
        const char* label;
        double lower, upper;
        int pixels, spacing;
        int majors, minors;
        double firstValue; // the lowest mark
        bool firstMajor;
    };
    // A minor mark needs at least the 5 pixels passed to AxisMarks. A step of 0.1 over 60 pixels
    // splits into fifths of 12 pixels, four marks in each of 10 gaps, 40 in all; a step of 0.02
    // splits into quarters, three in each of 6 gaps. A step of 20 pixels would have fifths of 4,
    // so it is halved, and one of 8 pixels is left whole because its halves are 4.
    const Case cases[] = {
        {"fifths of 0.1", 0, 1, 601, 60, 11, 40, 0, true},
        {"quarters of 0.02", -0.08, 0.04, 601, 60, 7, 18, -0.08, true},
        {"fifths of 10, also outside the labels", 1, 24, 101, 60, 2, 10, 2, false},
        {"halves when fifths crowd", 0, 1, 21, 20, 2, 1, 0, true},
        {"no minors when halves crowd", 0, 1, 9, 8, 2, 0, 0, true},
        {"no ticks, no marks", 1003, 1047, 40, 60, 0, 0, 0, false},
    };
    // The third case shows why the range is passed along with the ticks: labels stand at 10 and
    // 20, yet minors also belong at 2, 4, 6 and 8 below them and at 22 and 24 above, 10 with the
    // four between.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Host::AxisTicks ticks = Host::ChooseAxisTicks(c.lower, c.upper, c.pixels, c.spacing);
        const std::vector<Host::AxisMark> marks = Host::AxisMarks(ticks, c.lower, c.upper, c.pixels, 5);
        int majors = 0, minors = 0;
        for (size_t i = 0; i < marks.size(); ++i) {
            (marks[i].major ? majors : minors)++;
            EXPECT_GE(marks[i].value, c.lower - 1e-9);
            EXPECT_LE(marks[i].value, c.upper + 1e-9);
            // Strictly rising values mean that majors and minors come merged in one order and that
            // no minor repeats the place of a major.
            if (i > 0) {
                EXPECT_LT(marks[i - 1].value, marks[i].value);
            }
        }
        EXPECT_EQ(c.majors, majors);
        EXPECT_EQ(c.minors, minors);
        if (marks.empty())
            continue;
        EXPECT_NEAR(c.firstValue, marks.front().value, 1e-9);
        EXPECT_EQ(c.firstMajor, marks.front().major);
    }
}

TEST(AxisScale, LabelsShowTheDigitsTheStepNeeds)
{
    struct Case
    {
        double value, step;
        const wchar_t* text;
    };
    // The step decides the digits: 1000 at a step of 500 needs no decimals, while 1e300 at a step
    // of 2e299 needs one in the mantissa and becomes 1.0e+300. Zero is written bare whatever the
    // step, and NaN gives an empty text.
    const Case cases[] = {
        {0.2, 0.1, L"0.2"},       {-0.2, 0.1, L"-0.2"},        {0.0, 0.1, L"0"},
        {1000, 500, L"1000"},     {0.04, 0.02, L"0.04"},       {2.5e-7, 5e-8, L"2.5e-07"},
        {1.5e7, 5e6, L"1.5e+07"}, {1e300, 2e299, L"1.0e+300"}, {kAxisNan, 1, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(std::wstring(c.text), Host::AxisTickLabel(c.value, c.step));
    }
}

TEST(DragScaleControlTicks, LabelledTicksAreMajorAndTheOnesBetweenMinor)
{
    // 0..1 down 201 rows: labels every 0.2 (40 rows), minors every 0.05 (10 rows).
    const auto control = ComRef<Host::DragScaleControl>::Adopt(new Host::DragScaleControl(0, 0));
    const RECT bounds{0, 0, 40, 201};
    // The pair is upper first, then lower, so 1.0 belongs to row 0 and 0.0 to row 200.
    const double range[2] = {1.0, 0.0};
    ASSERT_EQ(S_OK, control->SetBounds(&bounds));
    ASSERT_EQ(S_OK, control->SetRange(range));
    int count = 0;
    // The count is asked for first because the caller owns the buffer; GetTicks then reports how
    // many entries it has filled. Rows 0 to 200 in steps of 10 make 21.
    ASSERT_EQ(S_OK, control->GetTickCount(&count));
    ASSERT_EQ(21, count);
    std::vector<DragScaleTick> ticks(static_cast<size_t>(count));
    int written = 0;
    ASSERT_EQ(S_OK, control->GetTicks(count, ticks.data(), &written));
    ASSERT_EQ(count, written);
    int majors = 0;
    for (const DragScaleTick& tick : ticks) {
        SCOPED_TRACE(tick.position);
        EXPECT_EQ(0, tick.position % 10);
        // Kind 2 is a labelled tick and kind 1 a minor one; multiples of 40 from 0 to 200 give the
        // 6 majors counted below.
        EXPECT_EQ(tick.position % 40 == 0 ? 2 : 1, tick.kind);
        majors += tick.kind == 2;
    }
    EXPECT_EQ(6, majors);
}

namespace {

// A top-level window that paints a lane-like box: grey, with a row line at every tick the
// lane's graticule would take from an axis control (dark at labelled ticks, light between).
class AxisLaneWindow
{
public:
    AxisLaneWindow(int width, int height, RECT lane) : mLane(lane)
    {
        // The object's address goes along at creation because Proc is static and has to find its
        // way back to the instance. WS_CLIPCHILDREN keeps this window's own painting out of the
        // axis controls placed on it as children.
        mHandle = TestSupport::MakeTestPopup(L"NorvexTestAxisLane", &AxisLaneWindow::Proc, this, 0, 0, width,
                                             height, WS_CLIPCHILDREN,
                                             static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    }
    AxisLaneWindow(const AxisLaneWindow&) = delete;
    AxisLaneWindow& operator=(const AxisLaneWindow&) = delete;
    // Destroying the window also destroys its child windows, so a test declares this object before
    // the controls it puts inside, which are then released first.
    ~AxisLaneWindow()
    {
        if (mHandle)
            ::DestroyWindow(mHandle);
    }
    HWND Get() const { return mHandle; }
    void SetRows(std::vector<DragScaleTick> rows)
    {
        mRows = std::move(rows);
        ::InvalidateRect(mHandle, nullptr, TRUE);
    }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wp, LPARAM lp) noexcept
    {
        auto* self = reinterpret_cast<AxisLaneWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        // Messages that arrive before the instance pointer is stored find null here and get the
        // default handling.
        if (msg != WM_PAINT || !self)
            return ::DefWindowProcW(window, msg, wp, lp);
        // BeginPaint and EndPaint mark the window's dirty area as painted; without the pair
        // Windows would go on sending WM_PAINT.
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(window, &ps);
        const OWL::TGdiHandle<HBRUSH> fill(::CreateSolidBrush(RGB(235, 235, 235)));
        ::FillRect(dc, &self->mLane, fill.Get());
        for (const DragScaleTick& row : self->mRows) {
            // Tick positions count from the lane's top, not the window's. A rectangle's bottom is
            // exclusive, so position + 1 makes the line one pixel high.
            const RECT line{self->mLane.left, self->mLane.top + row.position, self->mLane.right,
                            self->mLane.top + row.position + 1};
            const OWL::TGdiHandle<HBRUSH> brush(
                ::CreateSolidBrush(row.kind == 2 ? RGB(90, 90, 200) : RGB(190, 190, 225)));
            ::FillRect(dc, &line, brush.Get());
        }
        ::EndPaint(window, &ps);
        return 0;
    }

    HWND mHandle = nullptr;
    RECT mLane;
    std::vector<DragScaleTick> mRows;
};

// Reads the ticks through the control's second interface, as a graph would, so that it works for
// controls with or without a window and for copies. A missing interface, a failed call or a count
// below 1 gives an empty list, which the callers' comparisons then report.
std::vector<DragScaleTick> AxisTicksOf(IDragScale* control)
{
    ComRef<IDragScaleTicks> ticks;
    int count = 0, written = 0;
    if (FAILED(control->QueryInterface(IID_IDragScaleTicks, ticks.OutVoid())) ||
        FAILED(ticks->GetTickCount(&count)) || count < 1)
        return {};
    std::vector<DragScaleTick> rows(static_cast<size_t>(count));
    if (FAILED(ticks->GetTicks(count, rows.data(), &written)))
        return {};
    // The list is cut to what was really written, so unfilled entries do not pass for ticks at
    // position 0; the clamp keeps an odd count from turning into a huge size.
    rows.resize(static_cast<size_t>(std::clamp(written, 0, count)));
    return rows;
}

std::vector<int> AxisMajorPositions(const std::vector<DragScaleTick>& ticks)
{
    std::vector<int> majors;
    for (const DragScaleTick& tick : ticks)
        if (tick.kind == 2)
            majors.push_back(tick.position);
    // Sorting makes the comparison independent of the order of delivery: on a vertical axis rising
    // values have falling positions.
    std::sort(majors.begin(), majors.end());
    return majors;
}

} // namespace

TEST(DragScaleControlTicks, ANegativeFirstOffsetKeepsTheAxisOnTheRowsOfTheLaneItReachesBeyond)
{
    // A lane of 201 pixels showing 0..1. A control made with a negative first value reaches
    // that far beyond the lane at both ends and still counts its rows from the lane's first;
    // zero or positive values, and the second value (the graph's 0 or -1), change nothing.
    struct Case
    {
        const char* label;
        int style, first, second;
        int reach; // how far the control's bounds reach beyond the lane at each end
        std::vector<int> majors;
        // Where the values 0 and 1 must land, counted from the lane's first pixel whatever the
        // reach. Vertical axes have 0 at the far end, 200, horizontal ones at pixel 0.
        int lowerPixel, upperPixel;
    };
    const std::vector<int> rows{0, 40, 80, 120, 160, 200};
    // Over the same 200 pixels a horizontal axis is labelled every 0.5 and a vertical one every
    // 0.2, as labels side by side need more room than labels one above the other.
    const std::vector<int> columns{0, 100, 200};
    const int across = kDragScaleHorizontal;
    const Case cases[] = {
        {"raised lane", 0, -2, -2, 2, rows, 200, 0},
        {"first value only", 0, -3, 0, 3, rows, 200, 0},
        {"as a graph's axis", 0, 0, -1, 0, rows, 200, 0},
        {"zero", 0, 0, 0, 0, rows, 200, 0},
        {"positive", 0, 4, 7, 0, rows, 200, 0},
        {"horizontal, raised", across, -2, -2, 2, columns, 0, 200},
        {"horizontal, as a graph's axis", across, 0, -1, 0, columns, 0, 200},
        {"horizontal, positive", across, 3, 1, 0, columns, 0, 200},
    };
    // The lane is empty because nothing is compared in pixels here; the window serves just as the
    // parent that a windowed control needs.
    const AxisLaneWindow window(400, 400, RECT{0, 0, 0, 0});
    const HWND parent = window.Get();
    ASSERT_NE(nullptr, parent);
    const auto factory = ComRef<Host::DragScaleFactory>::Adopt(new Host::DragScaleFactory);
    for (const Case& c : cases) {
        for (const bool windowed : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (windowed ? ", windowed" : ", without window"));
            ComRef<IDragScale> control;
            ASSERT_EQ(S_OK,
                      windowed ? factory->CreateWindowed(parent, c.first, c.second, c.style, 7, control.Out())
                               : factory->Create(c.first, c.second, c.style, control.Out()));
            const bool vertical = (c.style & kDragScaleHorizontal) == 0;
            // The lane covers pixels 30 to 230. With a reach of 2 the control covers 28 to 232,
            // 205 pixels, and its own third pixel is position 0; counting from the control's edge
            // would move the ticks by 2 and stretch the scale.
            const RECT bounds = vertical ? RECT{10, 30 - c.reach, 50, 231 + c.reach}
                                         : RECT{30 - c.reach, 10, 231 + c.reach, 50};
            const double range[2] = {1.0, 0.0};
            ASSERT_EQ(S_OK, control->SetBounds(&bounds));
            ASSERT_EQ(S_OK, control->SetRange(range));

            EXPECT_EQ(c.majors, AxisMajorPositions(AxisTicksOf(control.Get())));
            double map[2] = {1.0, 0.0};
            ASSERT_EQ(S_OK, control->GetMap(nullptr, map));
            // For a vertical axis the map is a scale of -200 and an offset of -1: 0 gives (0 - 1)
            // x -200 = 200 and 1 gives 0.
            EXPECT_NEAR(c.lowerPixel, (0.0 + map[1]) * map[0], 1e-9);
            EXPECT_NEAR(c.upperPixel, (1.0 + map[1]) * map[0], 1e-9);

            // A copy keeps the reach along with the bounds.
            ComRef<IDragScale> copy;
            ASSERT_EQ(S_OK, control->CloneScaling(0, copy.Out()));
            EXPECT_EQ(c.majors, AxisMajorPositions(AxisTicksOf(copy.Get())));
        }
    }
}

TEST(DragScaleControlTicks, WindowedAxesBesideARaisedLaneDrawTheirTicksOnItsRows)
{
    // The lane's rows 20..220; its axis controls reach 2 pixels beyond it at the top and bottom.
    const RECT lane{80, 20, 260, 221};
    AxisLaneWindow window(340, 241, lane);
    ASSERT_NE(nullptr, window.Get());
    const auto factory = ComRef<Host::DragScaleFactory>::Adopt(new Host::DragScaleFactory);
    ComRef<IDragScale> left, right;
    ASSERT_EQ(S_OK, factory->CreateWindowed(window.Get(), -2, -2, 0, 1, left.Out()));
    // The right control has the opposite-side style so that its ticks end at its left edge, where
    // it meets the lane; the left control's end at its right edge.
    ASSERT_EQ(S_OK, factory->CreateWindowed(window.Get(), -2, -2, kDragScaleOppositeSide, 2, right.Out()));
    const RECT leftBounds{10, lane.top - 2, lane.left, lane.bottom + 2};
    const RECT rightBounds{lane.right, lane.top - 2, 330, lane.bottom + 2};
    const double range[2] = {1.0, -1.0};
    for (const auto& [control, bounds] :
         {std::pair{left.Get(), &leftBounds}, std::pair{right.Get(), &rightBounds}}) {
        ASSERT_EQ(S_OK, control->SetBounds(bounds));
        ASSERT_EQ(S_OK, control->SetRange(range));
        ASSERT_EQ(S_OK, control->SetUnits(nullptr, KVT::String(L"mV").GetInterface()));
    }
    const std::vector<DragScaleTick> rows = AxisTicksOf(left.Get());
    ASSERT_FALSE(rows.empty());
    // The lane's lines come from the left control alone. The right one has the same range and
    // height, so its ticks must fall on these lines too.
    window.SetRows(rows);
    ::RedrawWindow(window.Get(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);

    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(window.Get());
    ASSERT_FALSE(picture.IsEmpty());
    TestSupport::SaveShot(picture, L"axis-controls-beside-raised-lane");
    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    for (const DragScaleTick& tick : rows) {
        const int y = lane.top + tick.position;
        SCOPED_TRACE(y);
        // Each tick ends on the lane's edge in the row of the lane's line for it; two rows
        // higher, where the ticks stood when they were counted from the control's top, is blank.
        EXPECT_EQ(black, picture.Pixel(lane.left - 1, y));
        EXPECT_EQ(black, picture.Pixel(lane.right, y));
        // The lane's fill is this grey, so another colour proves that a line was painted at the
        // row. Without this check the ticks could agree with each other while the lane's lines
        // were missing.
        EXPECT_NE(RGB(235, 235, 235), picture.Pixel(lane.left, y)) << "the lane's line for this tick";
        // For the first tick y is 20 and y - 2 is 18, the controls' top row, so the pixel read
        // still belongs to them.
        EXPECT_EQ(white, picture.Pixel(lane.left - 1, y - 2));
        EXPECT_EQ(white, picture.Pixel(lane.right, y - 2));
    }
}

namespace {

// An observer that keeps the last map it was given and answers a data range in values, or in
// shown units when it clears unscaled.
class MapLogObserver : public Host::ComObject<IDragScaleObserver>
{
public:
    double map[2] = {0.0, 0.0};
    // Counts the notifications so that a test can tell one new map from none; the tests set it
    // back to 0 after their set-up calls, which may notify as well.
    int scalings = 0;
    double data[2] = {0.003, -0.001};
    bool shownUnits = false;
    bool hasData = true;

    HRESULT STDMETHODCALLTYPE OnBeginDrag(int, int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnEndDrag(int, int, int) override { return S_OK; }
    // The pair is the scale and then the offset, the same layout that GetMap fills. It is copied
    // because the pointer belongs to the caller.
    HRESULT STDMETHODCALLTYPE OnScalingChanged(int, int, const double* pair) override
    {
        map[0] = pair[0];
        map[1] = pair[1];
        ++scalings;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnAutoScale(int, int, int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDataRange(int, double* range, short* unscaled) override
    {
        // S_FALSE counts as success for the FAILED macro, so the control has to tell it apart from
        // S_OK itself. The range is left untouched.
        if (!hasData)
            return S_FALSE;
        range[0] = data[0];
        range[1] = data[1];
        // The flag is written just for shown units; otherwise the value the control put there
        // beforehand stands and means plain values.
        if (shownUnits)
            *unscaled = 0;
        return S_OK;
    }
};

} // namespace

TEST(DragScaleControlTicks, TheRangeIsInShownUnitsAndTheMapTakesValuesThroughTheUnitsPair)
{
    // shown = (value + offset) x factor. The range and its labels are shown units down 201
    // rows; the map observers draw by takes values (volts).
    struct Case
    {
        const char* label;
        double factor, offset, upper;
        std::vector<int> majorRows;
        double stepRows;
        double valueAtRow100;
    };
    // Row 100 is the middle of the shown range, and the value there is shown / factor - offset.
    // With a shift of 0.2 mV that is 2 / 1000 - 0.0002 = 0.0018; for the microvolts it is 500 /
    // 1e6 + 0.0005 = 0.001. The row step is negative because rising values move up.
    const Case cases[] = {
        {"volts", 1.0, 0, 4.0, {0, 50, 100, 150, 200}, -50, 2.0},
        {"millivolts", 1e3, 0, 4.0, {0, 50, 100, 150, 200}, -50, 0.002},
        {"millivolts shifted by 0.2 mV", 1e3, 0.0002, 4.0, {0, 50, 100, 150, 200}, -50, 0.0018},
        {"microvolts shifted back by 500", 1e6, -0.0005, 1000.0, {0, 40, 80, 120, 160, 200}, -40, 0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto control = ComRef<Host::DragScaleControl>::Adopt(new Host::DragScaleControl(0, 0));
        const auto observer = ComRef<MapLogObserver>::Adopt(new MapLogObserver);
        ASSERT_EQ(S_OK, control->Advise(observer.Get(), nullptr));
        const RECT bounds{0, 0, 40, 201};
        const double range[2] = {c.upper, 0.0};
        const double pair[2] = {c.factor, c.offset};
        ASSERT_EQ(S_OK, control->SetBounds(&bounds));
        ASSERT_EQ(S_OK, control->SetRange(range));
        observer->scalings = 0;
        ASSERT_EQ(S_OK, control->SetUnits(pair, nullptr));
        // The volts case sets factor 1 and offset 0, which changes nothing and must not make the
        // observers redraw.
        EXPECT_EQ(c.factor != 1.0 ? 1 : 0, observer->scalings) << "a new pair is a new map";

        double shown[2] = {};
        ASSERT_EQ(S_OK, control->GetRange(shown));
        EXPECT_EQ(c.upper, shown[0]) << "the shown range stays";
        EXPECT_EQ(c.majorRows, AxisMajorPositions(AxisTicksOf(control.Get())));
        int info = 0;
        double start = 0, step = 0;
        ASSERT_EQ(S_OK, control->GetTickSpacing(&info, &start, &step));
        // The start is the row of the lowest labelled tick, here shown 0 on the last row.
        EXPECT_NEAR(200, start, 1e-9);
        EXPECT_NEAR(c.stepRows, step, 1e-9);

        double map[2] = {1.0, 0.0};
        ASSERT_EQ(S_OK, control->GetMap(&info, map));
        // In plain millivolts 4 units over 200 rows make 50 rows a unit, so the map is a scale of
        // -50000 and an offset of -0.004, and 0.002 V gives (0.002 - 0.004) x -50000 = 100.
        EXPECT_NEAR(100.0, (c.valueAtRow100 + map[1]) * map[0], 1e-6);
        if (c.factor != 1.0) {
            EXPECT_DOUBLE_EQ(map[0], observer->map[0]);
            EXPECT_DOUBLE_EQ(map[1], observer->map[1]);
        }

        // A data range in values is shown through the pair; one in shown units as it is.
        double data[2] = {};
        ASSERT_EQ(S_OK, control->GetDataRange(data));
        EXPECT_NEAR((0.003 + c.offset) * c.factor, data[0], 1e-9);
        EXPECT_NEAR((-0.001 + c.offset) * c.factor, data[1], 1e-9);
        // From here on the observer clears the flag, so the same two numbers must come back
        // exactly, without factor or offset.
        observer->shownUnits = true;
        ASSERT_EQ(S_OK, control->GetDataRange(data));
        EXPECT_EQ(0.003, data[0]);
        EXPECT_EQ(-0.001, data[1]);
        // Locals are destroyed in reverse order, the observer's reference before the control's, so
        // the two are parted while both still exist.
        ASSERT_EQ(S_OK, control->Unadvise(observer.Get()));
    }
}

TEST(DragScaleControlTicks, ARefreshScalesToTheObserversDataInViewAndWithoutDataOnlyRepaints)
{
    // Millivolts shown: the observer's 3 mV to -1 mV in values (volts), a twentieth of the span
    // added at each end.
    const auto control = ComRef<Host::DragScaleControl>::Adopt(new Host::DragScaleControl(0, 0));
    const auto observer = ComRef<MapLogObserver>::Adopt(new MapLogObserver);
    ASSERT_EQ(S_OK, control->Advise(observer.Get(), nullptr));
    const RECT bounds{0, 0, 40, 201};
    const double pair[2] = {1e3, 0.0};
    const double range[2] = {100.0, -100.0};
    ASSERT_EQ(S_OK, control->SetBounds(&bounds));
    ASSERT_EQ(S_OK, control->SetUnits(pair, nullptr));
    ASSERT_EQ(S_OK, control->SetRange(range));
    observer->scalings = 0;
    ASSERT_EQ(S_OK, control->Refresh());
    double shown[2] = {};
    ASSERT_EQ(S_OK, control->GetRange(shown));
    // The data is 3 to -1 in millivolts, a span of 4; a twentieth of it, 0.2, goes on at both ends
    // and gives 3.2 and -1.2.
    EXPECT_NEAR(3.2, shown[0], 1e-9);
    EXPECT_NEAR(-1.2, shown[1], 1e-9);
    EXPECT_EQ(1, observer->scalings) << "the observers draw by the new map";

    // Without data in view the range stays, and the data range leaves the caller's pair.
    observer->hasData = false;
    // The first refresh has changed the range, so it is put back, and the counter is cleared after
    // that call so that it shows the refresh alone.
    ASSERT_EQ(S_OK, control->SetRange(range));
    observer->scalings = 0;
    ASSERT_EQ(S_OK, control->Refresh());
    ASSERT_EQ(S_OK, control->GetRange(shown));
    EXPECT_EQ(100.0, shown[0]);
    EXPECT_EQ(-100.0, shown[1]);
    EXPECT_EQ(0, observer->scalings);
    // Recognisable numbers, so that a write to the pair despite S_FALSE would show.
    double data[2] = {7.0, -7.0};
    EXPECT_EQ(S_FALSE, control->GetDataRange(data));
    EXPECT_EQ(7.0, data[0]);
    EXPECT_EQ(-7.0, data[1]);
    // Once told the range of its data, the control answers that.
    const double known[2] = {5.0, 1.0};
    // The observer still has no data, so the answer can come just from the range given here. It is
    // taken as shown units: 5 and 1 come back without the factor of 1000.
    ASSERT_EQ(S_OK, control->SetAutoScaleRange(known));
    ASSERT_EQ(S_OK, control->GetDataRange(data));
    EXPECT_EQ(5.0, data[0]);
    EXPECT_EQ(1.0, data[1]);
    ASSERT_EQ(S_OK, control->Unadvise(observer.Get()));
}
