#include "selfcheck/RandomState.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <cwchar>

namespace {

constexpr int32_t kModulus = 2147483647; // 2^31 - 1
constexpr int32_t kMultiplier = 16807;
// Schrage's factorisation of the modulus: kModulus = kMultiplier * kQuotient + kRemainder.
constexpr int32_t kQuotient = 127773;
constexpr int32_t kRemainder = 2836;
// Output / 2^26 indexes the 32 table entries.
constexpr int32_t kTableDivisor = 1 + (kModulus - 1) / 32;
// The largest single-precision value below 1 that the draw may give (0x3F7FFFFE).
constexpr float kLargestDraw = 0.99999988f;

// seed * kMultiplier mod kModulus without overflowing 32 bits.
int32_t Step(int32_t seed)
{
    const int32_t k = seed / kQuotient;
    int32_t next = kMultiplier * (seed - k * kQuotient) - kRemainder * k;
    if (next < 0)
        next += kModulus;
    return next;
}

} // namespace

float stdtests::RandomUniform(RandomState& state)
{
    if (state.mSeed <= 0 || state.mLastOutput == 0) {
        state.mSeed = -state.mSeed < 1 ? 1 : -state.mSeed;
        for (int j = 39; j >= 0; --j) {
            state.mSeed = Step(state.mSeed);
            if (j < 32)
                state.mTable[j] = state.mSeed;
        }
        state.mLastOutput = state.mTable[0];
    }
    state.mSeed = Step(state.mSeed);
    const int32_t j = state.mLastOutput / kTableDivisor;
    state.mLastOutput = state.mTable[j];
    state.mTable[j] = state.mSeed;
    const float draw = static_cast<float>(state.mLastOutput * (1.0 / kModulus));
    return static_cast<double>(draw) > kLargestDraw ? kLargestDraw : draw;
}

int32_t stdtests::Pick(RandomState& state, int32_t m)
{
    const double draw = RandomUniform(state);
    return static_cast<int32_t>(draw * ((m - 1) + 0.999999999));
}

stdtests::RandomState stdtests::RandomStateFromTime(int64_t seconds)
{
    const auto low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(seconds)));
    // The magnitude in 64 bits: -INT32_MIN does not fit 32. The modulus itself would make
    // the generator give 0 for ever, so it is taken as 0 too (which seeds 1).
    const int64_t magnitude = low < 0 ? -static_cast<int64_t>(low) : low;
    RandomState state;
    state.mSeed = -static_cast<int32_t>(magnitude % kModulus);
    return state;
}

stdtests::RandomState stdtests::RandomStateFromCalendarTime()
{
    // The process's environment as it is now: the host sets the variable after this module
    // was loaded, which the C runtime's copy would not see.
    wchar_t text[32] = {};
    const DWORD length = GetEnvironmentVariableW(kSelfCheckSeedVariable, text, 32);
    if (length > 0 && length < 32) {
        wchar_t* end = nullptr;
        errno = 0;
        const long long seconds = std::wcstoll(text, &end, 10);
        if (errno == 0 && end != text && *end == L'\0')
            return RandomStateFromTime(seconds);
    }
    return RandomStateFromTime(static_cast<int64_t>(std::time(nullptr)));
}
