// Plain-array stand-ins for the algorithms' readers (EEH3::ChannelReader, EEH3::EventReader),
// and a small driver that steps an algorithm as the walker does: to the end of its input,
// with Finish once the input has ended. An array may be "open": only its first
// `available` elements exist yet, and more may come.
#pragma once

#include "engine/EventMarkers.h"
#include "platform/hostapi/HostDataTypes.h"
#include "platform/hostapi/IEnumEventEx.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace AlgorithmTest {

class ArrayChannel
{
public:
    explicit ArrayChannel(std::vector<float> samples, int32_t firstTick = 0)
        : mSamples(std::move(samples)), mFirstTick(firstTick), mAvailable(mSamples.size())
    {
    }

    bool HasData() const { return mIndex < mAvailable; }
    int32_t Tick() const { return mFirstTick + static_cast<int32_t>(mIndex); }
    float Value() const { return mSamples[mIndex]; }
    void Advance()
    {
        if (mIndex < mAvailable)
            ++mIndex;
    }
    // Blocks end at every multiple of the block length (SetBlock), as a cursor's buffers do.
    int32_t Buffered() const
    {
        const size_t end = std::min(mAvailable, (mIndex / mBlock + 1) * mBlock);
        return static_cast<int32_t>(end - mIndex);
    }
    const float* Values() const { return mSamples.data() + mIndex; }
    void Skip(int32_t n) { mIndex = std::min(mIndex + static_cast<size_t>(n), mAvailable); }
    void SetBlock(size_t samples) { mBlock = std::max<size_t>(samples, 1); }
    int32_t Position() const { return Tick(); }
    bool AtEnd() const { return mClosed && mIndex >= mSamples.size(); }
    void Seek(int32_t tick)
    {
        mIndex =
            static_cast<size_t>(std::clamp<int64_t>(int64_t{tick} - mFirstTick, 0, int64_t(mSamples.size())));
    }

    // Online: only the first n samples are there; Close() ends the growth.
    void SetAvailable(size_t n)
    {
        mAvailable = std::min(n, mSamples.size());
        mClosed = false;
    }
    void Close()
    {
        mAvailable = mSamples.size();
        mClosed = true;
    }
    size_t GetSize() const { return mSamples.size(); }

private:
    std::vector<float> mSamples;
    int32_t mFirstTick;
    size_t mAvailable;
    size_t mIndex = 0;
    size_t mBlock = 1024;
    bool mClosed = true;
};

template <class T> class ArrayEvents
{
public:
    explicit ArrayEvents(std::vector<T> events) : mEvents(std::move(events)), mAvailable(mEvents.size()) {}

    bool HasData() const { return mIndex < mAvailable; }
    T Current() const { return mEvents[mIndex]; }
    void Advance()
    {
        if (mIndex < mAvailable)
            ++mIndex;
    }
    int32_t Position() const
    {
        if (HasData())
            return mEvents[mIndex].mTick;
        return AtEnd() ? kRecordEndOffset : mWaitPosition;
    }
    bool AtEnd() const { return mClosed && mIndex >= mEvents.size(); }
    void RaiseRequestEnd() {}

    // Online: only the first n events are there, and the stream stands at waitPosition.
    void SetAvailable(size_t n, int32_t waitPosition)
    {
        mAvailable = std::min(n, mEvents.size());
        mClosed = false;
        mWaitPosition = waitPosition;
    }
    void Close()
    {
        mAvailable = mEvents.size();
        mClosed = true;
    }

private:
    std::vector<T> mEvents;
    size_t mAvailable;
    size_t mIndex = 0;
    bool mClosed = true;
    int32_t mWaitPosition = 0;
};

// Steps until the algorithm stops without an event; when its input has ended (atEnd), it is
// told so with Finish and stepped again. Gives the events; the State's step end is left
// as the caller set it.
template <class Event, class State, class StepFn, class AtEndFn>
std::vector<Event> Drive(State& state, StepFn step, AtEndFn atEnd, int guard = 1000000)
{
    std::vector<Event> events;
    while (guard-- > 0) {
        Event out;
        if (step(state, out)) {
            events.push_back(out);
            continue;
        }
        if (state.IsFinished() || state.GetPosition() == kRecordEndOffset || !atEnd())
            break;
        state.Finish();
    }
    return events;
}

} // namespace AlgorithmTest
