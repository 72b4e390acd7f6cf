// The bytes of the compound file on disk: header, cluster map entries, element
// records and positions inside a chain. All integers are little-endian.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace StorageFormat {

inline constexpr uint32_t kClusterShift = 15;
inline constexpr uint32_t kClusterSize = 1u << kClusterShift; // 32768
inline constexpr uint32_t kClusterMask = kClusterSize - 1;
inline constexpr uint32_t kEntriesPerCluster = kClusterSize / 8; // 4096
inline constexpr uint32_t kFirstCluster = 2;                     // 0 and 1 are list heads
inline constexpr int64_t kFirstClusterOffset = 512;
inline constexpr int32_t kFormatVersion = 29;
inline constexpr uint32_t kCreationFlags = 0x4000000F; // low byte: cluster shift
inline constexpr DWORD kRootOpenMode =
    STGM_DELETEONRELEASE | STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
inline constexpr uint32_t kMaxClusters = 0x80000000u; // cluster numbers stay below 2^31
inline constexpr uint32_t kMaxElements = 1024;        // per storage
inline constexpr uint32_t kMaxNameUnits = 31;
// The largest stream: 64 GiB, 2^21 clusters, whose entries take 16 MiB of
// cluster map. Larger sizes are refused with STG_E_MEDIUMFULL before the map
// grows: the whole map lives in memory and is written at every root commit.
inline constexpr int64_t kMaxStreamSize = int64_t{1} << 36;
// The whole file's budget: its elements hold at most 2^22 clusters (128 GiB: two
// largest streams), counting what they gave back before the next commit. Every
// cluster an element takes counts: data, first clusters, copies of committed
// clusters, element tables. Growth beyond it is refused with STG_E_MEDIUMFULL.
// A commit needs room of its own beside a full budget: the element tables it
// writes may take kTableReserve clusters beyond the budget, or beyond what the
// elements held as it began where that is more, so that every commit has its whole
// reserve. What it takes stays counted: streams grow again only once room was
// given back. What elements hold once a commit is through (what they gave back is
// then free) exceeds the budget by at most kMaxOverBudget; a commit that would
// leave more fails until room is given back, which it may use before its switch
// frees it. The stored map's two copies (and the place kept for the next one) lie
// outside the elements' count. The map grows for elements only up to
// kElementMapLimit entries, so that beyond it the copies always find consecutive
// room; it never holds more than kMaxMapEntries (about 32 MiB), whose copy takes
// kMaxMapClusters clusters.
inline constexpr uint32_t kMaxFileClusters = 1u << 22;
inline constexpr uint32_t kTableReserve = 1000;
inline constexpr uint32_t kMaxOverBudget = 4 * kTableReserve;
inline constexpr uint32_t kElementMapLimit = kMaxFileClusters + 2 * kEntriesPerCluster;
inline constexpr uint32_t kMapReserve = 4 * kEntriesPerCluster;
inline constexpr uint32_t kMaxMapEntries = kMaxFileClusters + kMapReserve;
inline constexpr uint32_t kMaxMapClusters = (kMaxMapEntries + kEntriesPerCluster - 1) / kEntriesPerCluster;
static_assert(kMaxOverBudget + kTableReserve + 2 + 3 * kMaxMapClusters <= kElementMapLimit - kMaxFileClusters,
              "elements beyond the budget and a commit's reserve fit beside three map places");
inline constexpr int64_t kPreferGrowOffset = 0x500000; // beyond 5 MiB, grow at the end
// The two fixed words of the root header (offsets 136 and 140).
inline constexpr int32_t kHeaderFixed136 = 0x20000;
inline constexpr int64_t kHeaderFixed140 = 0x7FFFFFFF;
inline constexpr HRESULT kConsistencyError = static_cast<HRESULT>(0xA0048210u);

inline constexpr wchar_t kSignature[] = L"Kelvortronics Compound File";
inline constexpr wchar_t kRootName[] = L"KVTRootStorage";

inline constexpr uint32_t kTypeStorage = 1; // STGTY_STORAGE
inline constexpr uint32_t kTypeStream = 2;  // STGTY_STREAM

// True when an open mode (grfMode) asks for write access.
constexpr bool HasWriteAccess(DWORD grfMode) noexcept
{
    const DWORD access = grfMode & 3;
    return access == STGM_WRITE || access == STGM_READWRITE;
}

// Byte offset of cluster n in the file.
constexpr int64_t ClusterOffset(uint32_t n) noexcept
{
    return kFirstClusterOffset + static_cast<int64_t>(n - kFirstCluster) * kClusterSize;
}

// Smallest multiple of the cluster size not below size.
constexpr int64_t RoundUpToCluster(int64_t size) noexcept
{
    return (size + kClusterMask) & ~static_cast<int64_t>(kClusterMask);
}

} // namespace StorageFormat

// One entry of the cluster map; the same 8 bytes in memory and on disk.
struct ClusterEntry
{
    static constexpr uint32_t kFreeBit = 0x80000000u;

    uint32_t next; // following cluster of the chain, 0 at the end
    uint32_t prev; // bit 31: free; bits 0..30: preceding cluster, 0 for the first

    bool IsFree() const noexcept { return (prev & kFreeBit) != 0; }
    uint32_t Prev() const noexcept { return prev & ~kFreeBit; }
};
static_assert(sizeof(ClusterEntry) == 8);

// A place inside a chain. Bit 31 of the cluster says that the offset lies
// exactly at the end of that cluster: the next byte belongs to the next one.
struct ClusterPosition
{
    static constexpr uint32_t kAtClusterEnd = 0x80000000u;

    int64_t offset;
    uint32_t cluster;
    uint32_t reserved;

    uint32_t Cluster() const noexcept { return cluster & ~kAtClusterEnd; }
    bool AtClusterEnd() const noexcept { return (cluster & kAtClusterEnd) != 0; }

    // Bytes of the current cluster that lie before the offset.
    uint32_t Fill() const noexcept
    {
        return AtClusterEnd() ? StorageFormat::kClusterSize
                              : static_cast<uint32_t>(offset & StorageFormat::kClusterMask);
    }

    // The end of a chain of size bytes whose last cluster is last.
    static ClusterPosition EndAt(int64_t size, uint32_t last) noexcept
    {
        const bool atEnd = size > 0 && (size & StorageFormat::kClusterMask) == 0;
        return ClusterPosition{size, last | (atEnd ? kAtClusterEnd : 0u), 0};
    }

    friend bool operator==(const ClusterPosition&, const ClusterPosition&) = default;
};
static_assert(sizeof(ClusterPosition) == 16);

// The 160-byte element record.
struct ElementRecord
{
    wchar_t name[32];      // at most 31 units, NUL-terminated, zero-filled
    ClusterPosition start; // {0, first cluster}; cluster 0 while it owns none
    ClusterPosition end;   // {size, cluster of the last byte}
    FILETIME modified;
    FILETIME created;
    FILETIME accessed;
    CLSID clsid;
    uint32_t reserved1;
    uint32_t type; // kTypeStorage or kTypeStream
    uint8_t reserved2[16];
};
static_assert(sizeof(wchar_t) == 2);
static_assert(sizeof(ElementRecord) == 160);
static_assert(offsetof(ElementRecord, start) == 64);
static_assert(offsetof(ElementRecord, end) == 80);
static_assert(offsetof(ElementRecord, modified) == 96);
static_assert(offsetof(ElementRecord, clsid) == 120);
static_assert(offsetof(ElementRecord, type) == 140);

// The file header, bytes 0 to 503 (504 to 511 are never written).
#pragma pack(push, 4)
struct RootStorageInfo
{
    wchar_t signature[64];
    int32_t version;            // 29
    int32_t firstClusterOffset; // 512
    int32_t fixed136;           // 0x20000
    int64_t fixed140;           // 0x7FFFFFFF
    int32_t currentCopy;        // the copy of the last completed commit
    int32_t clusterShift;       // 15
    int32_t mapEntries[2];      // entries of the stored map, per copy
    int32_t mapCheck[2];        // -entries, per copy
    int32_t mapFirst[2];        // first cluster of the stored map, per copy
    int32_t reserved180;
    ElementRecord root[2];
};
#pragma pack(pop)
static_assert(sizeof(RootStorageInfo) == 504);
static_assert(offsetof(RootStorageInfo, version) == 128);
static_assert(offsetof(RootStorageInfo, fixed140) == 140);
static_assert(offsetof(RootStorageInfo, currentCopy) == 148);
static_assert(offsetof(RootStorageInfo, clusterShift) == 152);
static_assert(offsetof(RootStorageInfo, mapEntries) == 156);
static_assert(offsetof(RootStorageInfo, mapCheck) == 164);
static_assert(offsetof(RootStorageInfo, mapFirst) == 172);
static_assert(offsetof(RootStorageInfo, root) == 184);

namespace StorageFormat {

// A fresh header: signature, fixed values, copy 0, no stored map, both root copies zero.
RootStorageInfo NewHeader() noexcept;

// Throws the consistency error unless the entry count recorded for copy is a
// non-negative multiple of the entries per cluster with a matching check.
void CheckMapEntries(const RootStorageInfo& header, int copy);

// Throws XKVT with the consistency code and the given text.
[[noreturn]] void ThrowCorrupt(const wchar_t* text);

} // namespace StorageFormat
