// The frame drawn around each lane of a data pane.
#pragma once

#include "platform/owl/DC.h"

namespace DrevikDraw {

class ChildPaneOwner;

inline constexpr COLORREF kLaneFrameColour = RGB(195, 195, 195);

// A print pane draws a line down the left and along the bottom of the lane grown by the border
// and the gap; a screen pane frames the lane grown by 1 in grey, or fills that band in the
// button face colour when the lane has no height.
void DrawLaneFrame(OWL::TDC& dc, const OWL::TRect& rect, ChildPaneOwner* pane, int lane);

// A frame 1 pixel wide in colour just inside rect, drawn by opaque ExtTextOut; the DC's
// background colour is put back.
void DrawFlatFrame(OWL::TDC& dc, const OWL::TRect& rect, COLORREF colour = kLaneFrameColour);

} // namespace DrevikDraw
