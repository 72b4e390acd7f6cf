// The data pane whose lane i shows channel i.
#pragma once

#include "platform/hostapi/IHostDocumentInfo.h"
#include "traceplot/DataPane.h"

namespace DrevikDraw {

class SimpleDataPane : public DataPane
{
public:
    using DataPane::DataPane;

    void ChannelOfLane(LONGLONG* key, int lane) override
    {
        *key =
            lane >= 0 && lane < GetLaneCount() ? MakeDrawerChannel(lane, kRefKindChannel) : kDrawerNoChannel;
    }
    // Signed: a negative index comes back as it is.
    int LaneOfChannel(LONGLONG key) override
    {
        return DrawerChannelIndex(key) < GetLaneCount() ? DrawerChannelIndex(key) : kPaneNoLane;
    }
    void FilterChannel(LONGLONG* out, LONGLONG key) override
    {
        *out = DrawerChannelIndex(key) < GetLaneCount() ? key : kDrawerNoChannel;
    }
    void FilterSecondChannel(LONGLONG* out, LONGLONG key) override { FilterChannel(out, key); }
};

} // namespace DrevikDraw
