// What the algorithms' sample loops read from a channel cursor. A buffered sample is read
// through the cursor's plain getters, so the per-sample path costs one cursor call (the
// advance), and a loop may scan the buffered block directly. Tests read plain arrays through a
// class with the same members.
#pragma once

#include "engine/FloatExWrapper.h"

#include <cstdint>

namespace EEH3 {

class ChannelReader
{
public:
    explicit ChannelReader(FloatExWrapper& cursor) : mCursor(cursor) {}

    // A current sample exists (fetches more when the buffer is used up).
    bool HasData()
    {
        // A buffered sample means the cursor is not at its end: the end empties the buffer.
        return mCursor.GetBufferIndex() < mCursor.GetBufferCount() || mCursor.HasData();
    }
    // Tick and value of the current sample; only while HasData() is true.
    int32_t Tick() const { return mCursor.GetBaseTick() + mCursor.GetBufferIndex(); }
    float Value() const { return mCursor.GetValue(); }
    void Advance() { mCursor.Advance(); }
    // The samples buffered from the current one on, for loops that scan a block at a time:
    // at least one while HasData() is true. Skip(n) is n Advances, 1 <= n <= Buffered().
    int32_t Buffered() const { return mCursor.GetBufferedCount(); }
    const float* Values() const { return mCursor.GetValues(); }
    void Skip(int32_t n) { mCursor.Skip(n); }
    // The tick of the next sample to be read, also when none is buffered.
    int32_t Position()
    {
        if (mCursor.GetBufferIndex() < mCursor.GetBufferCount())
            return Tick();
        return mCursor.GetPosition();
    }
    bool AtEnd() const { return mCursor.IsAtEnd(); }
    void Seek(int32_t tick) { mCursor.Seek(tick); }

private:
    FloatExWrapper& mCursor;
};

} // namespace EEH3
