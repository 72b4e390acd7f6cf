// The Baseline page in the settings dialog over a stand-in document: which start percentage it
// edits, its RMP texts, the population-spike type greyed out, the fixed value in the source
// unit following the method buttons, and the edits' text limits and marks.
#include "ModulePagesFixture.h"

#include "controls/ErrorProvider.h"
#include "dialog/Sub_Baseline.h"
#include "document/SettingMessage.h"

namespace {

namespace Id = NX::Doc::Id;
using NX::Dlg::Sub_Baseline;

class BaselinePage : public DialogTests::ModulePages
{
protected:
    // The cast is to a reference, so a test that opened some other page fails with std::bad_cast
    // instead of reading the wrong object.
    Sub_Baseline& Baseline() { return dynamic_cast<Sub_Baseline&>(Page()); }
};

// Each row opens the page afresh for one analysis type. Type 5 alone binds its own start setting,
// while the end percentage is the same setting for all six; type 4 is the one row that expects
// disabled controls.
TEST_F(BaselinePage, EveryTypeBindsItsStartPercentageAndShowsItsTexts)
{
    const std::wstring baselineText = L"% of the height away from the baseline";
    const std::wstring rmpText = L"% of the height away from the RMP";
    struct Case
    {
        int type;
        int startSetting;
        const wchar_t* group;
        std::wstring text;
        bool enabled;
        const wchar_t* tab;
    } cases[] = {
        {0, Id::kStartHeightPercent, L"Baseline setting", baselineText, true, L"Baseline"},
        {1, Id::kStartHeightPercent, L"RMP setting", rmpText, true, L"RMP"},
        {2, Id::kStartHeightPercent, L"Baseline setting", baselineText, true, L"Baseline"},
        {3, Id::kStartHeightPercent, L"Baseline setting", baselineText, true, L"Baseline"},
        {4, Id::kStartHeightPercent, L"Baseline setting", baselineText, false, L"Baseline"},
        {5, Id::kStartHeightPercentAP, L"RMP setting", rmpText, true, L"RMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Open(c.type, 1);
        EXPECT_EQ(c.startSetting, Baseline().GetList().FindCtrl(Sub_Baseline::kStartEditId)->GetSettingId());
        EXPECT_EQ(Id::kEndHeightPercent,
                  Baseline().GetList().FindCtrl(Sub_Baseline::kEndEditId)->GetSettingId());
        EXPECT_EQ(c.group, Text(Sub_Baseline::kGroupId));
        EXPECT_EQ(c.text, Text(Sub_Baseline::kStartTextId));
        EXPECT_EQ(c.text, Text(Sub_Baseline::kEndTextId));
        // Index 1 is the tab of the page under test, the same number that Open receives.
        EXPECT_EQ(c.tab, dialog->GetTabs()->GetItemText(1));
        for (int id : {Sub_Baseline::kAutomaticId, Sub_Baseline::kMinimumId, Sub_Baseline::kStartEditId,
                       Sub_Baseline::kEndEditId, Sub_Baseline::kGroupId})
            EXPECT_EQ(c.enabled, Enabled(id)) << id;
        if (!c.enabled) {
            // Walks the page's direct children by window handle, so that controls without a
            // binding, which the id list above cannot reach, are checked too.
            for (HWND child = ::GetWindow(Page().GetHandle(), GW_CHILD); child;
                 child = ::GetWindow(child, GW_HWNDNEXT))
                EXPECT_FALSE(::IsWindowEnabled(child)) << "every control, also the unbound group boxes";
        }
        EXPECT_TRUE(Page().IsValid()) << "the defaults are valid";
        // The three faces of the page: baseline, RMP, greyed out.
        if (c.type == 0 || c.type == 1 || c.type == 4)
            Shot(L"settings-baseline-type" + std::to_wstring(c.type));
    }
}

TEST_F(BaselinePage, PopulationSpikesKeepTheWholePageGreyedOutAfterASourceChange)
{
    // Mode 1 is the fixed value, which for other types enables the value edit. Both channels get
    // it, so the page meets it when it opens and again after the source change, and the greying
    // has to win each time.
    Open(4, 1, [](NX::Doc::SettingsCollection& s) { SetWhole(s, Id::kBaselineMode, 1); });
    InChannel(1, [](NX::Doc::SettingsCollection& s) { SetWhole(s, Id::kBaselineMode, 1); });
    EXPECT_FALSE(Enabled(Sub_Baseline::kValueEditId)) << "even with a fixed value";
    // Changing the source loads the page again from the other channel, the moment at which a
    // binding could enable its control again.
    ChooseSource(1);
    for (int id : {Sub_Baseline::kAutomaticId, Sub_Baseline::kFixedId, Sub_Baseline::kValueEditId,
                   Sub_Baseline::kStartEditId, Sub_Baseline::kEndEditId, Sub_Baseline::kStartLabelId})
        EXPECT_FALSE(Enabled(id)) << id;
}

TEST_F(BaselinePage, TheFixedValueShowsInTheSourceUnitAndFollowsTheMethodButtons)
{
    // Mode 0 is the automatic method. The value is stored in volts and shown in the source's
    // millivolts, so -0.07 reads -70.
    Open(0, 1, [](NX::Doc::SettingsCollection& s) {
        SetWhole(s, Id::kBaselineMode, 0);
        s.SetDouble(Id::kBaselineValue, -0.07);
    });
    EXPECT_EQ(L"-70", Text(Sub_Baseline::kValueEditId));
    EXPECT_EQ(L"mV", Text(Sub_Baseline::kValueUnitId));
    EXPECT_FALSE(Enabled(Sub_Baseline::kValueEditId));

    Click(Sub_Baseline::kFixedId);
    EXPECT_EQ(1, Whole(Id::kBaselineMode)) << "stored at once";
    EXPECT_TRUE(Enabled(Sub_Baseline::kValueEditId));
    Shot(L"settings-baseline-fixed");

    // -65.5 mV is stored as -0.0655 V. The comparison has a tolerance because the scaling is done
    // in floating point.
    TypeInto(Sub_Baseline::kValueEditId, L"-65.5");
    EXPECT_NEAR(-0.0655, Number(Id::kBaselineValue), 1e-12);
    Click(Sub_Baseline::kAutomaticId);
    EXPECT_EQ(0, Whole(Id::kBaselineMode));
    EXPECT_FALSE(Enabled(Sub_Baseline::kValueEditId));
    EXPECT_EQ(L"-65.5", Text(Sub_Baseline::kValueEditId)) << "the value is kept";
    EXPECT_NEAR(-0.0655, Number(Id::kBaselineValue), 1e-12);

    // The third method stores 2 and leaves the value edit disabled as well: of the three modes, 1
    // is the one that enables it.
    Click(Sub_Baseline::kMinimumId);
    EXPECT_EQ(2, Whole(Id::kBaselineMode));
    EXPECT_FALSE(Enabled(Sub_Baseline::kValueEditId));
}

TEST_F(BaselinePage, PercentagesTakeThreeCharactersAndAreMarkedWithTheSettingsMessage)
{
    Open(0, 1);
    for (int id : {Sub_Baseline::kStartEditId, Sub_Baseline::kEndEditId}) {
        // The fourth character is dropped. The 123 that remains is a well-formed number, so the
        // mark checked next comes from the setting's range and not from the characters.
        TypeInto(id, L"1234");
        EXPECT_EQ(L"123", Text(id)) << id;
    }
    EXPECT_TRUE(Shown(Sub_Baseline::kStartGlyphId)) << "123 is above the start percentage's range";
    // The glyph is looked up by its window, then cast to the control class to read its title and
    // message; a null here means that the window is of another class.
    auto* glyph =
        dynamic_cast<KVTControls::ErrorProvider*>(OWL::GetWindowPtr(Control(Sub_Baseline::kStartGlyphId)));
    ASSERT_NE(glyph, nullptr);
    const NX::Doc::SettingMessage expected = NX::Doc::GetSettingMessage(Id::kStartHeightPercent);
    // Without this check, two empty captions would compare equal and the next expectation would
    // prove nothing.
    EXPECT_FALSE(expected.caption.IsEmpty());
    EXPECT_EQ(expected.caption.ToWString(), glyph->GetTitle().ToWString());
    EXPECT_EQ(expected.text.ToWString(), glyph->GetMessage().ToWString());
    EXPECT_FALSE(Page().IsValid());
    Shot(L"settings-baseline-invalid");

    // The dialog will not leave the page while it is invalid.
    dialog->GetTabs()->SendMessage(TCM_SETCURFOCUS, 2);
    // For a tab control without the button style, TCM_SETCURFOCUS also selects the tab, so it acts
    // like a user's click on page 2. The refusal shows as one warning and a stored page that is
    // still 1.
    EXPECT_EQ(1, warnings);
    EXPECT_EQ(1, Whole(Id::kDialogPage));

    // 20 lies within the range, so the mark goes away and the value reaches the setting without a
    // further store call.
    TypeInto(Sub_Baseline::kStartEditId, L"20");
    EXPECT_FALSE(Shown(Sub_Baseline::kStartGlyphId));
    EXPECT_EQ(20, Whole(Id::kStartHeightPercent));
}

} // namespace
