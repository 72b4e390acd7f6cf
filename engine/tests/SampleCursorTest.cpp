/*
 * Checks the sample cursors that read a host's enumerator in blocks and hand out one sample at a
 * time. HasData fills the buffer when needed, GetPosition and GetValue describe the current
 * sample, and Advance moves on; Seek, SetHardEnd and SetStartPosition change where reading goes or
 * stops. Most tests run for both cursor types over a scripted host that logs its reads and skips,
 * so they check the traffic with the host as well as the values. In the ramps used here sample i
 * has the value i x 0.5, which makes a value read at the wrong tick visible.
 */
#include "ScriptedSources.h"
#include "engine/FloatExWrapper.h"
#include "host/data/SampleEnumerator.h"
#include "platform/hostapi/ComRef.h"

#include <gtest/gtest.h>

using namespace EngineTest;

namespace {

// Both cursor generations behave the same.
template <class Cursor> class SampleCursor : public ::testing::Test
{
};
using CursorTypes = ::testing::Types<EEH3::FloatExWrapper, EEH::FloatExWrapper>;
// Each TYPED_TEST below runs once per type in the list, with TypeParam as the cursor class, so a
// behaviour changed in one class has to be changed in the other too.
TYPED_TEST_SUITE(SampleCursor, CursorTypes);

// Reads every sample the cursor gives, checking each against its tick.
template <class Cursor> int32_t ReadAll(Cursor& cursor, const std::vector<float>& samples)
{
    // Serves both as the count and as the expected tick, so the cursor has to stand at tick 0 when
    // it is passed in.
    int32_t n = 0;
    while (cursor.HasData()) {
        const int32_t tick = cursor.GetPosition();
        EXPECT_EQ(tick, n);
        EXPECT_EQ(cursor.GetValue(), samples[static_cast<size_t>(tick)]);
        ++n;
        cursor.Advance();
    }
    return n;
}

} // namespace

// The 3000 samples arrive as 1024, 1024 and 952. The third, short block does not count as the end;
// it takes a fourth read that brings nothing.
TYPED_TEST(SampleCursor, ReadsInBlocksOf1024UntilTheHostsDataEnds)
{
    ScriptedFloatEnum host(Ramp(3000));
    {
        TypeParam cursor(&host);
        // The test's own reference and the cursor's; the second is given back when the block ends.
        EXPECT_EQ(host.mRefs, 2u);
        EXPECT_EQ(ReadAll(cursor, host.mSamples), 3000);
        EXPECT_TRUE(cursor.IsAtEnd());
        // The last read finds nothing and the host says there is no more.
        EXPECT_EQ(host.mReadRequests, (std::vector<LONG>{1024, 1024, 1024, 1024}));
        EXPECT_FALSE(cursor.HasData());
    }
    EXPECT_EQ(host.mRefs, 1u);
}

// A block shorter than the request only means that the cursor has to ask again, so a host may
// deliver in pieces of whatever size suits it.
TYPED_TEST(SampleCursor, RefillsWhenTheHostGivesLessThanAsked)
{
    ScriptedFloatEnum host(Ramp(100));
    host.mMaxPerRead = 30;
    TypeParam cursor(&host);
    EXPECT_EQ(ReadAll(cursor, host.mSamples), 100);
    EXPECT_EQ(host.mReadRequests.size(), 5u); // 30, 30, 30, 10, then the end
}

// The hard end is exclusive: the second request shrinks to 1500 - 1024 = 476, tick 1499 is the
// last one given, and no further read is made to find the end.
TYPED_TEST(SampleCursor, AsksOnlyUpToTheHardEnd)
{
    ScriptedFloatEnum host(Ramp(3000));
    TypeParam cursor(&host);
    cursor.SetHardEnd(1500);
    EXPECT_EQ(ReadAll(cursor, host.mSamples), 1500); // 1499 comes in one read with 1024..1498
    EXPECT_EQ(host.mReadRequests, (std::vector<LONG>{1024, 476}));
    EXPECT_TRUE(cursor.IsAtEnd());
    EXPECT_EQ(cursor.GetPosition(), 1500);
}

// With a single tick left before the hard end the cursor ends without asking the host, and its
// position moves on to the hard end. Sample 9 would be given only as part of a block that starts
// earlier, as 1499 is in the test above.
TYPED_TEST(SampleCursor, OneTickBeforeTheHardEndDoesNotRead)
{
    ScriptedFloatEnum host(Ramp(100));
    TypeParam cursor(&host);
    cursor.SetHardEnd(10);
    cursor.Seek(9);
    EXPECT_FALSE(cursor.HasData());
    EXPECT_TRUE(cursor.IsAtEnd());
    EXPECT_TRUE(host.mReadRequests.empty());
    EXPECT_EQ(cursor.GetPosition(), 10);
}

TYPED_TEST(SampleCursor, SeekInsideTheBufferOnlyMovesTheIndex)
{
    ScriptedFloatEnum host(Ramp(3000));
    TypeParam cursor(&host);
    // Loads ticks 0 to 1023, which the seeks below have to stay within.
    ASSERT_TRUE(cursor.HasData());
    cursor.Seek(700);
    EXPECT_EQ(cursor.GetPosition(), 700);
    EXPECT_EQ(cursor.GetValue(), 350.0f);
    cursor.Seek(3); // backwards, still buffered
    EXPECT_EQ(cursor.GetValue(), 1.5f);
    cursor.Seek(3); // where it stands
    EXPECT_TRUE(host.mSkips.empty());
    EXPECT_EQ(host.mReadRequests.size(), 1u);
    // The host still stands just behind the block it delivered; seeks inside the buffer must not
    // disturb that, or the next block would start at the wrong tick.
    EXPECT_EQ(host.mPos, 1024u);
}

TYPED_TEST(SampleCursor, SeekOutsideTheBufferMovesTheHost)
{
    ScriptedFloatEnum host(Ramp(3000));
    TypeParam cursor(&host);
    ASSERT_TRUE(cursor.HasData());
    cursor.Seek(2000);
    // Skips are relative to the host's position, which is the end of the buffered block and not
    // the cursor's tick: from 1024 it takes 976 to reach 2000.
    EXPECT_EQ(host.mSkips, (std::vector<LONG>{2000 - 1024}));
    // The old block is dropped at once, but the new one is read only when HasData is called.
    EXPECT_EQ(cursor.GetBufferCount(), 0);
    ASSERT_TRUE(cursor.HasData());
    EXPECT_EQ(cursor.GetPosition(), 2000);
    EXPECT_EQ(cursor.GetValue(), 1000.0f);

    cursor.Seek(10); // back before the buffer
    ASSERT_TRUE(cursor.HasData());
    EXPECT_EQ(cursor.GetValue(), 5.0f);
}

TYPED_TEST(SampleCursor, SeekAtOrPastTheHardEndEndsAndSeekBackResumes)
{
    ScriptedFloatEnum host(Ramp(3000));
    TypeParam cursor(&host);
    cursor.SetHardEnd(500);
    ASSERT_TRUE(cursor.HasData());
    cursor.Seek(500);
    EXPECT_TRUE(cursor.IsAtEnd());
    EXPECT_EQ(cursor.GetPosition(), 500);
    EXPECT_FALSE(cursor.HasData());

    // The next step raises the hard end; the samples must be read again, not taken from
    // the old buffer at the wrong ticks.
    cursor.SetHardEnd(3000);
    // Tick 600 was never buffered, as the first read stopped at the old hard end of 500. The seek
    // also has to clear the ended state, otherwise HasData would go on refusing.
    cursor.Seek(600);
    EXPECT_FALSE(cursor.IsAtEnd());
    ASSERT_TRUE(cursor.HasData());
    EXPECT_EQ(cursor.GetPosition(), 600);
    EXPECT_EQ(cursor.GetValue(), 300.0f);
}

// Running out of samples and reaching the end are separate states: HasData turns false in both,
// but IsAtEnd stays false while the host can still deliver more.
TYPED_TEST(SampleCursor, AnOpenRecordWithoutNewDataIsNotEnded)
{
    ScriptedFloatEnum host(Ramp(10), /*open*/ true);
    TypeParam cursor(&host);
    EXPECT_EQ(ReadAll(cursor, host.mSamples), 10);
    EXPECT_FALSE(cursor.IsAtEnd());

    // Sampling delivers more; the next step moves the cursor back to where it stood.
    host.mSamples = Ramp(15);
    cursor.Seek(10);
    ASSERT_TRUE(cursor.HasData());
    EXPECT_EQ(cursor.GetPosition(), 10);
    EXPECT_EQ(cursor.GetValue(), 5.0f);
}

TYPED_TEST(SampleCursor, NeverTrustsAHostThatClaimsMoreThanAsked)
{
    ScriptedFloatEnum host(Ramp(20));
    host.mOverReport = 5000;
    TypeParam cursor(&host);
    cursor.SetHardEnd(12);
    ASSERT_TRUE(cursor.HasData());
    // The cursor asked for 12 samples, so 12 is the most it may count; a larger count would have
    // it hand out buffer entries that the host never filled.
    EXPECT_EQ(cursor.GetBufferCount(), 12);
}

// A null pointer and an object that offers no sample enumerator are treated alike. Advance does
// not move the position, yet Seek still records the tick it is given, and the timing is filled in
// with fixed values instead of being left at zero.
TYPED_TEST(SampleCursor, WithoutASampleEnumeratorTheInputHasEnded)
{
    PlainUnknown plain;
    // The casts give both entries the same type, without which the braced list could not be
    // deduced.
    for (IUnknown* object : {static_cast<IUnknown*>(nullptr), static_cast<IUnknown*>(&plain)}) {
        TypeParam cursor(object);
        EXPECT_TRUE(cursor.IsAtEnd());
        EXPECT_FALSE(cursor.HasData());
        EXPECT_FALSE(cursor.Advance());
        EXPECT_EQ(cursor.GetPosition(), 0); // does not count ticks
        cursor.Seek(40);
        EXPECT_FALSE(cursor.HasData());
        EXPECT_EQ(cursor.GetPosition(), 40);
        HostSampleTiming info{};
        cursor.GetEventTypeInfo(&info);
        EXPECT_EQ(info.p, 1);
        EXPECT_EQ(info.q, 1);
        EXPECT_EQ(info.o, 0.0);
    }
}

TYPED_TEST(SampleCursor, StartPositionSkipsTheHostOrAsksItsCalcFace)
{
    ScriptedFloatEnum host(Ramp(100));
    {
        TypeParam cursor(&host);
        cursor.SetStartPosition(40);
        EXPECT_TRUE(cursor.IsStarted());
        EXPECT_EQ(host.mSkips, (std::vector<LONG>{40}));
        ASSERT_TRUE(cursor.HasData());
        EXPECT_EQ(cursor.GetValue(), 20.0f);
        HostSampleTiming info{};
        cursor.GetEventTypeInfo(&info);
        // Comes from the host's enumerator; without one the cursor would report 1, as the test
        // above shows.
        EXPECT_EQ(info.p, 7);
    }
    StartRecorder calc(&host);
    host.mCalcFace = &calc;
    TypeParam cursor(&host);
    cursor.SetStartPosition(25);
    EXPECT_EQ(calc.mStarts, (std::vector<long>{25}));
    // The one skip is left over from the first cursor. When the host has a calc face, the start
    // position goes to that face alone and the host is not skipped as well.
    EXPECT_EQ(host.mSkips.size(), 1u);
}

// Repeats the open record case with the real enumerator in place of the scripted one, from
// sampling still running to the record's end.
TEST(SampleCursorOverHost, ReadsARecordOfTheDataModel)
{
    auto record = std::make_shared<Host::Record>();
    record->samples.push_back(Ramp(2500));
    record->open = true;
    auto hostEnum = ComRef<IEnumFloatEx>::Adopt(new Host::SampleEnumerator(record, 0, 0, INT32_MAX));

    EEH3::FloatExWrapper cursor(hostEnum.Get());
    EXPECT_EQ(ReadAll(cursor, record->samples[0]), 2500);
    EXPECT_FALSE(cursor.IsAtEnd()); // still being sampled

    // Sampling adds 100 samples and ends the record.
    record->samples[0] = Ramp(2600);
    // The enumerator was given this same shared record, so the added samples and the closed state
    // reach the cursor without a new enumerator.
    record->open = false;
    cursor.Seek(2500);
    int32_t n = 0;
    while (cursor.HasData()) {
        EXPECT_EQ(cursor.GetValue(), static_cast<float>(2500 + n) * 0.5f);
        ++n;
        cursor.Advance();
    }
    EXPECT_EQ(n, 100);
    EXPECT_TRUE(cursor.IsAtEnd());

    // Having reached the end is not final: a seek back into the record makes the cursor readable
    // again, here at 1234 x 0.5 = 617.
    cursor.Seek(1234);
    ASSERT_TRUE(cursor.HasData());
    EXPECT_EQ(cursor.GetValue(), 617.0f);
    HostSampleTiming timing{};
    cursor.GetEventTypeInfo(&timing);
    EXPECT_EQ(timing.p, 1);
    EXPECT_EQ(timing.q, 1);
}
