// The page protocol: a page made from a popup template shows as a borderless child at the top
// left of the tab's display area, a new page shows before the old one goes, a delayed-apply page
// applies on any timer, and a sub-page's controls take the colours of the page under them.
#include "TestPages.h"

#include "dialog/NXSubDlg.h"
#include "dialog/SettingsDlg.h"
#include "platform/owl/TabControl.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using DialogTests::HasStyle;
using DialogTests::PageLog;
using DialogTests::TestPage;

// Each test gets a settings dialog whose pages are TestPage objects that write what happens to
// them into the log. The pages write to the log even from their destructors, so the log must
// outlive the dialog: it is declared first, and TearDown deletes the dialog while the log still
// stands.
class PageProtocol : public testing::Test
{
protected:
    void SetUp() override
    {
        dialog =
            std::make_unique<NX::Dlg::SettingsDlg>(nullptr, nullptr, NX::Doc::SettingsDialogContext{}, 0);
        // The factory must be in place before Create, because the first page is already there when
        // Create returns and has to be a TestPage for the casts and the log to work.
        dialog->SetPageFactory(DialogTests::TestPages(log));
        ASSERT_TRUE(dialog->Create());
    }
    void TearDown() override { dialog.reset(); }

    PageLog log;
    std::unique_ptr<NX::Dlg::SettingsDlg> dialog;
};

TEST_F(PageProtocol, APopupTemplateShowsAsABorderlessChildAtTheDisplayAreasTopLeft)
{
    auto* page = dynamic_cast<TestPage*>(dialog->GetPage());
    ASSERT_NE(nullptr, page);
    const HWND window = page->GetHandle();
    EXPECT_EQ(dialog->GetHandle(), ::GetParent(window));
    EXPECT_TRUE(HasStyle(window, WS_CHILD | WS_VISIBLE));
    // The styles are asked one at a time because HasStyle is true only when all the given bits are
    // set. A combined mask would pass as soon as one of the four was missing.
    for (DWORD frame : {static_cast<DWORD>(WS_POPUP), static_cast<DWORD>(WS_BORDER),
                        static_cast<DWORD>(WS_DLGFRAME), static_cast<DWORD>(WS_SYSMENU)})
        EXPECT_FALSE(HasStyle(window, frame)) << std::hex << frame;

    OWL::TRect area;
    ::GetWindowRect(dialog->GetTabs()->GetHandle(), &area);
    // With false, AdjustRect turns the tab control's window rectangle into its display area. Both
    // rectangles stay in screen coordinates, so the corners compare directly.
    dialog->GetTabs()->AdjustRect(false, area);
    OWL::TRect placed;
    ::GetWindowRect(window, &placed);
    EXPECT_EQ(area.left, placed.left);
    EXPECT_EQ(area.top, placed.top);

    // The template's size (120 x 60 dialog units), no frame around it.
    RECT units{0, 0, 120, 60};
    ::MapDialogRect(window, &units);
    OWL::TRect client;
    ::GetClientRect(window, &client);
    EXPECT_EQ(units.right, client.Width());
    EXPECT_EQ(units.bottom, client.Height());
    // Equal window and client widths mean that no border takes up space, which the style bits
    // alone would not show.
    EXPECT_EQ(placed.Width(), client.Width());
    EXPECT_EQ(std::vector<bool>{true}, log.wholeChannel) << "told the region choice (Channel) once made";
}

TEST_F(PageProtocol, SwitchingTabsShowsTheNewPageBeforeTheOldOneGoes)
{
    // TCM_SETCURFOCUS makes the tab control send its selection notifications as a click does,
    // whereas TCM_SETCURSEL changes the tab silently.
    dialog->GetTabs()->SendMessage(TCM_SETCURFOCUS, 2);
    dialog->GetTabs()->SendMessage(TCM_SETCURFOCUS, 3);
    // Entry 0 is the page made with the dialog, so the two switches are entries 1 and 2.
    ASSERT_EQ(3u, log.made.size());
    EXPECT_EQ(2, log.made[1].first);
    EXPECT_EQ(3, log.made[2].first);
    // A page adds an entry in its CleanupWindow only if a newer page has been constructed by then.
    // Two switches therefore give two entries, and a page destroyed before its successor was made
    // would leave none.
    EXPECT_EQ((std::vector<bool>{true, true}), log.newShownWhenOldWent);
    EXPECT_EQ(1, log.alive) << "the old pages are deleted";
}

// Counts its applies. A preview wanted now applies at once, and any other restarts the base
// class's delay, so the test can tell the two ways apart by the count.
class DelayedPage : public NX::Dlg::Base::NXSubDlgDA
{
public:
    // Handed to the base constructor as the id of the delay timer. The test sends a different id
    // to show that the id is not compared.
    static constexpr UINT_PTR kTimer = 107;

    explicit DelayedPage(NX::Dlg::SettingsDlg& dialog) : NXSubDlgDA(IDD_SECOND_PAGE, &dialog, nullptr, kTimer)
    {
    }

    void StoreToSettings() override {}
    bool IsValid() override { return true; }
    void Reload() override {}
    void SchedulePreview(bool now) override
    {
        if (now)
            ApplyNow();
        else
            RestartApplyTimer();
    }
    void ApplyNow() override { ++applied; }

    int applied = 0;
};

TEST_F(PageProtocol, AnyTimerEndsTheDelayAndApplies)
{
    // The page is made on the stack next to the dialog's own page, so the test destroys its window
    // itself before the object goes out of scope.
    DelayedPage page(*dialog);
    ASSERT_TRUE(page.Create());
    EXPECT_EQ(1000u, page.GetInterval());
    page.SchedulePreview(false);
    // Sending the message directly avoids waiting out the delay of 1000 ms. The id 4242 belongs to
    // no timer of the page.
    page.SendMessage(WM_TIMER, 4242);
    EXPECT_EQ(1, page.applied);
    // KillTimer returns zero when the window has no timer of that id, so a false result here means
    // that applying also ended the running delay.
    EXPECT_FALSE(::KillTimer(page.GetHandle(), DelayedPage::kTimer)) << "the page's own timer was stopped";
    page.Destroy();
}

// A page that colours its statics with a brush of its own.
class ColouredPage : public NX::Dlg::Base::NXSubDlg
{
public:
    // The page owns the brush from here to its destructor. The brush handle doubles as the mark by
    // which the test knows that an answer came from this page.
    explicit ColouredPage(NX::Dlg::SettingsDlg& dialog)
        : NXSubDlg(IDD_BINDING_PAGE, &dialog, nullptr), brush(::CreateSolidBrush(RGB(10, 200, 30)))
    {
    }
    ~ColouredPage() override { ::DeleteObject(brush); }

    void StoreToSettings() override {}
    bool IsValid() override { return true; }
    void Reload() override {}
    void SchedulePreview(bool) override {}

    HBRUSH brush;
    HWND askedFor = nullptr;

protected:
    OWL::TResult EvCtlColorStatic(OWL::TParam1, OWL::TParam2 p2)
    {
        // For this message the second parameter names the window that asks. Keeping it lets the
        // test see whether the sub-page put its own handle in place of the control's.
        askedFor = reinterpret_cast<HWND>(p2);
        return reinterpret_cast<OWL::TResult>(brush);
    }

    DECLARE_RESPONSE_TABLE(ColouredPage);
};

// clang-format off
DEFINE_RESPONSE_TABLE1(ColouredPage, NX::Dlg::Base::NXSubDlg)
    EV_MESSAGE(WM_CTLCOLORSTATIC, EvCtlColorStatic),
END_RESPONSE_TABLE;
// clang-format on

class SubPage : public NX::Dlg::Base::NXSubSubDlg
{
public:
    // The window parent is the page, while the dialog is passed separately, so the colour
    // questions go to the page and not to the dialog.
    SubPage(NX::Dlg::SettingsDlg& dialog, OWL::TWindow& page)
        : NXSubSubDlg(IDD_SECOND_PAGE, &dialog, &page, nullptr)
    {
    }
    void StoreToSettings() override {}
    bool IsValid() override { return true; }
};

TEST_F(PageProtocol, ASubPagesControlsTakeTheColoursOfThePageUnderIt)
{
    ColouredPage page(*dialog);
    ASSERT_TRUE(page.Create());
    SubPage sub(*dialog, page);
    ASSERT_TRUE(sub.Create());
    EXPECT_EQ(page.GetHandle(), ::GetParent(sub.GetHandle()));
    EXPECT_EQ(&page, sub.GetParentPage());

    const HWND box = sub.GetDlgItem(IDC_HEAD);
    HDC dc = ::GetDC(box);
    // The page's response table has an entry for WM_CTLCOLORSTATIC only. Getting its brush back
    // for buttons and scroll bars too shows that the sub-page asks its parent the static question
    // whatever it was asked itself.
    for (UINT message : {WM_CTLCOLORBTN, WM_CTLCOLORSTATIC, WM_CTLCOLORSCROLLBAR}) {
        // Cleared in each round, so that the handle left by the message before cannot pass for an
        // answer.
        page.askedFor = nullptr;
        const LRESULT answer = ::SendMessageW(sub.GetHandle(), message, reinterpret_cast<WPARAM>(dc),
                                              reinterpret_cast<LPARAM>(box));
        EXPECT_EQ(reinterpret_cast<LRESULT>(page.brush), answer) << message;
        EXPECT_EQ(sub.GetHandle(), page.askedFor) << "the sub-page asks with its own handle";
    }
    // The sub-page's own background is asked of its parent as well.
    const LRESULT own = ::SendMessageW(sub.GetHandle(), WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(sub.GetHandle()));
    EXPECT_EQ(reinterpret_cast<LRESULT>(page.brush), own);
    ::ReleaseDC(box, dc);
    // The child window goes before its parent, and the device context was released while its
    // control still existed.
    sub.Destroy();
    page.Destroy();
}

} // namespace
