// Base of every algorithm's State: where the source cursors stood when the State was last
// saved, and what the walker tells the algorithm before each step. A copy is a snapshot.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace EEH3 {

class StateBase
{
public:
    // (position, request end) of one source cursor.
    using SourcePosition = std::pair<int32_t, int32_t>;

    StateBase() = default;
    StateBase(const StateBase&) = default;
    StateBase& operator=(const StateBase&) = default;

    virtual ~StateBase() = default;
    // The tick up to which the algorithm has consumed its input.
    virtual int32_t GetPosition() const = 0;
    // No further input will come: the algorithm must complete what it holds.
    virtual void Finish() { mFinished = 1; }

    bool IsFinished() const { return mFinished != 0; }

    // Moves a State's position on to tick, never back.
    static void Raise(int32_t& position, int32_t tick) { position = std::max(position, tick); }

    std::vector<SourcePosition> mSavedSources;
    int32_t mStepEnd = -1; // the tick up to which the current step may run
    uint8_t mFinished = 0;
    int32_t mAwaitedSource = -1; // the source the algorithm waits on; negative: all
    uint8_t mOpenEnded = 0;      // the record may still grow
};

} // namespace EEH3
