/*
 * Checks how the pixel map lays a recording's records side by side on one pixel axis and converts
 * between pixels, record positions, ticks and times. The tests share a fixture whose file holds
 * two records at different sample intervals, so a layout counted in ticks can be told from one
 * counted in time. Each test reads or changes the layout through the map's calls and compares the
 * result with numbers worked out from the record lengths, the scale and the gap. Changes are
 * followed through pending flags, which stay set until acknowledged, so tests clear them before
 * the step they judge. The online test changes the file first and then tells the map.
 */
#include "host/data/DataFile.h"
#include "host/data/RecordPixMap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Host::DataFile;
using Host::kPixMapLeadMargin;
using Host::kPixMapRecordGap;
using Host::RecordPixMap;

// One channel, two records: 1000 ticks at 1 ms from 0 s and 505 ticks at 0.5 ms from 10 s.
Host::Recording TwoLaidOutRecords()
{
    Host::Recording r;
    // The channel comes before the records, because samples[0] is filled right after AddRecord and
    // nothing else here makes room for it.
    r.channels = {{L"Vm", Host::SplitUnit(L"mV")}};
    // 1000 divides evenly by the 10 ticks of a pixel and 505 does not, so the second record ends
    // in a half-filled pixel and shows the rounding up.
    const int lengths[] = {1000, 505};
    for (int rec = 0; rec < 2; ++rec) {
        Host::Record& record = r.AddRecord(rec == 0 ? 0.001 : 0.0005, rec * 10.0);
        record.samples[0].assign(static_cast<size_t>(lengths[rec]), 0.0f);
    }
    return r;
}

// Gives each test a fresh file and map, so scale, layout values and flags changed in one test do
// not reach the next.
struct RecordPixMapTest : ::testing::Test
{
    // Declared before the map, whose initializer uses it: members are built in the order of their
    // declaration.
    const ComRef<DataFile> file = ComRef<DataFile>::Adopt(new DataFile(TwoLaidOutRecords()));
    const ComRef<RecordPixMap> map =
        ComRef<RecordPixMap>::Adopt(new RecordPixMap(static_cast<IHostDataFile*>(file.Get())));

    // The second record's data begins after a gap of 4 pixels.
    void SetUp() override { ASSERT_EQ(map->SetLayoutValue(kPixMapRecordGap, 4), S_OK); }
};

} // namespace

TEST_F(RecordPixMapTest, TwoRecordsAtTenTicksPerPixelLieOneAfterTheOtherWithTheGapBeforeTheSecond)
{
    // No scale has been set, so this is the one a new map starts with: 10 ticks to a pixel, on
    // which the pixel numbers below rest.
    HostRational scale{};
    ASSERT_EQ(map->GetScale(&scale), S_OK);
    EXPECT_EQ(scale.numerator, 10);
    EXPECT_EQ(scale.denominator, 1);

    LONGLONG extent = 0;
    ASSERT_EQ(map->GetExtent(&extent), S_OK);
    EXPECT_EQ(extent, 155); // 100 + 4 + ceil(50.5)
    LONG count = 0;
    ASSERT_EQ(map->GetRecordCount(&count), S_OK);
    EXPECT_EQ(count, 2);

    // Ranges are half-open: the end is the first pixel past the record. Record 0 covers 0 to 99,
    // pixels 100 to 103 are the gap, and record 1 starts at 104.
    LONGLONG start = -1, end = -1;
    ASSERT_EQ(map->GetRecordRange(0, &start, &end), S_OK);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 100);
    ASSERT_EQ(map->GetRecordRange(1, &start, &end), S_OK);
    EXPECT_EQ(start, 104);
    EXPECT_EQ(end, 155);
    EXPECT_TRUE(FAILED(map->GetRecordRange(2, &start, &end)));
    EXPECT_TRUE(FAILED(map->GetRecordRange(-1, &start, &end)));

    LONGLONG ext[2] = {};
    ASSERT_EQ(map->GetRecordExtent(0, 1, ext), S_OK);
    // The first value is the record's length in ticks, the second its width in pixels: 505 / 10 =
    // 50.5, rounded up to 51.
    EXPECT_EQ(ext[0], 505);
    EXPECT_EQ(ext[1], 51);

    LONGLONG current = -1;
    ASSERT_EQ(map->GetCurrentRecordPosition(0, &current), S_OK);
    // With nothing being sampled the current record is the last one, so this is the start of
    // record 1.
    EXPECT_EQ(current, 104);

    ComRef<IUnknown> data;
    ASSERT_EQ(map->GetDataObject(data.Out()), S_OK);
    ComRef<IHostRecordData> records;
    ASSERT_EQ(data->QueryInterface(IID_IHostRecordData, records.OutVoid()), S_OK);
    EXPECT_EQ(records.Get(), static_cast<IHostRecordData*>(file.Get()));
}

TEST_F(RecordPixMapTest, RecordAtPixelAndPixelToPositionToPixelAtTheRecordBoundaries)
{
    // The offset counts pixels from the start of the record's data, so it is negative in the gap:
    // pixel 100 is 100 - 104 = -4.
    struct Case
    {
        LONGLONG pixel;
        LONG record;
        LONGLONG offset;
        LONGLONG recordEnd;
    };
    const Case cases[] = {
        {0, 0, 0, 100},    {99, 0, 99, 100}, // the last pixel of the first record
        {100, 1, -4, 155},                   // the gap belongs to the record after it
        {103, 1, -1, 155}, {104, 1, 0, 155}, {154, 1, 50, 155},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixel);
        LONG record = -1;
        EXPECT_EQ(map->GetRecordAtPixel(c.pixel, &record), S_OK);
        EXPECT_EQ(record, c.record);
        PixMapPosition position{};
        LONGLONG recordEnd = 0;
        ASSERT_EQ(map->PixelToPosition(c.pixel, &position, &recordEnd), S_OK);
        EXPECT_EQ(position.record, c.record);
        EXPECT_EQ(position.offset, c.offset);
        EXPECT_EQ(recordEnd, c.recordEnd);
        // The way back must give the same pixel for gap positions too: record 1 at offset -4 is
        // 104 - 4 = 100.
        LONGLONG back = -1;
        ASSERT_EQ(map->PositionToPixel(&position, &back), S_OK);
        EXPECT_EQ(back, c.pixel);
    }

    // Outside the recording: S_FALSE, the nearest record for the record query.
    LONG record = -1;
    // 155 is the extent, hence the first pixel past the last record.
    EXPECT_EQ(map->GetRecordAtPixel(155, &record), S_FALSE);
    EXPECT_EQ(record, 1);
    EXPECT_EQ(map->GetRecordAtPixel(-1, &record), S_FALSE);
    EXPECT_EQ(record, 0);
    PixMapPosition position{7, 7};
    EXPECT_EQ(map->PixelToPosition(155, &position, nullptr), S_FALSE);
    EXPECT_EQ(map->PixelToPosition(-1, &position, nullptr), S_FALSE);
    // The offset comes first and the record second: this is offset 0 in record 2, which does not
    // exist. Unlike a pixel outside the recording, that is a failure and not S_FALSE.
    const PixMapPosition none{0, 2};
    LONGLONG pixel = 0;
    EXPECT_TRUE(FAILED(map->PositionToPixel(&none, &pixel)));
}

TEST_F(RecordPixMapTest, TicksAndTimesOfPixels)
{
    struct Case
    {
        LONG mode;
        LONGLONG pixel;
        LONG record;
        LONG tick;
    };
    // A pixel covers 10 ticks. Pixel 99 holds ticks 990 to 999, which the floor and last modes
    // give as its two ends. Pixel 154 is offset 50 in record 1, ticks 500 to 509, but the record
    // ends at tick 504.
    const Case cases[] = {
        {kPixMapTickFloor, 0, 0, 0},      {kPixMapTickFloor, 99, 0, 990}, {kPixMapTickLast, 99, 0, 999},
        {kPixMapTickNearest, 99, 0, 990}, {kPixMapTickFloor, 101, 1, 0},  // a gap pixel gives the first tick
        {kPixMapTickFloor, 154, 1, 500},  {kPixMapTickLast, 154, 1, 504}, // cut at the record's last tick
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.pixel);
        LONG record = -1, tick = -1;
        ASSERT_EQ(map->PixelToTick(c.mode, c.pixel, &record, &tick), S_OK);
        EXPECT_EQ(record, c.record);
        EXPECT_EQ(tick, c.tick);
    }

    double pixel = 0;
    ASSERT_EQ(map->TickToPixel(0, 1, 25.0, &pixel), S_OK);
    // 104 + 25 / 10: the result keeps its fraction, while the comment position below is cut to the
    // whole pixel 106.
    EXPECT_DOUBLE_EQ(pixel, 106.5);
    LONGLONG whole = 0;
    ASSERT_EQ(map->CommentPositionToPixel(MakeHostPosition(1, 25), &whole), S_OK);
    EXPECT_EQ(whole, 106);

    double seconds = 0;
    ASSERT_EQ(map->GetRecordSampleInterval(0, 1, &seconds), S_OK);
    EXPECT_DOUBLE_EQ(seconds, 0.0005);

    PixMapTimeInfo info{};
    double perPixel = 0, time = 0;
    // Offset 20 in record 1. At 10 ticks of 0.5 ms a pixel lasts 5 ms, so the position lies 20 * 5
    // ms = 0.1 s into the record.
    const PixMapPosition at{20, 1};
    ASSERT_EQ(map->GetPositionInfo(0, &at, sizeof(info), &info, &perPixel, &time), S_OK);
    EXPECT_DOUBLE_EQ(info.startTime, 10.0);
    EXPECT_FALSE(std::isfinite(info.secondPart));
    EXPECT_DOUBLE_EQ(info.positionTimeOffset, 0.0) << "no pre-trigger shift";
    EXPECT_DOUBLE_EQ(perPixel, 0.005);
    EXPECT_DOUBLE_EQ(time, 0.1) << "200 ticks of 0.5 ms into the record, not its clock time";
    // The call is told the structure's size and refuses 39 bytes, even with the optional results
    // left out.
    EXPECT_EQ(map->GetPositionInfo(0, &at, 39, &info, nullptr, nullptr), E_INVALIDARG);
}

TEST_F(RecordPixMapTest, ScaleAndLayoutChangesAreReportedUntilAcknowledged)
{
    ULONG flags = 0;
    // The fixture's gap has already changed the layout, so all flags are cleared to start from
    // none.
    ASSERT_EQ(map->AcknowledgeFlags(0, 0, 0xFFFFFFFFu), S_OK);
    ASSERT_EQ(map->GetPendingFlags(0, &flags), S_OK);
    EXPECT_EQ(flags, 0u);

    const HostRational two{4, 2};
    ASSERT_EQ(map->SetScale(&two), S_OK);
    HostRational scale{};
    map->GetScale(&scale);
    EXPECT_EQ(scale.numerator, 2); // kept reduced
    EXPECT_EQ(scale.denominator, 1);
    LONGLONG extent = 0;
    map->GetExtent(&extent);
    // At 2 ticks per pixel the records take 1000 / 2 = 500 and 505 / 2 = 252.5, rounded up to 253;
    // the gap is in pixels and stays 4.
    EXPECT_EQ(extent, 500 + 4 + 253);
    map->GetPendingFlags(0, &flags);
    // Masked, since only the layout flag is of interest here; the acknowledgement then hands back
    // exactly the flags that were read.
    EXPECT_EQ(flags & kPixMapLayoutChanged, kPixMapLayoutChanged);
    map->AcknowledgeFlags(0, 0, flags);
    map->GetPendingFlags(0, &flags);
    EXPECT_EQ(flags, 0u);

    // Both parts must be positive, and a numerator as large as 2^40 is refused as well.
    for (const HostRational bad :
         {HostRational{0, 1}, HostRational{1, 0}, HostRational{-10, 1}, HostRational{1LL << 40, 1}}) {
        EXPECT_EQ(map->SetScale(&bad), E_INVALIDARG);
    }
    EXPECT_EQ(map->SetLayoutValue(kPixMapRecordGap, -1), E_INVALIDARG);
    EXPECT_EQ(map->SetLayoutValue(7, 1), E_INVALIDARG);

    // A lead margin moves every record.
    ASSERT_EQ(map->SetLayoutValue(kPixMapLeadMargin, 3), S_OK);
    LONGLONG start = 0;
    ASSERT_EQ(map->GetRecordStartPixel(0, 0, &start), S_OK);
    EXPECT_EQ(start, 3);
    LONG record = -1;
    // Pixel 1 lies in the lead margin, before record 0 begins at 3. It still counts as inside the
    // recording, so the answer is S_OK and not S_FALSE.
    EXPECT_EQ(map->GetRecordAtPixel(1, &record), S_OK);
    EXPECT_EQ(record, 0);
}

TEST_F(RecordPixMapTest, SeparatedRecordsKeepTheRoomAGraticuleNeedsBeforeEachLaterRecord)
{
    // A graticule's layout: no lead margin, 7 pixels a device pixel for its separator, its
    // label width + 5, and whether records are separated.
    struct Case
    {
        const char* label;
        LONG separatorRoom;
        LONG labelRoom;
        LONG mode;
        LONGLONG secondStart; // the first pixel of record 1's data
    };
    // Record 0 ends at 100. When separated, the largest of the gap and the two rooms counts, not
    // their sum: 4, 7 and 7 give 107, and 4, 7 and 45 give 145. When joined, both rooms are
    // ignored and the gap of 4 gives 104.
    const Case cases[] = {
        {"separated: the separator's room", 7, 7, kPixMapSeparatedRecords, 107},
        {"twice the device scale", 14, 7, kPixMapSeparatedRecords, 114},
        {"value-axis labels need more", 7, 45, kPixMapSeparatedRecords, 145},
        {"joined: the explicit gap alone", 7, 45, kPixMapJoinedRecords, 104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ULONG flags = 0;
        map->GetPendingFlags(0, &flags);
        map->AcknowledgeFlags(0, 0, flags);
        ASSERT_EQ(map->SetLayoutValue(kPixMapLeadMargin, 0), S_OK);
        ASSERT_EQ(map->SetLayoutValue(kPixMapSeparatorRoom, c.separatorRoom), S_OK);
        ASSERT_EQ(map->SetLayoutValue(kPixMapLabelRoom, c.labelRoom), S_OK);
        // The mode is itself the layout key, and its value must be 0. The other values are set
        // anew in each case; only the gap of 4 stays from the fixture.
        ASSERT_EQ(map->SetLayoutValue(c.mode, 0), S_OK);
        LONGLONG start = -1;
        ASSERT_EQ(map->GetRecordStartPixel(0, 1, &start), S_OK);
        EXPECT_EQ(start, c.secondStart);
        ASSERT_EQ(map->GetRecordStartPixel(0, 0, &start), S_OK);
        // The rooms lie between records, so the first record does not move.
        EXPECT_EQ(start, 0);
        // The room lies before record 1, at negative offsets: a stretch drawn from there
        // begins before the record, where the separator goes.
        PixMapPosition position{};
        ASSERT_EQ(map->PixelToPosition(100, &position, nullptr), S_OK);
        EXPECT_EQ(position.record, 1);
        EXPECT_EQ(position.offset, 100 - c.secondStart);
    }

    // Telling the same layout again changes nothing that panes must redraw; a mode takes no
    // value and a room is never negative.
    ULONG flags = 0;
    // The loop ended on its joined case, so the three values set next are those already in force.
    map->GetPendingFlags(0, &flags);
    map->AcknowledgeFlags(0, 0, flags);
    ASSERT_EQ(map->SetLayoutValue(kPixMapSeparatorRoom, 7), S_OK);
    ASSERT_EQ(map->SetLayoutValue(kPixMapLabelRoom, 45), S_OK);
    ASSERT_EQ(map->SetLayoutValue(kPixMapJoinedRecords, 0), S_OK);
    map->GetPendingFlags(0, &flags);
    EXPECT_EQ(flags & kPixMapLayoutChanged, 0u);
    // The mode alone differs now, yet record 1 moves from 104 to 145 because the label room counts
    // again.
    ASSERT_EQ(map->SetLayoutValue(kPixMapSeparatedRecords, 0), S_OK);
    map->GetPendingFlags(0, &flags);
    EXPECT_EQ(flags & kPixMapLayoutChanged, kPixMapLayoutChanged);
    EXPECT_EQ(map->SetLayoutValue(kPixMapSeparatedRecords, 1), E_INVALIDARG);
    EXPECT_EQ(map->SetLayoutValue(kPixMapLabelRoom, -1), E_INVALIDARG);
}

TEST_F(RecordPixMapTest, RetargetLaysOutTheOtherSourceAndRefusesWhatHasNoRecords)
{
    Host::Recording one;
    one.channels = {{L"I", Host::SplitUnit(L"pA")}};
    one.AddRecord(0.001, 0.0).samples[0].assign(30, 0.0f);
    const auto other = ComRef<DataFile>::Adopt(new DataFile(std::move(one)));

    // The source is valid here, so the refusal is for the first argument, which must name what to
    // retarget.
    EXPECT_EQ(map->Retarget(0, static_cast<IHostDataFile*>(other.Get())), E_INVALIDARG);
    EXPECT_EQ(map->Retarget(kPixMapRetargetSource, nullptr), E_POINTER);
    ASSERT_EQ(map->Retarget(kPixMapRetargetSource, static_cast<IHostDataFile*>(other.Get())), S_OK);
    LONGLONG extent = 0;
    map->GetExtent(&extent);
    // 30 ticks at the unchanged 10 per pixel; a single record has no gap before it.
    EXPECT_EQ(extent, 3);
    EXPECT_THROW(RecordPixMap(nullptr), std::invalid_argument);
}

TEST_F(RecordPixMapTest, OnlineGrowthGivesTheNewExtentWithoutALayoutChange)
{
    ULONG flags = 0;
    LONGLONG extent = 0;
    // The extent before sampling, 155, is the base for the grown values below.
    map->GetExtent(&extent);
    map->AcknowledgeFlags(0, 0, 0xFFFFFFFFu);
    ASSERT_EQ(map->OnSamplingStarted(0, 0, 0), S_OK);
    EXPECT_TRUE(map->IsSampling());

    // In each online step the file changes before the map is told, so the map can read the new
    // state from the file when the call reaches it.
    file->BeginSampling();
    const int32_t record = file->BeginRecord(0.001, 20.0);
    ASSERT_EQ(map->OnRecordStarted(record, 20.0, MakeHostPosition(record, 0), 0, 0, -1), S_OK);
    // The new record follows the two of the fixture and so has index 2.
    EXPECT_EQ(map->GetOpenRecord(), 2);
    file->AppendSamples({std::vector<float>(95, 0.0f)});
    LONGLONG grown = 0;
    ASSERT_EQ(map->OnDataAdded(0, 95, &grown), S_OK);
    // 95 / 10 = 9.5, rounded up to 10, which makes 155 + 4 + 10 = 169.
    EXPECT_EQ(grown, extent + 4 + 10) << "95 ticks take 10 pixels after the gap";
    LONGLONG start = 0;
    ASSERT_EQ(map->GetCurrentRecordPosition(0, &start), S_OK);
    // The current record is now the one being sampled, whose data begins at 155 + 4 = 159.
    EXPECT_EQ(start, extent + 4);
    map->GetPendingFlags(0, &flags);
    EXPECT_EQ(flags, 0u) << "online growth is no layout change";

    file->EndRecord();
    ASSERT_EQ(map->OnRecordEnded(record, 95, 0), S_OK);
    EXPECT_EQ(map->GetOpenRecord(), -1);
    // There are only three records, so index 7 is refused.
    EXPECT_EQ(map->OnRecordUpdated(7, 0, 0), E_INVALIDARG);
    ASSERT_EQ(map->OnRecordUpdated(record, 0, 0), S_OK);
    map->GetPendingFlags(0, &flags);
    // Compared whole, not masked: an update must not raise the layout flag as well.
    EXPECT_EQ(flags, Host::kPixMapRecordChanged) << "an update asks the panes to draw again";
    map->AcknowledgeFlags(0, 0, flags);
    file->EndSampling();
    ASSERT_EQ(map->OnSamplingStopped(0, 0, 0), S_OK);
    EXPECT_FALSE(map->IsSampling());
    EXPECT_EQ(map->OnDataAdded(0, 1, nullptr), E_POINTER);
    EXPECT_EQ(map->OnDataAdded(0, -1, &grown), E_INVALIDARG);

    // Growth that no online call announced is a layout change.
    map->GetPendingFlags(0, &flags);
    // With no flag left over, whatever is pending below comes from the growth alone.
    ASSERT_EQ(flags, 0u);
    file->BeginSampling();
    // The map gets no OnSamplingStarted or OnRecordStarted this time. The record has no samples
    // yet, but being there already changes the layout.
    file->BeginRecord(0.001, 30.0);
    map->GetExtent(&grown);
    map->GetPendingFlags(0, &flags);
    EXPECT_EQ(flags & kPixMapLayoutChanged, kPixMapLayoutChanged);
    file->EndSampling();
}
