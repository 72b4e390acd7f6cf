// Space management of one compound file: the cluster map, the header with its
// two root copies, allocation that keeps chains contiguous, copy-on-write that
// keeps the last committed state intact, and the header part of a commit.
//
// One allocator per file, shared by all its storages and streams; every call
// runs under Mutex(). The map never grows beyond StorageFormat::kMaxMapEntries:
// beyond it no cluster can be had. Cluster map damage throws XKVT with the consistency code;
// space and file errors are returned as HRESULTs, except during StoreMap and
// CommitRoot, which throw them as XKVT.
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

    // A cluster taken out of the free list, near cluster i when possible; 0 when none.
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

    // The element's first cluster, taken when it has none.
    HRESULT EnsureFirstCluster(Element& element);
    // S_OK when the file's budget (StorageFormat::kMaxFileClusters clusters for its
    // elements, tables included) has room for element to grow to size bytes, or
    // when it does not grow; else STG_E_MEDIUMFULL, so that a stream's growth
    // beyond the budget is refused before anything changes.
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
    // After the element's data were committed: no cluster copied, committed end = end.
    static void MarkCommitted(Element& element) noexcept;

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

private:
    // The clusters in chains or released, apart from those of the stored map's two copies.
    int64_t ElementClusters() const noexcept;
    HRESULT WriteAll(int64_t offset, const void* data, uint32_t count);
    HRESULT ReadCluster(uint32_t cluster, void* buffer, uint32_t count);
    uint32_t StepToNext(ClusterPosition& pos, bool append);

    ClusterMap mMap;
    RootStorageInfo mHeader;
    Element mRoot;
    ComRef<ILockBytes> mLockBytes;
    std::recursive_mutex mMutex;
    bool mTrim = false;
};
