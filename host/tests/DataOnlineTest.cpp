/*
 * Follows live sampling from the producer to the sinks and into the stored recording. The first
 * test drives DataFile directly with begin, append and end calls; the second goes through
 * IHostDataSourceDoc, where the data object pulls ticks from a source. In both, a sink registered
 * with Advise writes its calls down as strings, and the test compares the whole list, which fixes
 * order as well as content. Notifications arrive inside the call that causes them, so the tests
 * need no waiting.
 */
#include "host/data/DataFile.h"
#include "host/data/SampleEnumerator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Host;

namespace {

// Writes down every call; on record end it reads the record back through a sample reader,
// so the test sees what a sink can read at that moment.
class RecordingSink : public ComObject<IOnlineDataSink>
{
public:
    // Holds a plain reference without a count, so the DataFile must live as long as notifications
    // can reach the sink.
    explicit RecordingSink(DataFile& file) : mFile(file) {}
    std::vector<std::string> calls;
    LONG samplesAtEnd = -1;
    // Starts as a failure code, so a record end at which no reader could be opened does not look
    // like a successful read.
    HRESULT lastReadAtEnd = E_FAIL;

    HRESULT STDMETHODCALLTYPE GetOnlineInfo(LONGLONG*, short*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnSamplingStarted(LONG, LONG, LONG) override { return Note("start"); }
    HRESULT STDMETHODCALLTYPE OnRecordStarted(ULONG record, LONGLONG reference, double, LONGLONG position,
                                              LONGLONG, LONG, short flag) override
    {
        // The reference and the position name the record's first tick.
        if (reference != MakeHostPosition(static_cast<LONG>(record), 0) || position != reference)
            return Note("bad record values");
        return Note("record " + std::to_string(record) + (flag ? " analyse" : ""));
    }
    HRESULT STDMETHODCALLTYPE OnDataAdded(LONG count) override
    {
        return Note("data " + std::to_string(count));
    }
    HRESULT STDMETHODCALLTYPE OnRecordEnded(LONG record, LONG ticks, LONG) override
    {
        IEnumFloatEx* reader = nullptr;
        static_cast<IHostRecordData&>(mFile).OpenSampleReader(0, 0, MakeHostPosition(record, 0), INT_MAX, 0,
                                                              &reader);
        if (reader) {
            // Far more room than the longest record here, 10 ticks, so one Read takes the whole
            // record and can report its end in the same call.
            std::vector<float> buffer(1000);
            lastReadAtEnd = reader->Read(1000, buffer.data(), &samplesAtEnd);
            reader->Release();
        }
        return Note("end " + std::to_string(record) + " " + std::to_string(ticks));
    }
    HRESULT STDMETHODCALLTYPE OnSamplingStopped(short, LONG, LONG) override { return Note("stop"); }
    HRESULT STDMETHODCALLTYPE OnRecordUpdated(LONG, LONG, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved12() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetOnlineInterval(LONG* ms) override { return *ms = 200, S_OK; }
    HRESULT STDMETHODCALLTYPE GetOnlineIntervalFor(LONG, LONG, LONG, LONG* ms) override
    {
        return *ms = 0, S_OK;
    }

private:
    // Answers S_OK even for a note about bad values; such a note shows up only when the test
    // compares the list of calls.
    HRESULT Note(std::string s)
    {
        calls.push_back(std::move(s));
        return S_OK;
    }
    DataFile& mFile;
};

// A data source over a ramp (channel c gives 1000 c + tick), as a test data adder drives it.
class RampSource : public ComObject<IDrevikDataSource>
{
public:
    explicit RampSource(LONG ticks) : mTicks(ticks) {}
    HRESULT STDMETHODCALLTYPE GetChannelData(LONG, LONG channel, IUnknown** samples) override
    {
        // Each request builds a new record, which the enumerator shares, so the samples stay valid
        // after this method returns. For channel 0 the ramp is 0, 1, 2 and so on; channel 1 would
        // start at 1000.
        auto record = std::make_shared<Record>();
        record->samples.resize(1);
        for (LONG t = 0; t < mTicks; ++t)
            record->samples[0].push_back(float(1000 * channel + t));
        *samples = new SampleEnumerator(record, 0, 0, mTicks);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRecordLength2(LONGLONG* ticks) override { return GetRecordLength(ticks); }
    HRESULT STDMETHODCALLTYPE GetRecordLength(LONGLONG* ticks) override { return *ticks = mTicks, S_OK; }

private:
    LONG mTicks;
};

} // namespace

TEST(OnlineData, SinksSeeChunksAndTheRecordEndSynchronously)
{
    Recording empty;
    empty.channels = {{L"Vm", SplitUnit(L"mV")}};
    DataFile* file = new DataFile(std::move(empty));
    RecordingSink* sink = new RecordingSink(*file);
    RecordingSink* other = new RecordingSink(*file);
    ASSERT_EQ(file->Advise(sink), S_OK);
    // Registering the same sink twice is no error, but it must not double the notifications; the
    // expected list below holds each call once.
    EXPECT_EQ(file->Advise(sink), S_FALSE);

    file->BeginSampling();
    EXPECT_EQ(file->BeginRecord(0.001, 5.0), 0);
    file->AppendSamples({{1, 2, 3}});
    ASSERT_EQ(file->Advise(other), S_OK); // joins in the middle of a record
    file->AppendSamples({{4, 5}});

    // While the record is open a reader that has caught up says more may come.
    IEnumFloatEx* reader = nullptr;
    // Starts at tick 3 of record 0, so of the samples 1 to 5 only 4 and 5 are left to read.
    ASSERT_EQ(file->OpenSampleReader(0, 0, MakeHostPosition(0, 3), INT_MAX, 0, &reader), S_OK);
    float buffer[8];
    LONG read = 0;
    EXPECT_EQ(reader->Read(8, buffer, &read), S_OK);
    EXPECT_EQ(read, 2);
    // Zero samples with S_OK means "nothing yet"; S_FALSE is kept for the end, so a reader must
    // not take an empty read as the end while the record is open.
    EXPECT_EQ(reader->Read(8, buffer, &read), S_OK);
    EXPECT_EQ(read, 0);
    file->AppendSamples({{6}});
    file->EndRecord();
    EXPECT_EQ(reader->Read(8, buffer, &read), S_FALSE); // the last sample, and the end with it
    EXPECT_EQ(read, 1);
    EXPECT_EQ(buffer[0], 6.0f);
    reader->Release();

    // The last argument becomes the flag of OnRecordStarted, so this record is noted without "
    // analyse".
    file->BeginRecord(0.001, 6.0, false);
    file->AppendSamples({{7}});
    file->EndSampling(); // ends the open record first

    const std::vector<std::string> expected = {"start",   "record 0 analyse", "data 3", "data 2",  "data 1",
                                               "end 0 6", "record 1",         "data 1", "end 1 1", "stop"};
    EXPECT_EQ(sink->calls, expected);
    // The late sink gets no start or record call for what was already running; its first note is
    // the chunk of 2 added after it joined.
    EXPECT_EQ(other->calls, (std::vector<std::string>{"data 2", "data 1", "end 0 6", "record 1", "data 1",
                                                      "end 1 1", "stop"}));
    // Each record end overwrites this value, so the 6 samples of record 0 have been replaced by
    // the 1 of record 1.
    EXPECT_EQ(sink->samplesAtEnd, 1); // record 1, read from its end notification
    EXPECT_EQ(sink->lastReadAtEnd, S_FALSE);

    EXPECT_EQ(file->Unadvise(sink), S_OK);
    EXPECT_EQ(file->Unadvise(sink), S_FALSE);
    // Samples need an open record, and EndSampling has closed the last one.
    EXPECT_THROW(file->AppendSamples({{1}}), std::logic_error);
    sink->Release();
    other->Release();
    file->Release();
}

TEST(OnlineData, SamplingSinkPullsTicksFromItsSource)
{
    DataFile* file = new DataFile; // an empty data object, as a test data adder gets it
    RecordingSink* sink = new RecordingSink(*file);
    file->Advise(sink);
    RampSource* source = new RampSource(10);

    // The adder's order: describe channels, ask, prepare, start, add ticks, stop.
    IHostSampleTarget* target = nullptr;
    ASSERT_EQ(file->QueryInterface(IID_IHostSampleTarget, reinterpret_cast<void**>(&target)), S_OK);
    IHostDataSourceDoc* doc = nullptr;
    ASSERT_EQ(target->QueryInterface(IID_IHostDataSourceDoc, reinterpret_cast<void**>(&doc)), S_OK);
    target->Release();
    const HostRational interval{1, 1000};
    // Key: channel in the low half, selected in the high half.
    EXPECT_EQ(
        doc->DescribeChannel(MakeHostPosition(1, 0), -1, nullptr, interval, interval, 0x80020003, source),
        S_OK);
    EXPECT_EQ(
        doc->DescribeChannel(MakeHostPosition(0, 1), 0, nullptr, interval, interval, 0x80020003, source),
        S_OK);
    // A sample takes time: a zero or negative interval is refused and changes nothing.
    for (const HostRational bad : {HostRational{0, 1000}, HostRational{1, 0}, HostRational{-1, 1000}})
        EXPECT_EQ(
            doc->DescribeChannel(MakeHostPosition(1, 1), -1, nullptr, interval, bad, 0x80020003, source),
            E_INVALIDARG);
    // The refused calls asked for channel 1 as selected. It is still unselected here, which shows
    // that they left the earlier description alone.
    ASSERT_NE(file->GetChannelDescription(1), nullptr);
    EXPECT_FALSE(file->GetChannelDescription(1)->selected);
    EXPECT_EQ(file->GetChannelDescription(0)->channelInterval.denominator, 1000);
    EXPECT_EQ(file->GetChannelDescription(2), nullptr);
    BSTR reason = nullptr;
    short can = 0;
    EXPECT_EQ(doc->CanStartSampling(&reason, &can), S_OK);
    // COM's true value for a VARIANT_BOOL is -1, not 1.
    EXPECT_EQ(can, -1);
    doc->PrepareSampling(0);
    const double start[2] = {1.7e9, 0.0};
    ASSERT_EQ(doc->StartRecord(0, static_cast<IDrevikDataSource*>(source), 0.001, start, 0, 0, -1), S_OK);
    HostPosition end{INT_MAX, INT_MAX};
    // The first argument counts the new ticks, so the calls add 4 and then 6 and the latest
    // position ends at tick 10. Each call reaches the sink as one chunk, "data 4" and "data 6".
    for (LONG n : {4, 6}) {
        ASSERT_EQ(doc->TicksAdded(n, 10), S_OK);
        static_cast<IHostRecordData*>(file)->GetLatestPosition(0, &end);
    }
    EXPECT_EQ(end.tick, 10);
    EXPECT_EQ(end.record, 0);
    LONG result = -1;
    EXPECT_EQ(doc->StopSampling(0, &result), S_OK);
    EXPECT_EQ(doc->SamplingStopped(-1), S_OK);
    doc->Release();

    const Record& record = *file->GetRecording().records.at(0);
    EXPECT_FALSE(record.open);
    EXPECT_DOUBLE_EQ(record.startTime, 1.7e9);
    EXPECT_EQ(record.samples[0], (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The source would give 1000 to 1009 for channel 1, so the zeros show that it was not read.
    // The channel is still filled to the record's length of 10.
    EXPECT_EQ(record.samples[1], std::vector<float>(10, 0.0f)); // described but not selected
    EXPECT_EQ(sink->calls, (std::vector<std::string>{"start", "record 0 analyse", "data 4", "data 6",
                                                     "end 0 10", "stop"}));

    file->Unadvise(sink);
    sink->Release();
    source->Release();
    file->Release();
}
