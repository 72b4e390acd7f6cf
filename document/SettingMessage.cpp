/*
 * Looks up the caption and text shown when a setting refuses a value. The wording sits in one
 * constant table, searched from the top by setting number, and an unlisted number gets a fixed
 * substitute pair. The ranges here are prose only: the limits themselves are passed to the
 * settings in Settings1, so a changed limit needs its sentence changed too.
 */
#include "document/SettingMessage.h"

namespace NX::Doc {

// Gives a pair for every number and has no failure result. A caller that needs to know whether the
// text is of use to a user must ask separately, as HasUserSettingMessage does.
SettingMessage GetSettingMessage(int32_t id)
{
    struct MessageEntry
    {
        // Written as plain numbers that must agree with the constants in SettingIds.h; the
        // compiler won't notice if one side is renumbered.
        int32_t id;
        const wchar_t* caption;
        const wchar_t* text;
    };
    // Numbers without a row include the switches 1009, 1019 and 1036, the triangulation bounds
    // 1011 and 1012, and the tau and baseline modes 1037 and 1039. Rows may stand in any order as
    // long as each number occurs once.
    static constexpr MessageEntry kMessages[] = {
        {1000, L"Internal Error", L"This option should not generate balloon help!"},
        {1001, L"Invalid Width", L"The Minimum Peak Width must be in the range 0 to 99999 ms."},
        {1002, L"Invalid Min Height", L"The Minimum Stimulus Height must be zero or larger."},
        {1003, L"Invalid Max Width", L"The Maximum Width must be in the range 0 to 99999 ms."},
        {1004, L"Invalid Search Start",
         L"The Search Start must be in the range 0 to 99999 ms after the start of the block."},
        {1005, L"Invalid Stimulus Position", L"The stimulus position must be in the range 0 to 2e9 ms."},
        {1006, L"Invalid Height", L"The Minimum Peak Height must be zero or larger."},
        {1007, L"Invalid Detection Start",
         L"The Detection Start must be in the range 0 to 99999 ms after the stimulus artifact."},
        {1008, L"Invalid Detection End",
         L"The Detection End must be in the range 0 to 99999 ms after the stimulus artifact."},
        {1013, L"Invalid Plateau Percentage", L"This setting must be an integer in the range 0 to 100%."},
        {1014, L"Invalid Width", L"The PLT width must be in the range 0 to 99999 ms."},
        {1015, L"Invalid Area Start", L"This setting must be in the range 0 to 99999 ms."},
        {1016, L"Invalid Area End", L"This setting must be in the range 0 to 99999 ms."},
        {1017, L"Invalid Start Percentage", L"This setting must be an integer in the range 0 to 100%."},
        {1018, L"Invalid End Percentage", L"This setting must be an integer in the range 0 to 100%."},
        {1020, L"Invalid Slope Start", L"This setting must be in the range 0 to 99999 ms."},
        {1021, L"Invalid Slope End", L"This setting must be in the range 0 to 99999 ms."},
        {1022, L"Invalid Value Location",
         L"The value must be taken in the range 0 to 99999 ms after the stimulus artifact."},
        {1025, L"Invalid Plateau Percentage", L"This setting must be an integer in the range 0 to 100%."},
        {1026, L"Invalid Width", L"The Plateau Voltage width must be in the range 0 to 99999 ms."},
        {1027, L"Invalid Minimum Interval",
         L"The minimum interval between stimulus artifacts must be in the range 0 to 99999 ms."},
        {1028, L"Invalid Min Height", L"The Minimum Stimulus Height must be zero or larger."},
        {1029, L"Invalid Tau Start Percent", L"This setting must be an integer in the range 0 to 100%."},
        {1030, L"Invalid Tau End Percent", L"This setting must be an integer in the range 0 to 100%."},
        {1031, L"Invalid MaxNegSlope Start", L"This setting must be an integer in the range 0 to 99999 ms."},
        {1032, L"Invalid MaxNegSlope Smoothing Window", L"This setting must be in the range 0.1 to 100 ms."},
        {1033, L"Invalid Height Percentage",
         L"The height percentage for the start of the peak must be an integer in the range 5 to 99%."},
        {1034, L"Invalid Height Percentage",
         L"The height percentage for the start of the peak must be an integer in the range 5 to 99%."},
        {1035, L"Invalid Width", L"The Minimum Peak Width must be in the range 0 to 99999 ms."},
        {1041, L"Invalid Height Percentage",
         L"The height percentage for the end of the peak must be an integer in the range 0 to 99%."},
    };
    // The first match wins, so a second row with the same number would never be reached.
    for (const MessageEntry& m : kMessages)
        if (m.id == id)
            return {m.caption, m.text};
    // Reached for 1011, for example, which has no row. These strings are placeholders that tell a
    // user nothing about the accepted values.
    return {L"invalid caption", L"invalid text"};
}

} // namespace NX::Doc
