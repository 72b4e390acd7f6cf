/*
 * Runs the cluster chains and the header of a storage file so that the last commit stays readable
 * until the next one is complete. Writes go from WriteElement through CopyOnWrite and WriteChunk
 * to the lock bytes, taking clusters from AllocateNear, which checks the budget first. Clusters
 * given up by committed data wait on the map's released list, and CommitRoot frees them after it
 * has switched the header to the new copy. StoreMap runs inside CommitRoot, before the header is
 * written, because it fills in the header fields that locate the map. The map, the in-memory
 * header and the mTrim and mSwitches members are the state these steps share.
 */
#include "base/storage/StorageAllocator.h"

#include "base/XKVT.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

using namespace StorageFormat;

namespace {
constexpr uint32_t kAtEnd = ClusterPosition::kAtClusterEnd;
constexpr DWORD kCommitToCacheOnly = STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE;

// End of the cluster that pos lies in, plus passed more clusters: where a walk
// stops when no further cluster can be had.
int64_t ReachedOffset(const ClusterPosition& pos, int64_t passed)
{
    // Integer division finds the cluster. A position flagged as at the cluster end already has
    // that end as its offset, so nothing is added: offset 2 * kClusterSize with the flag and
    // passed 0 gives 2 * kClusterSize, while one byte less without the flag gives the same.
    return kClusterSize * (pos.offset / kClusterSize + (pos.AtClusterEnd() ? 0 : 1) + passed);
}

// The clusters a place of the stored map takes for a map of count entries. Once the map may
// grow to its largest, a place takes the largest map's clusters: it never has to move again,
// when free room may lie scattered.
uint32_t PlaceClusters(uint32_t count)
{
    if (count > kMaxMapEntries / 2)
        return kMaxMapClusters;
    // Rounds up: kEntriesPerCluster entries take one cluster, one entry more takes two.
    return (count + kEntriesPerCluster - 1) / kEntriesPerCluster;
}
} // namespace

StorageAllocator::StorageAllocator(ILockBytes* lockBytes)
    : mHeader(NewHeader()), mRoot(kRootName, kTypeStorage), mLockBytes(lockBytes)
{
    CheckMapEntries(mHeader, mHeader.currentCopy);
    // The check word is the negated entry count; StoreMap keeps the same pairing whenever it
    // records a map.
    mHeader.mapEntries[0] = static_cast<int32_t>(kEntriesPerCluster);
    mHeader.mapCheck[0] = -static_cast<int32_t>(kEntriesPerCluster);
    if (!GrowMap(kEntriesPerCluster))
        throw XKVT(STG_E_INSUFFICIENTMEMORY);
    // Both flags are set so that the first CommitRoot writes a complete file even if nothing was
    // stored in it.
    mMap.changed = true;
    mRoot.openMode = kRootOpenMode;
    mRoot.changed = true;
}

StorageAllocator::~StorageAllocator() = default;

bool StorageAllocator::GrowMap(uint32_t n)
{
    return mMap.Grow(n);
}

int64_t StorageAllocator::ElementClusters() const noexcept
{
    // The places of both map copies and the spare are in use in the map but are not charged to the
    // elements. mPlaceClusters and mSpareClusters must therefore follow every change of a place,
    // or the budget drifts.
    const int64_t places = int64_t{mPlaceClusters[0]} + mPlaceClusters[1] + mSpareClusters;
    return int64_t{mMap.InUse()} - places;
}

void StorageAllocator::SetCommitLimit() noexcept
{
    const int64_t held = ElementClusters();
    // What was given back since the last switch becomes free with the next one.
    const int64_t keptAfter = int64_t{kMaxFileClusters} + kMaxOverBudget + mMap.ReleasedCount();
    // The reserve is added to what is held or to the budget, whichever is larger, so a file
    // already over its budget still gets room for its tables. The second bound keeps what remains
    // after the switch, once the released clusters are free, within kMaxOverBudget of the budget.
    mCommitLimit = std::min(std::max<int64_t>(held, kMaxFileClusters) + kTableReserve, keptAfter);
}

bool StorageAllocator::HasRoom() const noexcept
{
    return ElementClusters() < (mCommitting > 0 ? mCommitLimit : int64_t{kMaxFileClusters});
}

HRESULT StorageAllocator::NoClusterResult() const noexcept
{
    // With room left in the budget the cause must be that no cluster could be had from the map,
    // which is reported as lack of memory.
    return HasRoom() ? STG_E_INSUFFICIENTMEMORY : STG_E_MEDIUMFULL;
}

HRESULT StorageAllocator::CheckRoomToGrow(const Element& element, int64_t size) const
{
    // An element with a first cluster holds at least that one.
    const int64_t held = element.start.cluster == 0
                             ? 0
                             : std::max<int64_t>(1, RoundUpToCluster(element.end.offset) / kClusterSize);
    // Counts whole clusters, so growth inside the last cluster costs nothing: an empty element
    // that has its first cluster may grow to kClusterSize bytes with more = 0, while one without a
    // cluster needs 1.
    const int64_t more = RoundUpToCluster(size) / kClusterSize - held;
    if (more <= 0)
        return S_OK;
    return more <= int64_t{kMaxFileClusters} - ElementClusters() ? S_OK : STG_E_MEDIUMFULL;
}

uint32_t StorageAllocator::AllocateNear(uint32_t i, bool preferGrow)
{
    if (!HasRoom())
        return 0;
    const uint32_t count = mMap.Count();
    // Tries the direct successor first, since it keeps the chain contiguous. An i of 0 means there
    // is no neighbour to stay close to, and the search goes straight to the head of the free list.
    if (i != 0 && i < count - 1 && mMap.Entry(i + 1).IsFree()) {
        mMap.TakeFree(i + 1);
        return i + 1;
    }
    if (i != 0) {
        // The window runs from i - 8 to i + 7 and never reaches entry 0, as 0 stands for "no
        // cluster": i = 20 searches 12 to 27, i = 5 searches 1 to 12. The 64-bit sum keeps i + 8
        // from wrapping.
        const uint32_t first = i <= 8 ? 1 : i - 8;
        const uint32_t limit = std::min<uint64_t>(count, uint64_t{i} + 8);
        for (uint32_t n = first; n < limit; ++n) {
            if (mMap.Entry(n).IsFree()) {
                mMap.TakeFree(n);
                return n;
            }
        }
    }
    // When i is the map's last entry, growing the map makes i + 1 available and the chain stays
    // contiguous. This is done on request only, because it enlarges the map although free clusters
    // may exist elsewhere.
    if (preferGrow && i != 0 && i == count - 1 && uint64_t{count} + kEntriesPerCluster <= kElementMapLimit &&
        GrowMap(count + kEntriesPerCluster) && mMap.Entry(i + 1).IsFree()) {
        mMap.TakeFree(i + 1);
        return i + 1;
    }
    return mMap.TakeFreeHead(kElementMapLimit);
}

uint32_t StorageAllocator::AppendCluster(uint32_t i, bool preferGrow)
{
    mMap.Entry(i); // in range before anything is taken
    const uint32_t n = AllocateNear(i, preferGrow);
    if (n == 0)
        return 0;
    mMap.changed = true;
    // i must be the last cluster of its chain: its next link is overwritten and the new entry ends
    // the chain, so whatever followed i would be cut off.
    mMap.Entry(i).next = n;
    mMap.Entry(n) = ClusterEntry{0, i};
    return n;
}

void StorageAllocator::ReleaseCluster(uint32_t c)
{
    mMap.Release(c);
}

HRESULT StorageAllocator::ResizeChain(int64_t delta, ClusterPosition& end)
{
    if (delta == 0)
        return S_OK;
    int64_t size = 0;
    if (__builtin_add_overflow(end.offset, delta, &size) || size < 0)
        return STG_E_INVALIDFUNCTION;
    if (end.Cluster() == 0)
        return E_FAIL;
    // The number of clusters to add or, when negative, to give back; the shift rounds down. With
    // 10 bytes in the last cluster, delta = kClusterSize gives 1, and delta = -10 gives -1, since
    // an emptied cluster is not kept behind a full one. A delta of 0 on an empty cluster would
    // also give -1, hence the early return.
    const int64_t k = (delta + static_cast<int64_t>(end.Fill()) - 1) >> kClusterShift;
    uint32_t last = end.Cluster();
    HRESULT hr = S_OK;
    if (k < 0) {
        mTrim = true;
        for (int64_t i = 0; i < -k; ++i) {
            const uint32_t prev = mMap.ChainPrev(last);
            // The first cluster of a chain is never released here, even at size 0. ResizeElement
            // and ReleaseElement release it themselves, because they also have to clear the
            // element's start.
            if (prev == 0)
                break;
            ReleaseCluster(last);
            last = prev;
        }
    } else {
        for (int64_t i = 0; i < k; ++i) {
            const uint32_t next = AppendCluster(last, false);
            if (next == 0) {
                // The clusters obtained so far stay in the chain, and the size becomes the end of
                // the last one, so the caller sees partial growth together with the error.
                size = ReachedOffset(end, i);
                hr = STG_E_MEDIUMFULL;
                break;
            }
            last = next;
        }
    }
    end = ClusterPosition::EndAt(size, last);
    return hr;
}

HRESULT StorageAllocator::Advance(ClusterPosition& pos, const ClusterPosition& start, ClusterPosition& end,
                                  int64_t delta)
{
    int64_t target = 0;
    if (__builtin_add_overflow(pos.offset, delta, &target))
        return STG_E_INVALIDPOINTER;
    // The two known positions are copied without walking the chain, which also serves a seek to
    // the start or end when pos has no cluster yet.
    if (target == end.offset) {
        pos = end;
        return S_OK;
    }
    if (target == start.offset) {
        pos = start;
        return S_OK;
    }
    if (target < 0)
        return STG_E_INVALIDPOINTER;
    if (pos.Cluster() == 0)
        return E_FAIL;
    // A target on a cluster boundary stays at the end of the cluster before it,
    // as the end of a chain does, so that no empty cluster is chained behind it.
    const bool boundary = (target & kClusterMask) == 0;
    const int64_t fill = pos.Fill();
    // Counts the cluster borders to cross. From offset 0, delta = kClusterSize gives 0 steps, as a
    // boundary target stays in the cluster before it; delta = kClusterSize + 1 gives 1.
    const int64_t steps = (delta + fill - (boundary ? 1 : 0)) >> kClusterShift;
    uint32_t c = pos.Cluster();
    // Each link followed is reported to the guard, since a damaged map could link a chain into a
    // circle. A cluster appended here ends its chain, so it needs no such step.
    ClusterMap::WalkGuard guard(mMap);
    if (steps < 0) {
        for (int64_t i = 0; i < -steps; ++i) {
            guard.Step();
            c = mMap.ChainPrev(c);
            if (c == 0)
                StorageFormat::ThrowCorrupt(L"Position lies outside its cluster chain");
        }
    } else {
        for (int64_t i = 0; i < steps; ++i) {
            uint32_t next = mMap.ChainNext(c);
            if (next != 0)
                guard.Step();
            else if ((next = AppendCluster(c, false)) == 0) {
                // Out of clusters: pos stops at the end of the last cluster reached, and end
                // follows if that lies beyond it, so the clusters already appended count towards
                // the size.
                pos = ClusterPosition{ReachedOffset(pos, i), c | kAtEnd, 0};
                if (pos.offset > end.offset)
                    end = pos;
                return STG_E_MEDIUMFULL;
            }
            c = next;
        }
    }
    pos = ClusterPosition{target, c | (boundary ? kAtEnd : 0u), 0};
    if (pos.offset > end.offset)
        end = pos;
    return S_OK;
}

uint32_t StorageAllocator::StepToNext(ClusterPosition& pos, bool append)
{
    uint32_t next = mMap.ChainNext(pos.Cluster());
    if (next == 0 && append)
        next = AppendCluster(pos.Cluster(), pos.offset > kPreferGrowOffset);
    if (next != 0)
        pos.cluster = next;
    return next;
}

HRESULT StorageAllocator::ReadChunk(ClusterPosition& pos, void* buffer, uint32_t count, uint32_t* done)
{
    *done = 0;
    if (pos.Cluster() == 0)
        return E_FAIL;
    // S_FALSE means that the chain ends here; ReadElement passes it on with the bytes read until
    // then.
    if (pos.AtClusterEnd() && StepToNext(pos, false) == 0)
        return S_FALSE;
    const uint32_t within = static_cast<uint32_t>(pos.offset & kClusterMask);
    const uint32_t n = std::min(count, kClusterSize - within);
    ULONG read = 0;
    ULARGE_INTEGER at;
    at.QuadPart = static_cast<uint64_t>(ClusterOffset(pos.Cluster()) + within);
    const HRESULT hr = mLockBytes->ReadAt(at, buffer, n, &read);
    if (FAILED(hr)) {
        // A failed read that still delivered bytes moves pos and reports them in done along with
        // the error. A count of 0 would end in E_FAIL below, so callers sort it out first.
        if (read == 0)
            return hr;
    } else if (read < n) {
        // The cluster is chained but lies beyond what was ever written to the
        // file: its bytes read as zeros.
        std::memset(static_cast<char*>(buffer) + read, 0, n - read);
        read = n;
    }
    if (read == 0)
        return E_FAIL;
    pos.offset += read;
    // On a border the position stays with the cluster just finished and is flagged; the next chunk
    // steps on. A write that ends exactly on a border thus appends no empty cluster.
    if ((pos.offset & kClusterMask) == 0)
        pos.cluster |= kAtEnd;
    *done = read;
    return FAILED(hr) ? hr : S_OK;
}

HRESULT StorageAllocator::WriteChunk(ClusterPosition& pos, const void* buffer, uint32_t count, uint32_t* done)
{
    *done = 0;
    if (pos.Cluster() == 0)
        return E_FAIL;
    // The chain is extended only when there is a byte to write behind its end, and the failure is
    // told apart as full budget or missing memory.
    if (pos.AtClusterEnd() && StepToNext(pos, true) == 0)
        return NoClusterResult();
    const uint32_t within = static_cast<uint32_t>(pos.offset & kClusterMask);
    const uint32_t n = std::min(count, kClusterSize - within);
    ULONG written = 0;
    ULARGE_INTEGER at;
    at.QuadPart = static_cast<uint64_t>(ClusterOffset(pos.Cluster()) + within);
    const HRESULT hr = mLockBytes->WriteAt(at, buffer, n, &written);
    // A short write with some progress is not an error here: done tells how far it came, and
    // WriteElement loops for the rest.
    if (written == 0)
        return FAILED(hr) ? hr : E_FAIL;
    pos.offset += written;
    if ((pos.offset & kClusterMask) == 0)
        pos.cluster |= kAtEnd;
    *done = written;
    return FAILED(hr) ? hr : S_OK;
}

HRESULT StorageAllocator::EnsureFirstCluster(Element& element)
{
    if (element.start.cluster != 0)
        return S_OK;
    const uint32_t c = AllocateNear(0, false);
    if (c == 0)
        return NoClusterResult();
    // The committed end is set to offset 0, so CopyOnWrite treats none of this new cluster as
    // committed and writes go straight into it.
    element.start = element.end = element.committedEnd = ClusterPosition{0, c, 0};
    return S_OK;
}

HRESULT StorageAllocator::ReadCluster(uint32_t cluster, void* buffer, uint32_t count)
{
    ULONG read = 0;
    ULARGE_INTEGER at;
    at.QuadPart = static_cast<uint64_t>(ClusterOffset(cluster));
    const HRESULT hr = mLockBytes->ReadAt(at, buffer, count, &read);
    if (FAILED(hr))
        return hr;
    if (read < count) // never written: zeros
        std::memset(static_cast<char*>(buffer) + read, 0, count - read);
    return S_OK;
}

HRESULT StorageAllocator::CopyOnWrite(Element& element, ClusterPosition& pos)
{
    // Bytes at or behind the committed end belong to no commit and are written in place, even in a
    // cluster shared with committed bytes: with a committed end of 100, a write at 100 stays,
    // while a write at 40 moves the cluster.
    if (pos.offset >= element.committedEnd.offset || pos.Cluster() == 0)
        return S_OK;
    if (pos.AtClusterEnd()) {
        // The byte to write lies in the next cluster; past the chain's end a new
        // one is appended, which is not part of the committed state.
        if (mMap.ChainNext(pos.Cluster()) == 0)
            return S_OK;
        StepToNext(pos, false);
    }
    const uint32_t old = pos.Cluster();
    // This cluster is already a copy made since the last commit, so writing into it cannot touch
    // committed data.
    if (element.copiedClusters.Contains(old))
        return S_OK;

    const int64_t begin = pos.offset & ~static_cast<int64_t>(kClusterMask);
    // Only bytes before the element's current end are worth copying: with the end 100 bytes into
    // this cluster keep is 100, and with the end before it keep is 0 and both the read and the
    // copy are skipped.
    const uint32_t keep =
        static_cast<uint32_t>(std::clamp<int64_t>(element.end.offset - begin, 0, kClusterSize));
    std::unique_ptr<char[]> saved;
    try {
        saved.reset(new char[kClusterSize]);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    HRESULT hr = keep ? ReadCluster(old, saved.get(), keep) : S_OK;
    if (FAILED(hr))
        return hr;
    const uint32_t fresh = AllocateNear(0, false);
    if (fresh == 0)
        return NoClusterResult();
    // The copy is written before the chain changes, so a failed write leaves
    // the live chain on the old cluster.
    if (keep && FAILED(hr = WriteAll(ClusterOffset(fresh), saved.get(), keep))) {
        // No chain or commit names the fresh cluster yet, so it goes straight to the free list
        // instead of waiting as released.
        mMap.PushFree(fresh);
        return hr;
    }

    const uint32_t prev = mMap.ChainPrev(old);
    const uint32_t next = mMap.ChainNext(old);
    // The copy takes over both links of the old cluster. The element's start, its end and pos may
    // name the old cluster too and are redirected, keeping their at-end flags; otherwise they
    // would go on pointing into committed data.
    mMap.Entry(fresh) = ClusterEntry{next, prev};
    if (prev != 0)
        mMap.Entry(prev).next = fresh;
    else
        element.start.cluster = fresh;
    if (next != 0)
        mMap.Entry(next).prev = fresh;
    if (element.end.Cluster() == old)
        element.end.cluster = fresh | (element.end.cluster & kAtEnd);
    // The old cluster is still part of the last commit, so it is released rather than freed:
    // reusing it before the switch would destroy the state that the file falls back on.
    mMap.AppendReleased(old);
    element.copiedClusters.Insert(fresh);
    pos.cluster = fresh | (pos.cluster & kAtEnd);
    return S_OK;
}

HRESULT StorageAllocator::ReadElement(Element& element, ClusterPosition& pos, void* buffer, uint32_t count,
                                      uint32_t* done)
{
    *done = 0;
    if (pos.Cluster() == 0) {
        if (pos.offset != 0)
            return E_FAIL;
        pos = element.start;
    }
    if (pos.offset >= element.end.offset || count == 0)
        return S_OK;
    // Limits the read to the element's size; a chain can hold more room than that, and those bytes
    // are not element data.
    const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(count, element.end.offset - pos.offset));
    while (*done < n) {
        uint32_t chunk = 0;
        const HRESULT hr = ReadChunk(pos, static_cast<char*>(buffer) + *done, n - *done, &chunk);
        *done += chunk;
        if (hr != S_OK)
            return hr;
    }
    return S_OK;
}

HRESULT StorageAllocator::WriteElement(Element& element, ClusterPosition& pos, const void* buffer,
                                       uint32_t count, uint32_t* done)
{
    *done = 0;
    if (count == 0)
        return S_OK;
    HRESULT hr = EnsureFirstCluster(element);
    if (FAILED(hr))
        return hr;
    if (pos.Cluster() == 0) {
        if (pos.offset != 0)
            return E_FAIL;
        pos = element.start;
    }
    while (*done < count) {
        // Repeated for each chunk, because a chunk stays within one cluster and the next one may
        // again be committed. It must come before WriteChunk, which writes to whatever cluster pos
        // names.
        if (FAILED(hr = CopyOnWrite(element, pos)))
            break;
        uint32_t chunk = 0;
        hr = WriteChunk(pos, static_cast<const char*>(buffer) + *done, count - *done, &chunk);
        *done += chunk;
        if (FAILED(hr))
            break;
    }
    // Also runs after a failure, so that bytes that did reach the file are counted in the size.
    if (*done != 0 && pos.offset > element.end.offset) {
        element.end = pos;
        element.changed = true;
    }
    return hr;
}

HRESULT StorageAllocator::ResizeElement(Element& element, int64_t size)
{
    if (size < 0)
        return STG_E_INVALIDFUNCTION;
    HRESULT hr = EnsureFirstCluster(element);
    if (FAILED(hr))
        return hr;
    const int64_t old = element.end.offset;
    if (size != old)
        hr = ResizeChain(size - old, element.end);
    const int64_t reached = element.end.offset;
    if (reached != old && element.committedEnd.offset >= reached) {
        // ResizeChain kept the first cluster, so it is released here and the element ends up
        // without any; the next write takes a new one.
        if (reached == 0) {
            ReleaseCluster(element.start.cluster);
            element.start = element.end = ClusterPosition{};
        }
        // The cluster that now holds the end still carries committed bytes
        // behind it: writes there up to the old committed end must copy it
        // first, so only the clusters given back stop counting as committed.
        const int64_t committed = std::min(element.committedEnd.offset, RoundUpToCluster(reached));
        element.committedEnd = element.end;
        element.committedEnd.offset = committed;
    }
    element.changed = true;
    return hr;
}

void StorageAllocator::ReleaseElement(Element& element)
{
    if (element.start.cluster == 0)
        return;
    // Shrinking to 0 releases everything behind the first cluster, which follows on its own. Both
    // go to the released list, so the last commit can still be read until the next switch.
    ResizeChain(-element.end.offset, element.end);
    ReleaseCluster(element.start.cluster);
    element.start = element.end = element.committedEnd = ClusterPosition{};
    element.copiedClusters.Clear();
}

void StorageAllocator::DiscardElement(Element& element) noexcept
{
    // Walked cluster by cluster, without allocating: this runs where a commit failed,
    // also for want of memory.
    try {
        for (uint32_t c = element.start.Cluster(); c != 0;) {
            // The link is read before the cluster is pushed to the free list, as its entry no
            // longer belongs to this chain afterwards.
            const uint32_t next = mMap.ChainNext(c);
            mMap.PushFree(c);
            c = next;
        }
    } catch (const XKVT&) {
        // A damaged map keeps what it holds: nothing is freed that may be in use.
        KVT::LogLine(L"A discarded element's clusters stay taken: its chain in the map is damaged");
    }
    element.start = element.end = element.committedEnd = ClusterPosition{};
    element.copiedClusters.Clear();
}

void StorageAllocator::GiveBackTable(Element& owner)
{
    // An equal count means that no switch happened since the table was written, so the file's
    // current commit cannot refer to it and its clusters may be reused at once.
    if (owner.tableWrittenAfter == mSwitches)
        DiscardElement(owner);
    else
        ReleaseElement(owner);
}

void StorageAllocator::MarkCommitted(Element& element) noexcept
{
    element.committedOnce = true;
    // Clusters copied since the last commit are now committed themselves, so the next write must
    // copy them again; left in the set, they would be overwritten in place.
    element.copiedClusters.Clear();
    element.committedEnd = element.end;
}

HRESULT StorageAllocator::WriteAll(int64_t offset, const void* data, uint32_t count)
{
    ULONG written = 0;
    ULARGE_INTEGER at;
    at.QuadPart = static_cast<uint64_t>(offset);
    const HRESULT hr = mLockBytes->WriteAt(at, data, count, &written);
    if (FAILED(hr))
        return hr;
    return written == count ? S_OK : E_FAIL;
}

uint32_t StorageAllocator::TakeMapPlace(uint32_t& size)
{
    uint32_t runStart = 0;
    uint32_t runLength = 0;
    // Each round looks for a run of consecutive clusters and grows the map if there is none. The
    // need is worked out again every round, because a larger map may need a longer place.
    for (int round = 0;; ++round) {
        const uint32_t count = mMap.Count();
        const uint32_t need = PlaceClusters(count);
        runStart = 0;
        runLength = 0;
        for (uint32_t c : mMap.FreeList()) {
            if (runLength != 0 && c == runStart + runLength)
                ++runLength;
            else {
                runStart = c;
                runLength = 1;
            }
            if (runLength == need)
                break;
        }
        if (runLength >= need)
            break;
        if (round > 8)
            ThrowCorrupt(L"No room for the cluster map");
        // If the last run found touches the end of the map, new entries extend it and only the
        // missing part is requested: a run of 3 at the end with a need of 5 asks for 2 more.
        const bool atOldEnd = runLength != 0 && runStart + runLength == count;
        const uint64_t more = atOldEnd ? need - runLength : need;
        // The growth is cut to whole multiples of kEntriesPerCluster below. Since more is at least
        // 1, the sum is at least kEntriesPerCluster, so a round adds one block or more unless
        // kMaxMapEntries caps it.
        const uint64_t grow =
            kEntriesPerCluster - 1 + (4097 * more + kEntriesPerCluster - 1) / kEntriesPerCluster;
        const uint64_t entries =
            std::min<uint64_t>(count + grow / kEntriesPerCluster * kEntriesPerCluster, kMaxMapEntries);
        if (entries <= count || !GrowMap(static_cast<uint32_t>(entries)))
            throw XKVT(STG_E_INSUFFICIENTMEMORY);
    }
    // The whole run leaves the free list before any entry becomes a chain link. A run of 3 from 40
    // is then linked as 40 to 41 to 42, with 0 at both ends.
    for (uint32_t i = 0; i < runLength; ++i)
        mMap.TakeFree(runStart + i);
    for (uint32_t i = 0; i < runLength; ++i)
        mMap.Entry(runStart + i) =
            ClusterEntry{i + 1 < runLength ? runStart + i + 1 : 0, i ? runStart + i - 1 : 0};
    size = runLength;
    return runStart;
}

void StorageAllocator::StoreMap()
{
    const int copy = mHeader.currentCopy;
    uint32_t first = 0;
    if (mHeader.mapFirst[copy] != 0) {
        const uint32_t old = static_cast<uint32_t>(mHeader.mapFirst[copy]);
        const uint32_t need = PlaceClusters(mMap.Count());
        // The old place is reused only if its first need clusters are consecutive. Overwriting or
        // freeing it at once is possible because it belongs to the copy being prepared, not to the
        // one the file's copy word names.
        const auto chain = mMap.Chain(old);
        bool consecutive = chain.size() >= need;
        for (uint32_t i = 1; consecutive && i < need; ++i)
            consecutive = chain[i] == old + i;
        if (consecutive)
            first = old;
        else {
            // The header forgets the old place as it becomes free, so that a
            // failure before the new place is recorded leaves it naming nothing.
            mHeader.mapEntries[copy] = mHeader.mapCheck[copy] = mHeader.mapFirst[copy] = 0;
            mMap.FreeChain(old);
            mPlaceClusters[copy] = 0;
            mTrim = true;
        }
    }
    if (first == 0) {
        uint32_t size = 0;
        if (mSparePlace != 0 && mSpareClusters >= PlaceClusters(mMap.Count())) {
            first = mSparePlace;
            size = mSpareClusters;
            mSparePlace = mSpareClusters = 0;
        } else {
            first = TakeMapPlace(size);
        }
        // The place's real length is recorded, not the map's need, so that ElementClusters
        // subtracts exactly what was taken.
        mPlaceClusters[copy] = size;
    }
    // A map that may grow to its largest keeps the place the other copy moves to at the next
    // commit, taken now while there is room: later the room may lie scattered among streams.
    if (PlaceClusters(mMap.Count()) == kMaxMapClusters && mSparePlace == 0 &&
        mPlaceClusters[1 - copy] < kMaxMapClusters) {
        uint32_t size = 0;
        mSparePlace = TakeMapPlace(size);
        mSpareClusters = size;
    }
    // Read only now, because taking a place can grow the map. The stored map also describes its
    // own place, so no entry may change between here and the end of the writing.
    const uint32_t count = mMap.Count();
    mHeader.mapEntries[copy] = static_cast<int32_t>(count);
    mHeader.mapCheck[copy] = -static_cast<int32_t>(count);
    mHeader.mapFirst[copy] = static_cast<int32_t>(first);

    const auto* bytes = reinterpret_cast<const char*>(mMap.Data());
    const uint64_t total = uint64_t{count} * sizeof(ClusterEntry);
    uint32_t c = first;
    for (uint64_t done = 0; done < total; done += kClusterSize) {
        if (c == 0)
            ThrowCorrupt(L"Cluster map chain shorter than the map");
        const auto chunk = static_cast<uint32_t>(std::min<uint64_t>(kClusterSize, total - done));
        const HRESULT hr = WriteAll(ClusterOffset(c), bytes + done, chunk);
        if (FAILED(hr))
            throw XKVT(hr);
        c = mMap.ChainNext(c);
    }
    mMap.changed = false;
}

void StorageAllocator::CommitRoot(DWORD flags)
{
    // With neither the map nor the root changed, the file already holds this state and no switch
    // is made.
    if (!mMap.changed && !mRoot.changed)
        return;
    const int copy = mHeader.currentCopy;
    try {
        StoreMap();
        mHeader.root[copy] = mRoot.Record();
        const auto* header = reinterpret_cast<const char*>(&mHeader);
        constexpr uint32_t kTail = offsetof(RootStorageInfo, clusterShift);
        // The header behind the copy word is written first; it carries the new root record and map
        // location for a copy that the file does not name yet.
        HRESULT hr = WriteAll(kTail, header + kTail, sizeof(RootStorageInfo) - kTail);
        if (FAILED(hr))
            throw XKVT(hr);
        mRoot.changed = false;
        if (mTrim) {
            // Finds the last cluster that is not free: with 100 entries of which 60 to 99 are
            // free, the file is cut at the offset of cluster 60. The lower bound of kFirstCluster
            // keeps the header.
            uint32_t used = mMap.Count();
            while (used > 0 && mMap.Entry(used - 1).IsFree())
                --used;
            ULARGE_INTEGER size;
            size.QuadPart = static_cast<uint64_t>(ClusterOffset(std::max(used, kFirstCluster)));
            // Trimming only gives space back; the commit does not depend on it.
            if (SUCCEEDED(mLockBytes->SetSize(size)))
                mTrim = false;
        }
        // Everything the new copy refers to has to be on disk before the word that names it;
        // otherwise an interruption could leave a header pointing at data that never arrived.
        // Committing to the cache only gives up this ordering.
        if (!(flags & kCommitToCacheOnly) && FAILED(hr = mLockBytes->Flush()))
            throw XKVT(hr);
        // The switch: until the copy word is written, the previous commit stays current.
        constexpr uint32_t kSwitch = offsetof(RootStorageInfo, currentCopy);
        if (FAILED(hr = WriteAll(0, header, kSwitch)))
            throw XKVT(hr);
        const int32_t word = copy;
        if (FAILED(hr = WriteAll(kSwitch, &word, sizeof(word))))
            throw XKVT(hr);
        // From here on the file names the new state, so GiveBackTable treats tables written before
        // this point as committed.
        ++mSwitches;
    } catch (...) {
        // The switch was not made: the next commit must redo the whole header part.
        mMap.changed = true;
        mRoot.changed = true;
        throw;
    }
    // The word now names this commit; the next one prepares the other copy even
    // when the last flush fails, so that it never rewrites the state just named.
    mHeader.currentCopy = 1 - copy;
    // Released clusters may be reused only after the switch, since until then the previous commit
    // still named them.
    mMap.ReleasedToFree();
    // Moving released clusters to the free list is no reason for another commit, so an immediately
    // repeated CommitRoot returns at once.
    mMap.changed = false;
    if (!(flags & kCommitToCacheOnly)) {
        const HRESULT hr = mLockBytes->Flush();
        // The switch is already written and recorded when this throws, so the caller gets an error
        // although the in-memory state has moved on to the next copy.
        if (FAILED(hr))
            throw XKVT(hr);
    }
}
