// Glyph data: lists of marker and line records in an x interval.
#pragma once

#include "graph/PlotData.h"

namespace MGraph1 {

class GlyphPlotData : public PlotDataBase
{
public:
    virtual bool GetGlyphs(double lo, double hi, int kind, int& count, const GlyphRecord*& records) = 0;
};

} // namespace MGraph1
