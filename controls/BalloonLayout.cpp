/*
 * Works out a balloon's rectangles and tail points by plain arithmetic, touching no window and
 * keeping no state. LayoutBalloon picks the quadrant, builds body and tail in window coordinates,
 * then shifts the window towards the work area and moves the tip back by the same horizontal
 * amount. BalloonClientRect and ThemedStemLayout take a quadrant to divide the window between tail
 * and the rest.
 */
#include "controls/BalloonLayout.h"

#include <algorithm>

namespace WTL {

// An anchor exactly on a middle line counts as bottom or right: for bounds from 0 to 1080, y = 540
// is bottom.
int GetAnchorQuadrant(const POINT& anchor, const RECT& bounds)
{
    const bool top = anchor.y < bounds.top + (bounds.bottom - bounds.top) / 2;
    const bool left = anchor.x < bounds.left + (bounds.right - bounds.left) / 2;
    if (top)
        return left ? kQuadrantTopLeft : kQuadrantTopRight;
    return left ? kQuadrantBottomLeft : kQuadrantBottomRight;
}

BalloonGeometry LayoutBalloon(const POINT& anchor, const RECT& bounds, const SIZE& header,
                              const SIZE& content, int margin, int tailHeight, unsigned options)
{
    BalloonGeometry g;
    const int m = margin;
    const int t = tailHeight;
    const int w = std::max(header.cx, content.cx) + 2 * m;
    const int h = 3 * m + header.cy + content.cy + t;
    g.width = w;
    g.height = h;
    g.quadrant = GetAnchorQuadrant(anchor, bounds);
    // With w = 200 and t = 20, a is 45: the left tail has its base from 65 to 45 and its tip at
    // 45, the right one its base from 135 to 155 and its tip at 155.
    const int a = (w - t) / 4;
    POINT* p = g.tail;
    switch (g.quadrant) {
    case kQuadrantTopRight:
        g.body = {0, t, w, h};
        p[0] = {3 * a, t + 1};
        p[1] = {t + 3 * a, 1};
        p[2] = {t + 3 * a, t + 1};
        break;
    case kQuadrantTopLeft:
        g.body = {0, t, w, h};
        p[0] = {t + a, t + 1};
        p[1] = {a, 1};
        p[2] = {a, t + 1};
        break;
    case kQuadrantBottomLeft:
        g.body = {0, 0, w, h - t};
        p[0] = {t + a, h - t - 2};
        p[1] = {a, h - 2};
        p[2] = {a, h - t - 2};
        break;
    default:
        g.body = {0, 0, w, h - t};
        p[0] = {3 * a, h - t - 2};
        p[1] = {t + 3 * a, h - 2};
        p[2] = {t + 3 * a, h - t - 2};
        break;
    }
    // std::clamp would assert on a balloon narrower than two margins.
    for (POINT& point : g.tail)
        point.x = std::max<LONG>(m, std::min<LONG>(point.x, w - m));

    int x = anchor.x - p[1].x;
    int y = anchor.y - p[1].y;
    int dx = 0;
    if (x < bounds.left)
        dx = bounds.left - x;
    else if (x + w >= bounds.right)
        dx = bounds.right - w - x;
    int dy = 0;
    if (y + t < bounds.top)
        dy = bounds.top - t - y;
    else if (y + h - t >= bounds.bottom)
        dy = bounds.bottom - (h - t) - y;
    x += dx;
    y += dy;
    // Undoes the shift for the tip, which keeps the anchor's x: with w = 200, a right bound of
    // 1920, the anchor at 1900 and the tip at 155, x goes from 1745 to 1720 and the tip to 180.
    p[1].x -= dx;
    if (options & kBalloonTailFollowsShift) {
        p[0].x -= dx;
        p[2].x -= dx;
    }
    g.origin = {x, y};
    return g;
}

RECT BalloonClientRect(const RECT& window, int quadrant, int margin, int tailHeight)
{
    RECT r{window.left + margin, window.top + margin, window.right - margin, window.bottom - margin};
    if (IsTopQuadrant(quadrant))
        r.top += tailHeight;
    else
        r.bottom -= tailHeight;
    r.right = std::max(r.right, r.left);
    // A window 30 high with margin 10 and a tail of 20 on top has top 30 and bottom 20 here, so
    // bottom becomes 30.
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

void ThemedStemLayout(int quadrant, const POINT& tip, int tailHeight, const SIZE& stem, int w, int h,
                      RECT& stemRect, RECT& bodyRect)
{
    const bool top = IsTopQuadrant(quadrant);
    const int stemTop = top ? tip.y : tip.y - tailHeight;
    const bool tailOnRight = quadrant == kQuadrantTopRight || quadrant == kQuadrantBottomRight;
    // On the right the stem's last column is the tip's, so that the tip lies inside the window.
    const int stemLeft = tailOnRight ? tip.x - stem.cx + 1 : tip.x;
    stemRect = {stemLeft, stemTop, stemLeft + stem.cx, stemTop + stem.cy};
    bodyRect = {0, 0, w, h};
    if (top)
        bodyRect.top += stem.cy;
    else
        bodyRect.bottom -= stem.cy;
}

} // namespace WTL
