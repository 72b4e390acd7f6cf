// The snapshots of an algorithm's State over one record: the State the record's walk starts
// from, and a copy of the walking State at the start of every chunk of kChunkTicks ticks
// that a walk has passed.
#pragma once

#include "engine/StateBase.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace EEH3 {

inline constexpr int32_t kChunkTicks = 100000;

template <class State> class RecordCache
{
public:
    // The record's walk starts at startTick with every source cursor there.
    RecordCache(int32_t startTick, size_t sourceCount) : RecordCache(MakeStart(startTick, sourceCount)) {}
    // The record's walk starts from start, which may be shared: no entry is ever changed.
    explicit RecordCache(std::shared_ptr<const State> start) { Reset(std::move(start)); }

    // Starts over for another record, keeping the list's room.
    void Reset(std::shared_ptr<const State> start)
    {
        mEntries.clear();
        mFirstChunk = start->GetPosition() / kChunkTicks;
        mEntries.push_back(std::move(start));
    }

    // The State a record's walk starts from at startTick, every source cursor there.
    static std::shared_ptr<const State> MakeStart(int32_t startTick, size_t sourceCount)
    {
        startTick = std::max(startTick, 0);
        auto state = std::make_shared<State>(startTick);
        state->mSavedSources.assign(sourceCount, StateBase::SourcePosition{startTick, 0});
        return state;
    }

    // Index of the entry from which a walk to tick resumes: the latest one at or before the
    // tick's chunk; the start State for a tick before it (the walker never asks for one).
    int32_t FindState(int32_t tick) const
    {
        if (tick < mEntries[0]->GetPosition())
            return 0;
        int64_t i =
            std::min<int64_t>(tick / kChunkTicks - mFirstChunk, static_cast<int64_t>(mEntries.size()) - 1);
        while (i > 0 && !mEntries[static_cast<size_t>(i)])
            --i;
        return static_cast<int32_t>(std::max<int64_t>(i, 0));
    }

    const State& GetEntry(int32_t index) const { return *mEntries[static_cast<size_t>(index)]; }
    bool HasEntry(int32_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < mEntries.size() &&
               mEntries[static_cast<size_t>(index)];
    }
    int32_t GetCount() const { return static_cast<int32_t>(mEntries.size()); }
    int32_t GetFirstChunk() const { return mFirstChunk; }
    // The chunk in which a walk resumed from entry index starts.
    int32_t GetEntryChunk(int32_t index) const { return mFirstChunk + index; }

    // Keeps a copy of state as the snapshot at the first tick of chunk, unless there is one:
    // every walk that reaches the border has the same State there.
    void StoreSnapshot(int32_t chunk, const State& state)
    {
        const int64_t index = int64_t{chunk} - mFirstChunk;
        if (index < 1)
            return; // the start State is never replaced by a snapshot
        if (static_cast<size_t>(index) >= mEntries.size())
            mEntries.resize(static_cast<size_t>(index) + 1);
        if (!mEntries[static_cast<size_t>(index)])
            mEntries[static_cast<size_t>(index)] = std::make_shared<const State>(state);
    }

private:
    std::vector<std::shared_ptr<const State>> mEntries;
    int32_t mFirstChunk = 0;
};

} // namespace EEH3
