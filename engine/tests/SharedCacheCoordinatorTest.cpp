// The shared calculation cache as child data of a data file of the stand-in host: one object
// per kind, the newest entry for readers, cloning, and the host's notifications.
#include "engine/SharedCacheCoordinator.h"
#include "engine/tests/CacheTestData.h"
#include "engine/tests/EnumeratorTestSources.h"

#include "host/data/DataFile.h"
#include "platform/hostapi/ComRef.h"

#include <gtest/gtest.h>

#include <vector>

using namespace CacheTest;
using EEH::BulkCacheCoordinator;
using EEH::PSCacheCoordinator;

namespace {

// A data file of the stand-in host with two channels, held by the test.
class CacheFixture : public ::testing::Test
{
protected:
    // The fake type registry is in place before the data file, and so before a coordinator can be
    // made and asked for its type id.
    void SetUp() override
    {
        EnumeratorTest::InstallFakeTypeRegistry();
        mFile = NewFile();
    }

    // A data file with two channels and no child data yet.
    static ComRef<Host::DataFile> NewFile()
    {
        Host::Recording recording;
        recording.channels.resize(2);
        return ComRef<Host::DataFile>::Adopt(new Host::DataFile(recording));
    }

    Host::DataFile* File() const { return mFile.Get(); }
    IHostDataFile* DataFile() const { return static_cast<IHostDataFile*>(mFile.Get()); }

    ComRef<Host::DataFile> mFile;
};

// Checks on the way that each record's number equals its index, so every comparison of marks also
// tests the renumbering. A mark of -1 stands for a record without events.
std::vector<int32_t> Marks(const EEH::CachedRecordArray& records)
{
    std::vector<int32_t> marks;
    for (uint32_t i = 0; i < records.GetCount(); ++i) {
        EXPECT_EQ(records.GetAt(i)->mRecordNumber, static_cast<int32_t>(i));
        marks.push_back(MarkOf(records.GetAt(i)));
    }
    return marks;
}

} // namespace

TEST_F(CacheFixture, OneCoordinatorPerKindHeldByTheChildDataList)
{
    // The pointer is lent: the file's child data list keeps the object alive, and the test must
    // not release it.
    BulkCacheCoordinator* bulk = BulkCacheCoordinator::GetOrCreate(DataFile());
    ASSERT_NE(bulk, nullptr);
    EXPECT_EQ(BulkCacheCoordinator::GetOrCreate(DataFile()), bulk);
    PSCacheCoordinator* ps = PSCacheCoordinator::GetOrCreate(DataFile());
    ASSERT_NE(ps, nullptr);
    // Compared as plain addresses, because the two kinds are different types.
    EXPECT_NE(static_cast<void*>(ps), static_cast<void*>(bulk));
    EXPECT_EQ(bulk->GetDataFile(), DataFile());

    auto& registry = EnumeratorTest::InstallFakeTypeRegistry();
    ULONG bulkId = 0, psId = 0;
    EXPECT_EQ(bulk->GetTypeId(&bulkId), S_OK);
    EXPECT_EQ(ps->GetTypeId(&psId), S_OK);
    // The type id is the registry index moved into the upper 16 bits, so index 3 would give
    // 0x30000.
    EXPECT_EQ(bulkId, static_cast<ULONG>(registry.IndexOf(EEH::kBulkCacheGUID)) << 16);
    EXPECT_EQ(psId, static_cast<ULONG>(registry.IndexOf(EEH::kPSCacheGUID)) << 16);
    EXPECT_NE(bulkId, psId);

    LONG children = 0;
    File()->GetChildData().GetCount(&children);
    // Three calls made only two children, as the repeated request for the bulk kind found the
    // existing one.
    EXPECT_EQ(children, 2);
    // The list's reference is the only one.
    EXPECT_EQ(bulk->AddRef(), 2u);
    EXPECT_EQ(bulk->Release(), 1u);

    // Without a data file there is no list to hold a coordinator, so none is made.
    EXPECT_EQ(BulkCacheCoordinator::GetOrCreate(nullptr), nullptr);
}

TEST_F(CacheFixture, ReadersTakeTheNewestEntryAndKeepDroppedRecordsAlive)
{
    BulkCacheCoordinator* cache = BulkCacheCoordinator::GetOrCreate(DataFile());
    EXPECT_FALSE(cache->GetNewestEntry());

    cache->AppendEntry(MakeEntry(1));
    // Kept across the next appends, this shared hold is what lets the records outlast their entry.
    auto oldest = cache->GetNewestEntry();
    ASSERT_TRUE(oldest);
    cache->AppendEntry(MakeEntry(2));
    CacheListItemType* newest = MakeEntry(3);
    cache->AppendEntry(newest);
    ASSERT_EQ(cache->GetEntryCount(), 3u);

    // Reading also trims: of the three entries only the newest stays, so the count falls to 1 and
    // it moves to index 0.
    auto records = cache->GetNewestEntry();
    EXPECT_EQ(cache->GetEntryCount(), 1u);
    EXPECT_EQ(cache->GetEntry(0), newest);
    EXPECT_EQ(records, newest->mRecordArray);
    // The dropped entry's records live on with their reader.
    EXPECT_EQ(oldest.use_count(), 1);
    EXPECT_EQ(Marks(*oldest), (std::vector<int32_t>{1000}));
}

TEST(CachedRecordArray, GrowsEightRecordsAheadOfTheHighestAsked)
{
    EEH::CachedRecordArray records;
    // Asking for a record beyond the end grows the array to the index plus 8: 0 gives 8 records, 9
    // gives 17 and 20 gives 28. New records are numbered as they are added.
    ASSERT_NE(records.GetRecord(0), nullptr);
    ASSERT_EQ(records.GetCount(), 8u);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(records.GetAt(i)->mRecordNumber, static_cast<int32_t>(i));
    records.GetRecord(5); // within the array: no growth
    EXPECT_EQ(records.GetCount(), 8u);
    records.GetRecord(9);
    EXPECT_EQ(records.GetCount(), 17u);
    EXPECT_EQ(records.GetRecord(20)->mRecordNumber, 20);
    EXPECT_EQ(records.GetCount(), 28u);
    // A negative index is refused with null and grows nothing.
    EXPECT_EQ(records.GetRecord(-1), nullptr);

    // A negative end clears to the end of the array.
    for (int32_t r = 0; r < 28; ++r)
        records.GetRecord(r)->AddEvent(PeakAt(r));
    // Clears 25, 26 and 27 of the 28 records. The start is inclusive, so 24 keeps its mark, and
    // clearing empties records without removing them.
    records.ClearRecords(25, -1);
    EXPECT_EQ(MarkOf(records.GetAt(24)), 24);
    EXPECT_EQ(MarkOf(records.GetAt(25)), -1);
    EXPECT_EQ(MarkOf(records.GetAt(27)), -1);
    EXPECT_EQ(records.GetCount(), 28u);
}

TEST_F(CacheFixture, CloneIsAnEmptyCoordinatorOfTheSameKindForTheGivenDataFile)
{
    BulkCacheCoordinator* cache = BulkCacheCoordinator::GetOrCreate(DataFile());
    cache->AppendEntry(MakeEntry(4));

    auto other = ComRef<Host::DataFile>::Adopt(new Host::DataFile);
    IDrevikDataChildData* copy = nullptr;
    ASSERT_EQ(cache->Clone(0, 0, 0, static_cast<IHostDataFile*>(other.Get()), &copy), S_OK);
    // Takes over the reference that Clone returned, so the copy is released even if an ASSERT
    // below ends the test.
    auto owned = ComRef<IDrevikDataChildData>::Adopt(copy);
    auto* clone = dynamic_cast<BulkCacheCoordinator*>(copy);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetEntryCount(), 0u);
    EXPECT_EQ(clone->GetDataFile(), static_cast<IHostDataFile*>(other.Get()));
    // The two ids start out different, so they cannot compare equal unless GetTypeId wrote to
    // them.
    ULONG id = 0, cloneId = 1;
    cache->GetTypeId(&id);
    clone->GetTypeId(&cloneId);
    EXPECT_EQ(cloneId, id);
    EXPECT_EQ(copy->AddRef(), 2u); // one reference for the caller
    copy->Release();

    // An object that is no data file gives a coordinator without one.
    IDrevikDataChildData* loose = nullptr;
    // A valid COM object, but of the wrong kind: Clone still succeeds and only the data file stays
    // null, as it does for a null argument.
    ASSERT_EQ(cache->Clone(0, 0, 0, static_cast<IHostChildDataList*>(&File()->GetChildData()), &loose), S_OK);
    EXPECT_EQ(dynamic_cast<BulkCacheCoordinator*>(loose)->GetDataFile(), nullptr);
    loose->Release();
    ASSERT_EQ(cache->Clone(0, 0, 0, nullptr, &loose), S_OK);
    EXPECT_EQ(dynamic_cast<BulkCacheCoordinator*>(loose)->GetDataFile(), nullptr);
    loose->Release();
}

TEST_F(CacheFixture, RecordsMovedInsertsOrRemovesThenRenumbers)
{
    struct Case
    {
        LONG from, to;
        std::vector<int32_t> marks; // of 10 records marked 1000 to 1009
    };
    // A move up from 3 to 5 inserts two empty records at 3; a move down from 5 to 3 removes
    // records 3 and 4. A start of 12 is past the ten records, so moving to 3 removes 3 to 9. Equal
    // ends, an insertion at the very end and a negative start change nothing.
    const Case cases[] = {
        {3, 5, {1000, 1001, 1002, -1, -1, 1003, 1004, 1005, 1006, 1007, 1008, 1009}},
        {5, 3, {1000, 1001, 1002, 1005, 1006, 1007, 1008, 1009}},
        {12, 3, {1000, 1001, 1002}},
        {4, 4, {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}},
        {10, 12, {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}},
        {-1, 3, {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        auto file = NewFile();
        BulkCacheCoordinator* cache =
            BulkCacheCoordinator::GetOrCreate(static_cast<IHostDataFile*>(file.Get()));
        cache->AppendEntry(MakeEntry(10));
        // A second entry with the same marks, so that an older entry is there to be checked as
        // well.
        cache->AppendEntry(MakeEntry(10));
        file->GetChildData().NotifyRecordsMoved(c.from, c.to);
        // Every entry moves, not only the newest.
        EXPECT_EQ(Marks(*cache->GetEntry(0)->mRecordArray), c.marks);
        // Has to come after the look at entry 0, because GetNewestEntry drops the older entries.
        EXPECT_EQ(Marks(*cache->GetNewestEntry()), c.marks);
    }
}

TEST_F(CacheFixture, RecordsChangedClearsTheClippedRange)
{
    struct Case
    {
        LONG first, end;
        std::vector<int32_t> marks;
    };
    // The end is exclusive and the range is cut to the ten records: 2 to 100 clears 2 to 9, and -3
    // to 1 clears only record 0. An end before the start clears nothing. The number of records
    // stays 10 throughout.
    const Case cases[] = {
        {4, 2, {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}},
        {2, 100, {1000, 1001, -1, -1, -1, -1, -1, -1, -1, -1}},
        {3, 5, {1000, 1001, 1002, -1, -1, 1005, 1006, 1007, 1008, 1009}},
        {8, 1000, {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, -1, -1}},
        {-3, 1, {-1, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ", " << c.end);
        // Each case needs its own file, since cleared marks would carry over into the next one.
        auto file = NewFile();
        BulkCacheCoordinator* cache =
            BulkCacheCoordinator::GetOrCreate(static_cast<IHostDataFile*>(file.Get()));
        cache->AppendEntry(MakeEntry(10));
        file->GetChildData().NotifyRecordsChanged(c.first, c.end);
        EXPECT_EQ(Marks(*cache->GetNewestEntry()), c.marks);
    }
}

TEST_F(CacheFixture, ChannelChangedClearsTheEntriesThatDependOnTheChannel)
{
    // Entries: 0 on channel 1 (flag 0), 1 on channel 1 (flag 1), 2 on channel 5 (flag 0),
    // 3 on channel 5 (flag 1). The data file lists channels 0 and 1 only.
    auto ref = [](uint32_t channel, uint32_t kind, bool flag) {
        // Packs the channel into the low 32 bits, the kind above it and the flag into bit 61.
        // Channel 1, kind 4 with the flag is 0x2000000400000001. Built unsigned and converted to
        // the signed type at the end.
        uint64_t r = (uint64_t{kind} << 32) | channel;
        if (flag)
            r |= uint64_t{1} << 61;
        return static_cast<LONGLONG>(r);
    };
    struct Case
    {
        LONGLONG channel;
        LONG first, end;
        std::vector<bool> cleared;
    };
    // Each row of cleared answers for entries 0 to 3 in the order they are appended. A plain
    // reference reaches flag-0 dependencies on its own channel, one that is not plain reaches the
    // flag-1 ones, and kind 4 with the flag on an unlisted channel reaches both.
    const Case cases[] = {
        {ref(1, 2, false), 0, 4, {true, false, false, false}}, // plain: flag-0 dependencies only
        {ref(1, 2, true), 0, 4, {true, false, false, false}},  // kind 2 is plain whatever bit 61
        {ref(1, 4, false), 0, 4, {true, false, false, false}},
        {ref(5, 2, false), 0, 4, {false, false, true, false}},
        {ref(1, 4, true), 0, 4, {false, true, false, false}},   // listed channel: flagged only
        {ref(5, 4, true), 0, 4, {false, false, true, true}},    // unlisted channel: both
        {ref(1, 3, false), 0, 4, {false, true, false, false}},  // any other kind is not plain
        {ref(1, 2, false), 2, 2, {false, false, false, false}}, // empty range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.channel);
        auto file = NewFile();
        BulkCacheCoordinator* fresh =
            BulkCacheCoordinator::GetOrCreate(static_cast<IHostDataFile*>(file.Get()));
        // Each pair is a channel and its flag. The order of these four appends fixes the indices
        // used by the table.
        fresh->AppendEntry(MakeEntry(4, {{1, 0}}));
        fresh->AppendEntry(MakeEntry(4, {{1, 1}}));
        fresh->AppendEntry(MakeEntry(4, {{5, 0}}));
        fresh->AppendEntry(MakeEntry(4, {{5, 1}}));
        file->GetChildData().NotifyChannelChanged(c.channel, c.first, c.end);
        for (uint32_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const std::vector<int32_t> kept = {1000, 1001, 1002, 1003};
            const std::vector<int32_t> gone = {-1, -1, -1, -1};
            // Looked up by index and not through GetNewestEntry, which would drop the other three
            // entries.
            EXPECT_EQ(Marks(*fresh->GetEntry(i)->mRecordArray), c.cleared[i] ? gone : kept);
        }
    }
}

TEST(SharedCacheCoordinator, ChannelChangeWithoutADataFileCountsAsAnUnlistedChannel)
{
    EnumeratorTest::InstallFakeTypeRegistry();
    IDrevikDataChildData* made = nullptr;
    auto* original = new BulkCacheCoordinator(nullptr);
    original->AddRef();
    // A null target is how a coordinator without a data file comes about here. The clone is used
    // after the original has been released, so it must not depend on it.
    ASSERT_EQ(original->Clone(0, 0, 0, nullptr, &made), S_OK);
    original->Release();
    auto* cache = dynamic_cast<BulkCacheCoordinator*>(made);
    // The dependency is on channel 0 with flag 0. For a listed channel the flagged reference would
    // clear flag-1 dependencies only, so this entry is cleared only if the channel counts as
    // unlisted.
    cache->AppendEntry(MakeEntry(2, {{0, 0}}));
    const LONGLONG flagged = static_cast<LONGLONG>((uint64_t{4} << 32) | (uint64_t{1} << 61));
    // Called on the object itself, since no data file's list is there to pass the notification on.
    EXPECT_EQ(made->OnChannelChanged(0, 0, flagged, 0, 0, 0, 0, 2), S_OK);
    EXPECT_EQ(Marks(*cache->GetNewestEntry()), (std::vector<int32_t>{-1, -1}));
    made->Release();
}
