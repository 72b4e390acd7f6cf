// The geometry of a balloon window, apart from the window: which quarter of the work area the
// anchor lies in, the window's size, the body, the tail triangle, where the window goes so that
// the tip touches the anchor while the window stays inside the work area, and the client
// rectangle inside the frame. All sizes are device pixels.
#pragma once

#include <windows.h>

namespace WTL {

// Quarters of the work area: the balloon hangs below an anchor in the top ones and stands above
// it in the bottom ones; in the right ones the tail sits in the balloon's right part.
enum BalloonQuadrant : int {
    kQuadrantTopRight = 0,
    kQuadrantTopLeft = 1,
    kQuadrantBottomLeft = 2,
    kQuadrantBottomRight = 3,
};

// The tail's base follows horizontal shifts into the work area (an option bit of the balloon).
inline constexpr unsigned kBalloonTailFollowsShift = 0x10000;

int GetAnchorQuadrant(const POINT& anchor, const RECT& bounds);
inline bool IsTopQuadrant(int quadrant)
{
    return quadrant == kQuadrantTopRight || quadrant == kQuadrantTopLeft;
}

struct BalloonGeometry
{
    int quadrant = 0;
    int width = 0;
    int height = 0;
    RECT body{};     // window coordinates
    POINT tail[3]{}; // base, tip, base; window coordinates, the tip in the middle
    POINT origin{};  // the window's top-left on the screen
};

// Lays out a balloon whose header measures header and content measures content, for an anchor
// inside bounds (the work area), with margin M and tail height T.
BalloonGeometry LayoutBalloon(const POINT& anchor, const RECT& bounds, const SIZE& header,
                              const SIZE& content, int margin, int tailHeight, unsigned options);

// The client rectangle inside window (same coordinates): shrunk by the margin on every side and
// by the tail on the tail's side; never inverted.
RECT BalloonClientRect(const RECT& window, int quadrant, int margin, int tailHeight);

// Where the themed stem part of size stem goes for a tip at tip, and the body that is left of the
// window's w x h rectangle beside it.
void ThemedStemLayout(int quadrant, const POINT& tip, int tailHeight, const SIZE& stem, int w, int h,
                      RECT& stemRect, RECT& bodyRect);

} // namespace WTL
