// A position in a recording: its tick within a block (record) and the block's index.
#pragma once

#include <compare>
#include <cstdint>

struct KVTPosition
{
    int32_t mTick = 0;
    int32_t mRecord = 0;

    // The 64-bit form: tick in the low 32 bits, record in the high 32 bits.
    static KVTPosition FromKey(int64_t key)
    {
        const auto bits = static_cast<uint64_t>(key);
        return {static_cast<int32_t>(static_cast<uint32_t>(bits)),
                static_cast<int32_t>(static_cast<uint32_t>(bits >> 32))};
    }
    int64_t ToKey() const
    {
        return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(mRecord)) << 32) |
                                    static_cast<uint32_t>(mTick));
    }

    bool operator==(const KVTPosition&) const = default;
    // Record first, then tick: the order of the recording.
    std::strong_ordering operator<=>(const KVTPosition& other) const
    {
        if (const auto byRecord = mRecord <=> other.mRecord; byRecord != 0)
            return byRecord;
        return mTick <=> other.mTick;
    }
};
static_assert(sizeof(KVTPosition) == 8);
