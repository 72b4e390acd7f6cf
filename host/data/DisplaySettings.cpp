/*
 * Answers questions about the grid, separators, background and channel looks from values that the
 * setters stored. Channel settings are kept sparsely: a setter makes the entry, and a getter falls
 * back on the defaults without making one. Both sides check the channel against the file's current
 * recording.
 */
#include "host/data/DisplaySettings.h"

#include "platform/hostapi/IDrevikRecordDrawer.h"

namespace Host {

bool DisplaySettings::IsChannel(LONG channel) const
{
    // The recording is asked on every call: with 3 channels, 0 to 2 pass and 3 is refused. Without
    // a file no channel passes.
    return mFile && channel >= 0 && static_cast<size_t>(channel) < mFile->GetRecording().channels.size();
}

DisplaySettings::ChannelDisplay* DisplaySettings::Channel(LONG channel)
{
    return IsChannel(channel) ? &mChannels[channel] : nullptr;
}

DisplaySettings::ChannelDisplay DisplaySettings::Shown(LONG channel) const
{
    const auto set = mChannels.find(channel);
    return set != mChannels.end() ? set->second : ChannelDisplay{};
}

void DisplaySettings::SetGrid(bool shown, COLORREF colour, int style)
{
    mGridShown = shown;
    mGridColour = colour;
    mGridStyle = style;
}

bool DisplaySettings::SetTraceColour(LONG channel, COLORREF colour)
{
    ChannelDisplay* display = Channel(channel);
    // The comma expression stores the colour and gives true; for a null display the && stops
    // before the store.
    return display && (display->colour = colour, true);
}

bool DisplaySettings::SetTraceStyle(LONG channel, LONG style)
{
    ChannelDisplay* display = Channel(channel);
    return display && (display->style = style, true);
}

bool DisplaySettings::SetLaneValue(LONG channel, LONG value)
{
    ChannelDisplay* display = Channel(channel);
    return display && (display->laneValue = value, true);
}

bool DisplaySettings::SetPenWidth(LONG channel, int width)
{
    ChannelDisplay* display = Channel(channel);
    // A width of zero or less is refused and the earlier width stays.
    return display && width > 0 && (display->penWidth = width, true);
}

bool DisplaySettings::TraceColour(LONG channel, COLORREF* colour) const
{
    if (!IsChannel(channel))
        return false;
    *colour = Shown(channel).colour;
    return true;
}

HRESULT DisplaySettings::GetGrid(const void*, short* shown, COLORREF* colour, int* style)
{
    if (!shown || !colour || !style)
        return E_POINTER;
    *shown = mGridShown ? -1 : 0;
    *colour = mGridColour;
    *style = mGridStyle;
    return S_OK;
}

HRESULT DisplaySettings::GetRecordSeparators(const void*, short* on)
{
    if (!on)
        return E_POINTER;
    *on = mSeparators ? -1 : 0;
    return S_OK;
}

HRESULT DisplaySettings::GetChannelValue(LONG kind, LONG channel, LONG* value)
{
    if (!value)
        return E_POINTER;
    *value = 0;
    if ((kind != kDisplayLaneValue && kind != kDisplayTraceStyle) || !IsChannel(channel))
        return E_INVALIDARG;
    const ChannelDisplay shown = Shown(channel);
    *value = kind == kDisplayLaneValue ? shown.laneValue : shown.style;
    return S_OK;
}

HRESULT DisplaySettings::GetChannelColour(ULONG flags, LONGLONG key, COLORREF* colour)
{
    if (!colour)
        return E_POINTER;
    if (flags == 0 && key == 0) {
        *colour = mBackground;
        return S_OK;
    }
    // Only the low byte of the selector has to name a recorded channel; its higher bits are
    // ignored. The flags must match exactly, so an added bit is refused as well.
    if (flags != kDisplayColourByKey || (DrawerChannelSelector(key) & 0xFFu) != kDrawerSelectorChannel)
        return E_INVALIDARG;
    // A channel outside the file leaves the caller's colour unwritten, unlike GetChannelValue,
    // which sets its result to 0 first.
    return TraceColour(DrawerChannelIndex(key), colour) ? S_OK : E_INVALIDARG;
}

HRESULT DisplaySettings::GetPenWidth(LONG channel, int* width)
{
    if (!width)
        return E_POINTER;
    if (!IsChannel(channel))
        return E_INVALIDARG;
    *width = Shown(channel).penWidth;
    return S_OK;
}

} // namespace Host
