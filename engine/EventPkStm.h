// A detected peak or stimulus: the output of every detector.
#pragma once

#include "engine/KVTEventBase.h"

#include <cstdint>

namespace NX::Enum {

struct EventPkStm : KVTEventBase
{
    enum Kind : int32_t { kNone = 0, kStimulus = 1, kPeak = 2, kUnset = 3 };

    // The padding is not written: records are often made over a buffer that is then copied
    // by size.
    EventPkStm()
    {
        mTick = 0;
        mTickFraction = 0.0f;
        mValue = 0.0;
        mKind = kNone;
        mPadPkStm = 0; // records are copied whole to the host: no stale bytes
    }

    // A detector's record: at tick (no fraction) with value and kind.
    void Set(int32_t tick, double value, int32_t kind)
    {
        mTick = tick;
        mTickFraction = 0.0f;
        mValue = value;
        mKind = kind;
    }

    int32_t mKind;
    int32_t mPadPkStm; // explicit, so that derived records cannot use the tail padding
};

} // namespace NX::Enum
