/*
 * Tests how clusters are handed out, chained, released and walked, before commits come into play.
 * The cluster map is an array of entries linked by next and prev; a stream holds the start and end
 * positions of its chain, and the allocator moves clusters between the free list, the chains and
 * the released list. Later tests damage the links on purpose and expect an exception with the
 * consistency code from whatever walks them. Cluster numbers in the expectations follow from a new
 * map handing out 2, 3, 4 and so on.
 */
#include "base/tests/StorageFixture.h"

using namespace StorageTest;
using namespace StorageFormat;

namespace {

class StorageAllocatorTest : public StorageFixture
{
protected:
    void Use(uint32_t from, uint32_t to) // takes [from, to] out of the free list
    {
        for (uint32_t c = from; c <= to; ++c)
            alloc.Map().TakeFree(c);
    }
};

// Entries 0 and 1 are the heads of the free and the released list, so 4096 entries leave 4094
// usable clusters, starting at 2. A next of 0 ends a list, which is why entry 1 with 0 in both
// fields means that nothing is released.
TEST_F(StorageAllocatorTest, NewMapHasAllClustersFreeInAscendingOrder)
{
    ClusterMap& map = alloc.Map();
    ASSERT_EQ(4096u, map.Count());
    EXPECT_EQ(0x80000000u, map.Entry(0).prev);
    EXPECT_EQ(2u, map.Entry(0).next);
    EXPECT_EQ(0u, map.Entry(1).next);
    EXPECT_EQ(0u, map.Entry(1).prev);
    const auto free = map.FreeList();
    ASSERT_EQ(4094u, free.size());
    for (uint32_t i = 0; i < free.size(); ++i)
        ASSERT_EQ(i + 2, free[i]);
    EXPECT_EQ(4096, alloc.Header().mapEntries[0]);
    // The check value is the negated entry count; the reader of a header refuses a pair that does
    // not match.
    EXPECT_EQ(-4096, alloc.Header().mapCheck[0]);
    EXPECT_TRUE(alloc.RootElement().changed);
    EXPECT_EQ(std::wstring(kRootName), alloc.RootElement().name);
    EXPECT_TRUE(file->Bytes().empty()) << "nothing is written before the first commit";
}

// The search goes up from the neighbour first, then through a window below it, and last to the
// head of the free list. With 20 to 30 in use around 22, everything up to 22 + 8 = 30 is taken, so
// the result is 14 = 22 - 8, neither the free 31 nor the list head 2. With 2 to 30 in use around
// 12, both sides are full and the head, 31, is taken.
TEST_F(StorageAllocatorTest, AllocateNearKeepsChainsTogether)
{
    struct Case
    {
        const char* what;
        uint32_t usedFrom, usedTo; // clusters in use besides the free list's order
        uint32_t around;
        bool preferGrow;
        uint32_t expected;
    };
    const Case cases[] = {
        {"next cluster", 2, 2, 2, false, 3},
        {"inside the window", 2, 8, 2, false, 9},
        {"window below", 20, 30, 22, false, 14},
        {"free-list head when the window is full", 2, 30, 12, false, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ComRef<MemoryLockBytes> bytes = NewMemoryLockBytes();
        StorageAllocator a(bytes.Get());
        for (uint32_t n = c.usedFrom; n <= c.usedTo; ++n)
            a.Map().TakeFree(n);
        EXPECT_EQ(c.expected, a.AllocateNear(c.around, c.preferGrow));
        EXPECT_FALSE(a.Map().Entry(c.expected).IsFree());
        EXPECT_FALSE(OnList(a.Map().FreeList(), c.expected));
    }
}

TEST_F(StorageAllocatorTest, AllocateNearAtTheEndGrowsOnlyWhenAsked)
{
    // Empties the free list, so the cluster pushed next is the only free one and the choice
    // between reusing and growing becomes visible.
    Use(2, 4095);
    alloc.Map().PushFree(50);
    // Without the wish to grow, the free-list head is taken.
    EXPECT_EQ(50u, alloc.AllocateNear(4095, false));
    EXPECT_EQ(4096u, alloc.Map().Count());
    // With it, the map grows and the next cluster is taken.
    alloc.Map().PushFree(60);
    // Growth adds 4096 entries, and 4096 is the direct successor of 4095. The hole at 60 stays at
    // the head of the free list.
    EXPECT_EQ(4096u, alloc.AllocateNear(4095, true));
    EXPECT_EQ(8192u, alloc.Map().Count());
    EXPECT_EQ(60u, alloc.Map().FreeList().front());
    // An empty free list grows the map and takes the new head.
    Use(60, 60);
    // 4096 was taken above, so together with 60 this leaves the list empty again.
    Use(4097, 8191);
    EXPECT_EQ(8192u, alloc.AllocateNear(0, false));
    EXPECT_EQ(12288u, alloc.Map().Count());
}

TEST_F(StorageAllocatorTest, AppendAndReleaseKeepTheLinks)
{
    Element& s = AddStream(L"s");
    // An empty stream has no chain; this gives it one cluster without changing its size, so there
    // is something to append to.
    ASSERT_EQ(S_OK, alloc.EnsureFirstCluster(s));
    EXPECT_EQ(2u, s.FirstCluster());
    const uint32_t b = alloc.AppendCluster(2, false);
    const uint32_t c = alloc.AppendCluster(b, false);
    EXPECT_EQ(3u, b);
    EXPECT_EQ(4u, c);
    EXPECT_EQ((std::vector<uint32_t>{2, 3, 4}), alloc.Map().Chain(2));
    // Taking out the middle cluster must join both neighbours, next of 2 and prev of 4, or a later
    // walk would report a broken back link.
    alloc.ReleaseCluster(3);
    EXPECT_EQ((std::vector<uint32_t>{2, 4}), alloc.Map().Chain(2));
    EXPECT_EQ(2u, alloc.Map().Entry(4).prev);
    EXPECT_EQ((std::vector<uint32_t>{3}), alloc.Map().ReleasedList());
    EXPECT_FALSE(alloc.Map().Entry(3).IsFree()) << "released clusters are not free before a commit";
}

TEST_F(StorageAllocatorTest, ClusterBoundaryPositions)
{
    Element& s = AddStream(L"s");
    Write(s, 0, Pattern(kClusterSize, 1));
    // An end on a cluster boundary is kept as the last cluster plus the kAtEnd flag, not as the
    // start of a following cluster, since none may exist. The flag is part of the cluster field,
    // so code that wants the number must go through Cluster().
    EXPECT_EQ((ClusterPosition{32768, 2 | kAtEnd, 0}), s.end);
    EXPECT_EQ(1u, alloc.Map().Chain(2).size()) << "no cluster is chained for the byte after the end";

    Write(s, kClusterSize, {0xAB});
    // The append sees the flag, chains cluster 3 and puts the byte there; the end now lies inside
    // a cluster and the flag is gone.
    EXPECT_EQ((ClusterPosition{32769, 3, 0}), s.end);
    auto data = Read(s);
    EXPECT_EQ(0xAB, data.back());
    data.pop_back();
    EXPECT_EQ(Pattern(kClusterSize, 1), data);
}

TEST_F(StorageAllocatorTest, SeekingBeyondTheEndExtends)
{
    Element& s = AddStream(L"s");
    Write(s, 0, Pattern(10, 1));
    // Seeking past the end makes the stream longer: the size goes from 10 to 110 inside the same
    // cluster.
    ClusterPosition pos = At(s, 110);
    EXPECT_EQ(110, pos.offset);
    EXPECT_EQ(110, s.Size());
    EXPECT_EQ(1u, alloc.Map().Chain(2).size());

    // To a boundary two clusters on: ends like a chain end, nothing empty behind it.
    pos = At(s, 65536);
    // 65536 is exactly two clusters of 32768, so the position stays on cluster 3 with the flag and
    // no third cluster is taken.
    EXPECT_EQ((ClusterPosition{65536, 3 | kAtEnd, 0}), pos);
    EXPECT_EQ(pos, s.end);
    EXPECT_EQ((std::vector<uint32_t>{2, 3}), alloc.Map().Chain(2));

    // Back and forth along the chain.
    EXPECT_EQ(S_OK, alloc.Advance(pos, s.start, s.end, -32769));
    // 65536 - 32769 = 32767, the last byte of the first cluster; two bytes forward then cross into
    // cluster 3.
    EXPECT_EQ((ClusterPosition{32767, 2, 0}), pos);
    EXPECT_EQ(S_OK, alloc.Advance(pos, s.start, s.end, 2));
    EXPECT_EQ((ClusterPosition{32769, 3, 0}), pos);
    // 32769 - 40000 would lie before the start of the stream, which is refused with an error code
    // and not an exception.
    EXPECT_EQ(STG_E_INVALIDPOINTER, alloc.Advance(pos, s.start, s.end, -40000));

    // The extended bytes read as zeros, though the file never held them.
    const auto data = Read(s);
    ASSERT_EQ(65536u, data.size());
    EXPECT_EQ(std::vector<uint8_t>(65526, 0), std::vector<uint8_t>(data.begin() + 10, data.end()));
}

TEST_F(StorageAllocatorTest, ResizeReleasesToTheReleasedList)
{
    Element& s = AddStream(L"s");
    // Three full clusters and 5 bytes need a fourth cluster.
    Write(s, 0, Pattern(3 * kClusterSize + 5, 1));
    ASSERT_EQ((std::vector<uint32_t>{2, 3, 4, 5}), alloc.Map().Chain(2));

    ASSERT_EQ(S_OK, alloc.ResizeElement(s, 1));
    // One byte still needs cluster 2, so only the clusters behind it are released.
    EXPECT_EQ((ClusterPosition{1, 2, 0}), s.end);
    EXPECT_EQ((std::vector<uint32_t>{2}), alloc.Map().Chain(2));
    EXPECT_EQ((std::vector<uint32_t>{3, 4, 5}), alloc.Map().ReleasedList());
    EXPECT_TRUE(alloc.TrimPending());

    ASSERT_EQ(S_OK, alloc.ResizeElement(s, 0));
    EXPECT_EQ(0u, s.FirstCluster());
    EXPECT_EQ(ClusterPosition{}, s.end);
    // Cluster 2 was released last yet stands in front of 3, 4 and 5, so the order of this list is
    // not simply the order of release.
    EXPECT_EQ((std::vector<uint32_t>{2, 3, 4, 5}), alloc.Map().ReleasedList());

    // Growing by size alone chains clusters that read as zeros.
    ASSERT_EQ(S_OK, alloc.ResizeElement(s, kClusterSize + 1));
    EXPECT_EQ(2u, alloc.Map().Chain(s.FirstCluster()).size());
    EXPECT_EQ(std::vector<uint8_t>(kClusterSize + 1, 0), Read(s));
    ASSERT_EQ(S_OK, alloc.ResizeElement(s, kClusterSize));
    EXPECT_EQ(kClusterSize, s.end.offset);
    // Shrinking to exactly one cluster gives the same flagged end as writing up to that size.
    EXPECT_TRUE(s.end.AtClusterEnd());
}

TEST_F(StorageAllocatorTest, WritesBeyondFiveMiBGrowAtTheEndOfTheMap)
{
    // A chain whose last cluster is the map's last entry, with one hole at the front.
    Use(2, 4095);
    alloc.Map().PushFree(100);
    for (const int64_t offset : {int64_t{0x500000}, int64_t{0x500000} + kClusterSize}) {
        SCOPED_TRACE(offset);
        // The position is made up: it claims a large offset at the end of cluster 4095, so the
        // policy for big streams can be tested without writing 5 MiB.
        ClusterPosition end{offset, 4095 | kAtEnd, 0};
        const uint8_t byte = 7;
        uint32_t done = 0;
        ASSERT_EQ(S_OK, alloc.WriteChunk(end, &byte, 1, &done));
        ASSERT_EQ(1u, done);
        if (offset == 0x500000) {
            EXPECT_EQ(100u, end.Cluster()) << "up to 5 MiB the free-list head is taken";
            // Cuts the link to cluster 100, so that 4095 ends its chain again for the second pass.
            alloc.Map().Entry(4095).next = 0;
        } else {
            EXPECT_EQ(4096u, end.Cluster()) << "beyond it the map grows";
            EXPECT_EQ(8192u, alloc.Map().Count());
        }
    }
}

TEST(StorageMapChecks, CorruptedMapsGiveTheConsistencyError)
{
    struct Case
    {
        const char* what;
        void (*corrupt)(ClusterMap&);
    };
    const Case cases[] = {
        {"cycle",
         [](ClusterMap& m) {
             // Both links of the cycle are set, so next and prev agree and a check of back links
             // alone would not notice it.
             m.Entry(4).next = 2;
             m.Entry(2).prev = 4;
         }},
        {"next outside the map", [](ClusterMap& m) { m.Entry(3).next = 5000; }},
        {"next is a list head", [](ClusterMap& m) { m.Entry(3).next = 1; }},
        {"free cluster inside the chain", [](ClusterMap& m) { m.Entry(3).prev |= ClusterEntry::kFreeBit; }},
        {"broken back link", [](ClusterMap& m) { m.Entry(4).prev = 9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ComRef<MemoryLockBytes> bytes = NewMemoryLockBytes();
        StorageAllocator a(bytes.Get());
        Element s(L"s", kTypeStream);
        ClusterPosition pos{};
        const auto data = Pattern(3 * kClusterSize, 5);
        uint32_t done = 0;
        // Three full clusters from an empty map give the chain 2, 3, 4, which the corruptions
        // above refer to by number.
        ASSERT_EQ(S_OK, a.WriteElement(s, pos, data.data(), static_cast<uint32_t>(data.size()), &done));
        c.corrupt(a.Map());

        // Every walk over the damaged chain stops with the error; none hangs or reads outside.
        std::wstring text;
        EXPECT_EQ(kConsistencyError, ThrownCode([&] { a.Map().Chain(2); }, &text));
        EXPECT_FALSE(text.empty());
        // The first call that throws ends the lambda, so the later ones run only if the earlier
        // ones met no damage. A cycle may go unnoticed by a read of exactly three clusters; the
        // seek by 2^40 bytes, or 2^25 clusters, has to go round it.
        EXPECT_EQ(kConsistencyError, ThrownCode([&] {
                      ClusterPosition p = s.start;
                      std::vector<uint8_t> buffer(data.size());
                      a.ReadElement(s, p, buffer.data(), static_cast<uint32_t>(buffer.size()), &done);
                      a.Advance(p, s.start, s.end, -static_cast<int64_t>(data.size()) + 1);
                      p = s.start;
                      a.Advance(p, s.start, s.end, int64_t{1} << 40);
                  }));
    }
}

TEST(StorageMapChecks, CycleLongerThanAnySeekIsCaught)
{
    const ComRef<MemoryLockBytes> bytes = NewMemoryLockBytes();
    StorageAllocator a(bytes.Get());
    Element s(L"s", kTypeStream);
    ASSERT_EQ(S_OK, a.ResizeElement(s, 2 * kClusterSize));
    // 2 <-> 3 in both directions: every link checks out, only the length gives it away.
    a.Map().Entry(3).next = 2;
    a.Map().Entry(2).prev = 3;
    ClusterPosition p = s.start;
    std::wstring text;
    // A chain cannot have more clusters than the map has entries, so counting steps ends a walk
    // that would otherwise go round for 2^35 clusters.
    EXPECT_EQ(kConsistencyError, ThrownCode([&] { a.Advance(p, s.start, s.end, int64_t{1} << 50); }, &text));
    EXPECT_EQ(L"Cluster chain longer than the cluster map", text);
    // An invented position far along the stream makes the backward walk equally long, so following
    // prev needs the same limit.
    p = ClusterPosition{int64_t{1} << 40, 3, 0};
    EXPECT_EQ(kConsistencyError, ThrownCode([&] { a.Advance(p, s.start, s.end, -(int64_t{1} << 40) + 5); }));
    EXPECT_EQ(kConsistencyError, ThrownCode([&] {
                  a.Map().FreeList();
                  a.Map().Chain(2);
              }));
}

// A count is good if it is a multiple of 4096, not negative, and cancelled by its check value. The
// pair -4096 and 4096 cancels but is still refused; 0 and 0 is accepted, as for a copy not stored
// yet.
TEST(StorageMapChecks, WrongEntryCountsAreRefused)
{
    struct Case
    {
        int32_t entries, check;
        bool good;
    };
    const Case cases[] = {{0, 0, true},         {4096, -4096, true}, {8192, -8192, true},
                          {4097, -4097, false}, {4096, 4096, false}, {-4096, 4096, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        RootStorageInfo header = NewHeader();
        header.mapEntries[1] = c.entries;
        header.mapCheck[1] = c.check;
        EXPECT_EQ(c.good ? 0 : kConsistencyError, ThrownCode([&] { CheckMapEntries(header, 1); }));
        // The copies are judged separately: bad numbers for copy 1 must not spoil copy 0.
        EXPECT_EQ(0, ThrownCode([&] { CheckMapEntries(header, 0); }));
    }
    std::wstring text;
    RootStorageInfo header = NewHeader();
    // The check value matches here, so the message can only come from the test for a multiple of
    // 4096.
    header.mapEntries[0] = 100;
    header.mapCheck[0] = -100;
    ThrownCode([&] { CheckMapEntries(header, 0); }, &text);
    EXPECT_EQ(L"No. clusters in file not a multiple of no. of entries per Cluster", text);
    EXPECT_EQ(kConsistencyError,
              ThrownCode([] { ClusterMap::FromEntries(std::vector<ClusterEntry>(4095)); }));
}

} // namespace
