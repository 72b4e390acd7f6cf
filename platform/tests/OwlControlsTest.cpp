// The window library's system controls: a check box's click reaches the check box's own table
// before its parent's, statics paint as the system paints them, an edit's validator refuses
// characters and reports an invalid text once the edit loses the focus, and image lists draw.
#include "platform/owl/CheckBox.h"
#include "platform/owl/Edit.h"
#include "platform/owl/ImageList.h"
#include "platform/owl/ScrollBar.h"
#include "platform/owl/Static.h"
#include "platform/owl/UniqueHandle.h"
#include "platform/owl/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Used both when the box is made and in the parent's response table; the two must agree or the
// parent's entry would not match the click.
constexpr int kBoxId = 301;
constexpr int kEditId = 302;
constexpr int kOtherId = 303;

// Parent and box both append here, so the order of the entries is the order in which the handlers
// ran.
std::vector<std::string> gControlEvents;

class TControlsParent : public OWL::TWindow
{
public:
    TControlsParent() : TWindow(nullptr, L"controls")
    {
        Attr.Style = WS_POPUP;
        Attr.X = 50;
        Attr.Y = 50;
        Attr.W = 300;
        Attr.H = 120;
    }

protected:
    void BoxClicked() { gControlEvents.push_back("parent"); }

    DECLARE_RESPONSE_TABLE(TControlsParent);
};

// clang-format off
DEFINE_RESPONSE_TABLE1(TControlsParent, OWL::TWindow)
    EV_CHILD_NOTIFY(kBoxId, BN_CLICKED, BoxClicked),
END_RESPONSE_TABLE;
// clang-format on

// A check box that sees its clicks first and hands them on, or keeps them.
class TWatchingBox : public OWL::TCheckBox
{
public:
    TWatchingBox(OWL::TWindow* parent, bool handOn)
        : TCheckBox(parent, kBoxId, L"Watch", 10, 10, 100, 16), mHandOn(handOn)
    {
    }

protected:
    // The call to DefaultProcessing is what lets the notification go on to the parent. Without it
    // the click ends here, as in the test's third case.
    void Clicked()
    {
        gControlEvents.push_back("box");
        if (mHandOn)
            DefaultProcessing();
    }

private:
    bool mHandOn;

    DECLARE_RESPONSE_TABLE(TWatchingBox);
};

// clang-format off
DEFINE_RESPONSE_TABLE1(TWatchingBox, OWL::TCheckBox)
    EV_NOTIFY_AT_CHILD(BN_CLICKED, Clicked),
END_RESPONSE_TABLE;
// clang-format on

TEST(OwlCheckBox, AClickReachesTheBoxsOwnTableFirstThenTheParentUnlessTheBoxKeepsIt)
{
    const struct
    {
        const char* label;
        int kind; // 0 plain, 1 hands on, 2 keeps it
        std::vector<std::string> events;
    } cases[] = {
        {"plain check box", 0, {"parent"}},
        {"hands it on", 1, {"box", "parent"}},
        {"keeps it", 2, {"box"}},
    };
    for (const auto& c : cases) {
        TControlsParent parent;
        OWL::TCheckBox* box = c.kind == 0 ? new OWL::TCheckBox(&parent, kBoxId, L"Plain", 10, 10, 100, 16)
                                          : new TWatchingBox(&parent, c.kind == 1);
        ASSERT_TRUE(parent.Create());
        // Cleared after creation so that only what the click causes is compared.
        gControlEvents.clear();
        // BM_CLICK acts as a press and release of the button and is sent, not posted, so the
        // handlers have run by the time this returns.
        box->SendMessage(BM_CLICK);
        EXPECT_EQ(gControlEvents, c.events) << c.label;
        // An automatic check box changes its own state, so it is checked even where the parent
        // never hears of the click.
        EXPECT_TRUE(box->IsChecked()) << c.label << ": an automatic check box";
        box->Uncheck();
        EXPECT_FALSE(box->IsChecked());
    }
}

// A white memory picture to paint into and read back.
class TWhitePicture
{
public:
    // The members are initialised in the order of their declaration, each from the ones before it.
    // The bitmap is made from the screen context because a new memory context holds a monochrome
    // bitmap, and a bitmap compatible with that would have no colours.
    TWhitePicture(int w, int h)
        : Screen(::GetDC(nullptr)), DC(::CreateCompatibleDC(Screen.Get())),
          Bitmap(::CreateCompatibleBitmap(Screen.Get(), w, h)), Old(::SelectObject(DC.Get(), Bitmap.Get()))
    {
        const RECT all{0, 0, w, h};
        ::FillRect(DC.Get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    }
    // The old bitmap goes back first, because the members are destroyed after this body, Bitmap
    // before DC, and a bitmap should not be deleted while a context has it selected.
    ~TWhitePicture() { ::SelectObject(DC.Get(), Old); }
    TWhitePicture(const TWhitePicture&) = delete;
    TWhitePicture& operator=(const TWhitePicture&) = delete;

    HDC Get() const { return DC.Get(); }

private:
    // The order of these four matters: the constructor's initialisers depend on it, and so does
    // the order of release.
    OWL::TWindowDCHandle Screen;
    OWL::TCreatedDCHandle DC;
    OWL::TGdiHandle<HBITMAP> Bitmap;
    HGDIOBJ Old;
};

TEST(OwlStatic, IsPaintedByTheSystemWithItsText)
{
    TControlsParent parent;
    auto* label = new OWL::TStatic(&parent, 401, L"Some label text", 10, 10, 200, 20);
    ASSERT_TRUE(parent.Create());
    EXPECT_EQ(label->GetText(), L"Some label text");
    label->SetText(L"Another text");
    EXPECT_EQ(label->GetText(), L"Another text");
    // The length counts characters without the terminating null: 7 + 1 + 4 = 12.
    EXPECT_EQ(label->GetTextLen(), 12);

    // The text's pixels: the system drew it, not an empty Paint.
    const TWhitePicture picture(200, 20);
    // The parent is never shown. Printing works all the same because PRF_CHECKVISIBLE is not among
    // the flags.
    label->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(picture.Get()), PRF_CLIENT | PRF_ERASEBKGND);
    int dark = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            dark += ::GetPixel(picture.Get(), x, y) == RGB(0, 0, 0);
    // Only pure black pixels are counted and the smoothed edges of letters are not, so the bound
    // is kept low.
    EXPECT_GT(dark, 10);
}

TEST(OwlScrollBar, KeepsItsRangePageAndPosition)
{
    TControlsParent parent;
    auto* vertical = new OWL::TScrollBar(&parent, 402, 0, 0, 16, 100, false);
    auto* horizontal = new OWL::TScrollBar(&parent, 403, 20, 0, 100, 16, true);
    // Before the window exists nothing is kept and nothing fails.
    EXPECT_EQ(0, vertical->GetPosition());
    ASSERT_TRUE(parent.Create());
    EXPECT_FALSE(vertical->IsHorizontal());
    EXPECT_TRUE(horizontal->IsHorizontal());
    EXPECT_EQ(0u, static_cast<UINT>(vertical->GetStyle() & WS_TABSTOP));
    vertical->SetRange(0, 99);
    vertical->SetPageSize(10);
    vertical->SetPosition(42);
    int minimum = -1;
    int maximum = -1;
    vertical->GetRange(minimum, maximum);
    EXPECT_EQ(0, minimum);
    EXPECT_EQ(99, maximum);
    EXPECT_EQ(10u, vertical->GetPageSize());
    EXPECT_EQ(42, vertical->GetPosition());
    // The system keeps the position within the last page.
    vertical->SetPosition(95);
    EXPECT_EQ(90, vertical->GetPosition());
}

TEST(OwlScrollBar, ItsParentsScrollMessagesReachItsActions)
{
    TControlsParent parent;
    auto* bar = new OWL::TScrollBar(&parent, 404, 0, 0, 16, 100, false);
    ASSERT_TRUE(parent.Create());
    // The range goes past 65535 on purpose, so that positions occur which do not fit the 16 bits a
    // scroll message has for them.
    bar->SetRange(0, 200000);
    bar->SetPageSize(10);
    // Imitates the system's notice to the parent: the code in the low word, a position of 0 in the
    // high word and the bar's handle in lParam. It returns the position the bar has afterwards.
    const auto scroll = [&](UINT code) {
        ::SendMessageW(parent.GetHandle(), WM_VSCROLL, MAKEWPARAM(code, 0),
                       reinterpret_cast<LPARAM>(bar->GetHandle()));
        return bar->GetPosition();
    };
    // These calls build on one another: a line is 1 and a page is the page size of 10, so the
    // position runs 0, 1, 11, 1, 0.
    EXPECT_EQ(1, scroll(SB_LINEDOWN));
    EXPECT_EQ(11, scroll(SB_PAGEDOWN));
    EXPECT_EQ(1, scroll(SB_PAGEUP));
    EXPECT_EQ(0, scroll(SB_LINEUP));
    // The bottom is the last full page: 200000 - 10 + 1 = 199991.
    EXPECT_EQ(200000 - 9, scroll(SB_BOTTOM));
    EXPECT_EQ(0, scroll(SB_TOP));
    // A thumb position is read from the bar whole, not from the message's 16 bits.
    bar->SetPosition(100000);
    // The message carries 0 as its position, so a handler that trusted it would move the bar to 0.
    // Even a filled-in high word could hold only 100000 - 65536 = 34464.
    EXPECT_EQ(100000, scroll(SB_THUMBPOSITION));
    EXPECT_EQ(100000, scroll(SB_ENDSCROLL));
}

// Holds its own copy of the text, so the record stays good after the call that supplied the
// pointer has ended.
struct ValidatorBox
{
    std::wstring text;
};
std::vector<ValidatorBox> gOwlValidatorBoxes;

// Stands in for the message box and answers IDOK at once, so the test can count reports without
// waiting for a user.
int RecordOwlValidatorBox(HWND, const wchar_t* text, const wchar_t*, UINT)
{
    gOwlValidatorBoxes.push_back({text});
    return IDOK;
}

// Empties the thread's queue and returns instead of waiting. Keys are not translated into
// characters here; the test sends WM_CHAR itself.
void PumpOwlMessages()
{
    MSG msg{};
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&msg);
}

TEST(OwlEdit, TheRangeValidatorRefusesLettersAndReportsAnInvalidTextWhenTheFocusGoesElseThanToCancel)
{
    gOwlValidatorBoxes.clear();
    // The earlier function is kept and put back after the inner block, when the windows are gone,
    // so that nothing they do while closing can open a real box.
    const auto previous = OWL::TValidator::SetMessageBox(&RecordOwlValidatorBox);
    {
        TControlsParent parent;
        // A limit of 4 that includes the terminating null leaves room for three characters.
        auto* edit = new OWL::TEdit(&parent, kEditId, L"", 10, 10, 80, 20, 4);
        auto* other = new OWL::TEdit(&parent, kOtherId, L"", 100, 10, 80, 20);
        ASSERT_TRUE(parent.Create());
        parent.ShowWindow(SW_SHOWNOACTIVATE);
        edit->SetValidator(new OWL::TRangeValidator(5, 50));
        ::SetFocus(*edit);
        // The x and the a are refused and 1, 2 and 3 remain. 123 is made of allowed characters but
        // lies above 50, so the text can be typed and still be invalid.
        for (wchar_t key : std::wstring(L"1x2a3"))
            edit->SendMessage(WM_CHAR, key, 1);
        EXPECT_EQ(edit->GetText(), L"123") << "letters refused, the limit counts the terminating null";
        EXPECT_FALSE(edit->IsValid());
        EXPECT_TRUE(gOwlValidatorBoxes.empty()) << "typing never blocks";

        ::SetFocus(*other);
        // The report is looked for only after the queue has been emptied, so one that is posted
        // during the focus change is seen as well.
        PumpOwlMessages();
        ASSERT_EQ(gOwlValidatorBoxes.size(), 1u);
        EXPECT_NE(gOwlValidatorBoxes[0].text.find(L"5"), std::wstring::npos);
        EXPECT_NE(gOwlValidatorBoxes[0].text.find(L"50"), std::wstring::npos);
        // After the report the focus is back in the edit, so the user can correct the text.
        EXPECT_EQ(::GetFocus(), edit->GetHandle());

        // Focus that goes to the Cancel button gives the value up: no message takes the
        // button's click away.
        HWND cancel = ::CreateWindowExW(0, L"BUTTON", L"Cancel", WS_CHILD | WS_VISIBLE, 190, 10, 60, 20,
                                        parent.GetHandle(), reinterpret_cast<HMENU>(IDCANCEL),
                                        ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, cancel);
        ::SetFocus(cancel);
        PumpOwlMessages();
        EXPECT_EQ(gOwlValidatorBoxes.size(), 1u) << "focus to Cancel reports nothing";
        EXPECT_EQ(::GetFocus(), cancel);
        ::SetFocus(*edit);

        // 42 lies within 5 to 50, so leaving the edit adds nothing and the count stays at the 1
        // from before.
        edit->SetText(L"42");
        EXPECT_TRUE(edit->IsValid());
        ::SetFocus(*other);
        PumpOwlMessages();
        EXPECT_EQ(gOwlValidatorBoxes.size(), 1u) << "a valid text leaves quietly";
    }
    OWL::TValidator::SetMessageBox(previous);
}

TEST(OwlRangeValidator, ValidTextsAreWholeNumbersInTheRange)
{
    // The bounds are valid themselves, while 11 and -6 miss them by one. The text of twenty nines
    // does not fit even 64 bits and must be refused, not wrapped into the range.
    OWL::TRangeValidator range(-5, 10);
    const struct
    {
        const wchar_t* text;
        bool valid;
    } cases[] = {{L"0", true},   {L"-5", true},  {L"10", true},
                 {L"11", false}, {L"-6", false}, {L"", false},
                 {L"3x", false}, {L"+4", true},  {L"99999999999999999999", false}};
    for (const auto& c : cases)
        EXPECT_EQ(range.IsValid(c.text), c.valid) << std::string(c.text, c.text + wcslen(c.text));
}

TEST(OwlImageList, HoldsIconsAndDrawsThemStretched)
{
    // The 3 is only the room set aside at first; the image count starts at 0 and grows with each
    // Add.
    OWL::TImageList list(OWL::TSize(12, 12), ILC_COLOR32 | ILC_MASK, 3, 1);
    EXPECT_EQ(list.GetImageCount(), 0);
    EXPECT_EQ(list.GetImageSize().cx, 12);
    // LoadIconW returns a shared icon that must not be destroyed, so the handle is given a copy of
    // its own.
    OWL::TIconHandle icon(
        static_cast<HICON>(::CopyImage(::LoadIconW(nullptr, IDI_ERROR), IMAGE_ICON, 0, 0, 0)));
    ASSERT_TRUE(icon);
    EXPECT_EQ(list.Add(icon.Get()), 0);
    // Adding the same icon again makes a second image with the next index; duplicates are not
    // merged.
    EXPECT_EQ(list.Add(icon.Get()), 1);
    EXPECT_EQ(list.GetImageCount(), 2);

    const TWhitePicture picture(40, 40);
    EXPECT_TRUE(list.Draw(0, picture.Get(), 0, 0, 24, 24, OWL::TColor::None, OWL::TColor::None, ILD_NORMAL));
    int drawn = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (::GetPixel(picture.Get(), x, y) != RGB(255, 255, 255)) {
                // Anything not white counts as drawn, and each such pixel must lie within the 24 x
                // 24 square asked for, though the picture is 40 x 40.
                ++drawn;
                EXPECT_LT(x, 24);
                EXPECT_LT(y, 24);
            }
    EXPECT_GT(drawn, 50) << "stretched to 24 x 24";
}

} // namespace
