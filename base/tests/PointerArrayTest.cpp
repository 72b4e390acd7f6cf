// Growth, removal, ownership and copying of the pointer arrays.
#include "base/CIArray.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// An element that records its destruction in a shared log.
struct Tracked
{
    Tracked(int id, std::vector<int>* log) : id(id), log(log) {}
    virtual ~Tracked()
    {
        // A null log means that the destruction is not recorded.
        if (log)
            log->push_back(id);
    }
    // The copy is recognisable by its id, 100 higher, and logs nothing, so only originals show up
    // in a test's log.
    virtual Tracked* Clone() const { return new Tracked(id + 100, nullptr); }
    int id;
    std::vector<int>* log;
};

using OwningArray = CIArray<Tracked>;
using WeakArray = CIArray<Tracked, CIArray_NeverCallDeleteAtRuntime<Tracked>>;

struct GrowthCase
{
    const char* name;
    uint32_t capacity, granularity;
    bool geometric;
    uint32_t appends;
    std::vector<uint32_t> capacities; // capacity after each append
};

// A geometric array grows by half, rounded up: 8 to 12 to 18, and 3 to 5. From empty, half of
// nothing is no growth, so the step of 8 applies. A linear array adds its step each time, 4 to 8
// to 12.
TEST(PointerArray, GrowsByOneMoreRule)
{
    const GrowthCase cases[] = {
        {"geometric from 8", 8, 8, true, 13, {8, 8, 8, 8, 8, 8, 8, 8, 12, 12, 12, 12, 18}},
        {"geometric from empty", 0, 8, true, 9, {8, 8, 8, 8, 8, 8, 8, 8, 12}},
        {"geometric small step", 2, 1, true, 5, {2, 2, 3, 5, 5}},
        {"linear step 4", 4, 4, false, 9, {4, 4, 4, 4, 8, 8, 8, 8, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments are capacity, count, granularity, ownership and geometric growth.
        WeakArray a(c.capacity, 0, c.granularity, false, c.geometric);
        std::vector<uint32_t> seen;
        for (uint32_t i = 0; i < c.appends; ++i) {
            // The pointers are just numbers and must not be followed, which works because
            // WeakArray deletes nothing. Counting from 1 keeps them apart from null slots.
            EXPECT_EQ(a.Append(reinterpret_cast<Tracked*>(uintptr_t(i + 1))), i);
            seen.push_back(a.GetCapacity());
        }
        EXPECT_EQ(seen, c.capacities);
        for (uint32_t i = 0; i < c.appends; ++i)
            EXPECT_EQ(a[i], reinterpret_cast<Tracked*>(uintptr_t(i + 1)));
    }
}

TEST(PointerArray, ExplicitSizeRoundsUpAndZeroFills)
{
    // Beyond the capacity, the size is rounded as size - size % granularity + granularity: 5 with
    // step 4 gives 5 - 1 + 4 = 8, and 21 gives 21 - 1 + 4 = 24. A geometric array takes the larger
    // of this and its capacity plus half.
    struct Case
    {
        uint32_t capacity, granularity;
        bool geometric;
        uint32_t size, expectedCapacity;
    } cases[] = {
        {8, 8, true, 16, 24},                      // 16 - 0 + 8
        {8, 8, true, 9, 16},                       // rounded 16 beats 12
        {20, 4, true, 21, 30},                     // 30 >= 24: the geometric step wins
        {0, 4, false, 8, 12},                      // a multiple of the step gets one more step
        {0, 4, false, 5, 8},   {8, 8, true, 8, 8}, // fits: no growth
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << "/" << c.granularity << " size " << c.size);
        WeakArray a(c.capacity, 0, c.granularity, false, c.geometric);
        a.SetSize(c.size);
        EXPECT_EQ(a.GetCapacity(), c.expectedCapacity);
        // Stops the test on a wrong count, since the loop below indexes up to size.
        ASSERT_EQ(a.GetCount(), c.size);
        for (uint32_t i = 0; i < c.size; ++i)
            EXPECT_EQ(a[i], nullptr);
    }
    WeakArray a(8, 4, 8, false, true);
    a.SetSize(2); // never lowers the count
    EXPECT_EQ(a.GetCount(), 4u);
}

TEST(PointerArray, AtGrowsToTheIndexWithNullSlots)
{
    WeakArray a(8, 0, 8, false, true);
    Tracked* marker = reinterpret_cast<Tracked*>(uintptr_t(0x10));
    *a.At(0) = marker;
    // Asking for slot 0 of an empty array raises the count to 1, though the capacity of 8 already
    // sufficed.
    EXPECT_EQ(a.GetCount(), 1u);
    a.At(9); // 12 < 9 + 8: takes i + g
    // Append at a full 8 gives 12, but here index 9 plus the step of 8 is 17, which is larger.
    EXPECT_EQ(a.GetCapacity(), 17u);
    EXPECT_EQ(a.GetCount(), 10u);
    EXPECT_EQ(a[0], marker);
    EXPECT_EQ(a[9], nullptr);

    WeakArray b(20, 0, 2, false, true);
    b.At(21); // 30 >= 23: the geometric step
    EXPECT_EQ(b.GetCapacity(), 30u);
    EXPECT_EQ(b.GetCount(), 22u);
}

TEST(PointerArray, InsertRemoveAndSearch)
{
    std::vector<Tracked*> p;
    for (int i = 0; i < 4; ++i)
        p.push_back(reinterpret_cast<Tracked*>(uintptr_t(16 * (i + 1))));
    WeakArray a;
    a.Append(p[0]);
    a.Append(p[2]);
    EXPECT_TRUE(a.InsertAt(1, p[1]));
    // An index equal to the count is allowed and appends; the next call, one beyond the count of
    // 4, is refused.
    EXPECT_TRUE(a.InsertAt(3, p[3]));
    EXPECT_FALSE(a.InsertAt(5, p[0]));
    EXPECT_EQ(std::vector<Tracked*>(a.begin(), a.end()), p);

    a.Append(p[1]);
    // p[1] now stands at 1 and 4, and the first place is returned. A pointer that is absent gives
    // the highest 32-bit value instead of an index.
    EXPECT_EQ(a.IndexOf(p[1]), 1u);
    EXPECT_EQ(a.IndexOf(reinterpret_cast<Tracked*>(uintptr_t(0x999))), 0xFFFFFFFFu);

    // The end is exclusive, so 2 to 2 is empty and refused, as is a range that starts beyond the
    // count of 5.
    EXPECT_FALSE(a.RemoveRange(2, 2, true));
    EXPECT_FALSE(a.RemoveRange(7, 9, true));
    EXPECT_TRUE(a.RemoveRange(1, 99, true)); // clipped to the count
    EXPECT_EQ(a.GetCount(), 1u);
    EXPECT_EQ(a[0], p[0]);
    EXPECT_EQ(a.GetCapacity(), 8u); // removal never shrinks
}

TEST(PointerArray, OwningArrayDeletesFromLastToFirst)
{
    std::vector<int> log;
    {
        OwningArray a;
        for (int i = 1; i <= 4; ++i)
            a.Append(new Tracked(i, &log));
        // The null lands between 2 and 3. Deletion must pass over it, so the log shows four
        // entries for five slots.
        a.InsertAt(2, nullptr);
    }
    EXPECT_EQ(log, (std::vector<int>{4, 3, 2, 1}));
}

TEST(PointerArray, NonOwningArraysDeleteNothing)
{
    std::vector<int> log;
    // The real owners outlive both arrays, so any entry in the log when it is checked would come
    // from an array that deleted what it does not own.
    std::vector<std::unique_ptr<Tracked>> keep;
    for (int i = 1; i <= 3; ++i)
        keep.push_back(std::make_unique<Tracked>(i, &log));
    {
        // Ownership is switched off in two ways: by a constructor argument here, and by the
        // deleter type in WeakArray, which holds even when RemoveRange is asked to release.
        OwningArray notOwning(0, 0, 8, false, true);
        WeakArray weak;
        for (auto& t : keep) {
            notOwning.Append(t.get());
            weak.Append(t.get());
        }
        weak.RemoveRange(0, 2, true);
        EXPECT_EQ(weak.GetCount(), 1u);
    }
    EXPECT_TRUE(log.empty());
}

TEST(PointerArray, RemovalReleasesOnlyWhenAsked)
{
    std::vector<int> log;
    OwningArray a;
    Tracked* kept = new Tracked(2, &log);
    for (Tracked* t :
         {new Tracked(1, &log), kept, new Tracked(3, &log), new Tracked(4, &log), new Tracked(5, &log)})
        a.Append(t);

    // This leaves 1, 3, 4, 5, so the range 1 to 3 below covers elements 3 and 4.
    EXPECT_TRUE(a.RemoveAt(1, false)); // taken out, still alive
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(a.RemoveRange(1, 3, true)); // 3 and 4, last first
    EXPECT_EQ(log, (std::vector<int>{4, 3}));
    EXPECT_EQ(a.GetCount(), 2u);
    EXPECT_EQ(a[0]->id, 1);
    EXPECT_EQ(a[1]->id, 5);

    log.clear();
    // The range is clipped to the count of 2. The cleared slots also keep the array's destructor
    // from deleting the same elements again.
    a.DestroyElements(0, 9); // deletes and clears the slots, keeps the count
    EXPECT_EQ(log, (std::vector<int>{5, 1}));
    EXPECT_EQ(a.GetCount(), 2u);
    EXPECT_EQ(a[0], nullptr);
    // Removed without release, this element belongs to the test again.
    delete kept;
}

TEST(PointerArray, CopyClonesEveryElement)
{
    std::vector<int> log;
    CIArrayWithCopy<Tracked> source(0, 0, 4, true, false);
    source.Append(new Tracked(1, &log));
    source.Append(nullptr);
    source.Append(new Tracked(3, &log));

    CIArrayWithCopy<Tracked> copy(source);
    ASSERT_EQ(copy.GetCount(), 3u);
    // The copy's capacity is just its count, while the step, the linear growth and the ownership
    // come from the source.
    EXPECT_EQ(copy.GetCapacity(), 3u);
    EXPECT_EQ(copy.GetGranularity(), 4u);
    EXPECT_FALSE(copy.IsGeometric());
    EXPECT_TRUE(copy.OwnsElements());
    ASSERT_NE(copy[0], nullptr);
    EXPECT_NE(copy[0], source[0]);
    // 1 + 100 shows that the element came from Clone and is not a shared pointer; the null element
    // stays null.
    EXPECT_EQ(copy[0]->id, 101);
    EXPECT_EQ(copy[1], nullptr);
    EXPECT_EQ(copy[2]->id, 103);

    copy.Append(new Tracked(4, nullptr)); // the full copy grows by its step
    // Linear growth from the full 3 adds the step of 4.
    EXPECT_EQ(copy.GetCapacity(), 7u);
}

TEST(PointerArray, AddOnAccessGrowsWhenReadPastTheEnd)
{
    std::vector<int> log;
    {
        KVT::CIArrayAddOnAccess<Tracked> maps;
        // Even a read past the end lengthens the array: index 5 makes six null slots.
        EXPECT_EQ(maps[5], nullptr);
        EXPECT_EQ(maps.GetCount(), 6u);
        EXPECT_GE(maps.GetCapacity(), 8u);
        maps[2] = new Tracked(2, &log);
        // This grows the array from 6 to 10 slots, and the element stored at 2 must survive it.
        maps[9] = new Tracked(9, &log);
        EXPECT_EQ(maps.GetCount(), 10u);
        EXPECT_EQ(maps[2]->id, 2);
    }
    // The array owns what was assigned through its slots and deletes from the end; the null slots
    // in between leave no entry.
    EXPECT_EQ(log, (std::vector<int>{9, 2}));
}

} // namespace
