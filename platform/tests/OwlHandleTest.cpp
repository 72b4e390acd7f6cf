// Owners of handles and the saved-context scope: each family's handle is closed exactly when
// its owner lets go of it, and a scope puts back everything drawing changed on a context.
#include "platform/owl/MemoryDC.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

// Makes real GDI, window, file and kernel handles, hands them to owners, and then asks the system
// whether each handle still exists. Compile-time checks fix the shape of the owners first; the
// tests then replace, move, release and drop them. The end of an inner block is often the event
// under test, so raw copies of the handles are kept outside it for the question afterwards. The
// last test changes a device context inside nested saving scopes and compares it with readings
// taken before the first change.
static_assert(!std::is_copy_constructible_v<OWL::TGdiHandle<HPEN>>);
static_assert(!std::is_copy_assignable_v<OWL::TIconHandle>);
static_assert(std::is_nothrow_move_constructible_v<OWL::TCreatedDCHandle>);
// With no room for a deleter or a flag, the closing call has to come from the owner's type alone.
static_assert(sizeof(OWL::TThemeHandle) == sizeof(HTHEME), "an owner costs nothing beyond its handle");
static_assert(sizeof(OWL::TFileHandle) == sizeof(HANDLE));

// GetObjectType answers 0 for a value that no longer names a GDI object, so false means deleted
// here. GDI may hand a freed value out again, so ask before creating another object.
bool IsPen(HPEN pen)
{
    return ::GetObjectType(pen) == OBJ_PEN;
}

TEST(OwlHandle, OwnerClosesItsHandleWhenItGoesIsResetOrAssignedAnother)
{
    HPEN first = ::CreatePen(PS_SOLID, 1, RGB(1, 0, 0));
    HPEN second = ::CreatePen(PS_SOLID, 1, RGB(2, 0, 0));
    HPEN third = ::CreatePen(PS_SOLID, 1, RGB(3, 0, 0));
    {
        OWL::TGdiHandle<HPEN> owner(first);
        owner.Reset(second);
        EXPECT_FALSE(IsPen(first)) << "a reset closes the handle held before";
        OWL::TGdiHandle<HPEN> other(third);
        // The second pen passes from owner to other here and on to moved below, so exactly one
        // owner holds it when the block ends.
        other = std::move(owner);
        EXPECT_FALSE(IsPen(third)) << "an assignment closes what the target held";
        EXPECT_FALSE(owner) << "a moved-from owner holds nothing";
        OWL::TGdiHandle<HPEN> moved(std::move(other));
        EXPECT_EQ(moved.Get(), second);
        // An assignment that closed the target's handle before looking at the source would delete
        // the second pen here.
        moved = std::move(moved);
        EXPECT_TRUE(IsPen(second)) << "moving onto itself closes nothing";
    }
    EXPECT_FALSE(IsPen(second)) << "the last owner closes it when it goes";

    HPEN kept = ::CreatePen(PS_SOLID, 1, RGB(4, 0, 0));
    {
        OWL::TGdiHandle<HPEN> owner(kept);
        // Release empties the owner as it returns the handle, so the end of the block has nothing
        // to close.
        EXPECT_EQ(owner.Release(), kept);
    }
    EXPECT_TRUE(IsPen(kept)) << "a released handle is the caller's";
    // A new owner takes the released pen back, so the test leaves no GDI object behind.
    OWL::TGdiHandle<HPEN> closeKept(kept);
}

TEST(OwlHandle, EachFamilyClosesWithItsOwnCall)
{
    HDC dc = ::CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    {
        OWL::TCreatedDCHandle owner(dc);
    }
    EXPECT_EQ(::GetObjectType(dc), 0u) << "a made context is deleted";

    HRGN region = ::CreateRectRgn(0, 0, 4, 4);
    {
        OWL::TGdiHandle<HRGN> owner(region);
    }
    EXPECT_EQ(::GetObjectType(region), 0u);

    // One bit a pixel makes a row of 32 pixels 4 bytes, and 32 rows make 128 bytes. The icon and
    // the cursor are built from the same two masks.
    BYTE andMask[32 * 4] = {};
    BYTE xorMask[32 * 4] = {};
    ICONINFO info{};
    HICON icon = ::CreateIcon(nullptr, 32, 32, 1, 1, andMask, xorMask);
    ASSERT_NE(icon, nullptr);
    {
        OWL::TIconHandle owner(icon);
    }
    // On success GetIconInfo creates bitmaps that the caller must delete. The failure expected
    // here creates none, so there is nothing to free. The call takes cursors as well, which is why
    // it serves both checks.
    EXPECT_FALSE(::GetIconInfo(icon, &info)) << "an icon is destroyed";

    HCURSOR cursor = ::CreateCursor(nullptr, 0, 0, 32, 32, andMask, xorMask);
    ASSERT_NE(cursor, nullptr);
    {
        OWL::TCursorHandle owner(cursor);
    }
    EXPECT_FALSE(::GetIconInfo(cursor, &info)) << "a cursor is destroyed";

    // A context got from a window goes back to that window; the release finds it from the context.
    HWND window =
        ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    {
        // The block ends before DestroyWindow, so the context is given back while its window still
        // exists.
        OWL::TWindowDCHandle owner(::GetDC(window));
        ASSERT_TRUE(owner);
        EXPECT_EQ(::WindowFromDC(owner.Get()), window);
    }
    ::DestroyWindow(window);
}

// Files and searches are invalid as INVALID_HANDLE_VALUE, not null: an owner of a failed open
// holds nothing and closes nothing, and an emptied owner is invalid again.
TEST(OwlHandle, FilesAndSearchesAreInvalidAsInvalidHandleValue)
{
    wchar_t folder[MAX_PATH] = {};
    ASSERT_NE(::GetTempPathW(MAX_PATH, folder), 0u);
    wchar_t path[MAX_PATH] = {};
    // A unique number of 0 makes the system choose a free name and create the empty file, so the
    // path already exists for the opens below.
    ASSERT_NE(::GetTempFileNameW(folder, L"owl", 0, path), 0u);

    OWL::TFileHandle none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.Get(), INVALID_HANDLE_VALUE);
    OWL::TFileHandle missing(
        ::CreateFileW(L"Z:\\no\\such\\folder\\file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(missing) << "a failed open is held as nothing";

    // A share mode of 0 makes the open exclusive. While this handle is open another open fails, so
    // the reopening further down also proves the close.
    OWL::TFileHandle file(::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file);
    const HANDLE raw = file.Get();
    OWL::TFileHandle moved(std::move(file));
    EXPECT_EQ(file.Get(), INVALID_HANDLE_VALUE) << "a moved-from owner is invalid, not null";
    // CloseNow leaves the owner empty, so nothing is closed a second time at the end of the test.
    EXPECT_TRUE(moved.CloseNow()) << "the close's own answer";
    EXPECT_FALSE(moved);
    DWORD flags = 0;
    // Asked right after the close, before another open could be given the same handle value.
    EXPECT_FALSE(::GetHandleInformation(raw, &flags)) << "the file was closed";

    WIN32_FIND_DATAW found{};
    {
        OWL::TFindHandle search(::FindFirstFileW(path, &found));
        EXPECT_TRUE(search);
    }
    {
        // The block closes the file again before DeleteFileW, which would fail while it is open
        // without delete sharing.
        OWL::TFileHandle reopened(::CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_TRUE(reopened) << "nobody holds the file any more";
    }
    ::DeleteFileW(path);

    OWL::TKernelHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event);
    const HANDLE eventRaw = event.Get();
    event.Reset();
    EXPECT_FALSE(::GetHandleInformation(eventRaw, &flags)) << "a kernel handle is closed";
}

// A call that hands a handle out writes into the owner's slot, emptied first.
TEST(OwlHandle, AnOutSlotTakesWhatACallHandsOut)
{
    OWL::TBstrHandle text(::SysAllocString(L"old"));
    // The callee writes a plain pointer over the slot, so a string still held there would be lost
    // without being freed.
    BSTR* slot = text.Out();
    EXPECT_EQ(*slot, nullptr) << "the string held before goes when the slot is given";
    *slot = ::SysAllocString(L"new");
    EXPECT_STREQ(text.Get(), L"new");

    OWL::TFileHandle file;
    EXPECT_EQ(*file.Out(), INVALID_HANDLE_VALUE) << "an empty file slot holds the invalid value";
}

TEST(OwlSavedDC, PutsBackSelectionsClipAndModesAtScopeEnd)
{
    OWL::TMemoryDC dc;
    const HGDIOBJ pen0 = ::GetCurrentObject(dc, OBJ_PEN);
    const HGDIOBJ brush0 = ::GetCurrentObject(dc, OBJ_BRUSH);
    const HGDIOBJ bitmap0 = ::GetCurrentObject(dc, OBJ_BITMAP);
    const COLORREF text0 = ::GetTextColor(dc);
    const int rop0 = ::GetROP2(dc);
    const int bk0 = ::GetBkMode(dc);

    // Declared before the scope: deleted only after it put the context's own objects back.
    const OWL::TGdiHandle<HPEN> pen(::CreatePen(PS_SOLID, 2, RGB(9, 9, 9)));
    const OWL::TGdiHandle<HBRUSH> brush(::CreateSolidBrush(RGB(8, 8, 8)));
    const OWL::TGdiHandle<HBITMAP> bitmap(::CreateCompatibleBitmap(dc, 8, 8));
    // SelectClipRgn works with a copy of the region, whereas the pen, brush and bitmap themselves
    // stay selected in the context.
    const OWL::TGdiHandle<HRGN> clip(::CreateRectRgn(1, 1, 4, 4));
    {
        // The scope has to begin before the first change, because whatever is set earlier counts
        // as the state to put back.
        OWL::TSavedDC saved(dc);
        ::SelectObject(dc, pen.Get());
        ::SelectObject(dc, brush.Get());
        ::SelectObject(dc, bitmap.Get());
        ::SelectClipRgn(dc, clip.Get());
        ::SetTextColor(dc, RGB(1, 2, 3));
        ::SetROP2(dc, R2_NOT);
        ::SetBkMode(dc, bk0 == TRANSPARENT ? OPAQUE : TRANSPARENT);
        ::SetViewportOrgEx(dc, 5, 6, nullptr);
        {
            OWL::TSavedDC inner(dc);
            ::SetROP2(dc, R2_BLACK);
        }
        EXPECT_EQ(::GetROP2(dc), R2_NOT) << "an inner scope puts back only its own changes";
        EXPECT_EQ(::GetCurrentObject(dc, OBJ_PEN), pen.Get());
    }
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_PEN), pen0);
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_BRUSH), brush0);
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_BITMAP), bitmap0);
    EXPECT_EQ(::GetTextColor(dc), text0);
    EXPECT_EQ(::GetROP2(dc), rop0);
    EXPECT_EQ(::GetBkMode(dc), bk0);
    // Starting from -1 keeps a failed query from passing as the expected origin of 0, 0.
    POINT origin{-1, -1};
    ::GetViewportOrgEx(dc, &origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    // GetClipRgn needs an existing region to write into. It answers 1 for a clip region, 0 for
    // none and -1 for an error, so 0 also rules out a failed call.
    const OWL::TGdiHandle<HRGN> current(::CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(::GetClipRgn(dc, current.Get()), 0) << "no clip region any more";
}

} // namespace
