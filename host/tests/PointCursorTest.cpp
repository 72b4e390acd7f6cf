// The stand-in's point cursor: at every zoom each pixel column's segment spans the column's
// lowest and highest value (so no single-sample spike is lost), the two in the order they
// come, and the segments of neighbouring columns join.
#include "host/data/PointCursor.h"
#include "host/data/SampleEnumerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// One record of one channel with the samples given.
Host::RecordPtr CursorRecord(const std::vector<float>& samples)
{
    auto record = std::make_shared<Host::Record>();
    record->secondsPerTick = 1e-4;
    record->samples.push_back(samples);
    return record;
}

struct ColumnSegment
{
    int column;
    int first;  // the row of the extreme that comes first
    int second; // the row of the other one, as given (one row on: the end is not drawn)
};

// Every column's segment over the whole record at the pixel count, rows at 1 per unit (a
// value of v is row v).
std::vector<ColumnSegment> FetchAllColumns(const Host::RecordPtr& record, LONGLONG pixels)
{
    const LONGLONG ticks = record->LengthTicks();
    const double pair[2] = {1.0, 0.0};
    auto cursor = ComRef<Host::PointCursor>::Adopt(new Host::PointCursor(
        [record](LONG tick) {
            return ComRef<IEnumFloatEx>::Adopt(new Host::SampleEnumerator(record, 0, tick, 0x7FFFFFFF));
        },
        ticks, pixels, 0, pair));
    std::vector<ColumnSegment> segments;
    std::vector<POINT> points(64);
    for (int guard = 0; guard < 100000; ++guard) {
        LONG count = 0, consumed = 0;
        const HRESULT hr =
            cursor->FetchPoints(0, 16, static_cast<LONG>(points.size()), points.data(), &count, &consumed);
        // Each fetch places its first column at x = 0: the columns count on in fetch order.
        for (LONG i = 0; i + 1 < count; i += 2)
            segments.push_back({static_cast<int>(segments.size()), points[static_cast<size_t>(i)].y,
                                points[static_cast<size_t>(i) + 1].y});
        if (hr != S_OK || consumed == 0)
            break;
    }
    return segments;
}

TEST(PointCursor, EveryColumnSpansItsLowestAndHighestValueAtEveryZoom)
{
    // A baseline of 0 with one-sample spikes of different heights at ticks that fall anywhere
    // in their columns, and one dip.
    std::vector<float> samples(20000, 0.0f);
    const struct
    {
        int32_t tick;
        float value;
    } spikes[] = {{3, 90.0f}, {997, 40.0f}, {5741, 31.0f}, {10001, 77.0f}, {13333, -50.0f}, {19998, 60.0f}};
    for (const auto& s : spikes)
        samples[static_cast<size_t>(s.tick)] = s.value;
    const Host::RecordPtr record = CursorRecord(samples);

    // From many ticks a column (the widest zoom) to fewer ticks than columns.
    for (LONGLONG pixels : {37LL, 500LL, 883LL, 4096LL, 19999LL, 20000LL, 40000LL}) {
        SCOPED_TRACE(pixels);
        const std::vector<ColumnSegment> segments = FetchAllColumns(record, pixels);
        ASSERT_EQ(static_cast<size_t>(pixels), segments.size()) << "one segment per column";
        for (const auto& s : spikes) {
            SCOPED_TRACE(s.tick);
            const auto column = static_cast<size_t>(static_cast<__int128>(s.tick) * pixels / 20000);
            const ColumnSegment& segment = segments[column];
            const int spikeRow = static_cast<int>(s.value);
            const int reach = segment.second + (segment.second > segment.first ? -1 : 1);
            EXPECT_TRUE(segment.first == spikeRow || reach == spikeRow)
                << "the spike's column reaches its value: " << segment.first << " to " << reach;
        }
    }
}

TEST(PointCursor, AColumnGivesItsExtremesInTheOrderTheyCome)
{
    // Ten ticks a column: a column that falls, one that rises, and one flat.
    std::vector<float> samples(30, 5.0f);
    for (int t = 0; t < 10; ++t)
        samples[static_cast<size_t>(t)] = static_cast<float>(20 - t); // 20 down to 11
    for (int t = 10; t < 20; ++t)
        samples[static_cast<size_t>(t)] = static_cast<float>(t + 20); // 30 up to 39
    const std::vector<ColumnSegment> segments = FetchAllColumns(CursorRecord(samples), 3);
    ASSERT_EQ(3u, segments.size());
    // Falling: the high value first; the far end one row beyond the low one.
    EXPECT_EQ(20, segments[0].first);
    EXPECT_EQ(11 - 1, segments[0].second);
    // Rising: joined to the column before (its last value, 11, comes first), up to 39.
    EXPECT_EQ(11, segments[1].first);
    EXPECT_EQ(39 + 1, segments[1].second);
    // Flat after a step down from 39: the step is drawn in this column, high first.
    EXPECT_EQ(39, segments[2].first);
    EXPECT_EQ(5 - 1, segments[2].second);
}

} // namespace
