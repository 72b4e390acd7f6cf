// The host asks the file's child data for the events of a record before it reads them through
// the analysis's chain a second time: a record the last run walked whole is kept, each event as
// the chain gives it; a record walked in part, another expression, or data changed since the
// walk are not.
#include "module/tests/chain/ObjectEvents.h"
#include "module/tests/chain/PicoampCurrents.h"
#include "module/tests/chain/RunOnHost.h"

#include "document/DrevikDataChildData.h"
#include "platform/hostapi/IKeptEvents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace KeptEventsTests {

using ChainTests::RunOnHost;
namespace Id = NX::Doc::Id;

ComRef<IKeptEvents> KeptEventsOf(RunOnHost& run)
{
    ComRef<IKeptEvents> kept;
    NX::Doc::DrevikDataChildData* child =
        NX::Doc::DrevikDataChildData::GetOrCreate(static_cast<IHostDataFile*>(run.file.Get()));
    if (child)
        child->QueryInterface(IID_IKeptEvents, kept.OutVoid());
    return kept;
}

KVT::String CalculationKey(RunOnHost& run)
{
    const ComRef<Host::Calc::HostObject> object =
        run.file->GetObjects().Find(run.ObjectId(Id::kCalculationObject));
    return KVT::String(object ? object->Key().c_str() : L"");
}

LONG RecordLength(RunOnHost& run, LONG record)
{
    LONG length = 0;
    run.file->GetRecordLength(0, record, &length);
    return length;
}

// The kept events of a record, read a few at a time; empty when not kept.
std::vector<uint8_t> KeptBytes(IKeptEvents& kept, const KVT::String& key, LONG record, LONG length)
{
    ULONG count = 0;
    LONG size = 0;
    if (kept.FindKeptEvents(key.GetInterface(), record, length, &count, &size) != S_OK)
        return {};
    EXPECT_EQ(static_cast<LONG>(sizeof(NX::Enum::EventFCalc)), size);
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> buffer(static_cast<size_t>(size) * 3 + 5); // three whole events a call
    for (ULONG first = 0; first < count;) {
        ULONG got = 0;
        EXPECT_EQ(S_OK, kept.ReadKeptEvents(key.GetInterface(), record, first,
                                            static_cast<ULONG>(buffer.size()), buffer.data(), &got));
        EXPECT_EQ(std::min<ULONG>(3, count - first), got);
        if (got == 0)
            break;
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got) * size);
        first += got;
    }
    return bytes;
}

// The chain's events of each record, as the host reads the object.
std::vector<std::vector<uint8_t>> ChainBytes(RunOnHost& run, const KVT::String& key, LONG records)
{
    std::vector<std::vector<uint8_t>> bytes(static_cast<size_t>(records));
    ChainTests::ForEachObjectEvent(*run.file.Get(), key,
                                   [&](int32_t record, const uint8_t* event, long size) {
                                       bytes[static_cast<size_t>(record)].insert(
                                           bytes[static_cast<size_t>(record)].end(), event, event + size);
                                   });
    return bytes;
}

TEST(KeptEvents, ARecordTheRunWalkedWholeIsKeptAsTheChainGivesIt)
{
    const struct
    {
        const char* name;
        std::function<Host::Recording()> recording;
        std::function<void(RunOnHost&)> set;
        bool selection;         // a region from inside the first record into the second
        std::vector<bool> kept; // by record
    } cases[] = {
        {"action potentials in mV, two records",
         [] { return ChainTests::SyntheticNamed(L"ap"); },
         [](RunOnHost& run) { run.SetActionPotentials(); },
         false,
         {true, true}},
        {"synaptic currents in pA",
         [] { return ChainTests::PicoampCurrents(); },
         [](RunOnHost& run) { ChainTests::SetPicoampSynaptic(run.Settings()); },
         false,
         {true, true}},
        {"a region that begins inside the first record",
         [] { return ChainTests::SyntheticNamed(L"ap"); },
         [](RunOnHost& run) { run.SetActionPotentials(); },
         true,
         {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunOnHost run(c.recording());
        c.set(run);
        LONG records = 0;
        ASSERT_EQ(S_OK, run.file->GetRecordCount(0, &records));
        ASSERT_EQ(static_cast<LONG>(c.kept.size()), records);
        if (c.selection) {
            // To the middle of the last record: the first is walked from inside, the last to inside.
            run.SetRegion({RecordLength(run, 0) / 3, 0}, {RecordLength(run, records - 1) / 2, records - 1});
            ASSERT_TRUE(run.Doc().RunAnalysis(true, true));
        } else {
            ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
        }
        ASSERT_GT(run.Runner().GetEventCount(), 2u);
        const ComRef<IKeptEvents> kept = KeptEventsOf(run);
        ASSERT_TRUE(kept);
        const KVT::String key = CalculationKey(run);
        const std::vector<std::vector<uint8_t>> chain = ChainBytes(run, key, records);
        for (LONG r = 0; r < records; ++r) {
            SCOPED_TRACE(r);
            const LONG length = RecordLength(run, r);
            const std::vector<uint8_t> bytes = KeptBytes(*kept.Get(), key, r, length);
            ULONG count = 0;
            LONG size = 0;
            EXPECT_EQ(c.kept[static_cast<size_t>(r)] ? S_OK : S_FALSE,
                      kept->FindKeptEvents(key.GetInterface(), r, length, &count, &size));
            if (!c.kept[static_cast<size_t>(r)])
                continue;
            EXPECT_GT(count, 0u);
            EXPECT_TRUE(bytes == chain[static_cast<size_t>(r)])
                << "each event to the byte as the chain gives it";
            // Not for another expression, nor at another length of the record.
            EXPECT_EQ(S_FALSE,
                      kept->FindKeptEvents(KVT::String(L"ch1").GetInterface(), r, length, &count, &size));
            EXPECT_EQ(S_FALSE, kept->FindKeptEvents(key.GetInterface(), r, length + 1, &count, &size));
        }
        // A buffer too small for one event takes none; a record beyond the file has none.
        ULONG got = 7;
        uint8_t small[8] = {};
        EXPECT_EQ(c.kept[0] ? S_OK : S_FALSE,
                  kept->ReadKeptEvents(key.GetInterface(), 0, 0, sizeof small, small, &got));
        EXPECT_EQ(0u, got);
        ULONG count = 0;
        LONG size = 0;
        EXPECT_EQ(S_FALSE, kept->FindKeptEvents(key.GetInterface(), records, 100, &count, &size));
        // The analysed channel's data changing: nothing is kept any longer.
        NX::Doc::DrevikDataChildData* child =
            NX::Doc::DrevikDataChildData::GetOrCreate(static_cast<IHostDataFile*>(run.file.Get()));
        child->OnChannelChanged(0, 0, MakeChannelReference(0, kRefKindChannel), 0, 0, 0, 0, records);
        for (LONG r = 0; r < records; ++r)
            EXPECT_EQ(S_FALSE,
                      kept->FindKeptEvents(key.GetInterface(), r, RecordLength(run, r), &count, &size));
    }
}

} // namespace KeptEventsTests
