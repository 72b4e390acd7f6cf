// The test data adder on new data objects of the stand-in host: records filled from channel
// formulas through the host's sampling sink, read back through the host's sample readers.
#include "host/data/DataFile.h"
#include "hostclient/SourceDataObject.h"
#include "platform/hostapi/ICalcService.h"
#include "platform/hostapi/IEnumFloatEx.h"
#include "selfcheck/FormulaDataAdder.h"
#include "selfcheck/tests/SelfCheckTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using SelfCheckTests::FailureOf;
using SelfCheckTests::NamesCheck;

// Each test gets a new data object and an adder writing to it, so record numbers start at 0 in
// every test. Members are destroyed in reverse order, so the adder is released before the data
// object it works on.
class DataAdder : public testing::Test
{
protected:
    void SetUp() override
    {
        SelfCheckTests::TestHost();
        IHostRecordData* data = nullptr;
        GetSourceDataObject(&data);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use mData
        // and mAdder without checking them.
        ASSERT_NE(nullptr, data);
        mData = ComRef<IHostRecordData>::Adopt(data);
        mAdder = ComRef<FormulaDataAdder>::Adopt(new FormulaDataAdder(mData.Get()));
    }

    // The stand-in's data object behind the record-data face.
    Host::DataFile& File() { return *static_cast<Host::DataFile*>(mData.Get()); }
    // at() throws for a record that does not exist, so a missing record fails the test instead of
    // reading stray memory.
    const Host::Record& RecordAt(size_t record) { return *File().GetRecording().records.at(record); }

    // Returns what the host delivered, which may be less than count: asking for 2000 samples of a
    // 1000-tick record gives 1000. If no reader could be opened, read stays 0 and the result is
    // empty, so callers check the size before they index.
    std::vector<float> Read(LONG channel, LONG record, LONG count)
    {
        ComRef<IEnumFloatEx> reader;
        EXPECT_EQ(S_OK,
                  mData->OpenSampleReader(0, channel, MakeHostPosition(record, 0), count, 0, reader.Out()));
        std::vector<float> samples(static_cast<size_t>(count));
        LONG read = 0;
        if (reader)
            reader->Read(count, samples.data(), &read);
        samples.resize(static_cast<size_t>(read));
        return samples;
    }

    ComRef<IHostRecordData> mData;
    ComRef<FormulaDataAdder> mAdder;
};

TEST_F(DataAdder, SetUpFillsInOneChannelAndDefaultsToEveryChannelGiven)
{
    mAdder->SetUp({}, 500, {});
    EXPECT_EQ(std::vector<std::wstring>{L"1"}, mAdder->GetExpressions());
    EXPECT_EQ(std::vector<double>{1000.0}, mAdder->GetSampleRates());
    EXPECT_EQ(1000.0, mAdder->GetTickRate());
    EXPECT_TRUE(mAdder->GetChannels().IsEmpty()); // sampling takes channel 0 then

    mAdder->SetUp({L"t", L"2*t"}, 500, {500.0, 2000.0});
    // The tick rate is the highest of the channels' rates, here 2000 out of 500 and 2000, so the
    // fastest channel gets one sample per tick.
    EXPECT_EQ(2000.0, mAdder->GetTickRate());
    EXPECT_TRUE(mAdder->GetChannels().TestBit(0));
    EXPECT_TRUE(mAdder->GetChannels().TestBit(1));
    EXPECT_FALSE(mAdder->GetChannels().TestBit(2));

    // A choice made before stays.
    const auto chosen = ComRef<FormulaDataAdder>::Adopt(new FormulaDataAdder(mData.Get()));
    // Only bit 1 is set, and before SetUp. SetUp selects all given channels only while nothing is
    // chosen, so channel 0 must stay off afterwards.
    KVT::Bitset second;
    second.SetBit(1);
    ASSERT_EQ(S_OK, chosen->SetChannels(second));
    chosen->SetUp({L"t", L"2*t"}, 500, {1000.0, 1000.0});
    EXPECT_FALSE(chosen->GetChannels().TestBit(0));
    EXPECT_TRUE(chosen->GetChannels().TestBit(1));

    // FailureOf runs the callable and returns the text of the failure it raised, or "(no
    // failure)". NamesCheck then looks for the source file and the condition, so changing the
    // wording of a check in the adder means changing it here too. This one fails because two
    // expressions come with one rate.
    EXPECT_TRUE(NamesCheck(FailureOf([&] {
                               mAdder->SetUp({L"t", L"2*t"}, 500, {1000.0});
                           }),
                           L"FormulaDataAdder.cpp", L"mExpressions.size() == mSampleRates.size()"));
}

// The host reads the planned length through slots 6 and 7.
LONGLONG RecordLengthAtSlot(IDrevikDataSource* source, int slot)
{
    using Getter = HRESULT(STDMETHODCALLTYPE*)(IDrevikDataSource*, LONGLONG*);
    // A value that no caller expects, so a slot that answers S_OK without writing the length is
    // noticed.
    LONGLONG ticks = -2;
    // The object's first pointer leads to its table of virtual functions, and the entry is called
    // with the object passed explicitly as its first argument. This fixes the order in which the
    // interface declares its methods: a method inserted before these slots would shift them and
    // break the call.
    EXPECT_EQ(S_OK, reinterpret_cast<Getter>((*reinterpret_cast<void***>(source))[slot])(source, &ticks));
    return ticks;
}

TEST_F(DataAdder, ReportsItsRecordLength)
{
    // 10240 is the length of an adder that has not been set up; SetUp then replaces it with its
    // own tick count.
    EXPECT_EQ(10240, RecordLengthAtSlot(mAdder.Get(), 7));
    EXPECT_EQ(10240, RecordLengthAtSlot(mAdder.Get(), 6));
    mAdder->SetUp({L"t"}, 26123, {1000.0});
    EXPECT_EQ(26123, RecordLengthAtSlot(mAdder.Get(), 7));
    EXPECT_EQ(26123, RecordLengthAtSlot(mAdder.Get(), 6));
    EXPECT_EQ(E_POINTER, mAdder->GetRecordLength(nullptr));
}

TEST_F(DataAdder, AnswersOnlyTheDataSourceFace)
{
    ComRef<IUnknown> face;
    EXPECT_EQ(S_OK, mAdder->QueryInterface(IID_IDrevikDataSource, face.OutVoid()));
    // The expected address is reached through IDrevikDataSource, the face that was asked for,
    // since a COM object may have a different address for each of its interfaces.
    EXPECT_EQ(static_cast<IUnknown*>(static_cast<IDrevikDataSource*>(mAdder.Get())), face.Get());
    EXPECT_EQ(S_OK, mAdder->QueryInterface(IID_IUnknown, face.OutVoid()));
    EXPECT_EQ(E_NOINTERFACE, mAdder->QueryInterface(IID_IHostRecordData, face.OutVoid()));
    // The query before had filled face, so an empty reference shows that a refusal leaves no old
    // pointer behind.
    EXPECT_EQ(nullptr, face.Get());
}

TEST_F(DataAdder, AddsTicksUpToTheRecordsLength)
{
    // StartRecord opens the record without adding ticks, so AddTicks can be tried step by step;
    // AddRecord, used elsewhere, goes through the whole cycle in one call.
    mAdder->StartRecord({L"t"}, 250, 1000.0, 0.0);
    ASSERT_TRUE(mAdder->IsSampling());
    EXPECT_TRUE(File().IsRecordOpen(0));
    // Each pair is the ticks to add and the total expected afterwards. 100 + 400 is cut to the
    // record's 250, a full record takes no more, and a negative count does not shorten it.
    const std::vector<std::pair<int, int>> steps = {{100, 100}, {400, 250}, {5, 250}, {-3, 250}};
    for (const auto& [add, total] : steps) {
        SCOPED_TRACE(add);
        // Every call checks the host's end position, also once the record is full.
        EXPECT_NO_THROW(mAdder->AddTicks(add));
        EXPECT_EQ(total, mAdder->GetTicksAdded());
        // The adder's own count and the length of the host's record have to agree after every
        // step.
        EXPECT_EQ(total, RecordAt(0).LengthTicks());
    }
    mAdder->FinishRecord();
    EXPECT_FALSE(mAdder->IsSampling());
    EXPECT_FALSE(File().IsRecordOpen(0));
    EXPECT_FALSE(File().IsSampling());

    // Finishing gives up the sink, so adding ticks without a started record fails the check on
    // mSink.
    EXPECT_TRUE(NamesCheck(FailureOf([&] { mAdder->AddTicks(1); }), L"DataAdderBase.cpp", L"mSink"));
}

TEST_F(DataAdder, RecordsOfAFormulaReadBackThroughTheHostsSampleReader)
{
    mAdder->AddRecord({L"5*sin(10*t)"}, 1000, 1000.0, 0.0);
    mAdder->AddRecord({L"t"}, 300, 1000.0, 0.0);
    LONG records = 0;
    mData->GetRecordCount(0, &records);
    ASSERT_EQ(2, records);

    // Asks for twice the record's length on purpose, to show that reading stops at 1000 samples
    // and does not run on into the next record.
    const std::vector<float> first = Read(0, 0, 2000);
    ASSERT_EQ(1000u, first.size());
    for (size_t tick = 0; tick < first.size(); ++tick)
        ASSERT_NEAR(5.0 * std::sin(10.0 * static_cast<double>(tick) / 1000.0), first[tick], 1e-5) << tick;
    const std::vector<float> time = Read(0, 1, 300);
    ASSERT_EQ(300u, time.size());
    // Time starts again at 0 in every record: the last of 300 ticks is tick 299, at 299 / 1000 =
    // 0.299 s, although 1000 ticks were recorded before it.
    EXPECT_NEAR(0.299, time.back(), 1e-6);
    double secondsPerTick = 0.0;
    mData->GetSecondsPerTick(0, 1, &secondsPerTick);
    EXPECT_DOUBLE_EQ(0.001, secondsPerTick);
}

TEST_F(DataAdder, WithNoChannelChosenSamplesChannelZeroAndLeavesTheChoiceEmpty)
{
    mAdder->SetUp({L"1+t", L"7"}, 100, {1000.0, 1000.0});
    // SetUp has just chosen both channels, so the empty set must be given after it for the
    // sampling to start with no choice.
    ASSERT_EQ(S_OK, mAdder->SetChannels(KVT::Bitset()));
    mAdder->StartSampling(5.0);
    mAdder->AddTicks(100);
    mAdder->FinishRecord();
    EXPECT_TRUE(mAdder->GetChannels().IsEmpty());

    ASSERT_NE(nullptr, File().GetChannelDescription(1));
    EXPECT_TRUE(File().GetChannelDescription(0)->selected);
    EXPECT_FALSE(File().GetChannelDescription(1)->selected);
    // Tick 50 at 1000 per second is 0.05 s, so the formula 1+t gives 1.05. Channel 1 has the
    // constant formula 7, so its zeros below show that it was not sampled.
    EXPECT_FLOAT_EQ(1.05f, RecordAt(0).samples.at(0).at(50));
    EXPECT_EQ(std::vector<float>(100, 0.0f), RecordAt(0).samples.at(1)); // described, never read
}

TEST_F(DataAdder, ChannelSetsAddAndRemoveExactlyTheirChannels)
{
    const auto bits = [](std::initializer_list<uint32_t> channels) {
        KVT::Bitset set;
        for (uint32_t c : channels)
            set.SetBit(c);
        return set;
    };
    const auto chosen = [&] {
        std::vector<uint32_t> on;
        // Scans 64 channels, which covers channel 40 and so shows that the sets work beyond the
        // first 32 bits.
        for (uint32_t c = 0; c < 64; ++c)
            if (mAdder->GetChannels().TestBit(c))
                on.push_back(c);
        return on;
    };
    IKVTChannelDataSource* channels = mAdder.Get();
    ASSERT_EQ(S_OK, channels->SetChannels(bits({0, 1})));
    // Channel 5 was not in the set {0, 1}; removing it has no effect, and only 1 goes.
    ASSERT_EQ(S_OK, channels->RemoveChannels(bits({1, 5})));
    EXPECT_EQ(std::vector<uint32_t>{0}, chosen());
    ASSERT_EQ(S_OK, channels->AddChannels(bits({3, 40})));
    EXPECT_EQ((std::vector<uint32_t>{0, 3, 40}), chosen());
    ASSERT_EQ(S_OK, channels->RemoveChannels(bits({0, 3, 40})));
    EXPECT_TRUE(mAdder->GetChannels().IsEmpty());

    // Slot 8, as the module calls it on an adder.
    using SetSet = HRESULT(STDMETHODCALLTYPE*)(IKVTChannelDataSource*, KVT::Bitset);
    // The function type must match the real method, including the set passed by value, because the
    // compiler cannot check a call made through a raw table entry.
    ASSERT_EQ(S_OK, reinterpret_cast<SetSet>((*reinterpret_cast<void***>(channels))[8])(channels, bits({2})));
    EXPECT_EQ(std::vector<uint32_t>{2}, chosen());
}

TEST_F(DataAdder, DescribesEachChannelWithItsRangeRateAndUnit)
{
    // The entries go to the channels in order: -1 gives a range of plus and minus 10, and 0 an
    // unlimited one. The third channel has no entry and is expected to come out like 0.
    const std::vector<int> ranges = {-1, 0};
    ASSERT_EQ(S_OK, mAdder->SetChannelRanges(ranges));
    ASSERT_EQ(S_OK, mAdder->SetStartParam(3));
    mAdder->AddRecord({L"t", L"t", L"t"}, 50, {1000.0, 500.0, 250.0}, 0.0);

    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float upper, lower;
        LONGLONG perSecond;
    } expected[] = {{10.0f, -10.0f, 1000}, {inf, -inf, 500}, {inf, -inf, 250}};
    for (LONG c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const Host::DataFile::ChannelDescription* description = File().GetChannelDescription(c);
        ASSERT_NE(nullptr, description);
        EXPECT_TRUE(description->selected);
        ComRef<IHostUnitInfo> settings;
        ASSERT_TRUE(description->settings);
        ASSERT_EQ(S_OK, description->settings->QueryInterface(IID_IHostUnitInfo, settings.OutVoid()));
        HostChannelRange range{};
        ASSERT_EQ(S_OK, settings->GetRange(&range));
        EXPECT_EQ(expected[c].upper, range.upper);
        EXPECT_EQ(expected[c].lower, range.lower);
        EXPECT_EQ(1.0, range.scale);
        EXPECT_EQ(0.0, range.offset);
        LONG prefix = 0;
        IAutoKVTString* unit = nullptr;
        ASSERT_EQ(S_OK, settings->GetUnit(&prefix, &unit));
        KVT::String text;
        text.Attach(unit);
        EXPECT_EQ(L"V", text.ToWString());
        EXPECT_EQ(1, description->channelInterval.numerator);
        // Each channel has its own interval of 1/rate, so 1/500 for channel 1, while the tick
        // interval is 1/1000 for all three because the fastest channel sets it.
        EXPECT_EQ(expected[c].perSecond, description->channelInterval.denominator);
        EXPECT_EQ(1, description->tickInterval.numerator);
        EXPECT_EQ(1000, description->tickInterval.denominator);
    }
}

TEST_F(DataAdder, StampsTheRecordWithNowOnlyForAStartTimeOfZero)
{
    // The clock is read on both sides of the first record, so its stamp has to lie between the two
    // readings however slowly the test runs.
    const double before = static_cast<double>(std::time(nullptr));
    mAdder->AddRecord({L"t"}, 10, 1000.0, 0.0);
    const double after = static_cast<double>(std::time(nullptr));
    mAdder->AddRecord({L"t"}, 10, 1000.0, 12.5);
    mAdder->AddRecord({L"t"}, 10, 1000.0, std::nan(""));
    double start = -1.0;
    ASSERT_EQ(S_OK, mData->GetRecordStartTime(0, &start));
    EXPECT_GE(start, before);
    EXPECT_LE(start, after);
    EXPECT_EQ(start, std::floor(start)); // whole seconds
    ASSERT_EQ(S_OK, mData->GetRecordStartTime(1, &start));
    EXPECT_EQ(12.5, start);
    ASSERT_EQ(S_OK, mData->GetRecordStartTime(2, &start));
    // NaN is unequal to everything, itself included, so it needs isnan. For the same reason it
    // does not count as a start time of zero and is kept instead of being replaced by the current
    // time.
    EXPECT_TRUE(std::isnan(start));
}

TEST_F(DataAdder, HandsTheHostAChannelsFormulaAtItsRate)
{
    // No record is started: SetUp alone is enough for the adder to hand out a channel's samples.
    mAdder->SetUp({L"5*sin(10*t)", L"t"}, 100, {1000.0, 250.0});
    for (LONG channel : {0, 1}) {
        ComRef<IUnknown> samples;
        ASSERT_EQ(S_OK, mAdder->GetChannelData(0, channel, samples.Out()));
        ComRef<IEnumFloatEx> reader;
        ASSERT_EQ(S_OK, samples->QueryInterface(IID_IEnumFloatEx, reader.OutVoid()));
        float values[4] = {};
        LONG read = 0;
        reader->Read(4, values, &read);
        ASSERT_EQ(4, read);
        for (int i = 0; i < 4; ++i) {
            // Each channel advances at its own rate, not at the tick rate: sample 1 lies at 0.001
            // s for channel 0 and at 0.004 s for channel 1.
            const double t = i / (channel == 0 ? 1000.0 : 250.0);
            EXPECT_NEAR(channel == 0 ? 5.0 * std::sin(10.0 * t) : t, values[i], 1e-6);
        }
    }
}

TEST_F(DataAdder, AChannelItHasNoRateForFailsOnceTheHostHasReturned)
{
    // Asked directly: the host would hear E_FAIL; the failure comes with the next ticks.
    mAdder->StartRecord({L"t"}, 100, 1000.0, 0.0);
    // A pointer that is not null and is never followed. It only serves to show that the failing
    // call sets its output to null.
    IUnknown* samples = reinterpret_cast<IUnknown*>(this);
    EXPECT_EQ(E_FAIL, mAdder->GetChannelData(0, 1, &samples));
    EXPECT_EQ(nullptr, samples);
    // GetChannelData keeps the failure and answers E_FAIL, and the next AddTicks raises it, so the
    // exception starts in the adder's own call and not beneath the host's frames.
    EXPECT_TRUE(NamesCheck(FailureOf([&] { mAdder->AddTicks(10); }), L"FormulaDataAdder.cpp",
                           L"chan < (TChanIndex)(mSampleRates.size())"));
    // Raising the failure also clears it, so the same record can go on.
    EXPECT_EQ(L"(no failure)", FailureOf([&] { mAdder->AddTicks(10); })); // raised once
    mAdder->FinishRecord();

    // Asked by the host: channel 1 was described by the two-channel record before and is
    // still selected, but this record has one channel. The host's frames see only E_FAIL.
    const auto adder = ComRef<FormulaDataAdder>::Adopt(new FormulaDataAdder(mData.Get()));
    adder->AddRecord({L"t", L"2*t"}, 100, 1000.0, 0.0);
    EXPECT_TRUE(NamesCheck(FailureOf([&] { adder->AddRecord({L"t"}, 100, 1000.0, 0.0); }),
                           L"FormulaDataAdder.cpp", L"chan < (TChanIndex)(mSampleRates.size())"));
    // A negative channel has a check of its own, and its failure waits for the next AddTicks in
    // the same way.
    EXPECT_EQ(E_FAIL, adder->GetChannelData(0, -1, &samples));
    EXPECT_TRUE(NamesCheck(FailureOf([&] { adder->AddTicks(1); }), L"FormulaDataAdder.cpp", L"chan >= 0"));
}

TEST_F(DataAdder, FailedChecksNameTheirConditions)
{
    struct Case
    {
        const char* what;
        std::function<void()> run;
        const wchar_t* condition;
    };
    // An object that offers only IUnknown. The adder's constructor accepts it, and the absence of
    // a sampling sink shows only when a record is started.
    const ComRef<Host::ComObject<IUnknown>> noSink(new Host::ComObject<IUnknown>);
    const auto nowhere = ComRef<FormulaDataAdder>::Adopt(new FormulaDataAdder(noSink.Get()));
    // Shares the data object with mAdder, which the last case needs to make two adders compete for
    // it.
    const auto second = ComRef<FormulaDataAdder>::Adopt(new FormulaDataAdder(mData.Get()));
    const Case cases[] = {
        {"no sampling sink", [&] { nowhere->AddRecord({L"t"}, 10, 1000.0, 0.0); }, L"mSink.IsValid()"},
        {"no rate", [&] { mAdder->AddRecord({L"t"}, 10, 0.0, 0.0); }, L"mTickRate>0"},
        {"no length", [&] { mAdder->AddRecord({L"t"}, -1, 1000.0, 0.0); }, L"mTicks!=-1"},
        {"no record", [&] { second->FinishRecord(); }, L"mSink"},
        // One data object samples one record at a time.
        {"sampling already",
         [&] {
             // This first start has to succeed and its record stays open, which is why the case
             // comes last: a later one on the same data object would find it still sampling.
             mAdder->StartRecord({L"t"}, 10, 1000.0, 0.0);
             second->StartRecord({L"t"}, 10, 1000.0, 0.0);
         },
         L"canSample"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All of these conditions belong to the common part, DataAdderBase.cpp, while the checks
        // on rates and channel numbers in the tests above name FormulaDataAdder.cpp.
        EXPECT_TRUE(NamesCheck(FailureOf(c.run), L"DataAdderBase.cpp", c.condition));
    }
}

} // namespace
