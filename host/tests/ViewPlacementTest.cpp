// Where the main window puts a view's window, without a window: beside the main window on the
// work area where there is room, never over another open view, and over the main window only
// where nothing beside it is free, and always whole on the screen.
#include "host/mainwindow/MainWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(ViewPlacement, BesideTheMainWindowWhereThereIsRoomElseOverIt)
{
    const SIZE view{620, 420};
    const RECT screen{0, 0, 1280, 1024};
    const RECT wide{0, 0, 1920, 1080};
    const RECT shotMain{0, 0, 900, 560};
    const struct
    {
        const char* name;
        RECT main;
        RECT work;
        std::vector<RECT> taken;
        RECT expected;
    } cases[] = {
        {"no room on the right: below", shotMain, screen, {}, {0, 564, 620, 984}},
        {"the second below, beside the first", shotMain, screen, {{0, 564, 620, 984}}, {624, 564, 1244, 984}},
        {"room on the right: there first", shotMain, wide, {}, {904, 0, 1524, 420}},
        {"then under the first on the right", shotMain, wide, {{904, 0, 1524, 420}}, {904, 424, 1524, 844}},
        {"the right column full: below",
         shotMain,
         wide,
         {{904, 0, 1524, 420}, {904, 424, 1524, 844}},
         {0, 564, 620, 984}},
        {"a window moved into the first spot is left alone",
         shotMain,
         screen,
         {{100, 700, 500, 900}},
         {624, 564, 1244, 984}},
        {"the main window filling the screen: over it, in its corner", screen, screen, {}, {0, 0, 620, 420}},
        {"and the next beside the first", screen, screen, {{0, 0, 620, 420}}, {624, 0, 1244, 420}},
        {"no room for a view apart from the others: over the main window, a little lower",
         {0, 0, 1000, 700},
         {0, 0, 1000, 700},
         {{0, 0, 1000, 700}},
         {90, 110, 710, 530}},
        {"a work area that does not start at 0 (a panel on the left)",
         {100, 0, 1000, 560},
         {100, 0, 1280, 1024},
         {},
         {100, 564, 720, 984}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RECT placed = Host::PlaceViewWindow(c.main, view, c.work, c.taken);
        EXPECT_TRUE(Same(c.expected, placed))
            << placed.left << "," << placed.top << " - " << placed.right << "," << placed.bottom;
    }
}

TEST(ViewPlacement, TwoViewsNeverCoverEachOtherWhereTheScreenHoldsThemSideBySideOrStacked)
{
    // The main window at the top left of screens of common sizes, two views opened: each whole
    // on the screen, apart from the other, at least the smallest size a view takes, and as large
    // as asked where there is room beside the main window. The 1024 x 768 screen in full.
    const SIZE view{620, 420};
    const RECT main{0, 0, 900, 560};
    const struct
    {
        LONG width, height;
        bool fullSize; // both views as large as asked
    } screens[] = {{800, 600, false}, {1024, 768, false}, {1280, 720, true},  {1280, 1024, true},
                   {1366, 768, true}, {1440, 900, true},  {1920, 1080, true}, {2560, 1440, true}};
    for (const auto& c : screens) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const RECT work{0, 0, c.width, c.height};
        const RECT first = Host::PlaceViewWindow(main, view, work, {});
        const RECT second = Host::PlaceViewWindow(main, view, work, {first});
        for (const RECT& r : {first, second}) {
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= c.width && r.bottom <= c.height)
                << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
            EXPECT_GE(r.right - r.left, 320);
            EXPECT_GE(r.bottom - r.top, 240);
            EXPECT_EQ(c.fullSize, r.right - r.left == view.cx && r.bottom - r.top == view.cy);
        }
        RECT both{};
        EXPECT_FALSE(IntersectRect(&both, &first, &second))
            << first.left << "," << first.top << " and " << second.left << "," << second.top;
    }
    // 1024 x 768: stacked at the screen's right, the main window's left part in view.
    const RECT small{0, 0, 1024, 768};
    const RECT first = Host::PlaceViewWindow(main, view, small, {});
    EXPECT_TRUE(Same(RECT{404, 386, 1024, 768}, first)) << first.left << "," << first.top;
    const RECT second = Host::PlaceViewWindow(main, view, small, {first});
    EXPECT_TRUE(Same(RECT{404, 0, 1024, 382}, second)) << second.left << "," << second.top;
}

TEST(ViewPlacement, WithTheMainWindowInACornerTheViewsGoWhereThereIsRoomWholeAndApart)
{
    // A main window in each corner of the screen: the first two views beside it (left of it or
    // above it where the screen ends on its right or below it), inside the screen, clear of it
    // and of each other; then, with no room left beside it, over it, still whole on the screen.
    const SIZE view{620, 420};
    const RECT screen{0, 0, 1280, 1024};
    const LONG w = 800, h = 420;
    const struct
    {
        const char* name;
        RECT main;
    } corners[] = {
        {"top left", {0, 0, w, h}},
        {"top right", {screen.right - w, 0, screen.right, h}},
        {"bottom left", {0, screen.bottom - h, w, screen.bottom}},
        {"bottom right", {screen.right - w, screen.bottom - h, screen.right, screen.bottom}},
    };
    const auto inside = [&](const RECT& r) {
        return r.left >= screen.left && r.top >= screen.top && r.right <= screen.right &&
               r.bottom <= screen.bottom;
    };
    const auto overlap = [](const RECT& a, const RECT& b) {
        RECT both{};
        return IntersectRect(&both, &a, &b) != FALSE;
    };
    for (const auto& c : corners) {
        SCOPED_TRACE(c.name);
        std::vector<RECT> taken;
        for (int n = 0; n < 4; ++n) {
            SCOPED_TRACE(n);
            const RECT placed = Host::PlaceViewWindow(c.main, view, screen, taken);
            EXPECT_EQ(view.cx, placed.right - placed.left);
            EXPECT_EQ(view.cy, placed.bottom - placed.top);
            EXPECT_TRUE(inside(placed)) << placed.left << "," << placed.top;
            if (n < 2) {
                EXPECT_FALSE(overlap(placed, c.main)) << placed.left << "," << placed.top;
                for (const RECT& other : taken)
                    EXPECT_FALSE(overlap(placed, other)) << placed.left << "," << placed.top;
            }
            taken.push_back(placed);
        }
    }
    // The main window's right edge at the screen's: below it, packed from the screen's left, as
    // many side by side as fit.
    const RECT topRight{480, 0, 1280, 420};
    EXPECT_TRUE(Same(RECT{0, 424, 620, 844}, Host::PlaceViewWindow(topRight, view, screen, {})));
    EXPECT_TRUE(
        Same(RECT{624, 424, 1244, 844}, Host::PlaceViewWindow(topRight, view, screen, {{0, 424, 620, 844}})));
    // Nothing below or right of it: above it.
    const RECT bottomRight{480, 604, 1280, 1024};
    EXPECT_TRUE(Same(RECT{0, 180, 620, 600}, Host::PlaceViewWindow(bottomRight, view, screen, {})));
    // A main window as large as the screen but moved partly off it: over it, yet whole on it.
    const RECT offScreen{700, 700, 1980, 1724};
    const RECT over = Host::PlaceViewWindow(offScreen, view, screen, {});
    EXPECT_TRUE(inside(over)) << over.left << "," << over.top;
}

} // namespace
