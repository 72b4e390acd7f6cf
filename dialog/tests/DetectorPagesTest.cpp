// The Detector pages of the cardiac, action-potential, evoked-response and population-spike
// types in the settings dialog over a stand-in document: their bindings, the stimulus method
// and its sub-page, the response group, and when a change refreshes the preview.
#include "ModulePagesFixture.h"

#include "dialog/StimulusSubPages.h"
#include "dialog/Sub_DetectorBase.h"
#include "document/NXSetting_Bool.h"

#include <commctrl.h>

namespace {

namespace Id = NX::Doc::Id;
using NX::Dlg::Sub_DetectorBase;
using NX::Dlg::Sub_DetectorCAP;
using NX::Dlg::Sub_DetectorStimulus;

// Every helper works on whichever page the last Open call put up, so a test must open one first.
// The casts are to references, so a page of another type throws std::bad_cast and fails the test
// instead of handing back a null pointer.
class DetectorPages : public DialogTests::ModulePages
{
protected:
    Sub_DetectorBase& Detector() { return dynamic_cast<Sub_DetectorBase&>(Page()); }
    Sub_DetectorStimulus& Stimulus() { return dynamic_cast<Sub_DetectorStimulus&>(Page()); }
    HWND SubPageControl(int id) { return ::GetDlgItem(Stimulus().GetSubPage()->GetHandle(), id); }
    std::wstring SubPageText(int id)
    {
        // The zeroed buffer yields an empty string if the control has no text; anything beyond 127
        // characters would be cut.
        wchar_t text[128] = {};
        ::GetWindowTextW(SubPageControl(id), text, 128);
        return text;
    }
    void ChooseMethod(int index)
    {
        // CB_SETCURSEL moves the selection without notifying the parent, so the CBN_SELCHANGE that
        // a user's choice would cause has to be sent by hand, with the combo's handle in lParam.
        HWND combo = Control(Sub_DetectorStimulus::kMethodComboId);
        ::SendMessageW(combo, CB_SETCURSEL, index, 0);
        Page().SendMessage(WM_COMMAND, MAKEWPARAM(Sub_DetectorStimulus::kMethodComboId, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(combo));
    }
    // Whether the page's delayed apply is pending; it is stopped by asking.
    bool TakeApplyTimer()
    {
        // KillTimer returns nonzero only if the timer existed, so one call both answers the
        // question and removes the timer. A second call in a row gives false unless something
        // scheduled it again.
        return ::KillTimer(Page().GetHandle(), Sub_DetectorBase::kApplyTimerId) != FALSE;
    }
    // Delivers the tick directly, so no test has to wait out the delay. It neither needs a running
    // timer nor stops one by itself.
    void FireApplyTimer() { Page().SendMessage(WM_TIMER, Sub_DetectorBase::kApplyTimerId, 0); }
    // Reads the setting in the copy rather than the check box, so a click counts only once it has
    // reached the settings.
    bool DetectsResponses() { return Copy().FindAs<NX::Doc::NXSetting_Bool>(Id::kPeakSearchByHeight)->Get(); }
    void StepUpDown(int upDownId, int delta)
    {
        // An up-down control sends UDN_DELTAPOS to its parent before its position changes; here
        // only the sender and the step are filled in, and iPos stays 0.
        NMUPDOWN change{};
        change.hdr.hwndFrom = Control(upDownId);
        change.hdr.idFrom = static_cast<UINT_PTR>(upDownId);
        change.hdr.code = UDN_DELTAPOS;
        change.iDelta = delta;
        Page().SendMessage(WM_NOTIFY, upDownId, reinterpret_cast<LPARAM>(&change));
    }
};

TEST_F(DetectorPages, CardiacAndActionPotentialBindTheirOwnWidthInMilliseconds)
{
    const struct
    {
        int type;
        int widthSetting;
    } cases[] = {{1, Id::kMinPeakWidth}, {5, Id::kMinPeakWidthAP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Open(c.type, 0, [&](NX::Doc::SettingsCollection& s) { s.SetDouble(c.widthSetting, 2.5); });
        auto& page = dynamic_cast<Sub_DetectorCAP&>(Page());
        EXPECT_EQ(c.widthSetting, page.GetList().FindCtrl(Sub_DetectorCAP::kWidthEditId)->GetSettingId());
        EXPECT_EQ(Id::kMinPeakHeight,
                  page.GetList().FindCtrl(Sub_DetectorCAP::kHeightEditId)->GetSettingId());
        // Both radio buttons share one setting, which holds the choice between them as a number.
        EXPECT_EQ(Id::kWidthFilter, page.GetList().FindCtrl(Sub_DetectorCAP::kHalfHeightId)->GetSettingId());
        EXPECT_EQ(Id::kWidthFilter, page.GetList().FindCtrl(Sub_DetectorCAP::kMinHeightId)->GetSettingId());
        // The setting holds milliseconds: shown and stored unscaled.
        EXPECT_EQ(L"2.5", Text(Sub_DetectorCAP::kWidthEditId));
        EXPECT_EQ(L"ms", Text(Sub_DetectorCAP::kWidthUnitsId));
        EXPECT_EQ(L"mV", Text(Sub_DetectorCAP::kHeightUnitsId));
        TypeInto(Sub_DetectorCAP::kWidthEditId, L"4");
        EXPECT_DOUBLE_EQ(4.0, Number(c.widthSetting));
        EXPECT_TRUE(Page().IsValid());
        if (c.type == 1)
            Shot(L"settings-detector-cap");
    }
}

TEST_F(DetectorPages, KeystrokesApplyOnceOnTheTimerOnlyWhileValidAndDiscreteChangesAtOnce)
{
    Open(1, 0);
    // Loading the page must not count as a refresh, which lets the counts below be absolute.
    ASSERT_EQ(0, Detector().GetRefreshCount());
    TypeInto(Sub_DetectorCAP::kWidthEditId, L"123");
    // The setting follows the typing immediately; only the preview refresh is held back.
    EXPECT_DOUBLE_EQ(123.0, Number(Id::kMinPeakWidth));
    EXPECT_EQ(0, Detector().GetRefreshCount()) << "typing alone waits";
    // Taking the real timer away before sending the tick by hand ensures that the refresh counted
    // next comes from that one tick.
    EXPECT_TRUE(TakeApplyTimer());
    FireApplyTimer();
    EXPECT_EQ(1, Detector().GetRefreshCount()) << "one refresh for three keystrokes";
    EXPECT_FALSE(TakeApplyTimer()) << "nothing more pending";

    // The text is valid after "1" and invalid after "x", so this one call covers both a keystroke
    // that schedules and one that spoils the value.
    TypeInto(Sub_DetectorCAP::kWidthEditId, L"1x");
    EXPECT_FALSE(Page().IsValid());
    TakeApplyTimer(); // the "1" had scheduled one
    ::SendMessageW(Control(Sub_DetectorCAP::kWidthEditId), WM_CHAR, L'y', 0);
    // The "y" was sent straight to the edit, adding to text that was already invalid, so no valid
    // state came in between that could have scheduled a refresh.
    EXPECT_FALSE(TakeApplyTimer()) << "an invalid value schedules nothing";
    FireApplyTimer();
    EXPECT_EQ(1, Detector().GetRefreshCount()) << "nor does the timer refresh while invalid";

    // A valid width is needed again before the discrete changes. Its own timer is dropped so that
    // the click alone accounts for the second refresh.
    TypeInto(Sub_DetectorCAP::kWidthEditId, L"2");
    TakeApplyTimer();
    Click(Sub_DetectorCAP::kMinHeightId);
    EXPECT_EQ(2, Detector().GetRefreshCount()) << "a radio button refreshes at once";
    EXPECT_EQ(0, Whole(Id::kWidthFilter));
    StepUpDown(Sub_DetectorCAP::kHeightUpDownId, -1);
    EXPECT_EQ(3, Detector().GetRefreshCount()) << "an up-down step refreshes at once";
    EXPECT_FALSE(TakeApplyTimer()) << "and stops the delayed one its edit started";
}

TEST_F(DetectorPages, StimulusMethodsStoreTheirNumberAndRebuildTheSubPage)
{
    for (int type : {3, 4}) {
        SCOPED_TRACE(type);
        Open(type, 0);
        const int before = Detector().GetRefreshCount();
        // The combo index is the stored method minus 2. The fixed-position case stands last
        // because the keystroke after the loop needs that sub-page to be showing.
        const struct
        {
            int index;
            int method;
            bool fixed;
            int editSetting;
            const wchar_t* label;
            const wchar_t* units;
        } cases[] = {
            {1, 3, false, Id::kStimulusMinInterval, L"Min &interval:", L"ms"},
            {2, 4, false, Id::kStimulusSearchStart, L"S&tart:", L"ms into block"},
            {0, 2, true, Id::kStimulusPosition, nullptr, nullptr},
        };
        int refreshes = before;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.method);
            ChooseMethod(c.index);
            EXPECT_EQ(c.method, Whole(Id::kStimulusMethod));
            // The expected count runs on across the cases, so the third choice must bring it to
            // before + 3, with no extra refresh from rebuilding the sub-page.
            EXPECT_EQ(++refreshes, Detector().GetRefreshCount()) << "a combo choice refreshes at once";
            auto* subPage = Stimulus().GetSubPage();
            ASSERT_NE(subPage, nullptr);
            ASSERT_TRUE(DialogTests::HasStyle(subPage->GetHandle(), WS_VISIBLE));
            if (c.fixed) {
                auto* fixed = dynamic_cast<NX::Dlg::SubSub_FixedPosition*>(subPage);
                ASSERT_NE(fixed, nullptr);
                EXPECT_EQ(Id::kStimulusPosition, fixed->GetList()
                                                     .FindCtrl(NX::Dlg::SubSub_FixedPosition::kPositionEditId)
                                                     ->GetSettingId());
                // The fixed-position case has no label or units in the table, so the remaining
                // checks do not apply to it.
                continue;
            }
            auto* artefacts = dynamic_cast<NX::Dlg::SubSub_MinHeightMaxWidthSkipTime*>(subPage);
            ASSERT_NE(artefacts, nullptr);
            using Artefacts = NX::Dlg::SubSub_MinHeightMaxWidthSkipTime;
            // The same edit is bound to a different setting for each method, while the height
            // below depends on the page type instead.
            EXPECT_EQ(c.editSetting,
                      artefacts->GetList().FindCtrl(Artefacts::kIntervalEditId)->GetSettingId());
            EXPECT_EQ(type == 3 ? Id::kStimulusHeightEvoked : Id::kStimulusHeightPopSpike,
                      artefacts->GetList().FindCtrl(Artefacts::kHeightEditId)->GetSettingId());
            // The ampersand marking the access key is part of the window text, so it appears in
            // the expected string.
            EXPECT_EQ(c.label, SubPageText(Artefacts::kIntervalLabelId));
            EXPECT_EQ(c.units, SubPageText(Artefacts::kIntervalUnitsId));
            // The sub-page's top-left lies on the hidden box that marks its place.
            RECT box{};
            RECT placed{};
            ::GetWindowRect(Control(Sub_DetectorStimulus::kSubPageBoxId), &box);
            ::GetWindowRect(subPage->GetHandle(), &placed);
            // Both rectangles are in screen coordinates, so they compare directly whatever the
            // windows' parents. Only the corner is checked, not the size.
            EXPECT_EQ(box.left, placed.left);
            EXPECT_EQ(box.top, placed.top);
        }
        // An edit of the sub-page schedules its page's delayed refresh.
        ::SendMessageW(SubPageControl(NX::Dlg::SubSub_FixedPosition::kPositionEditId), WM_CHAR, L'5', 0);
        EXPECT_TRUE(TakeApplyTimer());
        // Index 2 brings back the sub-page with interval and height for the screenshot.
        ChooseMethod(2);
        Shot(type == 3 ? L"settings-detector-er" : L"settings-detector-ps");
    }
}

TEST_F(DetectorPages, AStoredMethodOutsideTheThreeBecomesTimeFromStartOfBlock)
{
    // Stored methods run from 2 to 4, so 7 has no combo entry. Opening the page must correct the
    // setting itself, not merely the selection shown.
    Open(3, 0, [](NX::Doc::SettingsCollection& s) { SetWhole(s, Id::kStimulusMethod, 7); });
    EXPECT_EQ(2, Whole(Id::kStimulusMethod));
    HWND combo = Control(Sub_DetectorStimulus::kMethodComboId);
    ASSERT_EQ(3, ::SendMessageW(combo, CB_GETCOUNT, 0, 0));
    EXPECT_EQ(0, ::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    for (int i = 0; i < 3; ++i) {
        wchar_t text[64] = {};
        ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        // Entry i names method i + 2, so the selected entry 0 is method 2, matching the corrected
        // setting.
        EXPECT_STREQ(NX::Dlg::StimulusMethodText(i + 2), text);
    }
    EXPECT_NE(nullptr, dynamic_cast<NX::Dlg::SubSub_FixedPosition*>(Stimulus().GetSubPage()));
}

TEST_F(DetectorPages, DetectResponsesSwitchesItsGroup)
{
    // Seeding true fixes the starting state, so the first click below switches the group off and
    // the second switches it on again.
    Open(3, 0, [](NX::Doc::SettingsCollection& s) { s.SetBool(Id::kPeakSearchByHeight, true); });
    const int members[] = {1013, 1018, 1056, 1057, 1060, 1007, 1071};
    EXPECT_TRUE(Shown(1059)) << "loading shows the template's hidden controls";
    EXPECT_TRUE(Shown(1013));
    for (int id : members)
        EXPECT_TRUE(Enabled(id)) << id;
    const int before = Detector().GetRefreshCount();
    Click(1059);
    EXPECT_FALSE(DetectsResponses());
    for (int id : members)
        EXPECT_FALSE(Enabled(id)) << id;
    // One click gives one refresh, however many controls it disables.
    EXPECT_EQ(before + 1, Detector().GetRefreshCount());
    Click(1059);
    EXPECT_TRUE(DetectsResponses());
    for (int id : members)
        EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(DetectorPages, AnotherSourceReloadsThePageAndRefreshesAtOnce)
{
    Open(1, 0);
    // Channel 1 gets its own width while the page still shows source 0, so the 7 can appear only
    // through a reload.
    InChannel(1, [](NX::Doc::SettingsCollection& s) { s.SetDouble(Id::kMinPeakWidth, 7.0); });
    const int before = Detector().GetRefreshCount();
    ChooseSource(1);
    EXPECT_EQ(L"7", Text(Sub_DetectorCAP::kWidthEditId));
    EXPECT_EQ(before + 1, Detector().GetRefreshCount());

    Open(3, 0);
    InChannel(1, [](NX::Doc::SettingsCollection& s) { SetWhole(s, Id::kStimulusMethod, 3); });
    ChooseSource(1);
    // Method 3 sits at combo index 1. Changing the source must also replace the sub-page to suit
    // the other channel's method.
    EXPECT_EQ(1, ::SendMessageW(Control(Sub_DetectorStimulus::kMethodComboId), CB_GETCURSEL, 0, 0));
    EXPECT_NE(nullptr, dynamic_cast<NX::Dlg::SubSub_MinHeightMaxWidthSkipTime*>(Stimulus().GetSubPage()));
}

} // namespace
