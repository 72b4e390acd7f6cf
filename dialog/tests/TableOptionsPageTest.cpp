// The Table Options page: the column layout of the parameter check boxes, their states, fonts and
// balloons, Check All and Uncheck All, Cancel taking nothing over, and a new source channel's
// switches.
#include "ModulePagesFixture.h"

#include "controls/BalloonCheckBox.h"
#include "controls/tests/BalloonTestSupport.h"
#include "dialog/Sub_TableOptions.h"
#include "document/ParamTable.h"
#include "platform/owl/CheckBox.h"

#include <algorithm>

namespace {

namespace Id = NX::Doc::Id;
using NX::Dlg::ParameterGrid;
using NX::Dlg::Sub_TableOptions;

// Checks the grid arithmetic without a window. The rows that fit are (height + 8) / 24, at least
// one: a height of 219 gives 9. The columns are as many as the count then needs, but at least
// three, and the rows are cut to what those columns need. So 33 parameters at 9 rows take 4
// columns of 9, and a single parameter still gets 3 columns.
TEST(ParameterLayout, ColumnsAndRowsFollowTheRowsThatFit)
{
    const struct
    {
        int count, width, height;
        // The expected origins agree with x0 = (width + 40 - 140 × columns) / 2 and y0 = (height +
        // 8 - 24 × rows) / 3, cut to whole numbers. For the first case that is (583 + 40 - 420) /
        // 2 = 101 and (219 + 8 - 48) / 3 = 59. The last case gives (10 + 8 - 24) / 3 = -2, so a
        // grid too tall for its area starts above it.
        int columns, rows, x0, y0;
    } cases[] = {
        // 9 rows fit: at least 3 columns, so 6 parameters take 2 rows.
        {6, 583, 219, 3, 2, 101, 59},
        // 5 rows fit (112 + 8 = 5 × 24): 33 parameters need 7 columns of 5.
        {33, 980, 112, 7, 5, 20, 0},
        {33, 583, 219, 4, 9, 31, 3},
        {1, 583, 219, 3, 1, 101, 67},
        // Too low for one row: still one.
        {4, 583, 10, 4, 1, 31, -2},
    };
    for (const auto& c : cases) {
        const ParameterGrid grid = NX::Dlg::LayOutParameters(c.count, c.width, c.height);
        EXPECT_EQ(c.columns, grid.columns) << c.count << " in " << c.height;
        EXPECT_EQ(c.rows, grid.rows) << c.count << " in " << c.height;
        EXPECT_EQ(c.x0, grid.x0) << c.count << " in " << c.height;
        EXPECT_EQ(c.y0, grid.y0) << c.count << " in " << c.height;
    }
}

// Helpers over the opened page. They look the page up again on each call, so they stay right after
// a test opens the dialog anew or changes the source channel.
class TableOptionsPage : public DialogTests::ModulePages
{
protected:
    void TearDown() override
    {
        // Balloons are windows of their own. One left behind would be counted by the live-count
        // check of the hovering test, so they go before the base fixture cleans up.
        BalloonTests::DestroyBalloons();
        ModulePages::TearDown();
    }
    // The cast to a reference throws if the dialog shows another kind of page, so a test that
    // opened the wrong tab fails at once instead of reading a wrong object.
    Sub_TableOptions& Options() { return dynamic_cast<Sub_TableOptions&>(Page()); }
    bool Checked(int index) { return Options().GetParameterBox(index)->IsChecked(); }
    int CheckedCount()
    {
        int checked = 0;
        for (int j = 0; j < Options().GetParameterCount(); ++j)
            checked += Checked(j) ? 1 : 0;
        return checked;
    }
    const NX::Doc::ParamDescriptor& Parameter(int type, int row)
    {
        return NX::Doc::ParamTable::Shared().GetDescriptor(type, row);
    }
    // Gives a window's rectangle in the page's client coordinates, so that boxes and boundary can
    // be compared wherever the dialog stands on the screen. MapWindowPoints takes the rectangle as
    // two points, hence the count of 2.
    OWL::TRect PlaceOf(HWND window)
    {
        OWL::TRect r;
        ::GetWindowRect(window, &r);
        ::MapWindowPoints(nullptr, Page().GetHandle(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
};

TEST_F(TableOptionsPage, ParametersFillTheBoundaryColumnByColumn)
{
    // The dialog is opened afresh for each analysis type, since the number of parameters, and with
    // it the grid, depends on the type.
    for (int type : {4, 0, 1}) {
        SCOPED_TRACE(type);
        Open(type, 3);
        const int n = NX::Doc::ParamTable::Shared().GetCount(type);
        ASSERT_EQ(n, Options().GetParameterCount());
        const OWL::TRect bounds = PlaceOf(Control(Sub_TableOptions::kBoundaryId));
        // The expected grid is worked out from the boundary's real size in pixels, which depends
        // on the dialog font, so no pixel size of the boundary is fixed in the test.
        const ParameterGrid grid = NX::Dlg::LayOutParameters(n, bounds.Width(), bounds.Height());
        if (type == 4) {
            EXPECT_EQ(6, n);
            EXPECT_EQ(3, grid.columns);
            EXPECT_EQ(2, grid.rows);
        }
        for (int j = 0; j < n; ++j) {
            KVTControls::TBalloonCheckBox& box = *Options().GetParameterBox(j);
            EXPECT_EQ(Sub_TableOptions::kFirstParameterId + j, ::GetDlgCtrlID(box.GetHandle()));
            EXPECT_EQ(Parameter(type, j).mShortName.ToWString(), box.GetWindowText());
            const OWL::TRect r = PlaceOf(box.GetHandle());
            // The boxes run down a column before the next one starts. With 2 rows, box 3 is in
            // column 3 / 2 = 1 and row 3 % 2 = 1, so it lies 140 to the right of the origin and 24
            // below it.
            EXPECT_EQ(bounds.left + grid.x0 + 140 * (j / grid.rows), r.left) << j;
            EXPECT_EQ(bounds.top + grid.y0 + 24 * (j % grid.rows), r.top) << j;
            EXPECT_EQ(120, r.Width());
            EXPECT_EQ(16, r.Height());
            // Tidy: inside the boundary, and the text fits its box.
            EXPECT_TRUE(r.left >= bounds.left && r.right <= bounds.right && r.top >= bounds.top &&
                        r.bottom <= bounds.bottom)
                << j;
            EXPECT_TRUE(DialogTests::HasStyle(box.GetHandle(), WS_VISIBLE));
            // The handles themselves are compared: the boxes must share one font, not each have an
            // equal one.
            EXPECT_EQ(Sub_TableOptions::SharedFont(), reinterpret_cast<HFONT>(box.SendMessage(WM_GETFONT)));
            EXPECT_EQ(Options().GetSettings()->GetBool(Parameter(type, j).mParamId), Checked(j));
            EXPECT_EQ(500, box.mHoverDelay);
        }
        Shot(L"settings-table-options-type" + std::to_wstring(type));
    }
    LOGFONTW font{};
    // GetObjectW returns 0 on failure, and the checks after it would then read an empty structure,
    // so the test stops here.
    ASSERT_NE(0, ::GetObjectW(Sub_TableOptions::SharedFont(), sizeof font, &font));
    EXPECT_STREQ(L"Tahoma", font.lfFaceName);
    // A positive height is the height of the character cell; a negative one would mean the height
    // of the characters without their internal leading.
    EXPECT_EQ(13, font.lfHeight);
    EXPECT_EQ(FW_NORMAL, font.lfWeight);
}

TEST_F(TableOptionsPage, CheckAllAndUncheckAllLeaveTheSummaryBoxAndStoreOnlyWithThePage)
{
    // The summary switch starts on, so that an Uncheck All that wrongly took it along would show.
    Open(3, 3, [](NX::Doc::SettingsCollection& s) { s.SetBool(Id::kShowSummary, true); });
    const int n = Options().GetParameterCount();
    EXPECT_TRUE(Options().GetSummaryBox()->IsChecked());
    // Kept from before the clicks, so that the check after Uncheck All holds whichever way the
    // setting starts.
    const bool storedFirst = Copy().GetBool(Parameter(3, 0).mParamId);

    Click(Sub_TableOptions::kUncheckAllId);
    EXPECT_EQ(0, CheckedCount());
    EXPECT_TRUE(Options().GetSummaryBox()->IsChecked());
    EXPECT_EQ(storedFirst, Copy().GetBool(Parameter(3, 0).mParamId)) << "nothing stored yet";

    Click(Sub_TableOptions::kCheckAllId);
    EXPECT_EQ(n, CheckedCount());
    EXPECT_TRUE(Options().GetSummaryBox()->IsChecked());
    // This click turns the summary box off while all the parameter boxes are on. The values stored
    // next therefore differ, and a store that mixed them up would be caught.
    Click(Sub_TableOptions::kSummaryId);
    Page().StoreToSettings();
    EXPECT_FALSE(Copy().GetBool(Id::kShowSummary));
    for (int j = 0; j < n; ++j)
        EXPECT_TRUE(Copy().GetBool(Parameter(3, j).mParamId)) << j;
}

// Check All, then Cancel: the page's clicks are posted from its set-up, ahead of the dialog's
// Cancel, inside the document's modal run of the dialog.
class CheckAllThenCancel : public Sub_TableOptions
{
public:
    using Sub_TableOptions::Sub_TableOptions;
    // Points at a variable of the test, because the page is gone by the time the test looks. The
    // factory must set it before the window closes: CleanupWindow writes through it without a
    // check.
    int* checkedAtEnd = nullptr;

protected:
    void SetupWindow() override
    {
        // The base set-up comes first, as the click needs the Check All button. Both messages are
        // posted, not sent, so they wait for the dialog's message loop and are handled there in
        // the order of posting.
        Sub_TableOptions::SetupWindow();
        PostMessage(WM_COMMAND, MAKEWPARAM(kCheckAllId, BN_CLICKED),
                    reinterpret_cast<LPARAM>(::GetDlgItem(GetHandle(), kCheckAllId)));
        GetSettingsDlg()->PostMessage(WM_COMMAND, IDCANCEL);
    }
    void CleanupWindow() override
    {
        // The boxes are counted before the base clean-up, while their windows can still be asked
        // for their state.
        int checked = 0;
        for (int j = 0; j < GetParameterCount(); ++j)
            checked += GetParameterBox(j)->IsChecked() ? 1 : 0;
        *checkedAtEnd = checked;
        Sub_TableOptions::CleanupWindow();
    }
};

// Runs the dialog modally through the document, so that the way back from the dialog's copy to the
// document is tested and not the page alone.
TEST_F(TableOptionsPage, CheckAllThenCancelChangesNothingInTheDocument)
{
    NX::Doc::SettingsCollection& settings = Doc().GetSettings();
    SetWhole(settings, Id::kAnalysisType, 0);
    SetWhole(settings, Id::kDialogPage, 3);
    settings.AddChannel(0, -1, drevik.Get());
    const int n = NX::Doc::ParamTable::Shared().GetCount(0);
    std::vector<bool> before;
    for (int j = 0; j < n; ++j)
        before.push_back(settings.GetBool(Parameter(0, j).mParamId));
    // If every switch were already on, Check All would change nothing and the comparison at the
    // end would pass even if Cancel had stored the page.
    ASSERT_NE(std::count(before.begin(), before.end(), true), n) << "some start unchecked";

    // A value no count can give, so a page that was never closed differs from one with no boxes
    // checked.
    int checkedAtEnd = -1;
    NX::Dlg::InstallSettingsDialogRun();
    Doc().SetSettingsDialogRun(NX::Doc::GetDefaultSettingsDialogRun());
    // The factory is shared by later dialogs and its function refers to a local variable here, so
    // the previous one is put back as soon as the run ends.
    const NX::Dlg::PageFactory previous = NX::Dlg::SetDefaultPageFactory(
        [&checkedAtEnd](int tab, int type, NX::Dlg::SettingsDlg& d, IHostDrevikDocument* h) {
            auto* page = new CheckAllThenCancel(&d, h);
            page->checkedAtEnd = &checkedAtEnd;
            EXPECT_EQ(3, tab);
            EXPECT_EQ(0, type);
            return page;
        });
    // Returns only when the dialog has closed, which the Cancel posted by the page brings about.
    Doc().ShowSettingsDialog(3, nullptr);
    NX::Dlg::SetDefaultPageFactory(previous);

    EXPECT_EQ(n, checkedAtEnd) << "Check All ran before Cancel";
    for (int j = 0; j < n; ++j)
        EXPECT_EQ(before[j], Doc().GetSettings().GetBool(Parameter(0, j).mParamId)) << j;
}

TEST_F(TableOptionsPage, ASourceChangeShowsTheNewChannelsSwitches)
{
    Open(2, 3);
    const int n = Options().GetParameterCount();
    // Channel 1 gets every other switch, a pattern that neither Check All nor Uncheck All could
    // leave behind.
    InChannel(1, [&](NX::Doc::SettingsCollection& s) {
        for (int j = 0; j < n; ++j)
            s.SetBool(Parameter(2, j).mParamId, j % 2 == 0);
    });
    Click(Sub_TableOptions::kCheckAllId);
    ChooseSource(1);
    for (int j = 0; j < n; ++j)
        EXPECT_EQ(j % 2 == 0, Checked(j)) << j;
    // Going back shows the other half of a source change: the boxes of the channel being left are
    // stored before the new channel's switches are loaded.
    ChooseSource(0);
    EXPECT_EQ(n, CheckedCount()) << "channel 0 took the checks when the source changed";
}

TEST_F(TableOptionsPage, HoveringShowsTheParametersLongNameAndDescription)
{
    Open(0, 3);
    dialog->ShowWindow(SW_SHOWNOACTIVATE);
    const int j = 4;
    KVTControls::TBalloonCheckBox& box = *Options().GetParameterBox(j);
    // A point inside the box of 120 by 16, given in the box's own coordinates. The real cursor is
    // moved to the same place, so that the message and the cursor position agree.
    POINT p{30, 8};
    POINT screen = p;
    ::ClientToScreen(box.GetHandle(), &screen);
    ::SetCursorPos(screen.x, screen.y);
    box.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(0, WTL::CBalloonHelp::GetLiveCount()) << "nothing before the delay";
    // The hover timer's message is sent by hand, so the test does not wait for the 500 ms of the
    // delay.
    box.SendMessage(WM_TIMER, KVTControls::TBalloonCheckBox::kHoverTimer);
    WTL::CBalloonHelp* balloon = BalloonTests::FindBalloon();
    ASSERT_NE(balloon, nullptr);
    const NX::Doc::ParamDescriptor& parameter = Parameter(0, j);
    EXPECT_EQ(parameter.mLongName.ToWString(), balloon->GetWindowText());
    // The text is wrapped at one and a half times the length of the title, but at no less than 50:
    // a title of 20 characters gives 50, one of 40 gives 60.
    const int width = std::max(static_cast<int>(1.5 * parameter.mLongName.Length()), 50);
    EXPECT_EQ(KVTControls::WrapBalloonText(parameter.mDescription.ToWString(), width),
              balloon->GetContent().ToWString());
    TestSupport::SaveWindowShot(*balloon, L"settings-table-options-balloon");
}

} // namespace
