// The sibling extension's detection settings as plain values: validity, comparison for the
// presets, and their one-line text form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Host::VY {

enum class DetectionFunction : int32_t {
    Channel = 0,  // the channel itself: upward cycles
    Negative = 1, // "-(chN)": downward cycles
};

// Thresholds in S.D. mode lie in [kLowestSD, kHighestSD].
inline constexpr double kLowestSD = 0.05;
inline constexpr double kHighestSD = 9.0;
// Longer texts are not read.
inline constexpr size_t kMaxTextLength = 1024;

struct DetectionValues
{
    int32_t channel = 0; // -1: none
    bool sdMode = true;
    DetectionFunction function = DetectionFunction::Channel;
    double threshold = 3.0;
    int32_t presetMark = 0; // 0: the user's own
    bool negativeAllowed = false;

    // In S.D. mode the threshold lies in [kLowestSD, kHighestSD]; in absolute mode it is
    // finite and above 0 unless a negative one is allowed. The channel is 0 or more.
    bool IsValid() const;
    // The detection values are the same (channel and preset mark aside; thresholds exactly).
    bool SameDetection(const DetectionValues& other) const;
    // Takes other's detection values, and its preset mark when asked; never its channel.
    void CopyDetection(const DetectionValues& other, bool withMark);
    // Back to the defaults, keeping the channel.
    void Reset();
};

// "channel=0;mode=sd;function=channel;threshold=3;negative=0;preset=0", numbers in the
// classic form that reads back exactly.
std::wstring ToText(const DetectionValues& values);
// Reads a text of ToText's form; keys may be missing (they keep their defaults) but not
// unknown, repeated or malformed. Nothing for any other text.
std::optional<DetectionValues> FromText(const std::wstring& text);
// What is wrong with a text that FromText refuses or whose values are not valid, in words, with
// what is accepted there; "" for a text that reads and is valid.
std::wstring DiagnoseText(const std::wstring& text);

} // namespace Host::VY
