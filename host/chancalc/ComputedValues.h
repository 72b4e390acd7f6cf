// A computed channel's values in one record as they change: each event's value holds from its
// tick up to the next event's, and before the first event there is none. What the trace draws and
// what a reader of the channel gives come from these steps, never from a value per tick: the
// channel costs what its events cost, not what a second recording would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Host {

class ComputedValues
{
public:
    // A record of length ticks whose events are in for every tick below readTo (length once read
    // whole); stopped: a stop cut the read short there.
    ComputedValues(int32_t length, int32_t readTo, bool stopped);

    // The events, in the order they were given: one given later at an earlier or the same tick
    // takes over from its tick on, as a value given later replaces one given before.
    void Add(int32_t tick, double value);

    int32_t Length() const { return mLength; }
    int32_t ReadTo() const { return mReadTo; }
    bool Whole() const { return mReadTo >= mLength; }
    bool Stopped() const { return mStopped; }
    size_t Steps() const { return mTicks.size(); }
    // What the steps hold in memory.
    size_t Bytes() const { return mTicks.capacity() * sizeof(int32_t) + mValues.capacity() * sizeof(double); }

    // The value at a tick: NaN before the first event, where an event has none, and from ReadTo
    // on (not read).
    double ValueAt(int32_t tick) const;
    // The lowest and highest value over ticks [from, to) (up to ReadTo); false when none has one.
    bool Extremes(int32_t from, int32_t to, double& low, double& high) const;
    // The values of count ticks from tick on (NaN where ValueAt gives it).
    void Fill(int32_t tick, int32_t count, double* out) const;
    void Fill(int32_t tick, int32_t count, float* out) const;

private:
    // The step that holds at a tick; -1 before the first.
    std::ptrdiff_t StepAt(int32_t tick) const;
    template <class T> void FillAs(int32_t tick, int32_t count, T* out) const;

    int32_t mLength;
    int32_t mReadTo;
    bool mStopped;
    std::vector<int32_t> mTicks;
    std::vector<double> mValues;
};

} // namespace Host
