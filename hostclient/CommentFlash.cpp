#include "hostclient/CommentFlash.h"

#include "platform/owl/Window.h"

#include <algorithm>

namespace CommentFlash {

namespace {

// The pen is 2 wide and centred on the outline, so a frame may reach one pixel beyond
// its rectangle; the saved and restored areas take that margin.
constexpr int kPenMargin = 2;

RECT Normalised(const RECT& r)
{
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

} // namespace

RECT FrameRect(const RECT& from, const RECT& to, int i)
{
    const double t = i / 10.0;
    auto edge = [t](LONG a, LONG b) { return a + static_cast<LONG>((b - a) * t); };
    return RECT{edge(from.left, to.left), edge(from.top, to.top), edge(from.right, to.right),
                edge(from.bottom, to.bottom)};
}

Painter::Painter(HDC dc, LONG mode, const RECT& from, const RECT& to, POINT offset)
    : mDC(dc), mMode(mode), mFrom(from), mTo(to), mOffset(offset),
      mPen(::CreatePen(PS_SOLID, 2, RGB(0, 0, 0))), mSaved(dc)
{
    if (mPen)
        ::SelectObject(mDC, mPen.Get());
    ::SelectObject(mDC, ::GetStockObject(NULL_BRUSH));
    ::SetROP2(mDC, R2_NOT);

    if (mMode != kModeEllipse)
        return;
    // Every frame lies within the union of the first and the last: save all of it, so
    // that a growing flash restores what it drew over too.
    RECT a = Normalised(Mapped(0));
    RECT b = Normalised(Mapped(kFrameCount - 1));
    RECT all{};
    ::UnionRect(&all, &a, &b);
    ::InflateRect(&all, kPenMargin, kPenMargin);
    try {
        mArea = std::make_unique<SavedArea>(mDC, all);
    } catch (const OWL::TXGdi&) {
        // No copy: the frames are drawn but not erased.
        OWL::LogCaught("Saving the area under a comment's flash");
    }
}

Painter::SavedArea::SavedArea(HDC source, const RECT& area)
    : bitmap(source, std::max<LONG>(1, area.right - area.left), std::max<LONG>(1, area.bottom - area.top)),
      dc(source), origin{area.left, area.top}
{
    dc.SelectObject(bitmap);
    ::BitBlt(dc, 0, 0, area.right - area.left, area.bottom - area.top, source, area.left, area.top, SRCCOPY);
}

RECT Painter::Mapped(int i) const
{
    RECT r = FrameRect(mFrom, mTo, i);
    ::OffsetRect(&r, mOffset.x, mOffset.y);
    return r;
}

void Painter::DrawFrame(const RECT& r)
{
    if (mMode == kModeEllipse) {
        ::Ellipse(mDC, r.left + 1, r.top, r.right, r.bottom);
    } else if (mMode == kModeRectangle) {
        const POINT points[5] = {
            {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
        ::Polyline(mDC, points, 5);
    }
}

void Painter::Draw(int i)
{
    DrawFrame(Mapped(i));
}

void Painter::Erase(int i)
{
    const RECT r = Mapped(i);
    if (mMode == kModeEllipse) {
        if (!mArea)
            return;
        RECT area = Normalised(r);
        ::InflateRect(&area, kPenMargin, kPenMargin);
        ::BitBlt(mDC, area.left, area.top, area.right - area.left, area.bottom - area.top, mArea->dc,
                 area.left - mArea->origin.x, area.top - mArea->origin.y, SRCCOPY);
    } else if (mMode == kModeRectangle) {
        DrawFrame(r); // R2_NOT undoes it
    }
}

} // namespace CommentFlash
