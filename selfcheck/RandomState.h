// The random positions of the bounce and find checks: the minimal standard generator
// (multiplier 16807, modulus 2^31 - 1) with a shuffle table of 32 entries. Each check keeps
// a state of its own; the deterministic checks start from seed 0, so that they visit the
// same positions on every run.
#pragma once

#include "platform/hostapi/SelfCheckSeed.h"

#include <cstdint>

namespace stdtests {

struct RandomState
{
    // 0 or negative (or mLastOutput 0): the next draw initialises the table from -mSeed.
    int32_t mSeed = 0;
    int32_t mLastOutput = 0;
    int32_t mTable[32] = {};
};

// The next draw, in (0, 0.99999988].
float RandomUniform(RandomState& state);

// An integer from 0 to m - 1 from one draw (0 for m of 1 or less).
int32_t Pick(RandomState& state, int32_t m);

// The state of a check that starts from a time in seconds: its low 32 bits, taken as a
// signed value, give the seed -|bits|, brought into the generator's range. Bits 0 give the
// sequence of seed 0.
RandomState RandomStateFromTime(int64_t seconds);

// The state of the bounce and find checks: seeded from NORVEX_SELFCHECK_SEED when the host
// sets it (decimal), else from the calendar time in whole seconds.
RandomState RandomStateFromCalendarTime();

} // namespace stdtests
