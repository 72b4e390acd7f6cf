// One chunk of a cached record's events: the events whose ticks lie in one stretch of 16384
// ticks, in ascending tick order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace EEH {

template <class T> class EventChunk
{
public:
    static constexpr int kTickShift = 14;
    static constexpr int32_t kTicks = int32_t{1} << kTickShift;

    // The chunk index of a tick (an arithmetic shift: negative ticks give negative indexes).
    static int32_t IndexOf(int32_t tick) { return tick >> kTickShift; }

    // The event at tick t, or else the next one after it (atOrAfter) or the last one before
    // it; false when there is none in this chunk. Among events with equal ticks the first is
    // found when they begin the chunk, otherwise the last.
    bool Find(int32_t t, bool atOrAfter, T& out) const
    {
        if (mEvents.empty())
            return false;
        const ptrdiff_t last = static_cast<ptrdiff_t>(mEvents.size()) - 1;
        ptrdiff_t index;
        if (mEvents.front().mTick == t) {
            index = 0;
        } else if (mEvents.back().mTick == t) {
            index = last;
        } else {
            // lo: the last index whose tick is <= t, -1 when every tick is above t.
            ptrdiff_t lo = -1;
            ptrdiff_t hi = last + 1;
            while (hi - lo > 1) {
                const ptrdiff_t mid = (lo + hi) / 2;
                if (t < mEvents[static_cast<size_t>(mid)].mTick)
                    hi = mid;
                else
                    lo = mid;
            }
            if (lo == -1) {
                if (!atOrAfter)
                    return false;
                index = 0;
            } else if (lo == last) {
                if (atOrAfter && mEvents.back().mTick < t)
                    return false;
                index = last;
            } else if (atOrAfter) {
                index = mEvents[static_cast<size_t>(lo)].mTick == t ? lo : lo + 1;
            } else {
                index = lo;
            }
        }
        out = mEvents[static_cast<size_t>(index)];
        return true;
    }

    // Puts an event behind every event with a tick at or below its own.
    void Insert(const T& event)
    {
        auto it = mEvents.end();
        while (it != mEvents.begin() && (it - 1)->mTick > event.mTick)
            --it;
        mEvents.insert(it, event);
    }

    size_t GetCount() const { return mEvents.size(); }
    bool IsEmpty() const { return mEvents.empty(); }
    const T& GetAt(size_t i) const { return mEvents[i]; }

private:
    std::deque<T> mEvents;
};

} // namespace EEH
