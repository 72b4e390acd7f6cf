// The records of one shared-cache entry: per record (block) the saved algorithm states and
// the per-peak results in chunks of 16384 ticks, so that the chunk of a tick is found by a
// shift and every search inside a chunk stays short.
#pragma once

#include "base/CIArray.h"
#include "engine/EventChunk.h"
#include "engine/EventFCalc.h"

#include <cstdint>

namespace EEH {

// A saved algorithm state, destroyed as the state it holds. The cache keeps them through
// this base, so that one record layout serves every kind of calculation.
class BlobBase
{
public:
    BlobBase() = default;
    BlobBase(const BlobBase&) = delete;
    BlobBase& operator=(const BlobBase&) = delete;
    virtual ~BlobBase() = default;
};

template <class State> class Blob : public BlobBase
{
public:
    explicit Blob(const State& state) : mState(state) {}
    State mState;
};

class CachedRecord
{
public:
    using Event = NX::Enum::EventFCalc;
    using Chunk = EventChunk<Event>;

    CachedRecord() = default;
    CachedRecord(const CachedRecord&) = delete;
    CachedRecord& operator=(const CachedRecord&) = delete;

    // Drops the saved states and every chunk.
    void Clear();

    // Puts an event into the chunk of its tick, in tick order (for whatever fills an
    // entry); false for a negative tick, which no chunk holds.
    bool AddEvent(const Event& event);

    // The first event at or after tick t, from the chunk of t onwards.
    bool FindForward(int32_t t, Event& out) const;
    // The last event at or before tick t, from the chunk of t (or the last chunk) backwards.
    bool FindBackward(int32_t t, Event& out) const;

    uint32_t GetChunkCount() const { return mEventChunks.GetCount(); }
    const Chunk* GetChunk(uint32_t i) const
    {
        return i < mEventChunks.GetCount() ? mEventChunks.GetAt(i) : nullptr;
    }

    CIArray<BlobBase> mSavedStates;
    CIArray<Chunk> mEventChunks;
    int32_t mRecordNumber = -1;
};

class CachedRecordArray
{
public:
    // Records are added this far past the highest record asked for.
    static constexpr int32_t kGrowAhead = 8;

    CachedRecordArray() = default;
    CachedRecordArray(const CachedRecordArray&) = delete;
    CachedRecordArray& operator=(const CachedRecordArray&) = delete;

    // The cached record of record r, growing the array to r + 8 records when r is beyond
    // it; null for a negative record.
    CachedRecord* GetRecord(int32_t r);

    // Empties records [first, end); an end that is negative or beyond the count stops at
    // the count.
    void ClearRecords(int32_t first, int32_t end);

    // The records from index from onward now begin at index to: records are inserted
    // (from < to) or removed (from > to), then every record is renumbered by its index.
    void MoveRecords(int32_t from, int32_t to);

    uint32_t GetCount() const { return mRecords.GetCount(); }
    CachedRecord* GetAt(uint32_t i) const { return i < mRecords.GetCount() ? mRecords.GetAt(i) : nullptr; }

private:
    void Renumber();

    CIArray<CachedRecord> mRecords;
};

} // namespace EEH
