// Where the main window puts a view's window, without a window: beside the main window on the
// work area where there is room, never over another open view, and over the main window only
// where nothing beside it is free.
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
        {"the main window filling the screen: over it", screen, screen, {}, {60, 80, 680, 500}},
        {"and the next a little lower", screen, screen, {{60, 80, 680, 500}}, {90, 110, 710, 530}},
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

} // namespace
