/*
 * Checks how a recording held in memory answers through DataFile and the sample readers it opens.
 * Most tests build a DataFile over the same two small records, whose sample values spell out
 * record, tick and channel, so that a wrong read shows where it came from. A position pairs a
 * record with a tick, and a reader works within the one record it was opened on. S_FALSE is tested
 * as an ordinary answer, for an end reached, a position moved or a request declined, while E_
 * codes mark bad arguments. The last test reads a longer generated recording block by block and
 * compares it with its source.
 */
#include "host/data/DataFile.h"
#include "host/data/SyntheticRecording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <numeric>

using namespace Host;

namespace {

// Two channels, two records: 10 ticks at 1 ms and 5 ticks at 0.5 ms; sample = 100 x
// record + tick (channel 1 negated).
Recording TwoRecords()
{
    Recording r;
    r.channels = {{L"Vm", SplitUnit(L"mV")}, {L"I", SplitUnit(L"pA")}};
    const int lengths[] = {10, 5};
    for (int rec = 0; rec < 2; ++rec) {
        // The records start at 0 s and 100 s, far apart, so a time worked out from tick counts
        // alone would miss the gap between them.
        Record& record = r.AddRecord(rec == 0 ? 0.001 : 0.0005, rec * 100.0);
        for (int t = 0; t < lengths[rec]; ++t) {
            record.samples[0].push_back(float(100 * rec + t));
            record.samples[1].push_back(-float(100 * rec + t));
        }
    }
    return r;
}

// GoogleTest builds a new fixture for each test, so a reader moved in one test has no effect on
// another.
struct DataFileTest : ::testing::Test
{
    const ComRef<DataFile> file = ComRef<DataFile>::Adopt(new DataFile(TwoRecords()));

    IHostRecordData* Data() { return file.Get(); }
    // ASSERT_ needs a function that returns void, and a failure here leaves only Open, not the
    // test that called it.
    void Open(LONG channel, LONG record, LONG tick, LONG max, ComRef<IEnumFloatEx>& reader)
    {
        ASSERT_EQ(Data()->OpenSampleReader(kReadOffline | kReadChannel | kReaderFlags, channel,
                                           MakeHostPosition(record, tick), max, 0, reader.Out()),
                  S_OK);
    }
};

} // namespace

TEST_F(DataFileTest, ReportsRecordsTimingAndChannels)
{
    LONG n = 0;
    EXPECT_EQ(Data()->GetRecordCount(0, &n), S_OK);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(Data()->GetRecordLength(0, 1, &n), S_OK);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(Data()->GetRecordLength(0, 2, &n), E_INVALIDARG);
    double spt = 0.0;
    EXPECT_EQ(Data()->GetSecondsPerTick(kNoReferenceIndex, 1, &spt), S_OK);
    EXPECT_DOUBLE_EQ(spt, 0.0005);
    // Starts at values no record here can have, so a call that reports success without writing the
    // position fails the checks below.
    HostPosition end{INT_MAX, INT_MAX};
    EXPECT_EQ(Data()->GetLatestPosition(kLatestPositionFlags, &end), S_OK);
    EXPECT_EQ(end.record, 1);
    // The latest position is one past the last sample: ticks 0 to 4 hold data, and 5 is the
    // record's length.
    EXPECT_EQ(end.tick, 5);
    double time = 0.0;
    EXPECT_EQ(file->GetTimeOfPosition(MakeHostPosition(1, 4), &time), S_OK);
    // 100 s start + 4 ticks x 0.0005 s.
    EXPECT_DOUBLE_EQ(time, 100.002);
    LONGLONG mapped = 0;
    EXPECT_EQ(Data()->MapPosition(MakeHostPosition(0, 13), &mapped), S_FALSE); // 3 ticks into record 1
    EXPECT_EQ(mapped, MakeHostPosition(1, 3));
    // The end position, tick 10 of 10 samples, still counts as valid though no sample lies there;
    // 11 is the first that does not.
    EXPECT_EQ(Data()->IsValidPosition(MakeHostPosition(0, 10)), S_OK);
    EXPECT_EQ(Data()->IsValidPosition(MakeHostPosition(0, 11)), S_FALSE);

    // Units come back with their prefix codes, titles without.
    ComRef<IHostTextSource> source;
    ASSERT_EQ(Data()->GetChannelText(0, kHostAllRecordsUnits, 1, source.Out()), S_OK);
    ComRef<IHostUnitText> unit;
    ASSERT_EQ(source->GetText(kHostTextUnits, unit.Out()), S_OK);
    LONG code = 0;
    BSTR text = nullptr;
    unit->GetPrefixCode(&code);
    unit->GetText(&text);
    EXPECT_EQ(code, 4);
    EXPECT_STREQ(text, L"A");
    // The caller owns the returned string and must free it before the same variable takes the
    // title.
    SysFreeString(text);
    ComRef<IHostUnitText> title;
    ASSERT_EQ(source->GetText(kHostTextTitle, title.Out()), S_OK);
    title->GetText(&text);
    EXPECT_STREQ(text, L"I");
    SysFreeString(text);

    ComRef<IUnknown> channel;
    ASSERT_EQ(static_cast<IHostChannelList*>(file.Get())
                  ->GetChannel(MakeChannelReference(1, kRefKindChannel), channel.Out()),
              S_OK);
    ComRef<IUnknown> none;
    EXPECT_EQ(static_cast<IHostChannelList*>(file.Get())
                  ->GetChannel(MakeChannelReference(2, kRefKindChannel), none.Out()),
              E_INVALIDARG);
    EXPECT_FALSE(none);
}

TEST_F(DataFileTest, ReaderReadsAndEndsExactlyAtTheRecordEnd)
{
    ComRef<IEnumFloatEx> reader;
    Open(1, 0, 2, INT_MAX, reader);
    float buffer[16] = {};
    LONG read = -1;
    EXPECT_EQ(reader->Read(3, buffer, &read), S_OK);
    EXPECT_EQ(read, 3);
    // Channel 1 is negated, so ticks 2, 3 and 4 read as -2, -3 and -4.
    EXPECT_EQ(buffer[0], -2.0f);
    EXPECT_EQ(buffer[2], -4.0f);
    // The last 5 samples: the read that reaches the end says so.
    EXPECT_EQ(reader->Read(5, buffer, &read), S_FALSE);
    // S_FALSE comes here with a full count, so a caller must use the samples delivered before it
    // stops.
    EXPECT_EQ(read, 5);
    EXPECT_EQ(buffer[4], -9.0f);
    EXPECT_EQ(reader->Read(16, buffer, &read), S_FALSE);
    EXPECT_EQ(read, 0);
    LONG position = 0;
    reader->GetPosition(&position);
    // The position is the tick in the record, 2 + 3 + 5, not the 8 samples read.
    EXPECT_EQ(position, 10);
    // Nothing to read at or after the end of a complete record.
    ComRef<IEnumFloatEx> none;
    EXPECT_EQ(Data()->OpenSampleReader(0, 0, MakeHostPosition(0, 10), INT_MAX, 0, none.Out()), S_FALSE);
    EXPECT_FALSE(none);
    // A missing channel or record also gives S_FALSE when a reader is opened, whereas
    // GetRecordLength answers E_INVALIDARG for a missing record.
    EXPECT_EQ(Data()->OpenSampleReader(0, 2, MakeHostPosition(0, 0), INT_MAX, 0, none.Out()), S_FALSE);
    EXPECT_EQ(Data()->OpenSampleReader(0, 0, MakeHostPosition(2, 0), INT_MAX, 0, none.Out()), S_FALSE);
}

// A reader started again in place of a new one: only while the caller holds it alone, and only
// where a new one would read a recorded channel; it then reads as a new one would.
TEST_F(DataFileTest, AReaderHeldAloneStartsAgainAsTheNewOneWouldRead)
{
    ComRef<IEnumFloatEx> reader;
    Open(0, 0, 2, INT_MAX, reader);
    float buffer[16] = {};
    LONG read = 0;
    ASSERT_EQ(reader->Read(3, buffer, &read), S_OK);
    ASSERT_EQ(buffer[0], 2.0f);

    struct Case
    {
        const char* what;
        LONG flags, channel, record, tick;
    };
    const Case refused[] = {
        {"a tick past the end of a complete record", 0, 0, 1, 5},
        {"a record that is not there", 0, 0, 2, 0},
        {"a channel that is not there", 0, 2, 1, 0},
        {"a calculated channel", kReadVChannel, 0, 1, 0},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(file->ReseatSampleReader(reader.Get(), c.flags, c.channel,
                                           MakeHostPosition(c.record, c.tick), INT_MAX),
                  S_FALSE);
        // Refused, it reads on where it stood.
        LONG position = -1;
        reader->GetPosition(&position);
        EXPECT_EQ(position, 5);
    }
    {
        // Another holder may still read it: it stays as it is.
        ComRef<IEnumFloatEx> other = reader;
        // The second reference lasts until this block closes; its release there is what lets the
        // next call succeed.
        EXPECT_EQ(file->ReseatSampleReader(reader.Get(), 0, 1, MakeHostPosition(1, 1), INT_MAX), S_FALSE);
        LONG position = -1;
        reader->GetPosition(&position);
        EXPECT_EQ(position, 5);
    }
    // Held alone: channel 1 of record 1 from tick 1, at most 3 samples, as a new reader reads it.
    ASSERT_EQ(file->ReseatSampleReader(reader.Get(), 0, 1, MakeHostPosition(1, 1), 3), S_OK);
    ComRef<IEnumFloatEx> fresh;
    Open(1, 1, 1, 3, fresh);
    for (IEnumFloatEx* r : {reader.Get(), fresh.Get()}) {
        LONG position = -1;
        r->GetPosition(&position);
        EXPECT_EQ(position, 1);
        // Cleared for each reader, so the second cannot pass on values the first left behind.
        std::fill(std::begin(buffer), std::end(buffer), 0.0f);
        EXPECT_EQ(r->Read(16, buffer, &read), S_FALSE);
        // The maximum of 3 holds after a restart too: ticks 1 to 3 are read, though tick 4 exists
        // and 16 samples were asked for.
        EXPECT_EQ(read, 3);
        EXPECT_EQ(buffer[0], -101.0f);
        EXPECT_EQ(buffer[2], -103.0f);
    }
    // Not one of the file's readers: never started again.
    EXPECT_EQ(file->ReseatSampleReader(nullptr, 0, 0, MakeHostPosition(0, 0), INT_MAX), S_FALSE);
}

TEST_F(DataFileTest, ReaderSkipsBothWaysAndStopsAtItsBounds)
{
    ComRef<IEnumFloatEx> reader;
    Open(0, 1, 1, INT_MAX, reader);
    struct Step
    {
        LONG skip;
        HRESULT hr;
        LONG position;
    };
    // From tick 1 of 5: +2 gives 3, and -3 gives 0, so a skip may go back before the opening tick.
    // A further -1 stays at 0 with S_FALSE, +4 gives 4, and +7 stops at 5, the end, with S_FALSE.
    // From there -2 still works and gives 3.
    const Step steps[] = {{2, S_OK, 3}, {-3, S_OK, 0},   {-1, S_FALSE, 0},
                          {4, S_OK, 4}, {7, S_FALSE, 5}, {-2, S_OK, 3}};
    for (const Step& s : steps) {
        EXPECT_EQ(reader->Skip(s.skip), s.hr) << s.skip;
        LONG position = -1;
        reader->GetPosition(&position);
        EXPECT_EQ(position, s.position) << s.skip;
    }
    float v = 0.0f;
    LONG read = 0;
    // Reads tick 3 and leaves the reader on tick 4, which is where the clone below has to begin.
    EXPECT_EQ(reader->Read(1, &v, &read), S_OK);
    EXPECT_EQ(v, 103.0f);

    // A clone continues from the same place; Reset goes back to where the reader opened.
    ComRef<IEnumFloatEx> copy;
    ASSERT_EQ(reader->Clone(copy.Out()), S_OK);
    EXPECT_EQ(copy->Read(1, &v, &read), S_FALSE); // the record's last sample
    EXPECT_EQ(v, 104.0f);
    reader->Reset();
    reader->Read(1, &v, &read);
    // Tick 1, where Open placed the reader, not the start of the record.
    EXPECT_EQ(v, 101.0f);

    HostSampleTiming timing{0, 0, 1.0};
    EXPECT_EQ(reader->GetTypeInfo(&timing), S_OK);
    EXPECT_EQ(timing.p, 1);
    EXPECT_EQ(timing.q, 1);
    EXPECT_EQ(timing.o, 0.0);
}

TEST_F(DataFileTest, ReaderStopsAtItsMaximumCount)
{
    ComRef<IEnumFloatEx> reader;
    Open(0, 0, 4, 3, reader);
    float buffer[8];
    LONG read = 0;
    // Ticks 4, 5 and 6 use up the maximum, so S_FALSE comes although the record goes on to tick 9.
    EXPECT_EQ(reader->Read(8, buffer, &read), S_FALSE);
    EXPECT_EQ(read, 3);
    EXPECT_EQ(buffer[2], 6.0f);
    // Bad arguments get their error codes even now, with the maximum used up, rather than the
    // S_FALSE of a finished reader.
    EXPECT_EQ(reader->Read(-1, buffer, &read), E_INVALIDARG);
    EXPECT_EQ(reader->Read(1, nullptr, &read), E_POINTER);
}

TEST(DataFileSynthetic, ReadsASyntheticRecordingInEngineSizedBlocks)
{
    SyntheticRecipe synth;
    synth.recordSeconds = 0.3071; // 3071 ticks: the last block is short
    synth.noiseRms = 1.0;
    const SyntheticRecording s = GenerateSynthetic(synth);
    const auto file = ComRef<DataFile>::Adopt(new DataFile(s.recording));
    ComRef<IEnumFloatEx> reader;
    ASSERT_EQ(file->OpenSampleReader(0, 0, 0, INT_MAX, 0, reader.Out()), S_OK);
    std::vector<float> all, block(1024);
    HRESULT hr = S_OK;
    // The block is appended before the result is tested, because the last samples arrive together
    // with S_FALSE: 1024 + 1024 + 1023 = 3071.
    while (hr == S_OK) {
        LONG read = 0;
        hr = reader->Read(1024, block.data(), &read);
        all.insert(all.end(), block.begin(), block.begin() + read);
    }
    // An error code would also end the loop; this tells the proper end from a failed read.
    EXPECT_EQ(hr, S_FALSE);
    // Compared exactly, without a tolerance: the samples must come through the reader unchanged.
    EXPECT_EQ(all, s.recording.records[0]->samples[0]);
}
