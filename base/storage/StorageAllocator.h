// Space management of one compound file: the cluster map, the header with its
// two root copies, allocation that keeps chains contiguous, copy-on-write that
// keeps the last committed state intact, and the header part of a commit.
//
// One allocator per file, shared by all its storages and streams; every call
// runs under Mutex(). Every cluster an element takes comes through AllocateNear,
// which keeps the file's budget (StorageFormat::kMaxFileClusters) and grows the
// map only to StorageFormat::kElementMapLimit, so that the stored map's copies
// always find room. A commit has a reserve of its own for the element tables it
// writes (StorageFormat::kTableReserve, see there), so that a commit after any
// refused growth, and after any number of commits beside a full budget, can
// succeed. Cluster map damage throws XKVT with the consistency code; space and
// file errors are returned as HRESULTs, except during StoreMap and CommitRoot,
// which throw them as XKVT.
#pragma once

#include "base/storage/ClusterMap.h"
#include "base/storage/Element.h"
#include "platform/hostapi/ComRef.h"

#include <objidl.h>

#include <mutex>

class StorageAllocator
{
public:
    // A fresh header and map over the lock bytes (a reference is held); nothing
    // is written before the first commit.
    explicit StorageAllocator(ILockBytes* lockBytes);
    ~StorageAllocator();
    StorageAllocator(const StorageAllocator&) = delete;
    StorageAllocator& operator=(const StorageAllocator&) = delete;

    // A cluster taken out of the free list, near cluster i when possible; 0 when none, also
    // when the budget has no room for it.
    uint32_t AllocateNear(uint32_t i, bool preferGrow);
    // AllocateNear, then links the new cluster behind i.
    uint32_t AppendCluster(uint32_t i, bool preferGrow);
    // Extends the map to n entries; false when memory fails.
    bool GrowMap(uint32_t n);
    // Moves a cluster of a chain to the released list.
    void ReleaseCluster(uint32_t c);

    // Grows or shrinks the chain behind end by delta bytes; end follows.
    HRESULT ResizeChain(int64_t delta, ClusterPosition& end);
    // Moves pos along its chain by delta bytes, extending the chain and end when
    // it passes the end.
    HRESULT Advance(ClusterPosition& pos, const ClusterPosition& start, ClusterPosition& end, int64_t delta);
    // Move bytes between buffer and file from pos to at most the end of its cluster.
    HRESULT ReadChunk(ClusterPosition& pos, void* buffer, uint32_t count, uint32_t* done);
    HRESULT WriteChunk(ClusterPosition& pos, const void* buffer, uint32_t count, uint32_t* done);

    // The element's first cluster, taken when it has none; STG_E_MEDIUMFULL when the
    // budget has no room for it.
    HRESULT EnsureFirstCluster(Element& element);
    // S_OK when the file's budget (StorageFormat::kMaxFileClusters clusters for its
    // elements, tables included) has room for element to grow to size bytes, or
    // when it does not grow; else STG_E_MEDIUMFULL, so that a stream's growth
    // beyond the budget is refused before anything changes (a first cluster is
    // refused as it is taken).
    HRESULT CheckRoomToGrow(const Element& element, int64_t size) const;
    // Before writing at pos: moves a cluster of the committed state to a new one.
    HRESULT CopyOnWrite(Element& element, ClusterPosition& pos);
    // Reads up to count bytes before the element's end; never allocates.
    HRESULT ReadElement(Element& element, ClusterPosition& pos, void* buffer, uint32_t count, uint32_t* done);
    // Writes count bytes at pos chunk by chunk, copy-on-write first; the size
    // follows a position beyond it. A position {0, 0} starts at the element's start.
    HRESULT WriteElement(Element& element, ClusterPosition& pos, const void* buffer, uint32_t count,
                         uint32_t* done);
    // Sets the element's size (a stream's SetSize without its position).
    HRESULT ResizeElement(Element& element, int64_t size);
    // Gives back the whole chain of an element that is being destroyed.
    void ReleaseElement(Element& element);
    // Frees at once the chain of an element that no commit has named (a table
    // whose writing failed); the element has no cluster afterwards.
    void DiscardElement(Element& element) noexcept;
    // Gives back the chain of a storage's table: at once when it was written after
    // the last root commit, which cannot name it, else with the next root commit.
    void GiveBackTable(Element& owner);
    // The root commits made so far.
    uint64_t Switches() const noexcept { return mSwitches; }
    // After the element's data were committed: no cluster copied, committed end = end.
    static void MarkCommitted(Element& element) noexcept;

    // While one lives, clusters taken for element tables may come from the commit's
    // reserve. The outermost scope of a commit sets its limit, so that the tables of
    // a whole tree share one reserve.
    class CommitScope
    {
    public:
        explicit CommitScope(StorageAllocator& allocator) noexcept : mAllocator(allocator)
        {
            if (mAllocator.mCommitting++ == 0)
                mAllocator.SetCommitLimit();
        }
        ~CommitScope() { --mAllocator.mCommitting; }
        CommitScope(const CommitScope&) = delete;
        CommitScope& operator=(const CommitScope&) = delete;

    private:
        StorageAllocator& mAllocator;
    };

    // Writes the cluster map for the current copy (during a root commit).
    void StoreMap();
    // The header part of committing the root; the element tables are written before.
    void CommitRoot(DWORD flags);

    ClusterMap& Map() noexcept { return mMap; }
    const RootStorageInfo& Header() const noexcept { return mHeader; }
    Element& RootElement() noexcept { return mRoot; }
    ILockBytes* LockBytes() const noexcept { return mLockBytes.Get(); }
    std::recursive_mutex& Mutex() noexcept { return mMutex; }
    bool TrimPending() const noexcept { return mTrim; }

    // The clusters in chains or released, apart from the places of the stored map's copies.
    int64_t ElementClusters() const noexcept;

private:
    // What elements may hold during the commit that begins.
    void SetCommitLimit() noexcept;
    // Room in the budget (or, during a commit, in its reserve) for one more cluster.
    bool HasRoom() const noexcept;
    // What taking a cluster failed with: the budget, or no cluster to be had.
    HRESULT NoClusterResult() const noexcept;
    // Takes a run of consecutive free clusters for a place of the stored map, growing
    // the map when the free list has none, and chains it; size receives its length.
    uint32_t TakeMapPlace(uint32_t& size);
    HRESULT WriteAll(int64_t offset, const void* data, uint32_t count);
    HRESULT ReadCluster(uint32_t cluster, void* buffer, uint32_t count);
    uint32_t StepToNext(ClusterPosition& pos, bool append);

    ClusterMap mMap;
    RootStorageInfo mHeader;
    Element mRoot;
    ComRef<ILockBytes> mLockBytes;
    std::recursive_mutex mMutex;
    bool mTrim = false;
    int mCommitting = 0;
    int64_t mCommitLimit = 0; // what elements may hold during the commit under way
    uint64_t mSwitches = 0;
    // Clusters of each copy's place (a place may be longer than its map).
    uint32_t mPlaceClusters[2] = {0, 0};
    // Once the map may grow to its largest, the place the next copy moves to, taken
    // while there is room for it; 0 while none is kept.
    uint32_t mSparePlace = 0;
    uint32_t mSpareClusters = 0;
};
