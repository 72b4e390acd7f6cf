/*
 * Calculates sizes and positions with no state kept between calls. DesiredGadgetSize adds up what
 * a gadget asks for, scaling design pixels through ScaleDesign, and LayoutFace divides the face it
 * gets, taking text and gap already in device pixels. The remaining functions place and clip the
 * glyph and turn time into a timer period or an alpha value.
 */
#include "controls/GadgetLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace KVT {

OWL::TSize ScaleDesign(OWL::TSize design, double scaleX, double scaleY)
{
    return OWL::TSize(static_cast<int>(std::lround(scaleX * design.cx)),
                      static_cast<int>(std::lround(scaleY * design.cy)));
}

OWL::TSize DesiredGadgetSize(const GadgetSizing& s)
{
    OWL::TSize size = s.base;
    if ((s.style & 1) && s.hasGlyph) {
        const OWL::TSize glyph = ScaleDesign(s.glyph, s.scaleX, s.scaleY);
        if (s.shrinkWidth)
            size.cx += glyph.cx;
        if (s.shrinkHeight)
            size.cy += glyph.cy;
    }
    if (s.style & 2) {
        const OWL::TSize gap = ScaleDesign(OWL::TSize(2, 2), s.scaleX, s.scaleY);
        // Text beside the glyph adds to the width and competes for the height. With base 8 x 8,
        // glyph 16 x 16, text 40 x 13, scale 1 and no extra, the result is 8 + 16 + 2 + 40 = 66
        // wide and max(24, 21) = 24 high.
        if (s.layoutStyle == 0 || s.layoutStyle == 2) {
            if (s.shrinkWidth)
                size.cx += gap.cx + s.text.cx;
            if (s.shrinkHeight)
                size.cy = std::max<int>(size.cy, s.base.cy + s.text.cy);
        } else {
            if (s.shrinkWidth)
                size.cx = std::max<int>(size.cx, s.base.cx + s.text.cx);
            if (s.shrinkHeight)
                size.cy += s.text.cy + gap.cy;
        }
    }
    const OWL::TSize extra = ScaleDesign(s.extra, s.scaleX, s.scaleY);
    if (s.shrinkWidth)
        size.cx += extra.cx;
    if (s.shrinkHeight)
        size.cy += extra.cy;
    return size;
}

FaceLayout LayoutFace(const OWL::TRect& f, int style, int layoutStyle, OWL::TSize text, int glyphWidth,
                      OWL::TSize gap)
{
    FaceLayout out;
    if (style == 1) {
        out.glyph = f;
        return out;
    }
    if (style == 2) {
        out.text = f;
        return out;
    }
    switch (layoutStyle) {
    case 0:
        out.text = OWL::TRect(f.left, f.top, f.left + text.cx, f.bottom);
        out.glyph = OWL::TRect(f.left + gap.cx + text.cx, f.top, f.right, f.bottom);
        break;
    case 1:
        out.text = OWL::TRect(f.left, f.top, f.right, f.top + text.cy);
        out.glyph = OWL::TRect(f.left, f.top + gap.cy + text.cy, f.right, f.bottom);
        break;
    case 2:
        // Here the glyph gets a fixed width and the text the rest: a face from 0 to 100 with glyph
        // 16 and gap 2 gives text from 18 to 100.
        out.glyph = OWL::TRect(f.left, f.top, f.left + glyphWidth, f.bottom);
        out.text = OWL::TRect(out.glyph.right + gap.cx, f.top, f.right, f.bottom);
        break;
    default:
        out.text = OWL::TRect(f.left, f.bottom - text.cy, f.right, f.bottom);
        out.glyph = OWL::TRect(f.left, f.top, f.right, f.bottom - gap.cy - text.cy);
        break;
    }
    return out;
}

OWL::TPoint CentredGlyphOrigin(const OWL::TRect& area, OWL::TSize glyph)
{
    // A glyph larger than the area starts outside it: widths 15 and 18 give an offset of -3 / 2 =
    // -1.
    return OWL::TPoint(area.left + (area.Width() - glyph.cx) / 2, area.top + (area.Height() - glyph.cy) / 2);
}

OWL::TRect GlyphDrawRect(const OWL::TRect& destination, const OWL::TRect& clip, double scale)
{
    OWL::TRect r;
    if (!::IntersectRect(&r, &destination, &clip))
        return OWL::TRect();
    if (scale > 0)
        r = OWL::TRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    return r;
}

UINT TimerPeriodMs(double seconds)
{
    // A negative period would not convert; it runs as at once.
    const double ms = std::clamp(seconds * 1000.0, 0.0, 2147483647.0);
    return static_cast<UINT>(ms + 0.5);
}

BYTE PulseAlpha(const SYSTEMTIME& utc)
{
    const double t = utc.wSecond * 1000.0 + utc.wMilliseconds;
    // 0.6 pulses a second make 36 whole pulses a minute, so the wave runs on smoothly when wSecond
    // returns to 0.
    const double alpha = 128.0 + 128.0 * std::sin(t * 2.0 * std::numbers::pi * 0.6 / 1000.0);
    // At 3.75 s the sine peaks and alpha reaches 256, which a BYTE would wrap to 0.
    return static_cast<BYTE>(std::min(255, static_cast<int>(alpha)));
}

} // namespace KVT
