// The reference levels the user set on a document's channels: two levels per channel, each
// with its switch, line, colour, value, text and unit prefix, and the fills above, between
// and below them. The document answers them as its property values (keys kPropertyLevelLine
// and kPropertyLevelValue with index 1 or 2, kPropertyLevelFills as a plain key).
#pragma once

#include "platform/hostapi/IHostPropertyValues.h"

#include <bit>
#include <map>
#include <string>

namespace Host {

struct ReferenceLevel
{
    bool on = false;
    bool lineShown = false;
    COLORREF colour = RGB(137, 137, 137);
    double value = std::bit_cast<double>(kLevelValueUnsetBits);
    std::wstring text;
    std::wstring prefix; // its first character is the SI prefix letter of the value's unit
};

struct ReferenceFills
{
    bool above = false;
    bool between = false;
    bool below = false;
    COLORREF aboveColour = RGB(254, 194, 194);
    COLORREF betweenColour = RGB(177, 254, 197);
    COLORREF belowColour = RGB(254, 194, 194);
};

// The size of the record in which a level key's value comes; 0 for a key that is no level key.
ULONG LevelRecordSize(unsigned long id);

class ReferenceLevels
{
public:
    struct Channel
    {
        ReferenceLevel levels[2];
        ReferenceFills fills;
    };

    // Level 1 or 2 of a channel; the caller has checked both.
    ReferenceLevel& Level(LONG channel, int level) { return mChannels[channel].levels[level == 2 ? 1 : 0]; }
    ReferenceFills& Fills(LONG channel) { return mChannels[channel].fills; }

    // The value of a level key of a channel in [0, channels) into a record of size bytes:
    // E_INVALIDARG for a size that does not fit the key, another channel or level index;
    // not found for a key that is no level key. Texts go out as new references.
    HRESULT Read(IHostPropertyKey* key, ULONG size, void* value, LONG channels) const;

private:
    Channel Of(LONG channel) const;

    std::map<LONG, Channel> mChannels;
};

} // namespace Host
