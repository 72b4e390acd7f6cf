// The bitmap group box and the bitmap window over a dialog's controls: captions trimmed and
// padded for the bitmap, the bitmap placed after the words (or alone at (9, 1)), and magenta, the
// top-left colour of the test glyph, never drawn.
#include "base/tests/support/WindowShot.h"
#include "controls/BitmapGroupBox.h"
#include "controls/BitmapWindow.h"
#include "controls/tests/ControlsTestResources.h"
#include "platform/owl/Dialog.h"
#include "platform/owl/WindowDC.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using KVTControls::TBitmapGroupBox;

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kGlyphBlue = RGB(0, 0, 200);
// The blue block of the glyph, inside its 12 by 10 pixels.
const RECT kGlyphBlock{2, 2, 10, 8};

// The boxes and the bitmap window are made with the dialog as parent and a control id, so each
// binds to the template's control of that id when the dialog is created. The pointers are for the
// tests to look through: the dialog, as parent, owns the objects, and nothing here deletes them.
class TGroupsDialog : public OWL::TDialog
{
public:
    // Three of the boxes name a bitmap resource that does not exist, which gives the tests boxes
    // with spaces, with no words and with words, all without a bitmap.
    TGroupsDialog()
        : TDialog(nullptr, IDD_GROUPS),
          caption(new TBitmapGroupBox(this, IDC_GROUP_CAPTION, IDB_MAGENTA_GLYPH)),
          empty(new TBitmapGroupBox(this, IDC_GROUP_EMPTY, IDB_MAGENTA_GLYPH)),
          spaces(new TBitmapGroupBox(this, IDC_GROUP_SPACES, IDB_NO_SUCH_BITMAP)),
          plain(new TBitmapGroupBox(this, IDC_GROUP_PLAIN, IDB_NO_SUCH_BITMAP)),
          missing(new TBitmapGroupBox(this, IDC_GROUP_MISSING, IDB_NO_SUCH_BITMAP)),
          bitmapWindow(new KVTControls::BitmapWindow(this, IDC_BITMAP_WINDOW))
    {
    }

    TBitmapGroupBox* caption;
    TBitmapGroupBox* empty;
    TBitmapGroupBox* spaces;
    TBitmapGroupBox* plain;
    TBitmapGroupBox* missing;
    KVTControls::BitmapWindow* bitmapWindow;
};

class BitmapGroupBox : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here also keeps the test body from running, so the tests may use the
        // children's window handles without checking them again.
        ASSERT_TRUE(dialog.Create());
        ::SetWindowPos(dialog, nullptr, 60, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        dialog.ShowWindow(SW_SHOWNOACTIVATE);
    }

    // The width and height of text in the box's caption font.
    static SIZE CaptionExtent(const OWL::TWindow& box, const std::wstring& text)
    {
        // A fresh device context holds the system font, so the box's own font has to be selected
        // before measuring. Without that the expected widths would belong to another font than the
        // one the caption is drawn in.
        OWL::TClientDC dc(box.GetHandle());
        dc.SelectObject(reinterpret_cast<HFONT>(box.SendMessage(WM_GETFONT)));
        return dc.GetTextExtent(text);
    }

    // Where a client point of a child lies in the dialog's picture.
    POINT InPicture(const OWL::TWindow& child, POINT p) const
    {
        ::MapWindowPoints(child, nullptr, &p, 1);
        // The picture starts at the dialog's window corner, frame included, so the point goes to
        // screen coordinates first and then loses the window's top-left. With the dialog at (60,
        // 60), a child point at screen (109, 121) is picture pixel (49, 61).
        const OWL::TRect frame = dialog.GetWindowRect();
        return POINT{p.x - frame.left, p.y - frame.top};
    }

    // The glyph drawn with its top-left corner at the child's client point: its block blue, its
    // magenta left out.
    void ExpectGlyphAt(const TestSupport::WindowPicture& picture, const OWL::TWindow& child, POINT at,
                       const char* label) const
    {
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 12; ++x) {
                const POINT p = InPicture(child, POINT{at.x + x, at.y + y});
                const POINT inGlyph{x, y};
                const COLORREF colour = picture.Pixel(p.x, p.y);
                // PtInRect leaves out the right and bottom edges, so the block is x 2 to 9 and y 2
                // to 7, 48 pixels. Outside it the test rejects magenta but names no colour,
                // because whatever the box has drawn behind the glyph shows through there.
                if (::PtInRect(&kGlyphBlock, inGlyph))
                    EXPECT_EQ(colour, kGlyphBlue) << label << " at " << x << "," << y;
                else
                    EXPECT_NE(colour, kMagenta) << label << " at " << x << "," << y;
            }
        }
    }

    TGroupsDialog dialog;
};

TEST_F(BitmapGroupBox, CaptionsAreTrimmedAndPaddedOnlyForABitmap)
{
    const struct
    {
        const char* label;
        TBitmapGroupBox* box;
        const wchar_t* words;
        bool hasBitmap;
    } cases[] = {
        {"words and bitmap", dialog.caption, L"Detection", true},
        {"bitmap alone", dialog.empty, L"", true},
        {"spaces, no bitmap", dialog.spaces, L"", false},
        {"empty, no bitmap", dialog.plain, L"", false},
        {"missing bitmap", dialog.missing, L"Missing", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.box->HasBitmap(), c.hasBitmap) << c.label;
        const int pad = c.box->GetPadCount();
        // The expected caption is the trimmed words followed by exactly the pad, so a caption that
        // kept its own spaces, or was padded with no bitmap to make room for, does not match.
        EXPECT_EQ(c.box->GetText(), c.words + std::wstring(static_cast<size_t>(pad), L' ')) << c.label;
        if (!c.hasBitmap) {
            EXPECT_EQ(pad, 0) << c.label;
            // Without a bitmap the pad is 0, and the counts pad - 1 and pad - 2 used below would
            // be negative and turn into huge string lengths.
            continue;
        }
        // One more than the fewest spaces that are as wide as the bitmap plus 3 pixels.
        ASSERT_GE(pad, 2) << c.label;
        // With a space 4 pixels wide, 15 pixels need 4 spaces (16 pixels), so the pad is 5: pad -
        // 1 gives 16, which is enough, and pad - 2 gives 12, which is not. The two checks together
        // pin the pad to one value.
        EXPECT_GE(CaptionExtent(*c.box, std::wstring(static_cast<size_t>(pad - 1), L' ')).cx, 12 + 3)
            << c.label;
        EXPECT_LT(CaptionExtent(*c.box, std::wstring(static_cast<size_t>(pad - 2), L' ')).cx, 12 + 3)
            << c.label;
    }
}

TEST_F(BitmapGroupBox, TheBitmapFollowsTheWordsOnTheCaptionLineWithoutItsMagenta)
{
    const SIZE words = CaptionExtent(*dialog.caption, L"Detection");
    // The glyph is 10 pixels high and is centred on the text line, one pixel lower. For words 16
    // pixels high, y is 8 - 5 + 1 = 4; x is 12 pixels past the end of the words.
    const POINT afterWords{words.cx + 12, words.cy / 2 - 10 / 2 + 1};
    EXPECT_EQ(dialog.caption->GetBitmapPosition(), OWL::TPoint(afterWords));
    EXPECT_EQ(dialog.empty->GetBitmapPosition(), OWL::TPoint(9, 1));

    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(dialog);
    ASSERT_FALSE(picture.IsEmpty());
    TestSupport::SaveShot(picture, L"bitmap-group-box");
    ExpectGlyphAt(picture, *dialog.caption, afterWords, "after the words");
    ExpectGlyphAt(picture, *dialog.empty, POINT{9, 1}, "alone");
    // The glyph checks look at two 12 by 10 areas; this count covers the whole dialog, so magenta
    // drawn at a wrong place is found too.
    int magenta = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            magenta += picture.Pixel(x, y) == kMagenta;
    EXPECT_EQ(magenta, 0);
}

TEST_F(BitmapGroupBox, TheBitmapWindowFillsTheFaceAndDrawsTheBitmapTransparently)
{
    KVTControls::BitmapWindow& window = *dialog.bitmapWindow;
    // The window takes over the bitmap through the unique_ptr; the test keeps no pointer to it.
    window.SetBitmap(std::make_unique<OWL::TBitmap>(OWL::GetGlobalModule().GetHandle(), IDB_MAGENTA_GLYPH));
    const OWL::TRect client = window.GetClientRect();
    EXPECT_EQ(window.GetArea(), client);
    EXPECT_NE(window.GetStyle() & SS_NOTIFY, 0u);
    // The client area must be larger than the glyph, or the loop below would see no face to the
    // right of it or below it.
    ASSERT_GT(client.Width(), 12);
    ASSERT_GT(client.Height(), 10);

    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(window);
    ASSERT_FALSE(picture.IsEmpty());
    TestSupport::SaveShot(picture, L"bitmap-window");
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    for (int y = 0; y < client.Height(); ++y) {
        for (int x = 0; x < client.Width(); ++x) {
            const POINT p{x, y};
            // Picture pixels are compared directly with client points, and the glyph is expected
            // at (0, 0). Unlike in the group boxes, the colour around the block is known here: the
            // magenta and the area beyond the glyph must both be exactly the button face.
            const COLORREF expected = ::PtInRect(&kGlyphBlock, p) ? kGlyphBlue : face;
            // The assertion stops at the first wrong pixel, so a bad picture does not print a
            // failure for each of its pixels.
            ASSERT_EQ(picture.Pixel(x, y), expected) << x << "," << y;
        }
    }
}

} // namespace
