// The arithmetic of the sizable button gadgets, apart from any window: desired sizes, the split
// of the face into text and glyph, the glyph's place and drawn rectangle, the timer period and
// the attention pulse.
#pragma once

#include "platform/owl/Rect.h"

#include <windows.h>

namespace KVT {

// What a gadget's desired size depends on.
struct GadgetSizing
{
    OWL::TSize base; // the plain gadget's desired size: borders and margins
    bool shrinkWidth = true;
    bool shrinkHeight = true;
    int style = 1;       // bit 1 the glyph, bit 2 the text
    int layoutStyle = 0; // 0 text left, 1 top, 2 right, 3 bottom
    bool hasGlyph = false;
    OWL::TSize glyph;    // design pixels
    OWL::TSize text;     // device pixels
    double scaleX = 1.0; // DPI / 96
    double scaleY = 1.0;
    OWL::TSize extra; // design pixels added to each shrink-wrapped dimension last
};

// Design pixels to device pixels, each dimension rounded.
OWL::TSize ScaleDesign(OWL::TSize design, double scaleX, double scaleY);

OWL::TSize DesiredGadgetSize(const GadgetSizing& s);

struct FaceLayout
{
    OWL::TRect text;
    OWL::TRect glyph;
};

// The face rectangle split for the style and layout style; glyphWidth is the scaled glyph width,
// gap the scaled gap between text and glyph.
FaceLayout LayoutFace(const OWL::TRect& face, int style, int layoutStyle, OWL::TSize text, int glyphWidth,
                      OWL::TSize gap);

// The top left of a glyph of that size centred in the area (integer halves towards zero).
OWL::TPoint CentredGlyphOrigin(const OWL::TRect& area, OWL::TSize glyph);

// Where a glyph is drawn: its destination clipped to the clip rectangle, inset by one pixel on
// every side when scaled; empty when nothing is left.
OWL::TRect GlyphDrawRect(const OWL::TRect& destination, const OWL::TRect& clip, double scale);

// A timer period in milliseconds: seconds x 1000, at most 2147483647, rounded.
UINT TimerPeriodMs(double seconds);

// The attention pulse's alpha at a time of day (UTC): 0.6 pulses a second around 128.
BYTE PulseAlpha(const SYSTEMTIME& utc);

} // namespace KVT
