/*
 * Builds the starting root header and checks the counts of a stored cluster map, reporting damage
 * as an XKVT that carries the consistency code.
 */
#include "base/storage/StorageFormat.h"

#include "base/XKVT.h"

#include <cstring>

namespace StorageFormat {

RootStorageInfo NewHeader() noexcept
{
    RootStorageInfo header{};
    // Leaves out the terminator; the zeroed array already supplies it.
    std::memcpy(header.signature, kSignature, sizeof(kSignature) - sizeof(wchar_t));
    header.version = kFormatVersion;
    header.firstClusterOffset = static_cast<int32_t>(kFirstClusterOffset);
    header.fixed136 = kHeaderFixed136;
    header.fixed140 = kHeaderFixed140;
    header.currentCopy = 0;
    header.clusterShift = static_cast<int32_t>(kClusterShift);
    return header;
}

void CheckMapEntries(const RootStorageInfo& header, int copy)
{
    const int32_t entries = header.mapEntries[copy];
    if (entries < 0 || entries % static_cast<int32_t>(kEntriesPerCluster) != 0)
        ThrowCorrupt(L"No. clusters in file not a multiple of no. of entries per Cluster");
    // For 8192 entries the check must be -8192; entries is non-negative here, so negating it
    // cannot overflow.
    if (header.mapCheck[copy] != -entries)
        ThrowCorrupt(L"No. clusters in file does not match its check");
}

void ThrowCorrupt(const wchar_t* text)
{
    throw XKVT(KVT::String(text), kConsistencyError);
}

} // namespace StorageFormat
