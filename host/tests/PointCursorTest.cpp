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

// A cursor over a record of which only the first available ticks have come, rows at 1 per unit.
ComRef<Host::PointCursor> CursorOver(const Host::RecordPtr& record, LONGLONG pixels, const LONG* available)
{
    const double pair[2] = {1.0, 0.0};
    return ComRef<Host::PointCursor>::Adopt(new Host::PointCursor(
        [record, available](LONG tick) {
            return ComRef<IEnumFloatEx>::Adopt(
                new Host::SampleEnumerator(record, 0, tick, *available - tick));
        },
        record->LengthTicks(), pixels, 0, pair));
}

// The segments of count columns from where the cursor stands.
std::vector<ColumnSegment> Fetch(Host::PointCursor& cursor, LONG count)
{
    std::vector<POINT> points(2 * static_cast<size_t>(count));
    LONG got = 0, consumed = 0;
    cursor.FetchPoints(0, count, static_cast<LONG>(points.size()), points.data(), &got, &consumed);
    std::vector<ColumnSegment> segments;
    for (LONG i = 0; i + 1 < got; i += 2)
        segments.push_back({points[static_cast<size_t>(i)].x, points[static_cast<size_t>(i)].y,
                            points[static_cast<size_t>(i) + 1].y});
    return segments;
}

// A drawer keeps its cursor from one stretch to the next and moves it where the next begins:
// ahead, back, or back by the one column it may have drawn before all its samples had come.
// Wherever it is moved, it gives the columns it stands on, as a cursor that walked there.
TEST(PointCursor, MovedBetweenFetchesItGivesTheColumnsItStandsOn)
{
    std::vector<float> samples(20000, 0.0f);
    for (int32_t tick = 7; tick < 20000; tick += 61 + tick % 37)
        samples[static_cast<size_t>(tick)] = static_cast<float>(20 + tick % 50);
    const Host::RecordPtr record = CursorRecord(samples);
    const LONGLONG pixels = 823; // 24.3 ticks a column
    const std::vector<ColumnSegment> walked = FetchAllColumns(record, pixels);
    ASSERT_EQ(static_cast<size_t>(pixels), walked.size());

    LONG available = 20000;
    const ComRef<Host::PointCursor> cursor = CursorOver(record, pixels, &available);
    const struct
    {
        LONGLONG move;
        LONG columns;
    } steps[] = {{0, 100}, {57, 10}, {-30, 25}, {-1, 40}, {-200, 3}, {400, 150}, {-1, 1}};
    LONGLONG at = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(at + step.move);
        LONGLONG moved = 0;
        ASSERT_EQ(S_OK, cursor->Move(step.move, &moved));
        ASSERT_EQ(step.move, moved);
        at += step.move;
        const std::vector<ColumnSegment> got = Fetch(*cursor.Get(), step.columns);
        ASSERT_EQ(static_cast<size_t>(step.columns), got.size());
        for (size_t i = 0; i < got.size(); ++i) {
            const ColumnSegment& expected = walked[static_cast<size_t>(at) + i];
            // (The first column after a move joins from the sample before it, as a walk does.)
            EXPECT_EQ(expected.first, got[i].first) << "column " << at + static_cast<LONGLONG>(i);
            EXPECT_EQ(expected.second, got[i].second) << "column " << at + static_cast<LONGLONG>(i);
        }
        at += step.columns;
        LONGLONG position = 0;
        cursor->GetPosition(&position);
        EXPECT_EQ(at, position);
    }
}

// Sampling: the data ends inside a column. The cursor draws what has come and stays on that
// column, so that the next stretch draws it whole with the spike that came after.
TEST(PointCursor, AColumnTheDataEndsInIsDrawnWholeOnceTheRestHasCome)
{
    std::vector<float> samples(1000, 0.0f);
    samples[505] = 90.0f; // column 20 of 41: ticks 488 to 512
    const Host::RecordPtr record = CursorRecord(samples);
    LONG available = 500;
    const ComRef<Host::PointCursor> cursor = CursorOver(record, 41, &available);
    const std::vector<ColumnSegment> before = Fetch(*cursor.Get(), 41);
    ASSERT_EQ(21u, before.size()) << "columns 0 to 20, the last in part";
    EXPECT_EQ(0, before.back().first);
    LONGLONG position = 0;
    cursor->GetPosition(&position);
    EXPECT_EQ(20, position) << "it stays on the column it could not finish";

    available = 1000;
    const std::vector<ColumnSegment> after = Fetch(*cursor.Get(), 21);
    ASSERT_EQ(21u, after.size());
    const int reach = after[0].second + (after[0].second > after[0].first ? -1 : 1);
    EXPECT_EQ(90, std::max(after[0].first, reach)) << "the spike in the column drawn whole";
    cursor->GetPosition(&position);
    EXPECT_EQ(41, position);
}

} // namespace
