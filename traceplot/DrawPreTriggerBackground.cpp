/*
 * Draws a diagonal hatch by blitting a prebuilt monochrome tile through one shared memory DC.
 * BuildHatch must come first, with the height to cover; DrawHatch then repeats the tile from left
 * to right, starting at the column that the position selects. Without a tile DrawHatch paints
 * nothing and still succeeds.
 */
#include "traceplot/DrawPreTriggerBackground.h"

#include "platform/owl/SavedDC.h"

#include <algorithm>
#include <cmath>

namespace DrevikDraw {

namespace {

// The hatch lines lean 67 degrees from the horizontal.
constexpr double kHatchAngle = 1.1693705988362009;
constexpr int kHatchSpacing = 20;
constexpr int kHatchPenWidth = 8;
// Brush where the tile is black, destination where it is white.
constexpr DWORD kRopBrushWhereBlack = 0xB8074A;

} // namespace

HDC DrawPreTriggerBackground::SharedDC()
{
    // Created on the first call and kept; if creation fails, the null stays and DrawHatch answers
    // E_OUTOFMEMORY when it needs the DC.
    static OWL::TCreatedDCHandle dc(::CreateCompatibleDC(nullptr));
    return dc.Get();
}

HRESULT DrawPreTriggerBackground::BuildHatch(LONG, int height)
{
    if (height == mHeight)
        return S_OK;
    mHatch.Reset();
    mHeight = std::max(height, 0);
    mPeriod = 0;
    if (mHeight == 0)
        return S_OK;
    // The height rounded up to a multiple of the spacing, so that the lines meet where tiles join:
    // 50 gives 60, 40 stays 40.
    const int period = ((mHeight - 1) / kHatchSpacing) * kHatchSpacing + kHatchSpacing;
    OWL::TGdiHandle<HBITMAP> tile(::CreateBitmap(period, mHeight, 1, 1, nullptr));
    OWL::TCreatedDCHandle dc(::CreateCompatibleDC(nullptr));
    OWL::TGdiHandle<HPEN> pen(::CreatePen(PS_SOLID, kHatchPenWidth, RGB(0, 0, 0)));
    if (!tile || !dc || !pen) {
        // Forgetting the height lets the next call with the same one try again instead of
        // returning early.
        mHeight = 0;
        return E_OUTOFMEMORY;
    }
    {
        OWL::TSavedDC saved(dc.Get());
        ::SelectObject(dc.Get(), tile.Get());
        ::PatBlt(dc.Get(), 0, 0, period, mHeight, WHITENESS);
        ::SelectObject(dc.Get(), pen.Get());
        const double cosine = std::cos(kHatchAngle);
        // The starts run past the tile's right edge because those lines still cross its lower
        // part.
        for (int o = 0; o < mHeight + period; o += kHatchSpacing) {
            ::MoveToEx(dc.Get(), o, 0, nullptr);
            ::LineTo(dc.Get(), -1, static_cast<int>(o / cosine) + 1);
        }
    }
    mHatch = std::move(tile);
    mPeriod = period;
    return S_OK;
}

HRESULT DrawPreTriggerBackground::Prepare()
{
    return S_OK;
}

HRESULT DrawPreTriggerBackground::DrawHatch(OWL::TDC& dc, LONGLONG position, int left, int right)
{
    if (!mHatch)
        return S_OK;
    if (right - left <= 0 || mHeight == 0)
        return S_FALSE;
    HDC tiles = SharedDC();
    OWL::TGdiHandle<HBRUSH> brush(::CreateSolidBrush(::GetNearestColor(dc, kHatchColour)));
    if (!tiles || !brush)
        return E_OUTOFMEMORY;
    OWL::TSavedDC savedTiles(tiles);
    OWL::TSavedDC saved(dc);
    ::SelectObject(tiles, mHatch.Get());
    ::SelectObject(dc, brush.Get());
    // A monochrome source takes the DC's text colour for its black and its background colour
    // for its white: they must be black and white for the raster operation to pick right.
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkColor(dc, RGB(255, 255, 255));
    // The second modulo keeps negative positions in range: with period 60, position -5 gives phase
    // 55, so the first chunk is at most 5 wide and the next starts at 0.
    int phase = static_cast<int>(((position % mPeriod) + mPeriod) % mPeriod);
    int x = left;
    int remaining = right - left;
    while (remaining > 0) {
        const int chunk = std::min(remaining, mPeriod - phase);
        ::BitBlt(dc, x, 0, chunk, mHeight, tiles, phase, 0, kRopBrushWhereBlack);
        phase += chunk;
        if (phase >= mPeriod)
            phase -= mPeriod;
        x += chunk;
        remaining -= chunk;
    }
    return S_OK;
}

} // namespace DrevikDraw
