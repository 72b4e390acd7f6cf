// The settings dialog over a stand-in host document of 8 channels with its analysis document,
// driven by the notifications its controls send: the type combo's order, the tab labels, the
// source list, invalid pages and sources refused with the warning, the region choice, the lock,
// and a new source channel starting from the old one's settings.
#include "StandInDocument.h"
#include "TestPages.h"

#include "base/tests/support/WindowShot.h"
#include "controls/ErrorProvider.h"
#include "dialog/SettingsDlg.h"
#include "document/ChanCalcSettings.h"
#include "document/NXSettingIO.h"
#include "document/SettingIds.h"
#include "host/DataDocumentFactory.h"
#include "host/chancalc/HostCalculation.h"
#include "host/data/DataDocument.h"
#include "host/data/DataFile.h"
#include "host/data/Recording.h"
#include "host/tests/DocViewServicesForTests.h"
#include "host/tests/HostEnvironment.h"
#include "host/vy/CycleExtension.h"
#include "platform/hostapi/ICalculation.h"
#include "platform/owl/ComboBox.h"
#include "platform/owl/TabControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

namespace Id = NX::Doc::Id;
using DialogTests::HasStyle;
using DialogTests::kPageSetting;
using DialogTests::PageLog;
using DialogTests::TestPage;

// The channels count from 0, so 0 to 7 are valid sources and 8 is the first number outside the
// list.
constexpr int kChannels = 8;
// Must stay below kChannels, as SetUp attaches the calculation to this channel and a test picks it
// by the same position in the source list.
constexpr int kCalcChannel = 6;

// The module's channel calculation as the host's channel list answers it: only its type counts.
class ModuleCalculation : public Host::ComObject<ICalculation>
{
public:
    // Reports the type id of the module's own settings, which marks the channel as one of the
    // module's calculations and so as a source to refuse.
    HRESULT STDMETHODCALLTYPE GetTypeId(unsigned long* typeId) override
    {
        *typeId = NX::ChanCalc::SettingsCOM::GetTypeId();
        return S_OK;
    }
    // This and the calls below succeed without doing anything, so the host can attach, refresh and
    // detach the calculation although it computes no data.
    HRESULT STDMETHODCALLTYPE Detach() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSettings(IUnknown*, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Refresh(IUnknown*, LONG, LONG) override { return S_OK; }
};

// A test first writes what it needs into the document's settings, then calls Open, since the
// dialog works on its own copy and later changes to the document would not be in it. After that
// the test acts through Choose, ClickTab and Click, and reads results from the copy, the controls
// and the page log.
class SettingsFrame : public testing::Test, protected DialogTests::StandInDocument
{
protected:
    void SetUp() override
    {
        // A fatal assertion inside a helper returns from that helper alone, so the check that
        // follows is needed to keep the rest of SetUp from using a host that failed to open.
        OpenStandIn(kChannels, L"Ch", 5, 3);
        if (HasFatalFailure())
            return;

        auto calculation =
            ComRef<Host::HostCalculation>::Adopt(new Host::HostCalculation(*host.Get(), kCalcChannel));
        auto module = ComRef<ModuleCalculation>::Adopt(new ModuleCalculation);
        calculation->SetCalculation(static_cast<ICalculation*>(module.Get()));
        host->File().SetChannelCalculation(kCalcChannel, calculation);

        // The warning is modal, so a refused action would wait for a user unless the fixture
        // closed it. The tests read the number of warnings from the warnings counter.
        CloseWarnings();
    }
    void TearDown() override
    {
        // The dialog goes first, while the document it was opened on still exists. The channel
        // calculations are cleared while the host is still open, because CloseStandIn comes last.
        dialog.reset();
        StopClosingWarnings();
        host->File().ClearChannelCalculations();
        CloseStandIn();
    }
    // Leaves the dialog open without running it modally, so a test can send messages and check the
    // outcome between them.
    void Open(int lock = 0)
    {
        NX::Doc::SettingsDialogContext view;
        view.position = HostPosition{0, 0};
        dialog = std::make_unique<NX::Dlg::SettingsDlg>(nullptr, drevik.Get(), view, lock);
        // Has to come before Create, which already makes the first page; set later, the factory
        // would miss that page and the log would not show it.
        dialog->SetPageFactory(DialogTests::TestPages(log));
        ASSERT_TRUE(dialog->Create());
    }
    NX::Doc::SettingsCollection& Copy() { return dialog->GetSettings(); }
    // The fallback -999 is a value no test expects, so a missing setting cannot pass for the -1
    // that stands for a whole channel.
    long Long(int id) { return Copy().GetLongValue(id, -999); }
    // The setting must exist with exactly this type, as the result of FindAs is dereferenced
    // directly. Settings held as long are read through Long instead.
    int Int(int id) { return Copy().FindAs<NX::Doc::TSettingInt>(id)->mValue; }
    double PageValue() { return Copy().FindAs<NX::Doc::TSettingDouble>(kPageSetting)->mValue; }
    HWND Item(int id) { return dialog->GetDlgItem(id); }
    OWL::TComboBox& Combo(int id) { return *dynamic_cast<OWL::TComboBox*>(OWL::GetWindowPtr(Item(id))); }
    // Looks the page up afresh on each call, because a change of tab or type makes another page
    // and a kept reference would still mean the earlier one.
    TestPage& Page() { return *dynamic_cast<TestPage*>(dialog->GetPage()); }
    // The user's choice in a combo box, as its notification reaches the dialog.
    void Choose(int comboId, int position)
    {
        ::SendMessageW(Item(comboId), CB_SETCURSEL, position, 0);
        // CB_SETCURSEL moves the selection without notifying the parent, so CBN_SELCHANGE is sent
        // by hand; without it the dialog would not learn of the choice.
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(Item(comboId)));
    }
    // TCM_SETCURFOCUS makes the tab control send its selection-changing and selection-changed
    // notifications, which gives the dialog the chance to refuse. TCM_SETCURSEL would switch the
    // tab without them.
    void ClickTab(int tab) { dialog->GetTabs()->SendMessage(TCM_SETCURFOCUS, tab); }
    void Click(int id) { ::SendMessageW(Item(id), BM_CLICK, 0, 0); }
    std::wstring TabText(int tab) { return dialog->GetTabs()->GetItemText(tab); }
    // Reads the glyph's own style bit, since IsWindowVisible would also answer false whenever the
    // dialog itself is hidden, as it is in most of these checks.
    bool SourceGlyphShown() { return HasStyle(dialog->GetSourceGlyph()->GetHandle(), WS_VISIBLE); }

    DialogTests::ErrorIconsForTests icons;
    PageLog log;
    // Declared after the log, so it is destroyed before it even if TearDown did not reset it; the
    // pages report to that log.
    std::unique_ptr<NX::Dlg::SettingsDlg> dialog;
};

TEST_F(SettingsFrame, TheTypeComboListsTheTypesInItsOrderAndRelabelsTheBaselineTab)
{
    // Combo positions and type numbers differ: type 4 stands at position 2, type 1 at position 5,
    // type 5 at position 4 and type 0 at position 0. The test checks the mapping both ways, from a
    // stored type to a position and from a position to a stored type.
    Doc().GetSettings().FindAs<NX::Doc::TSettingInt>(Id::kAnalysisType)->mValue = 4;
    Doc().GetSettings().FindAs<NX::Doc::TSettingInt>(Id::kDialogPage)->mValue = 1;
    Open();
    OWL::TComboBox& combo = Combo(NX::Dlg::SettingsDlg::kTypeComboId);
    ASSERT_EQ(6, combo.GetCount());
    const wchar_t* names[] = {L"General - Unstimulated", L"Evoked Response",
                              L"Population Spike",       L"Synaptic",
                              L"Action Potential",       L"Cardiac Action Potential"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(names[i], combo.GetString(i));
    EXPECT_EQ(2, combo.GetSelIndex());
    EXPECT_EQ(1, dialog->GetTabs()->GetSel());
    EXPECT_EQ(L"Baseline", TabText(1));
    // The log notes each page made as a pair of tab and analysis type, here tab 1 for type 4.
    EXPECT_EQ((std::pair<int, int>(1, 4)), log.made.back());

    // Position 5 is the cardiac type, stored as 1. The tab stays at 1 but its page is made again
    // for the new type, and its label turns from Baseline to RMP.
    Choose(NX::Dlg::SettingsDlg::kTypeComboId, 5);
    EXPECT_EQ(1, Int(Id::kAnalysisType));
    EXPECT_EQ(L"RMP", TabText(1));
    EXPECT_EQ((std::pair<int, int>(1, 1)), log.made.back());
    Choose(NX::Dlg::SettingsDlg::kTypeComboId, 4);
    EXPECT_EQ(5, Int(Id::kAnalysisType));
    EXPECT_EQ(L"RMP", TabText(1));
    // Going back to a type without RMP must restore the label too, not just leave the last one
    // standing.
    Choose(NX::Dlg::SettingsDlg::kTypeComboId, 0);
    EXPECT_EQ(0, Int(Id::kAnalysisType));
    EXPECT_EQ(L"Baseline", TabText(1));
    EXPECT_EQ((std::pair<int, int>(1, 0)), log.made.back());
    const wchar_t* labels[] = {L"Detector", L"Baseline", L"Calculations", L"Table Options"};
    for (int tab = 0; tab < 4; ++tab)
        EXPECT_EQ(labels[tab], TabText(tab));
}

TEST_F(SettingsFrame, TheSourceListHoldsTheHostsChannelsAndAStoredSourceOutsideItBecomesZero)
{
    // With 8 channels the last is 7, so 8 is one past the end. Opening replaces it with 0 in the
    // copy as well as in the combo, so the two agree.
    Doc().GetSettings().SetLong(Id::kSourceChannel, 8);
    Open();
    OWL::TComboBox& combo = Combo(NX::Dlg::SettingsDlg::kSourceComboId);
    ASSERT_EQ(kChannels, combo.GetCount());
    EXPECT_EQ(0, combo.GetSelIndex());
    EXPECT_EQ(0, Long(Id::kSourceChannel));
    EXPECT_NE(L"?", combo.GetString(0));
    EXPECT_EQ(L"mV", dialog->GetSourceUnit().GetText());
}

TEST_F(SettingsFrame, AnInvalidPageKeepsItsTabTypeAndDialogOpenWithTheWarning)
{
    Doc().GetSettings().FindAs<NX::Doc::TSettingInt>(Id::kDialogPage)->mValue = 2;
    Open();
    // The page refuses -5, and each of the three attempts below to leave it raises the warning
    // once more: by tab, by type and by OK.
    Page().Type(L"-5");
    ClickTab(0);
    EXPECT_EQ(1, warnings);
    // The tab control, the stored page and the number of pages made are checked separately, as any
    // one of them could move on while the others stay.
    EXPECT_EQ(2, dialog->GetTabs()->GetSel());
    EXPECT_EQ(2, Int(Id::kDialogPage));
    EXPECT_EQ(1u, log.made.size()) << "no other page was made";

    Choose(NX::Dlg::SettingsDlg::kTypeComboId, 3);
    EXPECT_EQ(2, warnings);
    // The combo had already moved to position 3 when the notification arrived, so the dialog has
    // to put the selection back to 0 itself.
    EXPECT_EQ(0, ::SendMessageW(Item(NX::Dlg::SettingsDlg::kTypeComboId), CB_GETCURSEL, 0, 0));
    EXPECT_EQ(0, Int(Id::kAnalysisType));

    Click(IDOK);
    EXPECT_EQ(3, warnings);
    EXPECT_TRUE(dialog->IsWindow());
    EXPECT_TRUE(HasStyle(Page().list.FindCtrl(IDC_EDIT)->GetGlyph()->GetHandle(), WS_VISIBLE));
    ::ShowWindow(dialog->GetHandle(), SW_SHOW);
    TestSupport::SaveWindowShot(dialog->GetHandle(), L"settings-dialog-invalid-page");

    // Corrected, the tab changes and OK closes.
    Page().Type(L"5");
    ClickTab(0);
    EXPECT_EQ(3, warnings);
    EXPECT_EQ(0, Int(Id::kDialogPage));
    // The typed 5 is in the copy once the tab has changed, as leaving a valid page stores its
    // values.
    EXPECT_DOUBLE_EQ(5.0, PageValue());
    Click(IDOK);
    EXPECT_FALSE(dialog->IsWindow());
}

TEST_F(SettingsFrame, TheRegionRadiosWriteTheWholeChannelOrTheHostsSelection)
{
    // A position is tick first, then record, as the checks below show: {120, 0} is tick 120 of
    // record 0 and {40, 1} is tick 40 of record 1.
    const HostPosition start{120, 0};
    const HostPosition end{40, 1};
    ASSERT_EQ(S_OK, host->GetSelectionObjectImpl().SetSelection(0, &start, &end));
    Open();
    // A selection in the host does not choose the region by itself; the dialog still opens on the
    // whole channel.
    ASSERT_TRUE(::IsDlgButtonChecked(*dialog, NX::Dlg::SettingsDlg::kChannelId));
    Click(NX::Dlg::SettingsDlg::kSelectionId);
    EXPECT_EQ(0, Long(Id::kRegionStartRecord));
    EXPECT_EQ(120, Long(Id::kRegionStartTick));
    EXPECT_EQ(1, Long(Id::kRegionEndRecord));
    EXPECT_EQ(40, Long(Id::kRegionEndTick));
    // All four bounds go back to -1 together, which is how the whole channel is stored; a leftover
    // bound would describe half a region.
    Click(NX::Dlg::SettingsDlg::kChannelId);
    for (int id : {Id::kRegionStartRecord, Id::kRegionStartTick, Id::kRegionEndRecord, Id::kRegionEndTick})
        EXPECT_EQ(-1, Long(id)) << id;
    // The page hears the choice three times: true on opening, false after the selection radio and
    // true after the channel radio.
    EXPECT_EQ((std::vector<bool>{true, false, true}), log.wholeChannel);

    // The choice is stored with the rest.
    Click(NX::Dlg::SettingsDlg::kSelectionId);
    Click(IDOK);
    // OK has closed the window, but the dialog object lives until TearDown, so its copy can still
    // be read.
    EXPECT_TRUE(Copy().GetBool(Id::kAnalyseSelection));
}

TEST_F(SettingsFrame, AModuleChannelCalculationAsSourceShowsTheGlyphAndBlocksOk)
{
    Open();
    EXPECT_FALSE(SourceGlyphShown());
    // The choice itself is taken and marked at once with the glyph. The refusal, with its warning,
    // comes at OK.
    Choose(NX::Dlg::SettingsDlg::kSourceComboId, kCalcChannel);
    EXPECT_TRUE(SourceGlyphShown());
    EXPECT_EQ(L"Invalid Source Channel", dialog->GetSourceGlyph()->GetTitle().ToWString());
    EXPECT_EQ(L"The source channel can not be set to a Norvex channel calculation",
              dialog->GetSourceGlyph()->GetMessage().ToWString());
    ::ShowWindow(dialog->GetHandle(), SW_SHOW);
    TestSupport::SaveWindowShot(dialog->GetHandle(), L"settings-dialog-invalid-source");
    Click(IDOK);
    EXPECT_EQ(1, warnings);
    EXPECT_TRUE(dialog->IsWindow());
    // An ordinary channel takes the mark away again, and OK then closes the dialog without another
    // change.
    Choose(NX::Dlg::SettingsDlg::kSourceComboId, 1);
    EXPECT_FALSE(SourceGlyphShown());
    Click(IDOK);
    EXPECT_FALSE(dialog->IsWindow());
}

TEST_F(SettingsFrame, TheLockDisablesTheSetupGroupButNotTheTabsOrHelp)
{
    Open(2);
    for (int id : {NX::Dlg::SettingsDlg::kTypeComboId, NX::Dlg::SettingsDlg::kTypeLabelId,
                   NX::Dlg::SettingsDlg::kSourceComboId, NX::Dlg::SettingsDlg::kSourceLabelId,
                   NX::Dlg::SettingsDlg::kSelectionId, NX::Dlg::SettingsDlg::kChannelId,
                   NX::Dlg::SettingsDlg::kSetupGroupId})
        EXPECT_FALSE(::IsWindowEnabled(Item(id))) << id;
    // The tabs stay enabled so that a locked dialog can still be read page by page; the click
    // below also has to store the new page.
    EXPECT_TRUE(::IsWindowEnabled(Item(NX::Dlg::SettingsDlg::kTabsId)));
    ClickTab(3);
    EXPECT_EQ(3, Int(Id::kDialogPage));
    EXPECT_EQ(3, log.made.back().first);
    ::ShowWindow(dialog->GetHandle(), SW_SHOW);
    TestSupport::SaveWindowShot(dialog->GetHandle(), L"settings-dialog-locked");

    // The help button opens the dialog's help topic.
    const size_t before = HostTests::TheHost().GetApplication().HelpRequests().size();
    // The count taken before the click makes the check independent of help requests the host
    // already holds.
    Click(IDHELP);
    const auto requests = HostTests::TheHost().GetApplication().HelpRequests();
    ASSERT_EQ(before + 1, requests.size());
    EXPECT_EQ(L"nx_settingsdialog", requests.back().context);
    EXPECT_EQ(L"NorvexHelp", requests.back().helpKey);
}

TEST_F(SettingsFrame, ANewSourceStartsFromTheOldChannelsSettingsAndEachKeepsItsOwn)
{
    Open();
    // Channel 0 gets 77. Choosing channel 3 for the first time stores that value and copies
    // channel 0's group, so 77 appears there too, through one reload of the page.
    Page().Type(L"77");
    Choose(NX::Dlg::SettingsDlg::kSourceComboId, 3);
    EXPECT_EQ(3, Long(Id::kSourceChannel));
    EXPECT_DOUBLE_EQ(77.0, PageValue()) << "channel 3's group, copied from channel 0's";
    EXPECT_EQ(1, log.reloads);
    EXPECT_EQ(L"77", Page().Text());

    // This 55 belongs to channel 3 alone. Channel 0 still shows 77, and returning to channel 3
    // shows 55 because a channel that already has settings is not copied over again.
    Page().Type(L"55");
    Choose(NX::Dlg::SettingsDlg::kSourceComboId, 0);
    EXPECT_EQ(L"77", Page().Text());
    Choose(NX::Dlg::SettingsDlg::kSourceComboId, 3);
    EXPECT_EQ(L"55", Page().Text());
}

// The document's Settings command runs the dialog modally over a copy and takes it on OK.
TEST_F(SettingsFrame, TheDocumentsModalRunTakesTheCopyOverOnOk)
{
    NX::Dlg::InstallSettingsDialogRun();
    // The document's run creates the dialog itself, leaving no chance to call SetPageFactory on
    // it, so the default factory is replaced. It is shared beyond this test, hence the previous
    // one is put back at the end.
    const NX::Dlg::PageFactory previous = NX::Dlg::SetDefaultPageFactory(DialogTests::TestPages(log));
    Doc().SetSettingsDialogRun(NX::Doc::GetDefaultSettingsDialogRun());
    // ShowSettingsDialog returns only after the dialog closes, so the test acts from inside, when
    // the page is set up. The OK is posted rather than sent, so it is handled after setup has
    // finished.
    log.onSetup = [](TestPage& page) {
        page.Type(L"321");
        page.GetSettingsDlg()->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                                           reinterpret_cast<LPARAM>(page.GetSettingsDlg()->GetDlgItem(IDOK)));
    };
    Doc().ShowSettingsDialog(0, nullptr);
    EXPECT_DOUBLE_EQ(321.0, Doc().GetSettings().FindAs<NX::Doc::TSettingDouble>(kPageSetting)->mValue);

    // The same path ending in Cancel: 999 reaches the page but not the document, which keeps the
    // 321 accepted before.
    log.onSetup = [](TestPage& page) {
        page.Type(L"999");
        page.GetSettingsDlg()->PostMessage(WM_COMMAND, IDCANCEL);
    };
    Doc().ShowSettingsDialog(0, nullptr);
    EXPECT_DOUBLE_EQ(321.0, Doc().GetSettings().FindAs<NX::Doc::TSettingDouble>(kPageSetting)->mValue);
    EXPECT_TRUE(Doc().GetPersist().mSettingsDialogPlacement.hasRect) << "the dialog's place is remembered";
    NX::Dlg::SetDefaultPageFactory(previous);
}

TEST_F(SettingsFrame, ADialogThatCannotBeMadeCountsAsCancel)
{
    const NX::Dlg::PageFactory previous = NX::Dlg::SetDefaultPageFactory(DialogTests::TestPages(log));
    // Stays false if no page was ever set up, which shows that the cancel result comes from the
    // failed creation and not from a dialog that ran and closed.
    bool setUp = false;
    log.onSetup = [&setUp](TestPage&) { setUp = true; };
    // An owner that is no window: the dialog box cannot be made, and the run must not read that
    // as acceptance (which would take the copy over and start an analysis).
    NX::Doc::SettingsDialogRequest request{
        reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7FFFFFF0)), drevik.Get(), {}, 0, Doc().GetSettings()};
    EXPECT_EQ(IDCANCEL, NX::Dlg::RunSettingsDialog(request));
    EXPECT_FALSE(setUp);
    NX::Dlg::SetDefaultPageFactory(previous);
}

} // namespace
