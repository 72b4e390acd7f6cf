// Bit patterns that mark event fields and events. They are NaNs, so they must be compared
// by their bits, never by value.
#pragma once

#include <bit>
#include <cstdint>

namespace NX::Enum {

// A float field that holds this has no value.
inline constexpr uint32_t kUnsetFloatBits = 0x7F886000u;
// The value of an event that stands for a stimulus without a peak.
inline constexpr uint64_t kStimulusOnlyBits = 0x7FF8600000000000ull;
// The value of an event that the walker drops.
inline constexpr uint64_t kSuppressedEventBits = 0x7FF8500000000000ull;
// A tick field that holds this has no value.
inline constexpr int32_t kUnsetTick = -1;

inline float UnsetFloat()
{
    return std::bit_cast<float>(kUnsetFloatBits);
}
inline double StimulusOnlyValue()
{
    return std::bit_cast<double>(kStimulusOnlyBits);
}
inline double SuppressedEventValue()
{
    return std::bit_cast<double>(kSuppressedEventBits);
}

inline bool IsUnsetFloat(float f)
{
    return std::bit_cast<uint32_t>(f) == kUnsetFloatBits;
}
inline bool IsStimulusOnly(double v)
{
    return std::bit_cast<uint64_t>(v) == kStimulusOnlyBits;
}
inline bool IsSuppressedEvent(double v)
{
    return std::bit_cast<uint64_t>(v) == kSuppressedEventBits;
}

} // namespace NX::Enum
