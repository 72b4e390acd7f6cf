// The time scale into a memory DC: the white band with its ticks and labels, the record
// numbers and their boxes, the "(ms)" mark, the label font and band, the stored version and
// the label drawer that always comes back.
#include "base/BinIStream.h"
#include "base/BinOStream.h"
#include "host/data/DataFile.h"
#include "host/data/RecordPixMap.h"
#include "traceplot/RecordNumbers.h"
#include "traceplot/TimeLabelDrawer.h"
#include "traceplot/TimeScale.h"
#include "traceplot/tests/TraceplotTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using DrevikDraw::TimeLabelDrawer;
using DrevikDraw::TimeScale;
using DrevikDraw::TimeTickPlan;
using TraceplotTest::Canvas;

namespace {

// Matches the fixture's map: 3000 samples at 10 ticks per pixel are 300 pixels, so the band shows
// the whole record.
constexpr int kBandWidth = 300;
constexpr int kBandHeight = 30;

// Looks at the whole canvas and counts only exact matches, so a canvas background must differ from
// the colour asked for.
int PixelsOf(Canvas& canvas, COLORREF colour)
{
    int found = 0;
    for (int x = 0; x < canvas.picture.Width(); ++x)
        for (int y = 0; y < canvas.picture.Height(); ++y)
            found += canvas.Pixel(x, y) == colour;
    return found;
}

// Makes records of zeros at 1 ms per sample, starting 10 s apart. One sample is one tick, so 3000
// samples last 3 s.
ComRef<Host::RecordPixMap> MapOver(int records, int samples)
{
    Host::Recording recording;
    recording.channels = {{L"Vm", Host::SplitUnit(L"mV")}};
    for (int r = 0; r < records; ++r)
        recording.AddRecord(0.001, 10.0 * r).samples[0].assign(samples, 0.0f);
    auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)));
    // The local reference to the file ends here, so the map has to keep the file alive itself.
    return ComRef<Host::RecordPixMap>::Adopt(new Host::RecordPixMap(static_cast<IHostDataFile*>(file.Get())));
}

struct TimeScaleTest : ::testing::Test
{
    // Declared before the scale, which is given its address, so it is destroyed after the scale.
    TraceplotTest::FakeOwner owner;
    ComRef<Host::RecordPixMap> map = MapOver(1, 3000); // 10 ticks per pixel: 300 pixels of 10 ms
    ComRef<TimeScale> scale;

    TimeScaleTest()
    {
        // The owner gets a plain pointer, while the map member holds the reference. The font and
        // the label drawer are set up afterwards, since the tests measure the one and fetch the
        // other through Drawer.
        owner.pixMap = map.Get();
        scale = ComRef<TimeScale>::Adopt(new TimeScale(&owner, -1));
        scale->SetRect(0, OWL::TPoint(0, 0), OWL::TRect(0, 0, kBandWidth, kBandHeight));
        scale->UpdateFont();
        scale->EnsureLabelDrawer();
    }

    // The downcast is valid only because the label drawer is the one at index 0; the type code
    // test below checks this.
    TimeLabelDrawer* Drawer() const { return static_cast<TimeLabelDrawer*>(scale->GetDrawer(0)); }

    static TimeTickPlan PaneState(uint32_t mode)
    {
        TimeTickPlan plan;
        plan.mode = mode;
        // At 0.01 s per pixel a step of 1 s is 1 / 0.01 = 100 pixels, and minor ticks 20 pixels
        // apart are 0.2 s.
        plan.ChooseStep(0.01, 3.7795, 60); // one second per 100 pixels, minor ticks 20 apart
        return plan;
    }

    void Paint(Canvas& canvas, TimeTickPlan& state)
    {
        KVT::Bitset all;
        all.SetBit(0);
        // Invalidated before painting, so that a layer kept from an earlier paint is not shown in
        // place of the new state.
        scale->InvalidateAllLayers();
        scale->PaintLayers(canvas.dc, 0, kBandWidth, PixMapPosition{0, 0}, 0,
                           OWL::TRect(0, 0, kBandWidth, kBandHeight), 0, &state, nullptr, all);
    }
};

TEST_F(TimeScaleTest, WhiteBandTicksAndCentredLabels)
{
    // Record numbers are switched off, so that their boxes add no pixels of their own to the ticks
    // and labels checked here.
    owner.showRecordNumbers = false;
    // The grey background differs from both the white band and the black ticks, so a white pixel
    // proves that the band was painted.
    Canvas canvas(kBandWidth, kBandHeight, RGB(128, 128, 128));
    TimeTickPlan state = PaneState(TimeTickPlan::kKindRecordTime);
    Paint(canvas, state);
    TestSupport::SaveShot(canvas.picture, L"time_scale_seconds");

    EXPECT_EQ(canvas.Pixel(10, 25), RGB(255, 255, 255)) << "the band is white";
    // Long ticks are 2 pixels at every step, short ones 1 pixel at every minor tick.
    EXPECT_EQ(canvas.Pixel(100, 0), RGB(0, 0, 0));
    EXPECT_EQ(canvas.Pixel(100, 1), RGB(0, 0, 0));
    EXPECT_EQ(canvas.Pixel(120, 0), RGB(0, 0, 0));
    EXPECT_EQ(canvas.Pixel(120, 1), RGB(255, 255, 255));
    EXPECT_EQ(canvas.Pixel(110, 0), RGB(255, 255, 255));
    // "1" and "2" centred under their ticks; nothing between the labels.
    EXPECT_GT(TraceplotTest::DarkPixels(canvas.picture, 94, 3, 106, kBandHeight), 0);
    EXPECT_GT(TraceplotTest::DarkPixels(canvas.picture, 194, 3, 206, kBandHeight), 0);
    EXPECT_EQ(TraceplotTest::DarkPixels(canvas.picture, 130, 3, 170, kBandHeight), 0);
    EXPECT_EQ(scale->GetLabelMode(), TimeTickPlan::kKindRecordTime);
}

TEST_F(TimeScaleTest, StretchStartingMidRecordLabelsTheTimeIntoTheRecord)
{
    // The stretch starts 1.5 s into the record: the label "2" and its long tick lie 50 pixels in.
    owner.showRecordNumbers = false;
    Canvas canvas(kBandWidth, kBandHeight, RGB(128, 128, 128));
    TimeTickPlan state = PaneState(TimeTickPlan::kKindRecordTime);
    KVT::Bitset all;
    all.SetBit(0);
    scale->InvalidateAllLayers();
    // The stretch runs from pixel 150 to 450 of the map, and the canvas column is the map pixel
    // less 150.
    scale->PaintLayers(canvas.dc, 150, 150 + kBandWidth, PixMapPosition{150, 0}, 0,
                       OWL::TRect(0, 0, kBandWidth, kBandHeight), 0, &state, nullptr, all);
    TestSupport::SaveShot(canvas.picture, L"time_scale_mid_record");

    // These columns are 2 s, 3 s and 4 s. The record ends at 3 s, so the last one shows that the
    // scale goes on past the end.
    for (int x : {50, 150, 250}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(canvas.Pixel(x, 1), RGB(0, 0, 0)) << "a long tick";
        EXPECT_GT(TraceplotTest::DarkPixels(canvas.picture, x - 6, 3, x + 6, kBandHeight), 0) << "a label";
    }
    // Column 0 is 1.5 s, between the minor ticks at 1.4 s and 1.6 s; the other two lie the same
    // way one and two steps on.
    for (int x : {0, 100, 200}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(canvas.Pixel(x, 0), RGB(255, 255, 255)) << "no tick half-way between minor ticks";
        EXPECT_EQ(TraceplotTest::DarkPixels(canvas.picture, x - 6, 3, x + 6, kBandHeight), 0);
    }
}

TEST_F(TimeScaleTest, MillisecondMarkOnlyForElapsedKinds)
{
    struct Case
    {
        uint32_t mode;
        bool marked;
    } cases[] = {
        {TimeTickPlan::kKindRecordTime | TimeTickPlan::kModeMilliseconds, true},
        {TimeTickPlan::kKindRelative | TimeTickPlan::kModeMilliseconds, true},
        {TimeTickPlan::kKindTimeOfDay | TimeTickPlan::kModeMilliseconds, false},
        {TimeTickPlan::kKindRecordTime, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Canvas canvas(kBandWidth, kBandHeight, RGB(255, 255, 255));
        TimeTickPlan state = PaneState(c.mode);
        // No layer is asked for here. PaintLayers still hands the mode to the scale, and
        // ComposeToScreen then draws the mark, so the order of the two calls matters.
        KVT::Bitset none;
        scale->PaintLayers(canvas.dc, 0, kBandWidth, PixMapPosition{0, 0}, 0,
                           OWL::TRect(0, 0, kBandWidth, kBandHeight), 0, &state, nullptr, none);
        scale->ComposeToScreen(canvas.dc, 0, false);
        // The mark is looked for in the last 40 columns, 260 to 299, below the ticks.
        EXPECT_EQ(TraceplotTest::DarkPixels(canvas.picture, kBandWidth - 40, 3, kBandWidth, kBandHeight) > 0,
                  c.marked);
    }
}

TEST_F(TimeScaleTest, BandIsLabelHeightPlusFiveAndTheLabelDrawerComesBack)
{
    ASSERT_NE(scale->GetLabelFont(), nullptr);
    const OWL::TCreatedDCHandle dc(::CreateCompatibleDC(nullptr));
    ::SelectObject(dc.Get(), scale->GetLabelFont()->GetHandle());
    // Measured with the scale's own font selected into the DC; with another font the comparisons
    // below would mean nothing.
    SIZE size{};
    ::GetTextExtentPoint32W(dc.Get(), TimeScale::kWidestLabel, 18, &size);
    EXPECT_EQ(scale->GetBandHeight(), size.cy + 5);

    // The label width is measured at the first extent query with a DC; margins are half of it.
    ULONG flags = 1;
    int left = -1, right = -1;
    ASSERT_EQ(Drawer()->GetDrawExtentOn(dc.Get(), &flags, &left, &right), S_OK);
    EXPECT_EQ(scale->GetLabelWidth(), size.cx);
    // Integer division: a width of 75 would give a margin of 37.
    EXPECT_EQ(left, size.cx / 2);
    EXPECT_EQ(flags, 0u);

    int typeCode = 0;
    // Removing the drawers of all channels still leaves one, and its type code shows that it is a
    // label drawer.
    ASSERT_EQ(scale->RemoveDrawers(0, kDrawerAllChannels), S_OK);
    ASSERT_EQ(scale->GetDrawerCount(), 1u);
    scale->GetDrawer(0)->GetTypeCode(&typeCode);
    EXPECT_EQ(typeCode, TimeLabelDrawer::kTypeCode);

    ComRef<IDrevikRecordDrawer> clone;
    ASSERT_EQ(Drawer()->Clone(0, clone.Out()), S_OK);
    // A clone starts without an owner, and a null output pointer is accepted with S_OK.
    EXPECT_EQ(static_cast<TimeLabelDrawer*>(clone.Get())->Owner(), nullptr);
    EXPECT_EQ(Drawer()->Clone(0, nullptr), S_OK);
}

TEST_F(TimeScaleTest, StoresVersionTwoAndRefusesNewer)
{
    std::stringbuf written;
    KVT::BinOStream out(&written);
    ASSERT_EQ(scale->Save(&out), S_OK);
    // Flushed before the buffer is read, so that no bytes are still waiting in the stream.
    out.Flush();
    // The length 4 is given because the text contains zero bytes; without it the string would end
    // after the first byte.
    EXPECT_EQ(written.str(), std::string("\x02\x00\x00\x00", 4));

    for (uint32_t version : {1u, 2u, 3u}) {
        // The version's bytes are copied as they lie in memory, low byte first, which is the order
        // Save wrote above.
        std::stringbuf buffer(std::string(reinterpret_cast<const char*>(&version), 4));
        KVT::BinIStream in(&buffer);
        EXPECT_EQ(scale->Load(&in), version > 2 ? static_cast<HRESULT>(0xA0048205) : S_OK) << version;
    }
}

TEST(RecordNumbers, SparseForNarrowRecords)
{
    struct Case
    {
        // The width of a record is 100 divided by this: 10 gives 10 pixels, 5 gives 20, 2 gives 50
        // and 1 gives 100. The narrower the record, the fewer numbers are drawn.
        LONGLONG ticksPerPixel; // records of 100 ticks
        int number;
        bool numbered;
    } cases[] = {
        {10, 100, true}, {10, 5, false}, {5, 5, true},  {5, 6, false},
        {5, 100, true},  {2, 6, true},   {2, 7, false}, {1, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ticksPerPixel << " ticks per pixel, number " << c.number);
        // 200 records, so that the highest number in the cases, 100, exists.
        auto map = MapOver(200, 100);
        const HostRational scale{c.ticksPerPixel, 1};
        ASSERT_EQ(map->SetScale(&scale), S_OK);
        Canvas canvas(200, 40);
        // Numbers count from 1 and records from 0, so number 100 is drawn at record 99.
        DrevikDraw::DrawRecordNumbers(canvas.dc.GetHDC(), map.Get(), PixMapPosition{0, c.number - 1}, 20,
                                      1.0);
        EXPECT_EQ(PixelsOf(canvas, DrevikDraw::kNumberBoxColour) > 0, c.numbered);
    }
}

TEST(RecordNumbers, BoxInItsColourWithWhiteText)
{
    Canvas canvas(60, 30, RGB(0, 255, 0));
    // Inflating by one gives 9, 4, 41, 21 with the right and bottom edges excluded, so the box
    // covers columns 9 to 40 and rows 4 to 20.
    DrevikDraw::DrawNumberBox(canvas.dc.GetHDC(), RECT{10, 5, 40, 20}, L"12");
    EXPECT_EQ(canvas.Pixel(9, 4), DrevikDraw::kNumberBoxColour) << "inflated by one pixel";
    EXPECT_EQ(canvas.Pixel(40, 20), DrevikDraw::kNumberBoxColour);
    EXPECT_EQ(canvas.Pixel(8, 4), RGB(0, 255, 0));
    EXPECT_GT(PixelsOf(canvas, RGB(255, 255, 255)), 0);
    // These are the flags of a new DC, so drawing a box must leave the caller's text alignment as
    // it was.
    EXPECT_EQ(::GetTextAlign(canvas.dc.GetHDC()), static_cast<UINT>(TA_TOP | TA_LEFT | TA_NOUPDATECP));
}

} // namespace
