/*
 * Keeps the records of an entry in step with their indexes and finds a record's events by tick.
 * GetRecord grows the array on demand, while ClearRecords and MoveRecords restore the rule that a
 * record's number equals its index. Inside a record, AddEvent files an event under the chunk of
 * its tick, and the two finders start at that chunk and walk on until a chunk answers.
 */
#include "engine/CachedRecordArray.h"

#include <algorithm>

namespace EEH {

void CachedRecord::Clear()
{
    mSavedStates.RemoveAll(true);
    mEventChunks.RemoveAll(true);
}

bool CachedRecord::AddEvent(const Event& event)
{
    if (event.mTick < 0)
        return false;
    const uint32_t index = static_cast<uint32_t>(Chunk::IndexOf(event.mTick));
    // Chunks stay dense so that an index can be used directly: tick 40000 belongs to chunk 2, so
    // chunks 0 and 1 are appended before it if absent.
    while (mEventChunks.GetCount() <= index)
        mEventChunks.Append(new Chunk);
    mEventChunks.GetAt(index)->Insert(event);
    return true;
}

bool CachedRecord::FindForward(int32_t t, Event& out) const
{
    const int32_t n = static_cast<int32_t>(mEventChunks.GetCount());
    // A tick before the record starts looks from the first chunk.
    for (int32_t i = std::max(Chunk::IndexOf(t), 0); i < n; ++i) {
        const Chunk* chunk = mEventChunks.GetAt(static_cast<uint32_t>(i));
        if (chunk && chunk->Find(t, true, out))
            return true;
    }
    return false;
}

bool CachedRecord::FindBackward(int32_t t, Event& out) const
{
    const int32_t n = static_cast<int32_t>(mEventChunks.GetCount());
    // With no chunks the start is -1 and the loop does not run.
    for (int32_t i = std::min(Chunk::IndexOf(t), n - 1); i >= 0; --i) {
        const Chunk* chunk = mEventChunks.GetAt(static_cast<uint32_t>(i));
        if (chunk && chunk->Find(t, false, out))
            return true;
    }
    return false;
}

CachedRecord* CachedRecordArray::GetRecord(int32_t r)
{
    if (r < 0)
        return nullptr;
    // Only a record beyond the array grows it, and then well ahead of the record.
    const int64_t wanted = r >= static_cast<int32_t>(mRecords.GetCount()) ? int64_t{r} + kGrowAhead : 0;
    // With 3 records, r = 5 gives 13, so records 3 to 12 are appended. The sum is 64-bit because r
    // + 8 could overflow near the largest int32_t.
    while (static_cast<int64_t>(mRecords.GetCount()) < wanted) {
        auto* record = new CachedRecord;
        record->mRecordNumber = static_cast<int32_t>(mRecords.GetCount());
        mRecords.Append(record);
    }
    return mRecords.GetAt(static_cast<uint32_t>(r));
}

void CachedRecordArray::ClearRecords(int32_t first, int32_t end)
{
    const int32_t n = static_cast<int32_t>(mRecords.GetCount());
    if (end < 0 || end > n)
        end = n;
    for (int32_t i = std::max(first, 0); i < end; ++i) {
        CachedRecord* record = mRecords.GetAt(static_cast<uint32_t>(i));
        record->Clear();
        record->mRecordNumber = i;
    }
}

void CachedRecordArray::MoveRecords(int32_t from, int32_t to)
{
    const int32_t n = static_cast<int32_t>(mRecords.GetCount());
    // Negative record indexes name no records.
    if (from == to || from < 0 || to < 0 || (from >= n && to >= n))
        return;
    if (from < to) {
        // Each insertion at from pushes the old records up by one: from 2 to 5 leaves new records
        // at 2, 3 and 4, and the old record 2 at 5.
        for (int32_t i = from; i < to; ++i)
            mRecords.InsertAt(static_cast<uint32_t>(from), new CachedRecord);
    } else {
        mRecords.RemoveRange(static_cast<uint32_t>(to), static_cast<uint32_t>(std::min(from, n)), true);
    }
    Renumber();
}

void CachedRecordArray::Renumber()
{
    // Inserted records still carry -1 and shifted ones their old index until this pass.
    for (uint32_t i = 0; i < mRecords.GetCount(); ++i)
        mRecords.GetAt(i)->mRecordNumber = static_cast<int32_t>(i);
}

} // namespace EEH
