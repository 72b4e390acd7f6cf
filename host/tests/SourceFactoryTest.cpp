// The data file's source factories (slot 46 of its record data): channels and host objects
// opened from a tick, and the module's comment source and event getter reading through them.
#include "host/data/DataFile.h"
#include "host/tests/CalcHostSetup.h"
#include "hostclient/DocumentHelpers.h"
#include "hostclient/EnumGetterBase.h"
#include "hostclient/EventDataCommentSource.h"
#include "hostclient/TypeIdClass.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IHostSourceOpener.h"
#include "platform/hostapi/IHostSourceTiming.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

// One channel in volts: record 0 rises above 1 mV at ticks 3 and 7 and above 0.5 mV at
// 1, 3, 5 and 7; record 1 once, at tick 2.
ComRef<Host::DataFile> TickRecording()
{
    Host::Recording r;
    r.channels.push_back({L"Vm", Host::SplitUnit(L"mV")});
    r.AddRecord(0.001, 0.0).samples[0] = {0, 0.001f, 0, 0.003f, 0, 0.002f, 0, 0.004f, 0};
    r.AddRecord(0.001, 1.0).samples[0] = {0, 0, 0.003f, 0};
    return ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(r)));
}

// A host object of the data file holding expression, the way the module makes one: made
// through the document information, its expression installed by the formula calculation.
LONG MakeObject(Host::DataFile& file, const wchar_t* expression)
{
    ComRef<IHostDocumentInfo> info;
    EXPECT_EQ(file.QueryInterface(IID_IHostDocumentInfo, info.OutVoid()), S_OK);
    LONGLONG reference = kUnsetReference;
    EXPECT_EQ(info->CreateObject(0, 0, 0, nullptr, &reference), S_OK);
    EXPECT_TRUE(InstallChannelCalc(static_cast<IHostDataFile*>(&file),
                                   TypeIdClass<&kFormulaCalcGUID, 0>::GetTypeId(), KVT::String(expression),
                                   KVT::String(), reference));
    return ReferenceIndex(reference);
}

struct SourceFactoryTest : ::testing::Test
{
    SourceFactoryTest() { HostTests::PrepareCalcHost(); }

    ComRef<IUnknown> Open(LONG kind, LONG record, LONG index, LONG tick, HRESULT expected = S_OK)
    {
        ComRef<IUnknown> factory;
        EXPECT_EQ(data->GetSourceFactory(kind, record, index, factory.Out()), S_OK);
        ComRef<IHostSourceOpener> opener;
        if (factory)
            factory->QueryInterface(IID_IHostSourceOpener, opener.OutVoid());
        EXPECT_TRUE(opener);
        ComRef<IUnknown> source;
        if (opener) {
            EXPECT_EQ(opener->Open(kReadOffline, tick, kRecordEndOffset, 0, source.Out()), expected);
        }
        return source;
    }

    ComRef<Host::DataFile> file = TickRecording();
    IHostRecordData* data = file.Get();
};

TEST_F(SourceFactoryTest, OpensChannelSamplesAndObjectEventsFromATick)
{
    // A channel, as the event getter asks for it: its samples from the tick.
    const ComRef<IUnknown> samples = Open(kReadOffline | kReadChannel | kReaderFlags, 0, 0, 5);
    ComRef<IEnumFloatEx> reader;
    ASSERT_TRUE(samples);
    ASSERT_EQ(samples->QueryInterface(IID_IEnumFloatEx, reader.OutVoid()), S_OK);
    float values[8] = {};
    LONG read = 0;
    reader->Read(8, values, &read);
    EXPECT_EQ(std::vector<float>(values, values + read), (std::vector<float>{0.002f, 0, 0.004f, 0}));

    // A linked object, as the comment source asks for it (its reference's kind word): the
    // events of its expression in the record, on the record's time base.
    const LONG object = MakeObject(*file.Get(), L"TPeak(ch1, 0.0005)");
    ComRef<IUnknown> factory;
    ASSERT_EQ(data->GetSourceFactory(kRefKindObject, 0, object, factory.Out()), S_OK);
    ComRef<IHostSourceTiming> timing;
    ASSERT_EQ(factory->QueryInterface(IID_IHostSourceTiming, timing.OutVoid()), S_OK);
    HostSampleTiming t{0, 0, -1.0};
    EXPECT_EQ(timing->GetTiming(0, &t), S_OK);
    EXPECT_EQ(t.p, 1);
    EXPECT_EQ(t.q, 1);
    EXPECT_EQ(t.o, 0.0);
    ComRef<IEnumEventEx> events;
    const ComRef<IUnknown> fromTick2 = Open(kRefKindObject, 0, object, 2);
    ASSERT_TRUE(fromTick2);
    ASSERT_EQ(fromTick2->QueryInterface(IID_IEnumEventEx, events.OutVoid()), S_OK);
    EXPECT_EQ(CalcTest::ReadTicks(events.Get()), (std::vector<long>{3, 5, 7}));
    events.Reset();
    ASSERT_EQ(Open(kRefKindObject, 1, object, 0)->QueryInterface(IID_IEnumEventEx, events.OutVoid()), S_OK);
    EXPECT_EQ(CalcTest::ReadTicks(events.Get()), (std::vector<long>{2}));

    // What is not there is refused.
    const struct
    {
        LONG kind, record, index;
    } refused[] = {{kRefKindObject, 0, object + 99},
                   {kRefKindObject, 5, object},
                   {0x40001000, 0, 3},
                   {0x40001000, -1, 0}};
    for (const auto& r : refused) {
        IUnknown* none = reinterpret_cast<IUnknown*>(1);
        EXPECT_EQ(data->GetSourceFactory(r.kind, r.record, r.index, &none), E_INVALIDARG) << r.index;
        EXPECT_EQ(none, nullptr);
    }
    EXPECT_EQ(data->GetSourceFactory(0, 0, 0, nullptr), E_POINTER);
}

TEST_F(SourceFactoryTest, CommentSourceMergesTheLinkedObjectsEventsEndToEnd)
{
    const LONG high = MakeObject(*file.Get(), L"TPeak(ch1, 0.0025)");
    const LONG low = MakeObject(*file.Get(), L"TPeak(ch1, 0.0005)");
    const LONG unlinked = MakeObject(*file.Get(), L"TPeak(ch1, 0)");
    (void)unlinked;
    // The document's way of tying its objects to the source channel; the first linked wins
    // between equal ticks.
    LinkCalcChannel(static_cast<IHostDataFile*>(file.Get()), high, 0);
    LinkCalcChannel(static_cast<IHostDataFile*>(file.Get()), low, 0);

    EventDataCommentSource source(data, 0, MakeChannelReference(0, kRefKindChannel), 2);
    ASSERT_EQ(source.GetIteratorCount(), 2u);
    std::vector<std::pair<LONG, LONG>> found; // (tick, slot)
    EventDataCommentSource::EventHolder event;
    HRESULT hr = S_OK;
    for (int guard = 0; guard < 20 && (hr = source.NextEvent(event)) == S_OK; ++guard) {
        LONG tick = -1;
        std::memcpy(&tick, event->Data(), sizeof tick);
        found.emplace_back(tick, source.GetChosenSlot());
    }
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_EQ(found, (std::vector<std::pair<LONG, LONG>>{{3, 1}, {3, 2}, {5, 2}, {7, 1}, {7, 2}}));

    // Another record, another channel.
    EventDataCommentSource second(data, 1, MakeChannelReference(0, kRefKindChannel), 0);
    ASSERT_EQ(second.NextEvent(event), S_OK);
    LONG tick = -1;
    std::memcpy(&tick, event->Data(), sizeof tick);
    EXPECT_EQ(tick, 2);
    EventDataCommentSource none(data, 0, MakeChannelReference(1, kRefKindChannel), 0);
    EXPECT_EQ(none.GetIteratorCount(), 0u);
    EXPECT_EQ(none.NextEvent(event), S_FALSE);
}

TEST_F(SourceFactoryTest, EventGetterReadsItsChannelsThroughTheSourceFactory)
{
    ExtLib::EnumGetterBase getter(static_cast<IHostDataFile*>(file.Get()));
    ASSERT_TRUE(getter.CreateEnumerator(GetFormulaSourceTypeId(), KVT::String(L"TPeak(ch1, 0.0025)")));
    const size_t before = file->FactorySourcesOpened();
    ASSERT_TRUE(getter.SetSources({1, 0}, false, -1.0));
    EXPECT_EQ(file->FactorySourcesOpened(), before + 1);
    ComRef<IEnumEventEx> events;
    ASSERT_EQ(getter.GetEnumerator()->QueryInterface(IID_IEnumEventEx, events.OutVoid()), S_OK);
    EXPECT_EQ(CalcTest::ReadTicks(events.Get()), (std::vector<long>{3, 7}));
}

} // namespace
