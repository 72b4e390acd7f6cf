/*
 * Shades the stretches of a sampled curve that glyph records mark. Draw takes the samples from the
 * plotter's own data and the records from a separate source, set beforehand with SetAreaSource;
 * when either is missing nothing is shaded. AreaOutline turns each record into a polygon relative
 * to the plot's corner, and the device's capabilities decide whether it is blended through an
 * off-screen bitmap or filled directly in a lightened colour. Both ways rely on those relative
 * coordinates: the bitmap starts at the plot's corner, and the direct fill moves the origin there.
 */
#include "graph/AreaGlyphPlotter.h"

#include "graph/SegmentClip.h"

#include "platform/owl/DibSection.h"
#include "platform/owl/MemoryDC.h"
#include "platform/owl/SavedDC.h"

#include <cmath>

namespace MGraph1 {

namespace {

// The colour and the alpha bits of a DIB pixel.
constexpr uint32_t kDibColourBits = 0x00FFFFFF;
constexpr uint32_t kDibOpaque = 0xFF000000;

// A DIB pixel (0xAARRGGBB) of a COLORREF (0x00BBGGRR).
uint32_t DibPixel(COLORREF colour)
{
    // The channels swap ends and the alpha bits stay zero: RGB(0x10, 0x20, 0x30) is the COLORREF
    // 0x00302010 and gives 0x00102030.
    return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

} // namespace

AreaGlyphPlotter::~AreaGlyphPlotter()
{
    if (mOwnsSource)
        delete mSource;
}

void AreaGlyphPlotter::SetAreaSource(GlyphPlotData* source, int kind, bool owned)
{
    if (mOwnsSource && mSource != source)
        delete mSource;
    mSource = source;
    mAreaKind = kind;
    mOwnsSource = owned;
}

COLORREF AreaGlyphPlotter::LightenedColour(COLORREF colour)
{
    // The fraction is cut off, so 0 becomes 127, 100 becomes 177 and 255 becomes 254.
    auto half = [](int c) { return static_cast<BYTE>(static_cast<int>(c * 0.5 + 127)); };
    return RGB(half(GetRValue(colour)), half(GetGValue(colour)), half(GetBValue(colour)));
}

std::vector<OWL::TPoint> AreaGlyphPlotter::AreaOutline(const SampledSeriesView& series,
                                                       const GlyphRecord& area) const
{
    std::vector<OWL::TPoint> outline;
    const float* values = series.values;
    double x = series.xOrigin;
    for (int i = 0; i < series.count; ++i, x += series.xStep) {
        if (x >= area.x2 && series.xStep > 0)
            break; // the rest lies beyond the area
        // The interval is half open, so a sample exactly at x2 is left to an area that begins
        // there. Written as a negation, the test also skips the sample when a bound is NaN.
        if (!(area.x <= x && x < area.x2) || std::isnan(values[i]))
            continue;
        const OWL::TPoint point(GdiCoordinate(SaturateToInt(MapX(x, 0))),
                                GdiCoordinate(SaturateToInt(MapY(values[i], 0))));
        if (outline.empty() || outline.back().x != point.x)
            outline.push_back(point);
    }
    if (outline.empty())
        return outline;
    const int firstX = outline.front().x;
    const int lastX = outline.back().x;
    // The end baseline comes before the start baseline, so that the polygon runs back from the
    // last column to the first: with columns 10 to 40 it ends at x = 40, then x = 10.
    if (!std::isnan(area.y2))
        outline.emplace_back(lastX, GdiCoordinate(SaturateToInt(MapY(area.y2, 0))));
    if (!std::isnan(area.y))
        outline.emplace_back(firstX, GdiCoordinate(SaturateToInt(MapY(area.y, 0))));
    return outline;
}

void AreaGlyphPlotter::Draw(OWL::TDC& dc, OWL::TDC*, const OWL::TRect& plot, const OWL::TRect&)
{
    auto* data = dynamic_cast<YCPlotDataEx*>(GetData());
    if (!data)
        return;
    // Without the outline's samples there is no area to shade.
    SampledSeriesView series;
    if (!FetchSeriesEx(*data, static_cast<unsigned>(GetSeries()), series))
        return;
    data->SetDirty(false);
    double lower = 0, upper = 0;
    GetDomain(lower, upper);
    int areaCount = 0;
    const GlyphRecord* areas = nullptr;
    if (!mSource || !mSource->GetGlyphs(lower, upper, mAreaKind, areaCount, areas) || !areas)
        return;
    // Blending needs both capabilities: the constant alpha makes the area half transparent, the
    // pixel alpha keeps the bitmap's surroundings out.
    const int caps = GetShadeBlendCaps(dc);
    const bool blend = (caps & SB_CONST_ALPHA) && (caps & SB_PIXEL_ALPHA);
    for (int i = 0; i < areaCount; ++i) {
        const std::vector<OWL::TPoint> outline = AreaOutline(series, areas[i]);
        if (outline.size() < 3)
            continue; // a polygon of fewer points has no inside
        if (blend)
            ShadeBlended(dc, plot, outline, areas[i].colour);
        else
            ShadeLightened(dc, plot, outline, areas[i].colour);
    }
}

void AreaGlyphPlotter::ShadeBlended(OWL::TDC& dc, const OWL::TRect& plot,
                                    const std::vector<OWL::TPoint>& outline, COLORREF colour) const
{
    const int width = plot.Width();
    const int height = plot.Height();
    if (width < 1 || height < 1)
        return;
    OWL::TDibSection dib(width, height);
    OWL::TMemoryDC memory(dc);
    memory.SelectObject(dib);
    // The polygon's pixels are those of its colour: the section starts in a colour the fill
    // cannot give, so black areas mark only their own pixels too.
    const uint32_t fill = DibPixel(colour);
    // Flipping all 24 colour bits can never give the fill back: 0x000000 becomes 0xFFFFFF,
    // 0x102030 becomes 0xEFDFCF.
    const uint32_t background = fill ^ kDibColourBits;
    const size_t pixels = static_cast<size_t>(width) * height;
    uint32_t* bits = dib.Bits();
    std::fill(bits, bits + pixels, background);
    {
        const OWL::TBrush brush{OWL::TColor(colour)};
        memory.SelectStockObject(NULL_PEN);
        memory.SelectObject(brush);
        memory.Polygon(outline.data(), static_cast<int>(outline.size()));
        // The brush is destroyed at the end of this block while the memory DC lives on, so it has
        // to be deselected first.
        memory.RestoreBrush();
        memory.RestorePen();
    }
    ::GdiFlush();
    // Premultiplied: inside opaque in the area's colour, outside nothing at all.
    for (size_t i = 0; i < pixels; ++i)
        bits[i] = (bits[i] & kDibColourBits) == fill ? (kDibOpaque | fill) : 0;
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, kAreaAlpha, AC_SRC_ALPHA};
    ::AlphaBlend(dc, plot.left, plot.top, width, height, memory, 0, 0, width, height, blend);
    memory.RestoreBitmap();
}

void AreaGlyphPlotter::ShadeLightened(OWL::TDC& dc, const OWL::TRect& plot,
                                      const std::vector<OWL::TPoint>& outline, COLORREF colour) const
{
    // Declared before the saved DC, so that the DC is restored and lets go of the brush before the
    // brush is destroyed.
    const OWL::TBrush brush{OWL::TColor(LightenedColour(colour))};
    // The caller's clipping (a partial redraw's, a printout's) holds again afterwards.
    OWL::TSavedDC saved(dc);
    ::SelectObject(dc, brush.GetGdiHandle());
    ::SelectObject(dc, ::GetStockObject(NULL_PEN));
    dc.SetWindowOrg(OWL::TPoint(-plot.left, -plot.top));
    // The rectangle is in logical coordinates, so it has to follow the move of the origin.
    dc.IntersectClipRect(OWL::TRect(0, 0, plot.Width() - 1, plot.Height() - 1));
    dc.Polygon(outline.data(), static_cast<int>(outline.size()));
}

} // namespace MGraph1
