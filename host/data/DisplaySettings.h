// The display settings of a document's views as the host hands them to the panes and drawers
// that show its channels: the grid, the record separators, the background, and per channel the
// trace style, the lane value, the trace colour and the print pen width. A channel outside the
// data file, or a value kind the host does not know, is refused.
#pragma once

#include "host/com/ComObject.h"
#include "host/data/DataFile.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostDisplaySettings.h"

#include <map>

namespace Host {

class DisplaySettings : public ComObject<IHostDisplaySettings>
{
public:
    // The host's defaults: a light grey grid of lines, records separated, white background,
    // every channel in kTraceColour with style 0, lane value 0 and one-pixel print pens.
    static constexpr COLORREF kGridColour = RGB(200, 200, 200);
    static constexpr COLORREF kBackground = RGB(255, 255, 255);
    static constexpr COLORREF kTraceColour = RGB(0, 0, 160);

    explicit DisplaySettings(ComRef<DataFile> file) : mFile(std::move(file)) {}

    void SetGrid(bool shown, COLORREF colour, int style);
    void SetRecordSeparators(bool on) { mSeparators = on; }
    void SetBackground(COLORREF colour) { mBackground = colour; }
    // False for a channel outside the data file.
    bool SetTraceColour(LONG channel, COLORREF colour);
    bool SetTraceStyle(LONG channel, LONG style);
    bool SetLaneValue(LONG channel, LONG value);
    bool SetPenWidth(LONG channel, int width);
    // The trace colour of a channel; false for a channel outside the data file.
    bool TraceColour(LONG channel, COLORREF* colour) const;

    HRESULT STDMETHODCALLTYPE GetGrid(const void* reserved, short* shown, COLORREF* colour,
                                      int* style) override;
    HRESULT STDMETHODCALLTYPE GetRecordSeparators(const void* reserved, short* on) override;
    HRESULT STDMETHODCALLTYPE GetChannelValue(LONG kind, LONG channel, LONG* value) override;
    // With kDisplayColourByKey the trace colour of a recorded channel's key (a host object has
    // none of its own); without it, key 0 is the background.
    HRESULT STDMETHODCALLTYPE GetChannelColour(ULONG flags, LONGLONG key, COLORREF* colour) override;
    HRESULT STDMETHODCALLTYPE GetPenWidth(LONG channel, int* width) override;

private:
    struct ChannelDisplay
    {
        COLORREF colour = kTraceColour;
        LONG style = 0;
        LONG laneValue = 0;
        int penWidth = 1;
    };

    bool IsChannel(LONG channel) const;
    // The channel's entry, made on first use; null for a channel outside the data file.
    ChannelDisplay* Channel(LONG channel);
    ChannelDisplay Shown(LONG channel) const;

    ComRef<DataFile> mFile;
    bool mGridShown = true;
    COLORREF mGridColour = kGridColour;
    int mGridStyle = 0;
    bool mSeparators = true;
    COLORREF mBackground = kBackground;
    std::map<LONG, ChannelDisplay> mChannels;
};

} // namespace Host
