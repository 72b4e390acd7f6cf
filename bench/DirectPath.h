// The algorithms run directly over arrays: the samples of a recording and the events of the
// stage before, with no enumerator, cursor or host in between. The lower bound of what the
// real path through the host can cost.
#pragma once

#include "platform/hostapi/IEnumEventEx.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace Bench {

class SpanChannel
{
public:
    SpanChannel(const float* samples, size_t count) : mSamples(samples), mCount(count) {}

    bool HasData() const { return mIndex < mCount; }
    int32_t Tick() const { return static_cast<int32_t>(mIndex); }
    float Value() const { return mSamples[mIndex]; }
    void Advance()
    {
        if (mIndex < mCount)
            ++mIndex;
    }
    int32_t Buffered() const { return static_cast<int32_t>(std::min<size_t>(mCount - mIndex, 1024)); }
    const float* Values() const { return mSamples + mIndex; }
    void Skip(int32_t n) { mIndex += static_cast<size_t>(n); }
    int32_t Position() const { return Tick(); }
    bool AtEnd() const { return mIndex >= mCount; }
    void Seek(int32_t tick) { mIndex = static_cast<size_t>(std::clamp<int64_t>(tick, 0, int64_t(mCount))); }

private:
    const float* mSamples;
    size_t mCount;
    size_t mIndex = 0;
};

template <class T> class SpanEvents
{
public:
    explicit SpanEvents(const std::vector<T>& events) : mEvents(events) {}

    bool HasData() const { return mIndex < mEvents.size(); }
    T Current() const { return mEvents[mIndex]; }
    void Advance()
    {
        if (mIndex < mEvents.size())
            ++mIndex;
    }
    int32_t Position() const { return HasData() ? mEvents[mIndex].mTick : kRecordEndOffset; }
    bool AtEnd() const { return mIndex >= mEvents.size(); }
    void RaiseRequestEnd() {}

private:
    const std::vector<T>& mEvents;
    size_t mIndex = 0;
};

// The stage's parameters from the argument text the host would give it.
template <class Params> Params ReadParams(const std::wstring& arguments, double secondsPerTick)
{
    Params params;
    std::wistringstream in(arguments);
    params.Read(in);
    params.mTickInterval = secondsPerTick;
    if constexpr (requires { params.DeriveTicks(); })
        params.DeriveTicks();
    return params;
}

// Steps as the walker does over a whole record: to the end of the input, then Finish.
template <class Event, class State, class StepFn, class AtEndFn>
void Drive(State& state, StepFn step, AtEndFn atEnd, std::vector<Event>& events)
{
    state.mStepEnd = kRecordEndOffset;
    for (;;) {
        Event out;
        if (step(state, out)) {
            events.push_back(out);
            continue;
        }
        if (state.IsFinished() || state.GetPosition() == kRecordEndOffset || !atEnd())
            break;
        state.Finish();
    }
}

// A detector over the samples alone.
template <class Algorithm>
std::vector<typename Algorithm::Event> RunDetector(const std::vector<float>& samples, double secondsPerTick,
                                                   const std::wstring& arguments)
{
    const auto params = ReadParams<typename Algorithm::Params>(arguments, secondsPerTick);
    typename Algorithm::State state{0};
    SpanChannel channel(samples.data(), samples.size());
    std::vector<typename Algorithm::Event> events;
    Drive<typename Algorithm::Event>(
        state, [&](auto& s, auto& out) { return Algorithm::Run(s, params, channel, out); },
        [&] { return channel.AtEnd(); }, events);
    return events;
}

// A stage over the samples and the events of the stage before it.
template <class Algorithm, class In>
std::vector<typename Algorithm::Event> RunStage(const std::vector<float>& samples,
                                                const std::vector<In>& inner, double secondsPerTick,
                                                const std::wstring& arguments)
{
    const auto params = ReadParams<typename Algorithm::Params>(arguments, secondsPerTick);
    typename Algorithm::State state{0};
    SpanChannel channel(samples.data(), samples.size());
    SpanEvents<In> events(inner);
    std::vector<typename Algorithm::Event> out;
    Drive<typename Algorithm::Event>(
        state, [&](auto& s, auto& e) { return Algorithm::Run(s, params, channel, events, e); },
        [&] { return state.mAwaitedSource == 1 ? events.AtEnd() : channel.AtEnd(); }, out);
    return out;
}

} // namespace Bench
