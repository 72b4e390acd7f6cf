// An element of a storage: its 160-byte record and what is kept of it in memory.
#pragma once

#include "base/storage/SortedArray.h"
#include "base/storage/StorageFormat.h"

#include <cstring>

class Element : public ElementRecord
{
public:
    Element() noexcept : ElementRecord{} {}
    Element(const wchar_t* name, uint32_t elementType) noexcept : ElementRecord{}
    {
        SetName(name);
        type = elementType;
    }

    // Refuses names of more than 31 units, which would not fit the record.
    bool SetName(const wchar_t* text) noexcept
    {
        const size_t length = wcsnlen(text, StorageFormat::kMaxNameUnits + 1);
        if (length > StorageFormat::kMaxNameUnits)
            return false;
        std::memset(name, 0, sizeof(name));
        std::memcpy(name, text, length * sizeof(wchar_t));
        return true;
    }

    uint32_t FirstCluster() const noexcept { return start.cluster; }
    int64_t Size() const noexcept { return end.offset; }
    const ElementRecord& Record() const noexcept { return *this; }

    // The end at the last commit. Only its offset matters: writes below it go
    // to clusters of the committed state unless they were copied already.
    ClusterPosition committedEnd{};
    // Clusters this element received by copy-on-write since the last commit.
    KVT::SortedArray<uint32_t> copiedClusters;
    // For a storage: the number of root commits made when its table was last
    // written, so that a table no commit has named can be freed at once.
    uint64_t tableWrittenAfter = kNotWritten;
    static constexpr uint64_t kNotWritten = ~0ull;
    DWORD openMode = 0;
    bool changed = false; // on the root: the next commit rewrites the header
    bool committedOnce = false;
};
