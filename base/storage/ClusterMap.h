// The cluster map: one entry per cluster number, chaining the clusters of every
// stream, element table and stored map, with the free list at entry 0 and the
// released list (clusters the last commit may still use) at entry 1.
//
// The map is input from disk in the format's terms, so every read of it is
// checked: a link outside the map, a free cluster inside a chain, a broken back
// link or a walk longer than the map throws the consistency error.
#pragma once

#include "base/storage/StorageFormat.h"

#include <vector>

class ClusterMap
{
public:
    static constexpr uint32_t kFreeHead = 0;
    static constexpr uint32_t kReleasedHead = 1;

    // Entry 0 heads an empty free list, entry 1 an empty released list.
    ClusterMap();

    // A map read back from a file; the list heads are checked, the rest on use.
    static ClusterMap FromEntries(std::vector<ClusterEntry> entries);

    uint32_t Count() const noexcept { return static_cast<uint32_t>(mEntries.size()); }
    // The clusters on the free list, and those in chains or on the released list.
    uint32_t FreeCount() const noexcept { return mFreeCount; }
    uint32_t InUse() const noexcept { return Count() - StorageFormat::kFirstCluster - mFreeCount; }
    // The clusters on the released list.
    uint32_t ReleasedCount() const noexcept { return mReleasedCount; }
    const ClusterEntry* Data() const noexcept { return mEntries.data(); }

    // Checked access; a number outside the map is a consistency error.
    ClusterEntry& Entry(uint32_t n);
    const ClusterEntry& Entry(uint32_t n) const;

    // Extends the map to n entries, appending the new ones in ascending order to
    // the end of the free list. False when memory fails or n is beyond
    // StorageFormat::kMaxMapEntries.
    bool Grow(uint32_t n);

    // Unlinks a free cluster from the free list; its entry becomes {0, 0}.
    void TakeFree(uint32_t n);
    // Takes the head of the free list, growing the map by a cluster's worth of
    // entries (to at most limit entries) when the list is empty; 0 when none can be had.
    uint32_t TakeFreeHead(uint32_t limit = StorageFormat::kMaxMapEntries);

    // The neighbours of c in a data chain (0 at either end).
    uint32_t ChainNext(uint32_t c) const;
    uint32_t ChainPrev(uint32_t c) const;

    // Unlinks c from its chain and pushes it at the front of the released list.
    void Release(uint32_t c);
    // Appends a cluster that is in no chain to the end of the released list.
    // The list's tail is kept, so that a rewrite that releases every cluster of
    // a long stream costs in proportion to its length.
    void AppendReleased(uint32_t c);
    // The whole released list becomes free, in front of the free list.
    void ReleasedToFree();
    // A whole chain becomes free, in front of the free list.
    void FreeChain(uint32_t first);
    // Puts a cluster that is in no chain back at the front of the free list.
    void PushFree(uint32_t c);

    // Free-list order of the free clusters, and the released list (for checks and commit).
    std::vector<uint32_t> FreeList() const { return WalkList(kFreeHead, true); }
    std::vector<uint32_t> ReleasedList() const { return WalkList(kReleasedHead, false); }
    // The clusters of a chain from first, in order.
    std::vector<uint32_t> Chain(uint32_t first) const;

    // Bounds a walk: more steps than the map has entries means a cycle.
    class WalkGuard
    {
    public:
        explicit WalkGuard(const ClusterMap& map) noexcept : mMap(map) {}
        void Step();

    private:
        const ClusterMap& mMap;
        uint64_t mSteps = 0;
    };

    bool changed = false;

private:
    // Walks a list from its head, checking every link, and calls visit with each
    // entry; returns the last entry (the head when the list is empty).
    template <class F> uint32_t Walk(uint32_t head, bool free, F&& visit) const;
    std::vector<uint32_t> WalkList(uint32_t head, bool free) const;
    // Puts the list from first to last (count clusters) in front of the free list.
    void PrependFree(uint32_t first, uint32_t last, uint32_t count);
    uint32_t CheckedLink(uint32_t n) const;

    std::vector<ClusterEntry> mEntries;
    uint32_t mReleasedTail = kReleasedHead;
    uint32_t mFreeCount = 0;
    uint32_t mReleasedCount = 0;
};
