// Remembered window rectangles: kept on a monitor, centred when they no longer
// fit the window, and their stored record.
#include "base/WindowPlacement.h"

#include "base/BinIStream.h"
#include "base/BinOStream.h"
#include "base/StorageBinIStreamLite.h"
#include "base/StorageBinOStreamLite.h"
#include "base/tests/BinStreamTestStream.h"

#include <gtest/gtest.h>

namespace {

using namespace bin_stream_test;

// The expected positions follow from this area: a 300 by 200 window pushed into the far corner
// starts at 1920 - 300 = 1620 and 1040 - 200 = 840.
const RECT kWork{0, 0, 1920, 1040};

// Takes a size where RECT stores edges: Rect(5000, 5000, 300, 200) is {5000, 5000, 5300, 5200}.
RECT Rect(LONG left, LONG top, LONG width, LONG height)
{
    return RECT{left, top, left + width, top + height};
}

// RECT has no comparison operator, and checking edge by edge also names the one that differs.
void ExpectRect(const RECT& r, LONG left, LONG top, LONG right, LONG bottom)
{
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

TEST(WindowPlacement, RectangleIsMovedIntoTheWorkAreaWithoutResizing)
{
    struct Case
    {
        RECT in;
        RECT expected;
    };
    const Case cases[] = {
        {Rect(5000, 5000, 300, 200), Rect(1620, 840, 300, 200)},
        {Rect(-400, -300, 300, 200), Rect(0, 0, 300, 200)},
        {Rect(100, 100, 300, 200), Rect(100, 100, 300, 200)},
        // Taller than the area: top at the area's top, hanging over the bottom.
        {Rect(50, 500, 300, 2000), Rect(50, 0, 300, 2000)},
        // Larger both ways: the top-left corner wins.
        {Rect(-10, 900, 2500, 1200), Rect(0, 0, 2500, 1200)},
    };
    for (const Case& c : cases) {
        RECT r = c.in;
        KVT::KeepRectInArea(r, kWork);
        ExpectRect(r, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
    }
}

TEST(WindowPlacement, PlaceKeepsASameSizedRectangleAndCentresAnyOther)
{
    // Stands in for the monitor lookup, so the results do not depend on the machine's display.
    const auto work = [](const RECT&) { return kWork; };

    KVT::WindowPlacement p;
    p.hasRect = true;
    // Set beforehand so that the check after Place proves the flag is cleared.
    p.readError = true;
    p.rect = Rect(5000, 5000, 300, 200);
    ExpectRect(p.Place(Rect(0, 0, 300, 200), work), 1620, 840, 1920, 1040);
    EXPECT_FALSE(p.readError);

    p.rect = Rect(10, 10, 400, 200);
    // The remembered width is 400 and the window's 301, so the window is centred. Half the odd
    // width is cut to 150 before it is taken off the middle: 960 - 150 = 810, where halving 1920 -
    // 301 would give 809.
    ExpectRect(p.Place(Rect(0, 0, 301, 200), work), 810, 420, 1111, 620);
    ExpectRect(p.rect, 810, 420, 1111, 620); // the centred rectangle is remembered

    KVT::WindowPlacement none;
    // With nothing remembered only the window's size counts, not its position: 960 - 50 = 910 and
    // 520 - 25 = 495.
    ExpectRect(none.Place(Rect(70, 70, 100, 50), work), 910, 495, 1010, 545);
    EXPECT_TRUE(none.hasRect);
}

TEST(WindowPlacement, ApplyPutsARealWindowOnItsMonitor)
{
    // A plain popup has no caption or border to alter its size, so it matches the remembered 300
    // by 200 and the rectangle is kept rather than centred.
    HWND window = CreateWindowExW(0, L"STATIC", L"placement", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    KVT::WindowPlacement p;
    p.hasRect = true;
    p.rect = Rect(50000, 50000, 300, 200);
    EXPECT_TRUE(p.Apply(window));
    RECT now{};
    GetWindowRect(window, &now);
    // Looked up from where the window ended, because the real monitor's size is not known to the
    // test.
    const RECT work = KVT::GetNearestWorkArea(now);
    ExpectRect(now, work.right - 300, work.bottom - 200, work.right, work.bottom);
    DestroyWindow(window);
}

TEST(WindowPlacement, RecordHasItsExactBytes)
{
    const auto written = [](const KVT::WindowPlacement& p) {
        const ComRef<IStream> stream = NewMemoryStream();
        {
            // The inner scope destroys the writer before the bytes are fetched, so nothing it
            // still holds back can be missed.
            StorageBinOStreamLite out(stream.Get());
            out.WriteWindowPlacement(p);
        }
        // Drops the four header bytes that stand before the record.
        std::string bytes = StreamBytes(stream.Get()).substr(4);
        return bytes;
    };
    KVT::WindowPlacement none;
    // Version 1, no rectangle, then the end mark: 0x09 + 0x03 * 256 = 777.
    EXPECT_EQ(written(none), Bytes({1, 0, 0, 0, 0, 0, 0, 0, 0x09, 0x03, 0, 0}));

    KVT::WindowPlacement with;
    with.hasRect = true;
    with.rect = RECT{10, 20, 110, 220}; // left, top, right, bottom
    // The record stores top, left, bottom, right, unlike RECT, which begins with left.
    EXPECT_EQ(written(with),
              Int32(1) + Int32(1) + Int32(20) + Int32(10) + Int32(220) + Int32(110) + Int32(777));

    // Written where it can be seen: a rectangle far off screen is stored moved onto the monitor.
    with.rect = Rect(50000, 50000, 300, 200);
    RECT kept = with.rect;
    KVT::KeepRectOnMonitor(kept);
    EXPECT_EQ(written(with), Int32(1) + Int32(1) + Int32(kept.top) + Int32(kept.left) + Int32(kept.bottom) +
                                 Int32(kept.right) + Int32(777));
    // Guards the comparison above, which would also hold if neither side had moved the rectangle.
    EXPECT_LT(kept.right, 50000);
}

TEST(WindowPlacement, ReadingTheRecord)
{
    const std::string header = Bytes({0xAA, 0xAA, 0x15, 0x55});
    const RECT old{1, 2, 3, 4};
    struct Case
    {
        const char* name;
        std::string record;
        bool readError;
        bool hasRect;
        RECT rect;
        // Bytes read from the record, not counting the header; -1 where the position is not
        // checked.
        int32_t consumed;
    };
    // The loop appends Int32(5) to each record, and short records run into it. Without the end
    // mark the reader meets 5 where 777 belongs; the rectangle cut short finds 5 in the place of
    // bottom and no data for right. A rectangle read whole is kept even when the end mark is
    // wrong, while a cut one leaves the old values.
    const Case cases[] = {
        {"other version", Int32(2) + Int32(1), false, false, old, 4},
        {"no rectangle", Int32(1) + Int32(0) + Int32(777), false, false, old, 12},
        {"rectangle", Int32(1) + Int32(1) + Int32(20) + Int32(10) + Int32(220) + Int32(110) + Int32(777),
         false, true, RECT{10, 20, 110, 220}, 28},
        {"bad end mark", Int32(1) + Int32(1) + Int32(20) + Int32(10) + Int32(220) + Int32(110) + Int32(778),
         true, true, RECT{10, 20, 110, 220}, 28},
        {"end mark missing", Int32(1) + Int32(1) + Int32(20) + Int32(10) + Int32(220) + Int32(110), true,
         true, RECT{10, 20, 110, 220}, -1},
        {"rectangle cut short", Int32(1) + Int32(1) + Int32(20) + Int32(10), true, false, old, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ComRef<IStream> stream = NewMemoryStream(header + c.record + Int32(5));
        {
            StorageBinIStreamLite in(stream.Get());
            KVT::WindowPlacement p;
            p.rect = old;
            // Starts as the opposite of the expected value, so a reader that left the flag alone
            // would fail.
            p.readError = !c.readError;
            in.ReadWindowPlacement(p);
            EXPECT_EQ(p.readError, c.readError);
            EXPECT_EQ(p.hasRect, c.hasRect);
            ExpectRect(p.rect, c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
            int32_t at = 0;
            if (c.consumed >= 0) {
                EXPECT_EQ(in.GetPosition(&at), S_OK);
                EXPECT_EQ(at, 4 + c.consumed);
            }
        }
    }
}

} // namespace
