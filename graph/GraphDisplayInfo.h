// The graticule's colour and switches, copied whole between the engine and the graticule.
#pragma once

#include <windows.h>

namespace MGraph1 {

// The graticule's colour until one is set.
inline constexpr COLORREF kGraticuleColour = RGB(0xAF, 0xAF, 0xFF);

class GraphDisplayInfo
{
public:
    GraphDisplayInfo() = default;
    GraphDisplayInfo(int style, int second, COLORREF colour, int dotted, int visible)
        : mStyle(style), mSecond(second), mColour(colour), mDotted(dotted), mVisible(visible)
    {
    }
    GraphDisplayInfo(const GraphDisplayInfo&) = default;
    GraphDisplayInfo& operator=(const GraphDisplayInfo&) = default;
    virtual ~GraphDisplayInfo() = default;

    bool operator==(const GraphDisplayInfo& o) const
    {
        return mStyle == o.mStyle && mSecond == o.mSecond && mColour == o.mColour && mDotted == o.mDotted &&
               mVisible == o.mVisible;
    }

    // Carried along by every copy; no drawing reads them.
    int mStyle = 1;
    int mSecond = 175;
    COLORREF mColour = kGraticuleColour;
    // Dots at the grid intersections instead of lines.
    int mDotted = 0;
    int mVisible = 1;
};

} // namespace MGraph1
