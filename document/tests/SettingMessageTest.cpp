// The validation message of every setting id: ids that share a message are listed together.
#include "document/SettingMessage.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace NX::Doc;

// Walks a table of expected captions and texts id by id, then checks a second list of ids against
// the fallback pair "invalid caption" and "invalid text". The two lists together cover 1000 to
// 1042 without a gap: 30 ids with a message of their own and 13 without. An id that gains a
// message has to move from the second list into the table.
TEST(SettingMessage, EveryListedIdAndTheRest)
{
    // One row is one expected message. Caption and text are both needed to tell messages apart:
    // "Invalid Width" heads three rows with different texts, and "Invalid Height Percentage" heads
    // two, whose ranges start at 5 and at 0.
    struct MessageCase
    {
        // Each id is looked up on its own, so the row {1033, 1034} makes two calls that must both
        // give the same pair.
        std::vector<int32_t> ids;
        const wchar_t* caption;
        const wchar_t* text;
    };
    const MessageCase cases[] = {
        {{1000}, L"Internal Error", L"This option should not generate balloon help!"},
        {{1001, 1035}, L"Invalid Width", L"The Minimum Peak Width must be in the range 0 to 99999 ms."},
        {{1002, 1028}, L"Invalid Min Height", L"The Minimum Stimulus Height must be zero or larger."},
        {{1003}, L"Invalid Max Width", L"The Maximum Width must be in the range 0 to 99999 ms."},
        {{1004},
         L"Invalid Search Start",
         L"The Search Start must be in the range 0 to 99999 ms after the start of the block."},
        {{1005}, L"Invalid Stimulus Position", L"The stimulus position must be in the range 0 to 2e9 ms."},
        {{1006}, L"Invalid Height", L"The Minimum Peak Height must be zero or larger."},
        {{1007},
         L"Invalid Detection Start",
         L"The Detection Start must be in the range 0 to 99999 ms after the stimulus artifact."},
        {{1008},
         L"Invalid Detection End",
         L"The Detection End must be in the range 0 to 99999 ms after the stimulus artifact."},
        {{1013, 1025},
         L"Invalid Plateau Percentage",
         L"This setting must be an integer in the range 0 to 100%."},
        {{1014}, L"Invalid Width", L"The PLT width must be in the range 0 to 99999 ms."},
        {{1015}, L"Invalid Area Start", L"This setting must be in the range 0 to 99999 ms."},
        {{1016}, L"Invalid Area End", L"This setting must be in the range 0 to 99999 ms."},
        {{1017}, L"Invalid Start Percentage", L"This setting must be an integer in the range 0 to 100%."},
        {{1018}, L"Invalid End Percentage", L"This setting must be an integer in the range 0 to 100%."},
        {{1020}, L"Invalid Slope Start", L"This setting must be in the range 0 to 99999 ms."},
        {{1021}, L"Invalid Slope End", L"This setting must be in the range 0 to 99999 ms."},
        {{1022},
         L"Invalid Value Location",
         L"The value must be taken in the range 0 to 99999 ms after the stimulus artifact."},
        {{1026}, L"Invalid Width", L"The Plateau Voltage width must be in the range 0 to 99999 ms."},
        {{1027},
         L"Invalid Minimum Interval",
         L"The minimum interval between stimulus artifacts must be in the range 0 to 99999 ms."},
        {{1029}, L"Invalid Tau Start Percent", L"This setting must be an integer in the range 0 to 100%."},
        {{1030}, L"Invalid Tau End Percent", L"This setting must be an integer in the range 0 to 100%."},
        {{1031},
         L"Invalid MaxNegSlope Start",
         L"This setting must be an integer in the range 0 to 99999 ms."},
        {{1032},
         L"Invalid MaxNegSlope Smoothing Window",
         L"This setting must be in the range 0.1 to 100 ms."},
        {{1033, 1034},
         L"Invalid Height Percentage",
         L"The height percentage for the start of the peak must be an integer in the range 5 to 99%."},
        {{1041},
         L"Invalid Height Percentage",
         L"The height percentage for the end of the peak must be an integer in the range 0 to 99%."},
    };
    // A set, so that an id entered in two rows counts once and cannot hide one that is missing.
    std::set<int32_t> listed;
    for (const MessageCase& c : cases)
        for (int32_t id : c.ids) {
            // Names the id in a failure message. The expectations below do not stop the loop, so
            // one run reports all ids that differ.
            SCOPED_TRACE(id);
            const SettingMessage m = GetSettingMessage(id);
            EXPECT_EQ(m.caption, c.caption);
            EXPECT_EQ(m.text, c.text);
            listed.insert(id);
        }
    // The 26 rows hold 30 different ids, because four of them list two. Adding or removing an id
    // in the table means changing this number too.
    EXPECT_EQ(listed.size(), 30u);

    // Everything else, the multiples-of-10 percentages 1011 and 1012 among them, the display
    // switches and the global settings.
    std::vector<int32_t> others = {1009, 1010, 1011, 1012, 1019, 1023, 1024, 1036, 1037, 1038,
                                   1039, 1040, 1042, 999,  0,    58,   2000, 2030, -1};
    // Besides the 13 gaps between 1009 and 1042, the list tries 999 just below the range, zero, a
    // negative id and ids from 2000 on. They must get the fallback pair, not an empty message.
    for (int32_t id : others) {
        SCOPED_TRACE(id);
        const SettingMessage m = GetSettingMessage(id);
        EXPECT_EQ(m.caption, L"invalid caption");
        EXPECT_EQ(m.text, L"invalid text");
    }
}
