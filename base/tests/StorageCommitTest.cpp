/*
 * Tests that a commit replaces the previous one in a single step and that a failure on the way
 * leaves a readable file. The order is fixed: an element table is stored first, CommitRoot then
 * writes the map and finally the header, and MarkCommitted tells the elements that their clusters
 * now belong to the commit. The header describes two copies and names the current one, so commits
 * alternate between them. Clusters a commit still needs are copied before they are changed, and go
 * through the released list before they are free. Most checks read the raw bytes back
 * independently of the live allocator.
 */
#include "base/tests/StorageFixture.h"
#include "base/tests/support/AllocationWatch.h"

#include <cstring>

using namespace StorageTest;
using namespace StorageFormat;

namespace {

int32_t Int32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    // Copying avoids reading an int32_t through a byte pointer; the caller must keep offset + 4
    // within the buffer.
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

class StorageCommitTest : public StorageFixture
{
};

TEST_F(StorageCommitTest, FirstCommitWritesTableMapAndHeader)
{
    AddStream(L"Preview");
    Commit();

    const auto& bytes = file->Bytes();
    // 512 bytes of header and two clusters of 32768: the table in cluster 2 and the map in cluster
    // 3.
    EXPECT_EQ(66048u, bytes.size());
    EXPECT_EQ(0, Int32At(bytes, 148)) << "current copy";
    EXPECT_EQ(0, std::memcmp(bytes.data(), kSignature, sizeof(kSignature) - 2));
    EXPECT_EQ(0, bytes[sizeof(kSignature) - 2]);
    const std::pair<size_t, int32_t> fixed[] = {{128, 29}, {132, 512}, {136, 0x20000}, {140, 0x7FFFFFFF},
                                                {144, 0},  {152, 15},  {156, 4096},    {164, -4096},
                                                {172, 3},  {180, 0}};
    for (const auto& [offset, value] : fixed)
        EXPECT_EQ(value, Int32At(bytes, offset)) << "header offset " << offset;

    const CommittedState state = OnDisk();
    EXPECT_EQ(0, state.copy);
    EXPECT_EQ(2u, state.Root().start.cluster);
    // A table is an 8-byte head, the count and its check value, followed by records; one record of
    // 160 bytes makes 168.
    EXPECT_EQ(168, state.Root().end.offset);
    EXPECT_EQ(std::wstring(kRootName), state.Root().name);
    EXPECT_EQ(kTypeStorage, state.Root().type);
    const auto table = state.Table(state.Root());
    ASSERT_EQ(1u, table.size());
    EXPECT_EQ(std::wstring(L"Preview"), table[0].name);
    EXPECT_EQ(kTypeStream, table[0].type);
    // Cluster 0 means that the stream has no data and no chain.
    EXPECT_EQ(0u, table[0].start.cluster);
    EXPECT_EQ(0, std::memcmp(state.map.Data(), alloc.Map().Data(), 4096 * sizeof(ClusterEntry)))
        << "the stored map is the map";
    // One flush has to come before the header is written, so that the header never names data that
    // is not stored yet; the second belongs to the header itself.
    EXPECT_EQ(2u, file->flushes);

    // Nothing changed: nothing is written.
    const unsigned writes = file->writes;
    alloc.CommitRoot(0);
    EXPECT_EQ(writes, file->writes);
    EXPECT_EQ(1, alloc.Header().currentCopy) << "the next commit prepares copy 1";
}

TEST_F(StorageCommitTest, HeaderSwitchesOnEveryCommit)
{
    Element& s = AddStream(L"s");
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // The data grows with the round, so a write covers all of the previous round's bytes and
        // the committed stream must equal it exactly.
        const auto data = Pattern(40000 + round * 1000, static_cast<uint8_t>(round));
        Write(s, 0, data);
        // The last round passes 4, which commits without flushing; four rounds with two flushes
        // each give the 8 expected below.
        Commit(round == 4 ? 4 : 0);
        EXPECT_EQ(round % 2, Int32At(file->Bytes(), 148));
        const CommittedState state = OnDisk();
        EXPECT_EQ(round % 2, state.copy);
        EXPECT_EQ(data, CommittedData(state, 0));
        if (round > 0) {
            EXPECT_NE(0, state.header.mapFirst[1 - state.copy]) << "the other copy stays described";
        }
    }
    EXPECT_EQ(8u, file->flushes) << "no flush when committing to the cache only";
}

TEST_F(StorageCommitTest, CopyOnWriteFreesOldClustersOnlyAfterTheNextCommit)
{
    Element& s = AddStream(L"s");
    const auto original = Pattern(100, 1);
    Write(s, 0, original);
    Commit();
    const uint32_t old = s.FirstCluster();

    // One byte is enough to move the whole cluster: its content is copied to a new cluster, the
    // stream is linked to that one, and the old cluster goes to the released list.
    Write(s, 10, {0xEE});
    const uint32_t moved = s.FirstCluster();
    EXPECT_NE(old, moved);
    // The set remembers which clusters were copied since the last commit. It is what lets the next
    // write go in place instead of copying again.
    EXPECT_TRUE(s.copiedClusters.Contains(moved));
    EXPECT_TRUE(OnList(alloc.Map().ReleasedList(), old));
    EXPECT_FALSE(alloc.Map().Entry(old).IsFree());
    EXPECT_EQ(original, CommittedData(OnDisk(), 0)) << "the commit still reads its data";

    // A second write to the same cluster goes in place.
    Write(s, 20, {0xEF});
    EXPECT_EQ(moved, s.FirstCluster());
    auto expected = original;
    expected[10] = 0xEE;
    expected[20] = 0xEF;
    EXPECT_EQ(expected, Read(s));

    Commit();
    EXPECT_TRUE(alloc.Map().Entry(old).IsFree());
    EXPECT_TRUE(OnList(alloc.Map().FreeList(), old));
    EXPECT_TRUE(alloc.Map().ReleasedList().empty());
    EXPECT_EQ(expected, CommittedData(OnDisk(), 0));
    // The clusters belong to the commit now, so the set must be empty, or the next write would
    // change committed data in place.
    EXPECT_EQ(0u, s.copiedClusters.Count());
}

// The file's budget counts clusters without walking the free list: the count follows the
// list through allocation, copy-on-write, release, commits and the map's moves.
TEST_F(StorageCommitTest, TheFreeCountFollowsTheFreeList)
{
    ClusterMap& map = alloc.Map();
    const auto expectCounted = [&](const char* step) {
        EXPECT_EQ(map.FreeList().size(), map.FreeCount()) << step;
        // The two list heads are neither free nor in use. Released clusters still count as in use.
        EXPECT_EQ(map.Count() - 2 - map.FreeCount(), map.InUse()) << step;
    };
    expectCounted("new");
    Element& s = AddStream(L"s");
    Element& t = AddStream(L"t");
    Write(s, 0, Pattern(3 * kClusterSize, 1));
    expectCounted("written");
    Commit();
    expectCounted("committed");
    Write(s, 10, {0xEE});
    // Releases two clusters on top of the one just copied, so the commit that follows has several
    // to free.
    ASSERT_EQ(S_OK, alloc.ResizeElement(s, kClusterSize));
    expectCounted("copied and shrunk");
    Commit();
    expectCounted("committed again");
    // Beyond the first map cluster: the map grows and moves to a run of its own.
    ASSERT_EQ(S_OK, alloc.ResizeElement(t, int64_t{kEntriesPerCluster} * kClusterSize));
    expectCounted("grown");
    // Commits alternate between the copies, so it takes two to store the larger map as both.
    Commit();
    Commit();
    expectCounted("map moved");
    // Makes sure that the steps above really went beyond one map cluster.
    EXPECT_GT(map.Count(), kEntriesPerCluster);
}

// Copy-on-write puts each old cluster at the end of the released list without
// walking the list, so a rewrite costs in proportion to its size: the work of
// copying a cluster (counted in allocations) is no more after two hundred
// clusters were copied than after none.
TEST_F(StorageCommitTest, CopyOnWriteCostsNoMoreHoweverLongTheReleasedList)
{
    constexpr int64_t kClusters = 200;
    Element& s = AddStream(L"s");
    Write(s, 0, Pattern(kClusters * kClusterSize, 1));
    Commit();
    // Writes one byte at the start of each cluster in the range, so the calls copy count clusters
    // and little else is counted.
    auto allocationsToCopy = [&](int64_t first, int64_t count) {
        TestSupport::AllocationWatch watch;
        for (int64_t c = first; c < first + count; ++c)
            Write(s, c * kClusterSize, {0xEE});
        return watch.Count();
    };
    const size_t early = allocationsToCopy(0, 8);
    // Copies the 184 clusters between the two measured groups, so that the late group finds 192 on
    // the released list.
    allocationsToCopy(8, kClusters - 16);
    const size_t late = allocationsToCopy(kClusters - 8, 8);
    EXPECT_EQ(static_cast<size_t>(kClusters), alloc.Map().ReleasedList().size());
    EXPECT_LE(late, early);
    Commit();
    EXPECT_TRUE(alloc.Map().ReleasedList().empty());
}

TEST_F(StorageCommitTest, OverwriteInLastClusterThenAppend)
{
    Element& s = AddStream(L"s");
    const auto original = Pattern(65536, 2);
    // Two full clusters put the stream's end on the second one, with the flag for a cluster end.
    Write(s, 0, original);
    Commit();
    const auto chain = alloc.Map().Chain(s.FirstCluster());
    ASSERT_EQ(2u, chain.size());

    Write(s, 40000, {0x11});
    // The end refers to the cluster just copied, so it must be moved to the new one; otherwise the
    // append below would be chained to a cluster the stream no longer owns.
    EXPECT_NE(chain[1], s.end.Cluster());
    EXPECT_TRUE(s.end.AtClusterEnd());
    Write(s, 65536, {0x22});
    EXPECT_EQ(65537, s.Size());
    const auto now = alloc.Map().Chain(s.FirstCluster());
    ASSERT_EQ(3u, now.size());
    // The first cluster was not written to and is shared with the commit.
    EXPECT_EQ(chain[0], now[0]);
    EXPECT_EQ((ClusterPosition{65537, now[2], 0}), s.end);

    auto expected = original;
    expected[40000] = 0x11;
    expected.push_back(0x22);
    EXPECT_EQ(expected, Read(s));
    EXPECT_EQ(original, CommittedData(OnDisk(), 0));
    Commit();
    EXPECT_EQ(expected, CommittedData(OnDisk(), 0));
}

TEST_F(StorageCommitTest, ShrinkThenWriteKeepsTheLastCommit)
{
    // A write behind the new end but inside what the commit still owns must copy
    // the cluster first.
    const int64_t sizes[] = {100, 40000, 32768, 0};
    for (const int64_t size : sizes) {
        SCOPED_TRACE(size);
        const ComRef<MemoryLockBytes> bytes = NewMemoryLockBytes();
        StorageAllocator a(bytes.Get());
        ElementTable t(a.RootElement());
        t.Append(std::make_unique<Element>(L"s", kTypeStream));
        Element& s = t[0];
        const auto original = Pattern(65536, 3);
        ClusterPosition pos{};
        uint32_t done = 0;
        ASSERT_EQ(S_OK, a.WriteElement(s, pos, original.data(), 65536, &done));
        // The table goes first, because the root commit stores only where the table is.
        ASSERT_EQ(S_OK, t.Store(a));
        a.CommitRoot(0);
        StorageAllocator::MarkCommitted(a.RootElement());

        ASSERT_EQ(S_OK, a.ResizeElement(s, size));
        // After shrinking to 0 the stream has no chain, so it needs a cluster before the write
        // position is taken from its end.
        ASSERT_EQ(S_OK, a.EnsureFirstCluster(s));
        pos = s.end;
        const auto fresh = Pattern(300, 99);
        ASSERT_EQ(S_OK, a.WriteElement(s, pos, fresh.data(), 300, &done));

        const CommittedState state = ReadCommitted(bytes->Bytes());
        EXPECT_EQ(original, state.Data(state.Table(state.Root())[0]));
        std::vector<uint8_t> live(static_cast<size_t>(s.Size()));
        // Read the start again: copying the first cluster changes it, and pos was moved on by the
        // write.
        pos = s.start;
        ASSERT_EQ(S_OK, a.ReadElement(s, pos, live.data(), static_cast<uint32_t>(live.size()), &done));
        auto expected = std::vector<uint8_t>(original.begin(), original.begin() + size);
        expected.insert(expected.end(), fresh.begin(), fresh.end());
        EXPECT_EQ(expected, live);
    }
}

TEST_F(StorageCommitTest, FailedCommitLeavesThePreviousOneCurrent)
{
    Element& s = AddStream(L"s");
    const auto first = Pattern(1000, 4);
    Write(s, 0, first);
    Commit();
    const auto second = Pattern(1000, 5);
    Write(s, 0, second);

    struct Failure
    {
        const char* what;
        uint64_t failFrom, failTo;
        HRESULT flush;
    };
    // The first row makes writes to the 512 header bytes fail, the second lets writes through and
    // fails the flush.
    const Failure failures[] = {{"header write", 0, 512, S_OK}, {"flush", 0, 0, STG_E_MEDIUMFULL}};
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        file->failFrom = f.failFrom;
        file->failTo = f.failTo;
        file->flushResult = f.flush;
        // Neither failure is followed by MarkCommitted, so the elements still count as changed for
        // the next try.
        const HRESULT code = ThrownCode([&] {
            ASSERT_EQ(S_OK, top.Store(alloc));
            alloc.CommitRoot(0);
        });
        EXPECT_EQ(f.flush != S_OK ? f.flush : STG_E_WRITEFAULT, code);
        // The header still names copy 0, even in the flush case, so the header is not written
        // before the flush has succeeded.
        EXPECT_EQ(0, Int32At(file->Bytes(), 148));
        EXPECT_EQ(first, CommittedData(OnDisk(), 0));
    }
    file->failTo = 0;
    file->flushResult = S_OK;
    Commit();
    EXPECT_EQ(1, Int32At(file->Bytes(), 148));
    EXPECT_EQ(second, CommittedData(OnDisk(), 0));
}

// A commit that fails at any allocation on its way leaves nothing in the header
// or the tables pointing at a free cluster, and the file on one of the two
// commits; the next commit succeeds and holds everything. The commit here must
// give up its map's old place for a longer run of clusters.
TEST_F(StorageCommitTest, CommitFailingAtAnyAllocationLeavesNothingPointingAtFreeClusters)
{
    Element& s = AddStream(L"s");
    // Two commits fill both copies, so the one under test prepares copy 0 again.
    Write(s, 0, Pattern(1000, 1));
    Commit();
    Write(s, 0, Pattern(1000, 2));
    Commit();
    const auto previous = CommittedData(OnDisk(), 0);
    // Copy 0's map no longer fits its one cluster.
    ASSERT_TRUE(alloc.GrowMap(2 * 4096));
    const auto next = Pattern(70000, 3);
    Write(s, 0, next);

    // Cluster 0 stands for no cluster and is left out, since its entry is the head of the free
    // list.
    auto pointsAtFree = [&](uint32_t c) { return c != 0 && alloc.Map().Entry(c).IsFree(); };
    size_t failures = 0;
    // Lets k allocations through and fails the next, with k rising until a commit goes through.
    // State is not reset between the tries, so the test also covers commits repeated after a
    // failure.
    for (size_t k = 0;; ++k) {
        SCOPED_TRACE(k);
        // Ends the test if the commits never succeed.
        ASSERT_LT(k, 2000u);
        HRESULT hr = S_OK;
        bool injected = false;
        {
            TestSupport::AllocationWatch watch;
            watch.FailAfter(k);
            try {
                hr = top.Store(alloc);
                if (SUCCEEDED(hr))
                    alloc.CommitRoot(0);
            } catch (...) {
                hr = E_FAIL;
            }
            // Read before the watch goes out of scope; the checks below allocate too and must run
            // without injected failures.
            injected = watch.Failed();
        }
        if (!injected) {
            EXPECT_EQ(S_OK, hr) << "a commit with no failure injected fails";
            break;
        }
        // The commit may also survive a failed allocation, and then there is nothing left to
        // retry.
        if (SUCCEEDED(hr))
            break;
        ++failures;
        for (int copy = 0; copy < 2; ++copy)
            EXPECT_FALSE(pointsAtFree(static_cast<uint32_t>(alloc.Header().mapFirst[copy])))
                << "map of copy " << copy;
        EXPECT_FALSE(pointsAtFree(alloc.RootElement().start.cluster));
        EXPECT_FALSE(pointsAtFree(s.start.cluster));
        // Both lists are walked to see that the failed commit left their links intact.
        EXPECT_NO_THROW(alloc.Map().FreeList());
        EXPECT_NO_THROW(alloc.Map().ReleasedList());
        const auto onDisk = CommittedData(OnDisk(), 0);
        // A failure after the header was written leaves the new commit on disk, one before it the
        // old; nothing in between is allowed.
        EXPECT_TRUE(onDisk == previous || onDisk == next);
    }
    // Guards against a loop that ends early because hardly any allocation was hit.
    EXPECT_GT(failures, 10u);
    // The loop calls Store and CommitRoot directly, so the step that marks the elements as
    // committed is still missing.
    StorageAllocator::MarkCommitted(alloc.RootElement());
    EXPECT_EQ(next, CommittedData(OnDisk(), 0));
    // Later commits go on working.
    for (uint8_t round = 4; round < 7; ++round) {
        Write(s, 0, Pattern(50000, round));
        Commit();
        // The stream holds 70000 bytes and a round rewrites the first 50000, so the rest must
        // survive from the earlier commit.
        auto expected = next;
        const auto data = Pattern(50000, round);
        std::copy(data.begin(), data.end(), expected.begin());
        EXPECT_EQ(expected, CommittedData(OnDisk(), 0));
    }
}

// A table is written to clusters of its own, which replace the old chain only once the whole
// table is there: a write that fails at its start or in its second cluster leaves the table
// written last in place, and the clusters it took free again.
TEST_F(StorageCommitTest, ATableWhoseWritingFailsLeavesTheOneWrittenLast)
{
    // 8 + 210 * 160 = 33608 bytes, just over the 32768 of one cluster.
    for (int i = 0; i < 210; ++i) // two clusters of records
        AddStream((L"s" + std::to_wstring(i)).c_str());
    Commit();
    AddStream(L"new");
    const ClusterMap& map = alloc.Map();
    const Element& owner = alloc.RootElement();
    const ClusterPosition start = owner.start, end = owner.end;
    const uint32_t freeBefore = map.FreeCount();
    // The next table takes its first cluster from the head of the free list and its second right
    // behind it, which is where the second case lets writing fail.
    const uint32_t head = map.FreeList().front();

    struct Case
    {
        const char* what;
        uint64_t from, to;
    };
    const Case cases[] = {
        {"every write", 0, ~0ull},
        {"its second cluster", static_cast<uint64_t>(ClusterOffset(head + 1)),
         static_cast<uint64_t>(ClusterOffset(head + 2))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file->failFrom = c.from;
        file->failTo = c.to;
        EXPECT_EQ(STG_E_WRITEFAULT, top.Store(alloc));
        EXPECT_EQ(start, owner.start);
        EXPECT_EQ(end, owner.end);
        // The same count as before shows that the clusters taken for the failed table were given
        // back at once, not put on the released list.
        EXPECT_EQ(freeBefore, map.FreeCount());
        EXPECT_TRUE(map.ReleasedList().empty()) << "the old chain is still the owner's";
        // A separate table object reads through the owner's chain, so it sees what is stored: 210
        // entries, without the one added in memory.
        ElementTable again(alloc.RootElement());
        ASSERT_EQ(S_OK, again.Load(alloc));
        EXPECT_EQ(210u, again.Count());
    }
    file->failTo = 0;
    Commit();
    const CommittedState state = OnDisk();
    EXPECT_EQ(211u, state.Table(state.Root()).size());
}

// A table that no root commit has named yet is freed as soon as a newer one replaces it, so
// that commits retried while the file fails do not fill it with tables nothing names.
TEST_F(StorageCommitTest, RetriedCommitsFreeTheTablesNoCommitNamed)
{
    AddStream(L"a");
    Commit();
    AddStream(L"b");
    file->failTo = 512; // the header's writes fail
    uint32_t inUse = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(STG_E_WRITEFAULT, ThrownCode([&] {
                      ASSERT_EQ(S_OK, top.Store(alloc));
                      alloc.CommitRoot(0);
                  }));
        // The first try sets the level, as its table comes on top of the committed one. A later
        // try takes clusters for a new table and frees those of the previous try, so the level
        // must not rise.
        if (attempt == 0)
            inUse = alloc.Map().InUse();
        EXPECT_EQ(inUse, alloc.Map().InUse());
    }
    file->failTo = 0;
    Commit();
    const CommittedState state = OnDisk();
    EXPECT_EQ(2u, state.Table(state.Root()).size());
}

TEST_F(StorageCommitTest, StoredMapRunsOverConsecutiveClusters)
{
    Element& s = AddStream(L"s");
    // 3 * 4096 entries of 8 bytes fill three clusters, which must lie side by side because the
    // header stores only the first.
    ASSERT_TRUE(alloc.GrowMap(3 * 4096));
    Write(s, 0, Pattern(10, 6));
    Commit();
    const int32_t copy0 = alloc.Header().mapFirst[0];
    // The stream takes cluster 2 and the table cluster 3, so the run starts at 4.
    EXPECT_EQ(4, copy0) << "after the stream's cluster and the table's";
    EXPECT_EQ(3u * 4096, OnDisk().map.Count());

    Write(s, 0, Pattern(10, 7));
    Commit();
    const int32_t copy1 = alloc.Header().mapFirst[1];
    EXPECT_NE(0, copy1);
    // The third commit prepares copy 0 again, and its old run still fits the map.
    Write(s, 0, Pattern(10, 8));
    Commit();
    EXPECT_EQ(copy0, alloc.Header().mapFirst[0]) << "the copy's old place is used again";

    // The map outgrows copy 1's old place: a run long enough is found for it.
    ASSERT_TRUE(alloc.GrowMap(4 * 4096));
    // The fourth commit prepares copy 1, which now needs four clusters in a row.
    Write(s, 0, Pattern(10, 9));
    Commit();
    const CommittedState state = OnDisk();
    EXPECT_EQ(1, state.copy);
    EXPECT_EQ(4u * 4096, state.map.Count());
    EXPECT_EQ(Pattern(10, 9), CommittedData(state, 0));
}

TEST_F(StorageCommitTest, StoreMapGrowsTheMapWhenNoRunFits)
{
    // Stops before 4095, so the table gets the last free cluster and none is left for the map.
    for (uint32_t c = 2; c < 4095; ++c)
        alloc.Map().TakeFree(c);
    AddStream(L"s");
    Commit(); // the table takes cluster 4095: the map must grow to hold itself
    const CommittedState state = OnDisk();
    // Growing makes the map itself larger: 8192 entries need two clusters, 4096 and 4097, so the
    // file ends where 4098 would begin.
    EXPECT_EQ(8192u, state.map.Count());
    EXPECT_EQ(4096, state.header.mapFirst[0]);
    EXPECT_EQ(4095u, state.Root().start.cluster);
    EXPECT_EQ(1u, state.Table(state.Root()).size());
    EXPECT_EQ(ClusterOffset(4098), static_cast<int64_t>(file->Bytes().size()));
}

TEST_F(StorageCommitTest, ElementTableRoundTripsAndRefusesBadChecks)
{
    for (int i = 0; i < 3; ++i)
        AddStream((L"s" + std::to_wstring(i)).c_str());
    // Gives one record a start and an end other than zero, so the byte comparison below covers
    // them.
    Write(top[1], 0, Pattern(5, 1));
    Commit();

    ElementTable again(alloc.RootElement());
    ASSERT_EQ(S_OK, again.Load(alloc));
    ASSERT_EQ(3u, again.Count());
    EXPECT_EQ(0, std::memcmp(&again[1].Record(), &top[1].Record(), sizeof(ElementRecord)));
    // Names are found regardless of case; a type given as well must match, and s2 is a stream, not
    // a storage.
    EXPECT_EQ(&again[2], again.Find(L"S2"));
    EXPECT_EQ(nullptr, again.Find(L"s2", kTypeStorage));

    struct Case
    {
        int32_t count, check;
        HRESULT expected;
    };
    for (const Case& c : {Case{3, -2, STG_E_DOCFILECORRUPT}, Case{-3, 3, STG_E_DOCFILECORRUPT},
                          Case{1025, -1025, STG_E_INSUFFICIENTMEMORY}}) {
        // Overwrites just the head of the stored table. In the first two rows the check value or
        // the sign is wrong; 1025 agrees with its check value but is refused as too many.
        const int32_t head[2] = {c.count, c.check};
        ClusterPosition pos{};
        uint32_t done = 0;
        ASSERT_EQ(S_OK, alloc.WriteElement(alloc.RootElement(), pos, head, sizeof(head), &done));
        EXPECT_EQ(c.expected, again.Load(alloc));
        EXPECT_EQ(3u, again.Count()) << "a refused table leaves the old one";
    }
}

TEST_F(StorageCommitTest, CorruptedFilesAreRefusedByTheReader)
{
    Write(AddStream(L"s"), 0, Pattern(70000, 1));
    Commit();
    const auto good = file->Bytes();
    const CommittedState state = OnDisk();
    const uint32_t first = state.Table(state.Root())[0].start.cluster;
    // An entry takes 8 bytes and begins with next, so the offset of a cluster's next link is this
    // start plus 8 times its number.
    const int64_t map = ClusterOffset(static_cast<uint32_t>(state.header.mapFirst[0]));

    struct Case
    {
        const char* what;
        size_t offset;
        int32_t value;
    };
    // 70000 bytes take three clusters. The cycle links the second back to the first, and the last
    // row makes the third run on into a cluster that belongs to another chain.
    const Case cases[] = {
        {"entry count not a multiple", 156, 4097},
        {"entry count check", 164, 4096},
        {"map cluster outside", 172, 9000},
        {"chain cycle", static_cast<size_t>(map + (first + 1) * 8), static_cast<int32_t>(first)},
        {"chain leaves the map", static_cast<size_t>(map + first * 8), 70000},
        {"chain runs into another chain", static_cast<size_t>(map + (first + 2) * 8),
         static_cast<int32_t>(first + 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts again from the intact bytes, so one row's damage is not mixed with another's.
        file->Bytes() = good;
        std::memcpy(file->Bytes().data() + c.offset, &c.value, sizeof(c.value));
        // Opening the file and reading the stream are wrapped together, since bad counts or a bad
        // map place can show up on opening and bad links only on following the chain.
        EXPECT_EQ(kConsistencyError, ThrownCode([&] { CommittedData(OnDisk(), 0); }));
    }
}

} // namespace
