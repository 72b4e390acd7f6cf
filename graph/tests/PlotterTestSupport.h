// Data classes of the plotter tests and a canvas to draw them on: a white 32-bpp memory DC whose
// pixels the tests read, with a plot rectangle inside it and maps that put data value v on
// pixel v + the plot's left (x) or top (y) edge.
#pragma once

#include "base/tests/support/WindowShot.h"
#include "graph/GlyphPlotData.h"
#include "graph/Plotter.h"
#include "graph/XYCPlotData.h"
#include "graph/YCPlotData.h"

#include "platform/owl/MemoryDC.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace PlotterTests {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// An action potential sampled every 0.1 ms over 50 ms, in volts.
inline std::vector<float> ActionPotential()
{
    std::vector<float> v;
    for (int i = 0; i < 500; ++i) {
        const double t = i * 1e-4;
        v.push_back(static_cast<float>(-0.07 + 0.1 * std::exp(-std::pow((t - 0.015) / 0.002, 2)) -
                                       0.008 * std::exp(-std::pow((t - 0.024) / 0.005, 2))));
    }
    return v;
}

class Canvas
{
public:
    explicit Canvas(int width = 300, int height = 220, OWL::TRect plot = OWL::TRect(20, 10, 280, 210))
        : mPicture(width, height), mBitmap(mPicture.Bitmap()), mPlot(plot)
    {
        mDc.SelectObject(mBitmap);
        Clear();
    }
    ~Canvas() { mDc.RestoreBitmap(); }

    void Clear()
    {
        mDc.FillSolidRect(OWL::TRect(0, 0, mPicture.Width(), mPicture.Height()), OWL::TColor(kWhite));
    }
    // Gives the plotter the canvas's identity maps and plot size.
    void Attach(MGraph1::GraphDrawer& drawer)
    {
        drawer.SetXMap(&mXMap, false);
        drawer.SetYMap(&mYMap, false);
        drawer.SetPlotSize(mPlot.Width(), mPlot.Height());
    }
    void Draw(MGraph1::GraphDrawer& drawer) { drawer.Draw(mDc, nullptr, mPlot, mPlot); }

    OWL::TDC& Dc() { return mDc; }
    const OWL::TRect& Plot() const { return mPlot; }
    const TestSupport::WindowPicture& Picture() const { return mPicture; }
    COLORREF At(int x, int y) const { return mPicture.Pixel(x, y); }
    // Pixel of a plot position (data value v lands on plot edge + v).
    COLORREF AtPlot(int x, int y) const { return At(mPlot.left + x, mPlot.top + y); }
    int Count(const OWL::TRect& r, const std::function<bool(COLORREF)>& match) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += match(At(x, y)) ? 1 : 0;
        return n;
    }
    int Ink(const OWL::TRect& r) const
    {
        return Count(r, [](COLORREF c) { return c != kWhite; });
    }
    int Ink() const { return Ink(OWL::TRect(0, 0, mPicture.Width(), mPicture.Height())); }

private:
    TestSupport::WindowPicture mPicture;
    OWL::TBitmap mBitmap;
    OWL::TMemoryDC mDc;
    OWL::TRect mPlot;
    MGraph1::GraphTransform mXMap;
    MGraph1::GraphTransform mYMap;
};

// Point data of arrays.
class PointSeries : public MGraph1::XYCPlotData
{
public:
    PointSeries() = default;
    PointSeries(std::vector<float> xs, std::vector<float> ys, int flags, COLORREF colour = RGB(200, 0, 0))
        : x(std::move(xs)), y(std::move(ys)), flags(flags), colour(colour)
    {
    }
    bool GetSeries(unsigned, int& count, int& firstIndex, const float*& xs, const float*& ys,
                   const COLORREF*& cs, COLORREF& c, int& f) override
    {
        if (fail)
            return false;
        count = static_cast<int>(std::min(x.size(), y.size()));
        firstIndex = first;
        xs = x.data();
        ys = y.data();
        cs = colours.empty() ? nullptr : colours.data();
        c = colour;
        f = flags;
        ++fetches;
        return true;
    }

    std::vector<float> x;
    std::vector<float> y;
    std::vector<COLORREF> colours;
    int flags = 0;
    COLORREF colour = RGB(200, 0, 0);
    int first = 0;
    bool fail = false;
    int fetches = 0;
};

// A chunked reader over a vector that delivers at most `most` values per call and counts the
// values asked for.
template <class TBase, class T> class VectorReader : public TBase
{
public:
    VectorReader(const std::vector<T>& values, int most) : mValues(values), mMost(most) {}
    int Read(T* buffer, int capacity) override
    {
        largestAsk = std::max(largestAsk, capacity);
        const int n = std::min({capacity, mMost, static_cast<int>(mValues.size() - mAt)});
        std::copy_n(mValues.begin() + mAt, n, buffer);
        mAt += n;
        return n;
    }
    int largestAsk = 0;

private:
    const std::vector<T>& mValues;
    int mMost;
    size_t mAt = 0;
};
using FloatReader = VectorReader<MGraph1::GraphFloatIterator, float>;
using ColourReader = VectorReader<MGraph1::GraphColorrefIterator, COLORREF>;

// Point data read through chunked readers; `perCall` values at most per reader call.
class ChunkedPointSeries : public MGraph1::XYCPlotData2
{
public:
    ChunkedPointSeries(const PointSeries& from, int perCall) : mFrom(from), mPerCall(perCall) {}
    bool GetSeries(unsigned, int& count, int& firstIndex, MGraph1::GraphFloatIterator*& xs,
                   MGraph1::GraphFloatIterator*& ys, MGraph1::GraphColorrefIterator*& cs, COLORREF& c,
                   int& f) override
    {
        xReader.emplace_back(std::make_unique<FloatReader>(mFrom.x, mPerCall));
        yReader.emplace_back(std::make_unique<FloatReader>(mFrom.y, mPerCall));
        cReader.emplace_back(std::make_unique<ColourReader>(mFrom.colours, mPerCall));
        count = claimedCount >= 0 ? claimedCount : static_cast<int>(mFrom.x.size());
        firstIndex = mFrom.first;
        xs = xReader.back().get();
        ys = yReader.back().get();
        cs = mFrom.colours.empty() ? nullptr : cReader.back().get();
        c = mFrom.colour;
        f = mFrom.flags;
        return true;
    }

    std::vector<std::unique_ptr<FloatReader>> xReader, yReader;
    std::vector<std::unique_ptr<ColourReader>> cReader;
    int claimedCount = -1; // more than the readers hold, to see them run dry

private:
    const PointSeries& mFrom;
    int mPerCall;
};

// Sampled data: values at origin + i * step, through both series operations.
class SampledSeries : public MGraph1::YCPlotDataEx
{
public:
    SampledSeries() = default;
    SampledSeries(std::vector<float> v, double origin, double step, COLORREF c = RGB(0, 0, 200))
        : values(std::move(v)), origin(origin), step(step), colour(c)
    {
    }
    bool GetSeries(unsigned, int& count, double& xOrigin, double& xStep, const float*& vs,
                   const COLORREF*& cs, COLORREF& c) override
    {
        int unused = 0;
        return GetSeriesEx(0, count, xOrigin, xStep, vs, cs, c, unused);
    }
    bool GetSeriesEx(unsigned, int& count, double& xOrigin, double& xStep, const float*& vs,
                     const COLORREF*& cs, COLORREF& c, int& f) override
    {
        if (fail)
            return false;
        count = static_cast<int>(values.size());
        xOrigin = origin;
        xStep = step;
        vs = values.data();
        cs = colours.empty() ? nullptr : colours.data();
        c = colour;
        f = flags;
        return true;
    }

    std::vector<float> values;
    double origin = 0;
    double step = 1;
    std::vector<COLORREF> colours;
    COLORREF colour = RGB(0, 0, 200);
    int flags = 0;
    bool fail = false;
};

// Glyph data: the records of the asked kind (or all records, asked by series 0 of a glyph plotter).
class GlyphList : public MGraph1::GlyphPlotData
{
public:
    bool GetPoint(unsigned, MGraph1::MouseTrackHint&) override { return false; }
    bool GetGlyphs(double, double, int kind, int& count, const MGraph1::GlyphRecord*& out) override
    {
        if (fail)
            return false;
        asked = kind;
        count = static_cast<int>(records.size());
        out = records.data();
        return true;
    }
    MGraph1::GlyphRecord& Add(int kind, double x, double y, double x2, double y2, COLORREF colour,
                              const wchar_t* label = L"")
    {
        MGraph1::GlyphRecord r;
        r.x = x, r.y = y, r.x2 = x2, r.y2 = y2, r.kind = kind, r.colour = colour;
        r.label = KVT::String(label);
        records.push_back(r);
        return records.back();
    }

    std::vector<MGraph1::GlyphRecord> records;
    int asked = -1;
    bool fail = false;
};

} // namespace PlotterTests
