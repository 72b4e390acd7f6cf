/*
 * Checks getters that turn a formula into an event enumerator and place it on a record of a data
 * file. The order is fixed: CreateEnumerator, then SetSources, then reading ticks. Sources stay in
 * place until a record ends or online mode is left, and only then does SetSources succeed again.
 * While online, a getter is a sink of the file, and what the file reports reaches the fixture's
 * calls through a callback. The last test makes a unit object through the calculation service and
 * needs no file.
 */
#include "host/calc/CalcService.h"
#include "host/data/DataFile.h"
#include "host/tests/CalcHostSetup.h"
#include "host/tests/TestFunctionClass.h"
#include "hostclient/CalcServiceAccessor.h"
#include "hostclient/EnumGetterBase.h"
#include "hostclient/PrefixedUnitObject.h"
#include "hostclient/TypeIds.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace {

// Shared by the fixture's constructor and by the plain TEST at the end, which has no fixture to
// prepare the host for it.
void PrepareGetterHost()
{
    HostTests::PrepareCalcHost();
}

// The events before endTick (a record still being sampled is read only up to its samples).
std::vector<long> ReadTicks(ICalcEnum* calcEnum, long endTick = kRecordEndOffset)
{
    ComRef<IEnumEventEx> events;
    // EXPECT and not ASSERT, because a function that returns a value cannot use the ASSERT macros.
    EXPECT_EQ(calcEnum->QueryInterface(IID_IEnumEventEx, events.OutVoid()), S_OK);
    return CalcTest::ReadTicks(events.Get(), endTick);
}

struct EnumGetterTest : ::testing::Test
{
    EnumGetterTest() { PrepareGetterHost(); }

    // Makes a file with the single channel Vm and one record for each inner vector, the records
    // starting one second apart.
    static ComRef<Host::DataFile> Recording(std::vector<std::vector<float>> records)
    {
        Host::Recording r;
        r.channels.push_back({L"Vm", {}});
        double start = 0.0;
        for (auto& samples : records) {
            r.AddRecord(0.001, start).samples[0] = std::move(samples);
            start += 1.0;
        }
        return ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(r)));
    }

    std::vector<std::tuple<LONG, LONG, LONG>> calls;
    ExtLib::EnumGetterBase::Callback Callback()
    {
        // The callback captures the fixture, so a getter must not outlive it; the tests keep their
        // getters local to the test body.
        return [this](LONG a, LONG b, LONG c) { calls.emplace_back(a, b, c); };
    }
};

TEST_F(EnumGetterTest, ReadsTheEventsOfAnExpressionPerRecord)
{
    const auto file = Recording({{0, 1, 0, 2, 0}, {0, 3, 0, 0, 4}});
    ExtLib::EventEnumDataGetter getter(static_cast<IHostDataFile*>(file.Get()), Callback());
    EXPECT_TRUE(getter.IsAdvised());
    EXPECT_EQ(file->SinkCount(), 1u);

    ASSERT_TRUE(getter.CreateEnumerator(GetFormulaSourceTypeId(), KVT::String(L"TPeak(CH1, 0.5)")));
    // Formulas count channels from 1 and references from 0, so CH1 comes back as channel 0.
    EXPECT_EQ(getter.GetChannelReferences(), (std::vector<ParsedChannelReference>{{0, false, false}}));

    ASSERT_TRUE(getter.SetSources({0, 0}, false, -1.0));
    // Record 0 holds 0, 1, 0, 2, 0: its peaks above 0.5 are at ticks 1 and 3.
    EXPECT_EQ(ReadTicks(getter.GetEnumerator()), (std::vector<long>{1, 3}));
    // The sources stay until new data comes: a second call is refused.
    EXPECT_FALSE(getter.SetSources({0, 1}, false, -1.0));

    // New data drops them; the next call builds fresh ones, here on the second record from tick 2.
    EXPECT_EQ(getter.OnRecordEnded(1, 5, 0), S_OK);
    EXPECT_FALSE(getter.AreSourcesSet());
    ASSERT_TRUE(getter.SetSources({2, 1}, false, -1.0));
    // Record 1 holds 0, 3, 0, 0, 4. The peak at tick 1 lies before the start at tick 2, which
    // leaves the one at tick 4. Ticks still count from the start of the record, not from the start
    // position.
    EXPECT_EQ(ReadTicks(getter.GetEnumerator()), (std::vector<long>{4}));
    EXPECT_EQ(calls, (std::vector<std::tuple<LONG, LONG, LONG>>{{1, 5, 0}}));
}

TEST_F(EnumGetterTest, RefusesWhatItCannotBuildAndKeepsItsEnumerator)
{
    const auto file = Recording({{0, 1, 0}});
    ExtLib::EnumGetterBase getter(static_cast<IHostDataFile*>(file.Get()));
    // Nothing to position before there is an enumerator.
    EXPECT_FALSE(getter.SetSources({0, 0}, false, -1.0));
    ASSERT_TRUE(getter.CreateEnumerator(GetFormulaSourceTypeId(), KVT::String(L"TPeak(ch1, 0.5)")));
    ICalcEnum* made = getter.GetEnumerator();

    EXPECT_FALSE(getter.CreateEnumerator(0x7FFF0001, KVT::String(L"TPeak(ch1, 0.5)")));
    // The same pointer as before shows that a failed creation leaves the earlier enumerator in
    // place.
    EXPECT_EQ(getter.GetEnumerator(), made);

    // No such record: nothing is held, and a good position works afterwards.
    EXPECT_FALSE(getter.SetSources({0, 7}, false, -1.0));
    EXPECT_FALSE(getter.AreSourcesSet());
    // SetSources refuses while sources are set, so this succeeds only if the failed call for
    // record 7 left nothing behind.
    ASSERT_TRUE(getter.SetSources({0, 0}, false, -1.0));
    EXPECT_EQ(ReadTicks(getter.GetEnumerator()), (std::vector<long>{1}));

    // An expression the host refuses.
    EXPECT_FALSE(getter.CreateEnumerator(GetFormulaSourceTypeId(), KVT::String(L"TPeak(ch9, 0.5)")));
}

TEST_F(EnumGetterTest, FollowsAnOnlineSourceAndLeavesNoSinkBehind)
{
    Host::Recording r;
    r.channels.push_back({L"Vm", {}});
    auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(r)));
    // Sampling has to begin before a record is opened, and samples go to the record opened last.
    file->BeginSampling();
    const int32_t record = file->BeginRecord(0.001, 0.0);
    file->AppendSamples({{0, 1, 0}});
    {
        // Held by pointer in its own block so that the getter is destroyed while the file lives
        // on, and the sink count can be checked afterwards.
        auto getter = std::make_unique<ExtLib::EventEnumDataGetter>(static_cast<IHostDataFile*>(file.Get()),
                                                                    Callback());
        ASSERT_EQ(file->SinkCount(), 1u);
        ASSERT_TRUE(getter->CreateEnumerator(GetFormulaSourceTypeId(), KVT::String(L"TPeak(ch1, 0.5)")));
        ASSERT_TRUE(getter->SetSources({0, record}, true, -1.0));
        // Three samples exist so far, so reading stops at tick 3.
        const std::vector<long> early = ReadTicks(getter->GetEnumerator(), 3);
        EXPECT_EQ(early, (std::vector<long>{1}));

        file->AppendSamples({{2, 0, 3, 0}});
        file->EndRecord();
        // The completed record reached the owner and dropped the sources.
        ASSERT_EQ(calls.size(), 1u);
        // Two appends but one callback: it is the end of the record that reaches the owner, not
        // each batch of samples.
        EXPECT_EQ(std::get<0>(calls[0]), record);
        // The length is that of the whole record, 3 + 4 = 7 samples.
        EXPECT_EQ(std::get<1>(calls[0]), 7);
        EXPECT_FALSE(getter->AreSourcesSet());
        ASSERT_TRUE(getter->SetSources({0, record}, true, -1.0));
        // The two batches join to 0, 1, 0, 2, 0, 3, 0, with peaks at ticks 1, 3 and 5.
        EXPECT_EQ(ReadTicks(getter->GetEnumerator()), (std::vector<long>{1, 3, 5}));

        // Leaving online mode unadvises and drops the sources at once.
        getter->SetOnline(1);
        EXPECT_EQ(file->SinkCount(), 0u);
        EXPECT_FALSE(getter->AreSourcesSet());
        // 0 is the online mode and 1 is not. Going back online registers the sink again, so the
        // getter is still advised when the block ends and its destructor has to remove it.
        getter->SetOnline(0);
        EXPECT_EQ(file->SinkCount(), 1u);
    }
    EXPECT_EQ(file->SinkCount(), 0u);
    // Sampling goes on without calling the deleted getter.
    file->BeginRecord(0.001, 1.0);
    file->AppendSamples({{0, 1}});
    file->EndRecord();
    file->EndSampling();
    // Still the one call from the first record, although a second record has ended since.
    EXPECT_EQ(calls.size(), 1u);
}

} // namespace

TEST(PrefixedUnitObject, MadeByTheHostsCalculationService)
{
    PrepareGetterHost();
    ComRef<IUnknown> object;
    ASSERT_EQ(KVT::CreateUnitObject(KVT::PrefixedUnit(L"V", 6), object.Out()), S_OK);
    ComRef<IHostUnitInfo> info;
    ASSERT_EQ(object->QueryInterface(IID_IHostUnitInfo, info.OutVoid()), S_OK);
    LONG code = 0;
    KVT::String unit;
    {
        // The inner block ends the life of out before unit is read, so the checks do not depend on
        // when out hands over the text.
        KVT::StringOutParam out(unit);
        ASSERT_EQ(info->GetUnit(&code, out), S_OK);
    }
    EXPECT_EQ(code, 6);
    EXPECT_EQ(unit, L"V");
    // The service is looked up once and kept.
    EXPECT_EQ(CalcServiceAccessor::Get(), CalcServiceAccessor::Get());
}
