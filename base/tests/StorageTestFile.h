// Reads the committed state of a compound file back from its bytes, the way a
// reader of the format would: header, the copy its switch names, the stored map
// and the chains. Damage throws the consistency error.
#pragma once

#include "base/storage/ClusterMap.h"

#include <cstring>
#include <vector>

namespace StorageTest {

// Turns the bytes of a compound file into its committed state and then serves element contents
// from it. ReadCommitted fills the struct: it validates the header, picks the copy, loads that
// copy's cluster map and checks the map's own chain. Data then follows an element's chain through
// that map, and Table decodes such data as element records. The struct only points at the file
// bytes, so the caller's vector must outlive it.
struct CommittedState
{
    const std::vector<uint8_t>* file = nullptr;
    RootStorageInfo header{};
    int copy = 0;
    ClusterMap map;

    const ElementRecord& Root() const { return header.root[copy]; }

    std::vector<uint8_t> Data(const ElementRecord& element) const
    {
        using namespace StorageFormat;
        std::vector<uint8_t> data;
        // Start cluster 0 means no chain at all, so the only size that fits it is 0.
        if (element.start.cluster == 0) {
            if (element.end.offset != 0)
                ThrowCorrupt(L"Element with data but no cluster");
            return data;
        }
        const auto chain = map.Chain(element.start.cluster);
        const int64_t size = element.end.offset;
        // An element that has a start cluster owns at least one cluster even at size 0. Otherwise
        // the size is rounded up, so kClusterSize + 1 bytes need a chain of exactly 2.
        const size_t needed = size == 0 ? 1 : static_cast<size_t>(RoundUpToCluster(size) / kClusterSize);
        if (size < 0 || chain.size() != needed)
            ThrowCorrupt(L"Chain length does not match the element size");
        data.resize(static_cast<size_t>(size));
        for (size_t i = 0; i < chain.size() && size > 0; ++i) {
            const uint64_t from = static_cast<uint64_t>(ClusterOffset(chain[i]));
            const size_t at = i * kClusterSize;
            const size_t n = std::min<size_t>(kClusterSize, data.size() - at);
            // Bytes that would lie past the end of the file are not an error here; they keep the
            // zeros that resize gave them.
            for (size_t j = 0; j < n && from + j < file->size(); ++j)
                data[at + j] = (*file)[from + j];
        }
        return data;
    }

    std::vector<ElementRecord> Table(const ElementRecord& storage) const
    {
        const auto bytes = Data(storage);
        int32_t head[2] = {};
        if (bytes.size() < sizeof(head))
            StorageFormat::ThrowCorrupt(L"Element table too short");
        std::memcpy(head, bytes.data(), sizeof(head));
        // The second word must be the negated count: 3 records are stored as 3, -3, followed by
        // exactly 3 records.
        if (head[0] < 0 || head[0] + head[1] != 0 ||
            bytes.size() != sizeof(head) + static_cast<size_t>(head[0]) * sizeof(ElementRecord))
            StorageFormat::ThrowCorrupt(L"Element table count does not match");
        std::vector<ElementRecord> records(static_cast<size_t>(head[0]));
        if (!records.empty())
            std::memcpy(records.data(), bytes.data() + sizeof(head), records.size() * sizeof(ElementRecord));
        return records;
    }
};

inline CommittedState ReadCommitted(const std::vector<uint8_t>& file)
{
    using namespace StorageFormat;
    CommittedState state;
    state.file = &file;
    if (file.size() < sizeof(RootStorageInfo))
        ThrowCorrupt(L"File shorter than its header");
    std::memcpy(&state.header, file.data(), sizeof(RootStorageInfo));
    if (std::memcmp(state.header.signature, kSignature, sizeof(kSignature)) != 0 ||
        state.header.version != kFormatVersion ||
        state.header.clusterShift != static_cast<int32_t>(kClusterShift))
        ThrowCorrupt(L"Not a compound file");
    // This has to come before the copy number indexes the per-copy header arrays.
    if (state.header.currentCopy != 0 && state.header.currentCopy != 1)
        ThrowCorrupt(L"Bad current copy");
    state.copy = state.header.currentCopy;
    CheckMapEntries(state.header, state.copy);
    const uint32_t entries = static_cast<uint32_t>(state.header.mapEntries[state.copy]);
    const uint32_t first = static_cast<uint32_t>(state.header.mapFirst[state.copy]);
    if (entries == 0 || first < kFirstCluster || first >= entries)
        ThrowCorrupt(L"Cluster number outside the cluster map");
    const uint64_t from = static_cast<uint64_t>(ClusterOffset(first));
    // The sum is done in 64 bits so that a large entry count cannot wrap and pass the check.
    if (from + uint64_t{entries} * sizeof(ClusterEntry) > file.size())
        ThrowCorrupt(L"Cluster map beyond the end of the file");
    std::vector<ClusterEntry> map(entries);
    std::memcpy(map.data(), file.data() + from, entries * sizeof(ClusterEntry));
    state.map = ClusterMap::FromEntries(std::move(map));
    const auto chain = state.map.Chain(first);
    // The map was copied above as one run of bytes, before its chain could be known. The chain now
    // has to confirm that: from 5 it must go 5, 6, 7, while 5, 7 throws.
    for (size_t i = 0; i < chain.size(); ++i)
        if (chain[i] != first + i)
            ThrowCorrupt(L"Cluster map not stored in consecutive clusters");
    // A chain longer than the entries need is accepted.
    if (chain.size() * kEntriesPerCluster < entries)
        ThrowCorrupt(L"Cluster map chain shorter than the map");
    return state;
}

} // namespace StorageTest
