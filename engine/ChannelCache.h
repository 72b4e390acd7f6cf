// Runs a function's algorithm lazily over the records of one enumerator: one RecordCache of
// snapshots per record, and the State of the current walk, kept between calls so that
// consecutive reads continue where the last one stopped.
//
// Algorithm names State (from StateBase, constructible at a tick, copyable), Params (from
// ParamsBase), Event (the output record) and
//     static bool Step(State&, Params&, Event&)
// which consumes input up to the State's step end, true when it completed an event.
#pragma once

#include "engine/EngineAssert.h"
#include "engine/EventMarkers.h"
#include "engine/ParamsBase.h"
#include "engine/RecordCache.h"
#include "platform/hostapi/IEnumEventEx.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace EEH3 {

template <class Algorithm> class ChannelCache
{
public:
    using State = typename Algorithm::State;
    using Params = typename Algorithm::Params;
    using Event = typename Algorithm::Event;

    // The walking State and the chunk its walk has reached.
    class CurrentState : public State
    {
    public:
        CurrentState(const State& state, int64_t chunk) : State(state), mChunk(chunk) {}
        int64_t mChunk;
    };

    ChannelCache() = default;
    ChannelCache(const ChannelCache&) = delete;
    ChannelCache& operator=(const ChannelCache&) = delete;

    // The snapshots of this many records are kept, the oldest made going first: enough for a
    // reader that goes back and forth between a few records, while one that goes through
    // thousands of short records (an analysis run) does not keep a State of each of them.
    static constexpr size_t kCachedRecords = 8;

    // The record's cache, made when missing. The walk of the start record begins at the start
    // limit; every other record at its first tick. A reader that goes through many records
    // reuses the oldest record's cache and shares one start State among them, so that a
    // record's start allocates nothing.
    RecordCache<State>& EnsureRecord(int32_t record, size_t sourceCount, int32_t startTick)
    {
        if (RecordCache<State>* cache = FindRecord(record))
            return *cache;
        startTick = std::max(startTick, 0);
        if (!mStart || mStart->GetPosition() != startTick || mStart->mSavedSources.size() != sourceCount) {
            mStart = RecordCache<State>::MakeStart(startTick, sourceCount);
            ++mStatesMade;
        }
        if (mRecords.size() < kCachedRecords) {
            mRecords.push_back({record, std::make_unique<RecordCache<State>>(mStart)});
        } else {
            // The oldest made goes first.
            std::rotate(mRecords.begin(), mRecords.begin() + 1, mRecords.end());
            mRecords.back().record = record;
            mRecords.back().cache->Reset(mStart);
        }
        return *mRecords.back().cache;
    }
    size_t GetCachedRecordCount() const { return mRecords.size(); }
    RecordCache<State>* FindRecord(int32_t record) const
    {
        for (const CachedRecord& cached : mRecords)
            if (cached.record == record)
                return cached.cache.get();
        return nullptr;
    }

    CurrentState* GetCurrentState() const { return mCurrent.get(); }
    // The walk ends; its State is kept to be the next walk's, so that starting one allocates
    // nothing.
    void DeleteCurrentState()
    {
        if (mCurrent)
            mSpare = std::move(mCurrent);
    }
    // The start and walking States made so far (snapshots aside): a few, however many
    // records have been walked.
    size_t GetStatesMade() const { return mStatesMade; }
    // The tick of the snapshot from which the last walk that made the CurrentState resumed.
    int32_t GetResumedFrom() const { return mResumedFrom; }

    // The first tick of the record that is analysed: the start limit on the start record.
    static int32_t FirstTick(const Params& params)
    {
        const Limits& limits = params.mLimits;
        return params.mRecord == limits.mLimitStartRecord ? std::max(limits.mLimitStartTick, 0) : 0;
    }

    // Runs the algorithm from the CurrentState, or from the latest snapshot at or before from,
    // until it completes a usable event with from <= tick < to (true; the event in out), or
    // until to, the record's end or, while the record grows, the end of the data (false).
    // Usable events before from are still copied, to before when given, else to out.
    // reached: where the walk stopped.
    bool Walk(int32_t from, int32_t to, Event& out, Params& params, bool openEnded, int32_t& reached,
              Event* before = nullptr)
    {
        const Limits& limits = params.mLimits;
        const int32_t record = params.mRecord;
        const int32_t lo = FirstTick(params);
        int32_t hi = kRecordEndOffset;
        if (record < limits.mLimitStartRecord || record > limits.mLimitEndRecord)
            hi = 0;
        else if (record == limits.mLimitEndRecord)
            hi = limits.mLimitEndTick;
        if (hi <= 0) {
            reached = kRecordEndOffset; // nothing of this record is analysed
            mResumedFrom = 0;
            return false;
        }
        // Nothing before the start limit is walked to: the record's walk begins there.
        from = std::max(from, lo);
        const int64_t end = to < 0 ? int64_t{kRecordEndOffset} : int64_t{to};
        const size_t sourceCount = params.mSources.GetCount();

        RecordCache<State>& cache = EnsureRecord(record, sourceCount, lo);
        if (!mCurrent) {
            const int32_t i = cache.FindState(from);
            const int64_t entryChunk = cache.GetEntryChunk(i);
            if (mSpare) {
                static_cast<State&>(*mSpare) = cache.GetEntry(i);
                mSpare->mChunk = entryChunk;
                mCurrent = std::move(mSpare);
            } else {
                mCurrent = std::make_unique<CurrentState>(cache.GetEntry(i), entryChunk);
                ++mStatesMade;
            }
            mResumedFrom = i == 0 ? mCurrent->GetPosition() : static_cast<int32_t>(entryChunk * kChunkTicks);
        }
        int64_t chunk = mCurrent->mChunk;
        mWalkingState = mCurrent.get();
        mFinishSignalled = 0;
        State& state = *mCurrent;

        for (;;) {
            const int64_t chunkEnd = (chunk + 1) * kChunkTicks;
            const int32_t g = static_cast<int32_t>(std::min<int64_t>(hi, std::min(end, chunkEnd)));
            const int32_t p = state.GetPosition();
            reached = p == kRecordEndOffset ? p : std::min(p, g);
            bool found = false;
            Event event;
            if (reached >= g) {
                if (reached >= hi)
                    reached = kRecordEndOffset;
            } else {
                found = RunStep(state, params, event, g, hi, openEnded);
                int32_t q = state.GetPosition();
                if (q != kRecordEndOffset)
                    q = std::min(q, g);
                if (!found && q < g && AwaitedSourcesAtEnd(state, params)) {
                    // The input has ended: let the algorithm complete what it holds.
                    state.Finish();
                    mFinishSignalled = 1;
                    event = Event();
                    found = RunStep(state, params, event, g, hi, openEnded);
                    q = state.GetPosition();
                }
                if (state.GetPosition() == kRecordEndOffset && !state.IsFinished()) {
                    state.Finish();
                    mFinishSignalled = 1;
                }
                reached = q;
                if (!openEnded && !found)
                    reached = std::max(q, g);
            }

            if (found) {
                // A step holds an event at or beyond its step end for a later step: one
                // returned there would be lost.
                EEH3_ASSERT(event.mTick < g, "a step returned an event at or beyond its step end");
                if (lo <= event.mTick && event.mTick < hi && !NX::Enum::IsSuppressedEvent(event.mValue)) {
                    if (event.mTick < from && before) {
                        *before = event;
                    } else {
                        out = event;
                        if (from <= event.mTick && event.mTick < g)
                            return true;
                    }
                }
                continue; // the State has moved on: step again in this chunk
            }
            if (reached >= hi) {
                reached = kRecordEndOffset; // nothing more in this record
                return false;
            }
            if ((openEnded && reached < g) || reached >= end)
                return false;
            // The State leaves the chunk. Every event it delivered lies before the border (the
            // steps hold the later ones), and its position says that none is still to come
            // before it: a walk resumed from a copy sees every event from the border on.
            if (g == chunkEnd && state.GetPosition() >= chunkEnd)
                cache.StoreSnapshot(static_cast<int32_t>(chunk + 1), state);
            mCurrent->mChunk = ++chunk;
        }
    }

    // The last usable event with lower <= tick < start (true; the event in out). The walk
    // goes on past start until an event at or after start shows that every earlier one is
    // complete; then it goes back chunk by chunk, walking each chunk once. An event at tick 0
    // is not found. reached: where the walk up to start stopped.
    bool WalkBackward(int32_t start, int32_t lower, Event& out, Params& params, bool openEnded,
                      int32_t& reached)
    {
        out = Event();
        bool r = Walk(start, start, out, params, openEnded, reached);
        const int32_t firstReached = reached;
        const int32_t resumedFirst = mResumedFrom;
        if (!r && mCurrent) {
            // An event before start may be completed only after it.
            Event after;
            int32_t ignored = 0;
            Walk(start, kRecordEndOffset, after, params, openEnded, ignored, &out);
        }
        // The CurrentState stands past events the caller has not seen.
        DeleteCurrentState();
        int32_t resumed = resumedFirst;
        while (!r && out.mTick == 0) {
            // Nothing from where the last walk resumed on: walk the stretch before it.
            if (resumed <= 0 || resumed <= lower)
                break;
            int32_t ignored = 0;
            r = Walk(resumed - 1, resumed, out, params, openEnded, ignored);
            if (mResumedFrom >= resumed)
                break; // no earlier snapshot to go back to
            resumed = mResumedFrom;
            DeleteCurrentState();
        }
        reached = firstReached;
        const int32_t t = out.mTick;
        return t > 0 && lower <= t && t < start;
    }

private:
    bool RunStep(State& state, Params& params, Event& event, int32_t g, int32_t hi, bool openEnded)
    {
        RestoreSources(state, params, g, hi);
        state.mOpenEnded = openEnded ? 1 : 0;
        const bool found = Algorithm::Step(state, params, event);
        SaveSources(state, params);
        return found;
    }

public:
    // Moves every source cursor to where the State saved it, with its input ending at hi.
    static void RestoreSources(State& state, Params& params, int32_t g, int32_t hi)
    {
        const uint32_t n = params.mSources.GetCount();
        for (uint32_t i = 0; i < n; ++i) {
            eeh_SourceEnum* source = params.mSources.GetAt(i);
            if (!source)
                continue;
            source->SetHardEnd(hi);
            if (i >= state.mSavedSources.size())
                continue;
            const auto [position, bound] = state.mSavedSources[i];
            source->Seek(position);
            if (position > source->GetRequestEnd())
                source->SetRequestEnd(std::min(std::max(bound, g), hi));
        }
        state.mStepEnd = g;
    }

    // Records where every source cursor stands after a step.
    static void SaveSources(State& state, Params& params)
    {
        const uint32_t n = params.mSources.GetCount();
        state.mSavedSources.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            eeh_SourceEnum* source = params.mSources.GetAt(i);
            if (!source)
                continue;
            int32_t bound = source->GetRequestEnd();
            if (bound != kRecordEndOffset)
                bound = std::min(bound, state.mStepEnd);
            state.mSavedSources[i] = {source->GetPosition(), bound};
        }
    }

private:
    static bool AwaitedSourcesAtEnd(const State& state, Params& params)
    {
        const uint32_t n = params.mSources.GetCount();
        const int32_t awaited = state.mAwaitedSource;
        if (awaited >= 0) {
            if (static_cast<uint32_t>(awaited) >= n || !params.mSources.GetAt(static_cast<uint32_t>(awaited)))
                return true;
            return params.mSources.GetAt(static_cast<uint32_t>(awaited))->IsAtEnd();
        }
        for (uint32_t i = 0; i < n; ++i)
            if (eeh_SourceEnum* source = params.mSources.GetAt(i); source && !source->IsAtEnd())
                return false;
        return true;
    }

    struct CachedRecord
    {
        int32_t record;
        std::unique_ptr<RecordCache<State>> cache;
    };
    std::vector<CachedRecord> mRecords;  // oldest made first
    std::shared_ptr<const State> mStart; // the start State of the records made last
    State* mWalkingState = nullptr;
    uint8_t mFinishSignalled = 0;
    std::unique_ptr<CurrentState> mCurrent;
    std::unique_ptr<CurrentState> mSpare; // the last walk's, to be the next one's
    size_t mStatesMade = 0;
    int32_t mResumedFrom = 0;
};

} // namespace EEH3
