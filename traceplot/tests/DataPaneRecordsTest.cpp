// Several records in view at once: every record shows its grid, its trace and its time ticks
// over its own columns, with the separator in the room between two records, at one, two and
// five ticks a pixel, recorded and while the last record is sampled.
#include "base/tests/support/WindowShot.h"
#include "traceplot/GraticuleDrawer.h"
#include "traceplot/RecordNumbers.h"
#include "traceplot/ShadeColour.h"
#include "traceplot/tests/DataPaneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

using DataPaneTest::PaneWindow;

namespace {

constexpr int kRecordsWidth = 602; // 600 pixels in view
constexpr int kRecordsHeight = 200;
constexpr int kHalfWave = 23; // pixels of each level of the square wave, away from the grid columns
constexpr float kLevel = 0.002f;
const COLORREF kRecordsTrace = RGB(0, 0, 255);
const COLORREF kRecordsGrid = RGB(40, 120, 200);

struct RecordsCase
{
    int records;
    int ticksPerPixel;
    bool sampled; // the last record is sampled into the view
};

void PrintTo(const RecordsCase& c, std::ostream* out)
{
    *out << c.records << " records at " << c.ticksPerPixel << ":1" << (c.sampled ? ", sampling" : "");
}

std::string CaseName(const ::testing::TestParamInfo<RecordsCase>& info)
{
    return std::to_string(info.param.records) + "Records" + std::to_string(info.param.ticksPerPixel) + "To1" +
           (info.param.sampled ? "Sampling" : "Recorded");
}

class RecordsInView : public ::testing::TestWithParam<RecordsCase>
{
protected:
    // Two records of 400 pixels or three of 250, whatever the scale.
    int RecordPixels() const { return GetParam().records == 2 ? 400 : 250; }
    int RecordTicks() const { return RecordPixels() * GetParam().ticksPerPixel; }
    float Wave(int tick) const
    {
        return (tick / (kHalfWave * GetParam().ticksPerPixel)) % 2 == 0 ? kLevel : -kLevel;
    }
    std::vector<float> Samples(int from, int count) const
    {
        std::vector<float> samples;
        for (int t = from; t < from + count; ++t)
            samples.push_back(Wave(t));
        return samples;
    }

    // The recording without its last record when that one is sampled.
    void Record()
    {
        Host::Recording recording;
        recording.channels = {{L"Vm", Host::SplitUnit(L"mV")}};
        const int recorded = GetParam().records - (GetParam().sampled ? 1 : 0);
        for (int r = 0; r < recorded; ++r)
            recording.AddRecord(0.001, 10.0 * r).samples[0] = Samples(0, RecordTicks());
        file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)));
        source = file->CreatePaneDataSource();
    }

    // A shown pane with the grid and the trace of channel 0, its value axis from -3 to 3 mV.
    void MakePane()
    {
        pane = std::make_unique<PaneWindow>(source.Get(), kRecordsWidth, kRecordsHeight);
        pane->SetTickCountFunction([] { return DWORD{5000}; });
        ASSERT_EQ(pane->AttachWindow(parent.handle, pane->handle), S_OK);
        pane->SetSize(OWL::TSize(kRecordsWidth, kRecordsHeight));
        ASSERT_TRUE(DataPaneTest::ShowGridAndTrace(*pane, &kRecordsGrid, &kRecordsTrace,
                                                   {GetParam().ticksPerPixel, 1}));
        pane->InvalidateWindow(false);
        ::UpdateWindow(pane->handle);
    }

    // The last record sampled in blocks of 50 pixels, the view following it.
    void SampleLastRecord()
    {
        file->BeginSampling();
        file->BeginRecord(0.001, 10.0 * (GetParam().records - 1));
        const int block = 50 * GetParam().ticksPerPixel;
        for (int from = 0; from < RecordTicks(); from += block)
            file->AppendSamples({Samples(from, block)});
        ASSERT_TRUE(pane->IsSampling());
    }

    // The x of a pixel position in the window.
    int XOf(LONGLONG pixel) const
    {
        return static_cast<int>(pixel - pane->GetRightEdge() + kRecordsWidth - pane->GetBorderWidth());
    }

    bool IsGrid(COLORREF colour) const { return colour == majorGrid || colour == minorGrid; }

    // The grid colours as the graticule shades them from its colour.
    void GridColours()
    {
        const COLORREF major = DrevikDraw::ShadeColour(kRecordsGrid, 0.15);
        const DrevikDraw::HsvColour hsv = DrevikDraw::RgbToHsv(
            GetRValue(major) / 256.0, GetGValue(major) / 256.0, GetBValue(major) / 256.0);
        minorGrid = pane->AdjustColour(DrevikDraw::ShadeColour(major, std::min(hsv.s / 1.6, 0.35)));
        majorGrid = pane->AdjustColour(major);
    }

    // The number of the record that begins at x0, and its first label ("0") right of it,
    // clear of it and whole.
    void ExpectNumberAndZeroAt(const TestSupport::WindowPicture& picture, int x0)
    {
        const OWL::TRect band = pane->GetTimeScale()->GetRect();
        int boxLeft = kRecordsWidth, boxRight = -1;
        for (int x = std::max<int>(x0 - 10, 0); x < x0 + 30; ++x)
            for (int y = band.top; y < band.bottom; ++y)
                if (picture.Pixel(x, y) == DrevikDraw::kNumberBoxColour) {
                    boxLeft = std::min(boxLeft, x);
                    boxRight = std::max(boxRight, x);
                }
        ASSERT_LE(boxLeft, boxRight) << "the record's number";
        int covered = 0, zero = 0;
        for (int y = band.top + 3; y < band.bottom; ++y) {
            for (int x = boxLeft; x <= boxRight; ++x)
                covered += picture.Pixel(x, y) == RGB(0, 0, 0);
            for (int x = boxRight + 1; x <= boxRight + 12; ++x)
                zero += picture.Pixel(x, y) == RGB(0, 0, 0);
        }
        EXPECT_EQ(covered, 0) << "no label under the number";
        EXPECT_GT(zero, 5) << "the record's first label beside its number";
    }

    ComRef<Host::DataFile> file;
    ComRef<IPaneDataSource> source;
    DataPaneTest::ControlParent parent;
    std::unique_ptr<PaneWindow> pane;
    COLORREF majorGrid = 0;
    COLORREF minorGrid = 0;
};

TEST_P(RecordsInView, EveryRecordShowsItsGridTraceAndTimeTicksWithTheSeparatorBetween)
{
    const RecordsCase c = GetParam();
    Record();
    MakePane();
    if (c.sampled) {
        SampleLastRecord();
    } else {
        // The view begins inside the first record and ends inside the last.
        pane->SetRightEdge(700);
        pane->RefreshPanes();
    }
    ::UpdateWindow(pane->handle);
    GridColours();
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(pane->handle);
    const std::string name = CaseName({c, 0});
    if (c.ticksPerPixel != 2)
        TestSupport::SaveShot(picture, L"data_pane_" + std::wstring(name.begin(), name.end()));

    const OWL::TRect lane = pane->GetLane(0)->GetRect();
    const OWL::TRect band = pane->GetTimeScale()->GetRect();
    IRecordDataPixMap* map = pane->GetPixMap();
    LONG count = 0;
    ASSERT_EQ(map->GetRecordCount(&count), S_OK);
    ASSERT_EQ(count, c.records);
    int inView = 0;
    int previousEnd = 0;
    for (LONG r = 0; r < count; ++r) {
        SCOPED_TRACE("record " + std::to_string(r));
        LONGLONG start = 0, end = 0;
        ASSERT_EQ(map->GetRecordRange(r, &start, &end), S_OK);
        const int x0 = XOf(start);
        const int left = std::max<int>(x0, lane.left);
        const int right = std::min<int>(XOf(end), lane.right);
        if (right - left < 50) // each record shows at least 50 columns
            continue;
        ++inView;

        // The trace in every column of the record.
        int traced = 0;
        for (int x = left; x < right; ++x)
            for (int y = lane.top; y < lane.bottom; ++y)
                if (picture.Pixel(x, y) == kRecordsTrace) {
                    ++traced;
                    break;
                }
        EXPECT_GE(traced, right - left - 2);

        // Grid columns down the lane and grid rows across the record.
        int gridColumns = 0;
        for (int x = left; x < right; ++x) {
            int grid = 0;
            for (int y = lane.top; y < lane.bottom; ++y)
                grid += IsGrid(picture.Pixel(x, y));
            gridColumns += grid > lane.Height() / 2;
        }
        int gridRows = 0;
        for (int y = lane.top; y < lane.bottom; ++y) {
            int grid = 0;
            for (int x = left; x < right; ++x)
                grid += IsGrid(picture.Pixel(x, y));
            gridRows += grid > (right - left) / 2;
        }
        EXPECT_GE(gridColumns, 3);
        EXPECT_GE(gridRows, 3);

        // Time ticks at the band's top and labels below them.
        int ticks = 0, label = 0;
        for (int x = left; x < right; ++x) {
            ticks += picture.Pixel(x, band.top) == RGB(0, 0, 0);
            for (int y = band.top + 3; y < band.bottom; ++y)
                label += picture.Pixel(x, y) == RGB(0, 0, 0);
        }
        EXPECT_GE(ticks, std::max(2, (right - left) / 40)) << "a tick at least every 40 columns";
        EXPECT_GT(label, 10);

        if (x0 >= lane.left)
            ExpectNumberAndZeroAt(picture, x0);

        // The separator in the room before a later record, right of the record before.
        if (r > 0 && x0 - 3 >= lane.left) {
            for (int x : {x0 - 3, x0 - 2}) {
                int separator = 0;
                for (int y = lane.top; y < lane.bottom; ++y)
                    separator += picture.Pixel(x, y) == DrevikDraw::GraticuleDrawer::kSeparatorColour;
                EXPECT_GE(separator, lane.Height() - 5) << x;
            }
            EXPECT_LE(previousEnd, x0 - 3) << "between the two records";
        }
        previousEnd = XOf(end);
    }
    EXPECT_EQ(inView, c.records);
    if (c.sampled) {
        file->EndSampling();
        return;
    }

    // From the recording's first pixel: the first record's number and "0" at the pane's edge.
    pane->SetRightEdge(kRecordsWidth - 2);
    pane->RefreshPanes();
    ::UpdateWindow(pane->handle);
    LONGLONG start = 0, end = 0;
    ASSERT_EQ(map->GetRecordRange(0, &start, &end), S_OK);
    ASSERT_EQ(XOf(start), lane.left);
    ExpectNumberAndZeroAt(TestSupport::CaptureWindow(pane->handle), lane.left);
}

INSTANTIATE_TEST_SUITE_P(Scales, RecordsInView,
                         ::testing::Values(RecordsCase{2, 1, false}, RecordsCase{3, 1, false},
                                           RecordsCase{2, 2, false}, RecordsCase{3, 2, false},
                                           RecordsCase{2, 5, false}, RecordsCase{3, 5, false},
                                           RecordsCase{2, 1, true}, RecordsCase{3, 1, true},
                                           RecordsCase{2, 2, true}, RecordsCase{3, 2, true},
                                           RecordsCase{2, 5, true}, RecordsCase{3, 5, true}),
                         CaseName);

} // namespace
