// The line cursors: a line across the plot at the cursor's y (QueenLine, QueenLineH) or at its
// x (QueenLineV), drawn with a pen of its colour and picked within its pick tolerance.
#pragma once

#include "graph/Queen.h"

namespace MGraph1 {

class QueenLine : public Queen
{
public:
    explicit QueenLine(int id = 0, COLORREF colour = RGB(0, 0, 192)) : Queen(id), mColour(colour) {}

    // The distance across the line, DBL_MAX beyond the pick tolerance or without maps.
    double Distance(int x, int y) override;
    void Draw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot, const OWL::TRect& client) override;

    COLORREF GetColour() const { return mColour; }

protected:
    virtual bool IsVertical() const { return false; }

private:
    COLORREF mColour;
};

class QueenLineH : public QueenLine
{
public:
    using QueenLine::QueenLine;
};

class QueenLineV : public QueenLine
{
public:
    using QueenLine::QueenLine;

protected:
    bool IsVertical() const override { return true; }
};

} // namespace MGraph1
