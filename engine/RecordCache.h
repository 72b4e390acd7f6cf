// The snapshots of an algorithm's State over one record: the State the record's walk starts
// from, and a copy of the walking State at the start of every chunk of kChunkTicks ticks
// that a walk reached exactly.
#pragma once

#include "engine/StateBase.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace EEH3 {

inline constexpr int32_t kChunkTicks = 100000;

template <class State>
class RecordCache
{
public:
    // The record's walk starts at startTick with every source cursor there.
    RecordCache(int32_t startTick, size_t sourceCount)
    {
        startTick = std::max(startTick, 0);
        mEntries.push_back(MakeStart(startTick, sourceCount));
        mFirstChunk = startTick / kChunkTicks;
    }

    // Index of the entry from which a walk to tick resumes: the latest one at or before the
    // tick's chunk. A tick before the start State rebuilds it at tick 0 (when create is set):
    // the walk then covers the whole record up to the tick.
    int32_t FindState(int32_t tick, bool create)
    {
        const State& start = *mEntries[0];
        if (tick < start.GetPosition()) {
            if (create && start.GetPosition() > 0) {
                auto rebuilt = MakeStart(0, start.mSavedSources.size());
                // Entry i belongs to chunk mFirstChunk + i; the first chunk becomes 0.
                std::vector<std::unique_ptr<State>> entries(static_cast<size_t>(mFirstChunk) + mEntries.size());
                entries[0] = std::move(rebuilt);
                for (size_t i = 1; i < mEntries.size(); ++i)
                    entries[static_cast<size_t>(mFirstChunk) + i] = std::move(mEntries[i]);
                mEntries = std::move(entries);
                mFirstChunk = 0;
            }
            return 0;
        }
        int64_t i = std::min<int64_t>(tick / kChunkTicks - mFirstChunk, static_cast<int64_t>(mEntries.size()) - 1);
        while (i > 0 && !mEntries[static_cast<size_t>(i)])
            --i;
        return static_cast<int32_t>(std::max<int64_t>(i, 0));
    }

    const State& GetEntry(int32_t index) const { return *mEntries[static_cast<size_t>(index)]; }
    bool HasEntry(int32_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < mEntries.size() && mEntries[static_cast<size_t>(index)];
    }
    int32_t GetCount() const { return static_cast<int32_t>(mEntries.size()); }
    int32_t GetFirstChunk() const { return mFirstChunk; }
    // The chunk in which a walk resumed from entry index starts.
    int32_t GetEntryChunk(int32_t index) const { return mFirstChunk + index; }

    // Keeps a copy of state, which stands at the first tick of chunk, replacing an older one.
    void StoreSnapshot(int32_t chunk, const State& state)
    {
        const int64_t index = int64_t{chunk} - mFirstChunk;
        if (index < 1)
            return; // the start State is never replaced by a snapshot
        if (static_cast<size_t>(index) >= mEntries.size())
            mEntries.resize(static_cast<size_t>(index) + 1);
        mEntries[static_cast<size_t>(index)] = std::make_unique<State>(state);
    }

private:
    static std::unique_ptr<State> MakeStart(int32_t tick, size_t sourceCount)
    {
        auto state = std::make_unique<State>(tick);
        state->mSavedSources.assign(sourceCount, StateBase::SourcePosition{tick, 0});
        return state;
    }

    std::vector<std::unique_ptr<State>> mEntries;
    int32_t mFirstChunk = 0;
};

} // namespace EEH3
