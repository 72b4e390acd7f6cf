#pragma once
// A part of the user interface drawn by the system: caption buttons, menu glyphs, scroll-bar
// arrows (the combo box's drop-down arrow among them) and buttons.
#include "platform/owl/DC.h"

namespace OWL {

class TUIPart
{
public:
    enum TType { uiCaption = DFC_CAPTION, uiMenu = DFC_MENU, uiScroll = DFC_SCROLL, uiButton = DFC_BUTTON };

    // state: the DFCS_ bits of the type. False when the system drew nothing.
    bool Paint(TDC& dc, const TRect& rect, TType type, UINT state) const
    {
        return dc.DrawFrameControl(rect, static_cast<UINT>(type), state);
    }
};

} // namespace OWL
