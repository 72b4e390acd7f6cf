// The Detector page of the General and Synaptic types over a stand-in document with the
// sibling extension: the preset list, Save, Delete and Customize through the extension's
// prompt, and the threshold sub-page with its slider, up-down and unit.
#include "ModulePagesFixture.h"

#include "controls/ErrorProvider.h"
#include "controls/StaticTextErrorProvider.h"
#include "dialog/PresetCombo.h"
#include "dialog/SubSub_MPH.h"
#include "dialog/Sub_DetectorUnStim.h"
#include "dialog/TJSlider.h"
#include "platform/hostapi/IVYDetectionSettings.h"

#include <commctrl.h>

#include <deque>
#include <vector>

namespace {

using NX::Dlg::Sub_DetectorUnStim;
using NX::Dlg::SubSub_MPH;

// Answers the extension's questions from a script and counts its dialogs.
class ScriptedDetectionPrompt : public Host::VY::DetectionPrompt
{
public:
    // Each question for a name takes the front entry. An empty queue answers as a user who
    // cancels, so a test that expects no question needs no script.
    std::deque<std::wstring> names;
    // Used up in the same way by Confirm, where an empty queue means no. Nothing is therefore
    // deleted unless a test has put a yes here.
    std::deque<bool> answers;
    int edits = 0;
    bool acceptEdit = false;
    // Written into the settings only when acceptEdit is set. The other values stay as the
    // extension gave them, so after an accepted edit only the threshold can differ.
    double editedThreshold = 0.0;
    std::wstring editCaption;

    bool AskPresetName(HWND, std::wstring& name) override
    {
        if (names.empty())
            return false;
        name = names.front();
        names.pop_front();
        return true;
    }
    bool Confirm(HWND, const std::wstring&) override
    {
        if (answers.empty())
            return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void Tell(HWND, const std::wstring&) override {}
    bool EditSettings(HWND, Host::VY::DetectionValues& values, const Host::VY::EditRequest& request) override
    {
        ++edits;
        editCaption = request.caption;
        if (acceptEdit)
            values.threshold = editedThreshold;
        return acceptEdit;
    }
};

// Joins three parties: the page and its threshold sub-page in the dialog, the extension that keeps
// the presets, and the scripted prompt that stands in for the user. Tests act through window
// messages and then compare the controls with the stored settings.
class UnStimPage : public DialogTests::ModulePages
{
protected:
    void SetUp() override
    {
        ModulePages::SetUp();
        extension = Host::VY::FindCycleExtension(HostTests::TheHost().GetFramework());
        ASSERT_TRUE(extension);
        // The presets belong to the extension and not to the page, so they can outlast a test.
        // Clearing them before and after each test keeps the list positions used below
        // predictable.
        ClearUserPresets();
        prompt = std::make_shared<ScriptedDetectionPrompt>();
        extension->SetPrompt(prompt);
    }
    void TearDown() override
    {
        // The base clean-up runs first, so the presets and the prompt are withdrawn only after it.
        ModulePages::TearDown();
        ClearUserPresets();
        extension->SetPrompt(nullptr);
    }
    void ClearUserPresets()
    {
        for (const Host::VY::Preset& p : extension->Presets())
            if (p.user)
                extension->DeleteUserPreset(p.name);
    }
    // Only the threshold is set and the rest keeps the defaults of DetectionValues. Settings match
    // such a preset only if their other values equal those defaults too.
    void SaveUserPreset(const wchar_t* name, double threshold)
    {
        Host::VY::DetectionValues values;
        values.threshold = threshold;
        ASSERT_TRUE(extension->SaveUserPreset(name, values));
    }
    // Type 0 with the detection settings' threshold (and S.D. mode) set first.
    void OpenWithThreshold(double threshold, bool sdMode = true, double negativeAllowed = 0.0)
    {
        Open(0, 0, [&](NX::Doc::SettingsCollection& s) {
            IVYDetectionSettings* detection = s.GetDetectionSet();
            // An ASSERT inside the lambda leaves only the lambda. Open itself carries on, and the
            // test is marked as failed.
            ASSERT_NE(detection, nullptr);
            // The extension keeps its parameters as doubles, so a switch is written as 1.0 or 0.0.
            detection->SetParam(kVYParamSDMode, sdMode ? 1.0 : 0.0);
            detection->SetParam(kVYParamNegativeAllowed, negativeAllowed);
            detection->SetParam(kVYParamThreshold, threshold);
        });
    }
    Sub_DetectorUnStim& UnStim() { return dynamic_cast<Sub_DetectorUnStim&>(Page()); }
    SubSub_MPH& Threshold() { return *UnStim().GetThreshold(); }
    HWND ThresholdControl(int id) { return ::GetDlgItem(Threshold().GetHandle(), id); }
    std::wstring ThresholdText()
    {
        wchar_t text[128] = {};
        ::GetWindowTextW(ThresholdControl(SubSub_MPH::kEditId), text, 128);
        return text;
    }
    double StoredThreshold()
    {
        // No test here expects a stored 0, so a read that left the value untouched shows up as a
        // failure.
        double value = 0.0;
        Copy().GetDetectionSet()->GetParam(kVYParamThreshold, &value);
        return value;
    }
    // Returns the list as the combo box holds it, with each separator as an empty text. Separators
    // therefore count in the positions that ChoosePreset and Selected use.
    std::vector<std::wstring> Items()
    {
        HWND combo = Control(Sub_DetectorUnStim::kPresetComboId);
        std::vector<std::wstring> items;
        const int count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // CB_GETLBTEXT takes no buffer size, so the names used in these tests must stay
            // shorter than 200 characters.
            wchar_t text[200] = {};
            ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }
    int Selected()
    {
        return static_cast<int>(
            ::SendMessageW(Control(Sub_DetectorUnStim::kPresetComboId), CB_GETCURSEL, 0, 0));
    }
    void ChoosePreset(int position)
    {
        HWND combo = Control(Sub_DetectorUnStim::kPresetComboId);
        ::SendMessageW(combo, CB_SETCURSEL, position, 0);
        // CB_SETCURSEL does not notify the parent, so the notification that a user's choice would
        // cause is sent by hand.
        Page().SendMessage(WM_COMMAND, MAKEWPARAM(Sub_DetectorUnStim::kPresetComboId, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(combo));
    }
    // Types into the threshold edit as the keyboard does.
    void TypeThreshold(const std::wstring& text)
    {
        HWND edit = ThresholdControl(SubSub_MPH::kEditId);
        ::SendMessageW(edit, EM_SETSEL, 0, -1);
        ::SendMessageW(edit, WM_CLEAR, 0, 0);
        // The edit reports a change after each character, so the page also sees the texts on the
        // way: typing 12 passes through 1, which is in range.
        for (wchar_t c : text)
            ::SendMessageW(edit, WM_CHAR, c, 0);
    }
    // Ends the typing delay at once. Until this message, a typed threshold is shown but not yet
    // applied.
    void FireThresholdTimer() { Threshold().SendMessage(WM_TIMER, SubSub_MPH::kTimerId, 0); }
    int SliderPosition()
    {
        return static_cast<int>(::SendMessageW(ThresholdControl(SubSub_MPH::kSliderId), TBM_GETPOS, 0, 0));
    }
    // Sends what the up-down control sends when an arrow is pressed. A negative delta raises the
    // threshold and a positive one lowers it.
    void StepThreshold(int delta)
    {
        NMUPDOWN change{};
        change.hdr.hwndFrom = ThresholdControl(SubSub_MPH::kUpDownId);
        change.hdr.idFrom = SubSub_MPH::kUpDownId;
        change.hdr.code = UDN_DELTAPOS;
        change.iDelta = delta;
        Threshold().SendMessage(WM_NOTIFY, SubSub_MPH::kUpDownId, reinterpret_cast<LPARAM>(&change));
    }
    // The slider moved to position as a drag does: a thumb step, then its end.
    void DragSlider(int position, bool end)
    {
        HWND slider = ThresholdControl(SubSub_MPH::kSliderId);
        ::SendMessageW(slider, TBM_SETPOS, TRUE, position);
        // TBM_SETPOS moves the thumb without telling the parent, so the scroll message follows by
        // hand. Without the end flag the drag stays unfinished, which lets a test look at the
        // state while dragging.
        Threshold().SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, position),
                                reinterpret_cast<LPARAM>(slider));
        if (end)
            Threshold().SendMessage(WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider));
    }
    const KVTControls::ErrorProvider* UnitsGlyph() { return Threshold().GetUnitsLabel()->GetErrorGlyph(); }

    ComRef<Host::VY::CycleExtension> extension;
    std::shared_ptr<ScriptedDetectionPrompt> prompt;
};

// The order matters, since tests find these presets by adding the number of entries before them.
// The first two have the thresholds 3 and 5 that ChoosePreset is expected to bring.
const std::vector<std::wstring> kBuiltInPresets = {L"Peaks above 3 S.D.", L"Large peaks above 5 S.D.",
                                                   L"Troughs below 3 S.D.", L"Overshoots above 0 V"};

TEST_F(UnStimPage, UserPresetsComeFirstThenASeparatorAndTheMatchIsSelected)
{
    SaveUserPreset(L"Mine low", 2.0);
    SaveUserPreset(L"Mine high", 4.0);
    OpenWithThreshold(3.0);
    std::vector<std::wstring> expected = {L"Mine low", L"Mine high", L""};
    expected.insert(expected.end(), kBuiltInPresets.begin(), kBuiltInPresets.end());
    EXPECT_EQ(expected, Items());
    // The two user presets take positions 0 and 1 and the separator 2, so the first built-in
    // preset, whose threshold is also 3, is at 3. Position 4, chosen below, is the one at 5 S.D.
    EXPECT_EQ(3, Selected());
    EXPECT_FALSE(Enabled(Sub_DetectorUnStim::kDeleteId));
    EXPECT_TRUE(UnStim().GetCombo()->IsNonSelectable(2));

    ChoosePreset(0);
    EXPECT_TRUE(Enabled(Sub_DetectorUnStim::kDeleteId)) << "a user preset may be deleted";
    EXPECT_DOUBLE_EQ(2.0, StoredThreshold());
    EXPECT_EQ(L"2", ThresholdText());
    ChoosePreset(4);
    EXPECT_FALSE(Enabled(Sub_DetectorUnStim::kDeleteId)) << "a built-in one not";
    EXPECT_DOUBLE_EQ(5.0, StoredThreshold());
    Shot(L"settings-detector-unstim");
}

TEST_F(UnStimPage, UserCustomHeadsTheListAndBringsBackTheUsersOwnSettings)
{
    // No preset has a threshold of 2.5, so the settings count as the user's own and get an entry
    // at the head of the list.
    OpenWithThreshold(2.5);
    std::vector<std::wstring> expected = {L"User - Custom", L""};
    expected.insert(expected.end(), kBuiltInPresets.begin(), kBuiltInPresets.end());
    EXPECT_EQ(expected, Items());
    EXPECT_EQ(0, Selected());
    EXPECT_FALSE(Enabled(Sub_DetectorUnStim::kDeleteId));

    TypeThreshold(L"1.75");
    FireThresholdTimer();
    EXPECT_DOUBLE_EQ(1.75, StoredThreshold());
    // Position 2 is the first built-in preset, after User - Custom and the separator. Choosing it
    // replaces the threshold in the settings, so the 1.75 must have been kept elsewhere to come
    // back.
    ChoosePreset(2);
    EXPECT_DOUBLE_EQ(3.0, StoredThreshold());
    EXPECT_EQ(L"3", ThresholdText());
    ChoosePreset(0);
    EXPECT_DOUBLE_EQ(1.75, StoredThreshold()) << "the typed threshold comes back";
    EXPECT_EQ(L"1.75", ThresholdText());
    EXPECT_EQ(expected, Items()) << "User - Custom stays listed";
}

TEST_F(UnStimPage, SaveAndDeleteGoThroughTheExtensionsPrompt)
{
    OpenWithThreshold(2.5);
    prompt->names = {L"Saved here"};
    Click(Sub_DetectorUnStim::kSaveId);
    ASSERT_TRUE(extension->HasUserPreset(L"Saved here"));
    // User - Custom stays at the head although the settings now equal the saved preset. The new
    // preset forms a group of its own between two separators, at position 2.
    std::vector<std::wstring> expected = {L"User - Custom", L"", L"Saved here", L""};
    expected.insert(expected.end(), kBuiltInPresets.begin(), kBuiltInPresets.end());
    EXPECT_EQ(expected, Items());
    EXPECT_EQ(2, Selected()) << "the settings now match the saved preset";
    EXPECT_TRUE(Enabled(Sub_DetectorUnStim::kDeleteId));

    // Delete asks first. A no leaves the preset in place, and only the second click, answered with
    // yes, removes it.
    prompt->answers = {false};
    Click(Sub_DetectorUnStim::kDeleteId);
    EXPECT_TRUE(extension->HasUserPreset(L"Saved here")) << "not confirmed";
    prompt->answers = {true};
    Click(Sub_DetectorUnStim::kDeleteId);
    EXPECT_FALSE(extension->HasUserPreset(L"Saved here"));
    // User - Custom and one separator remain before the built-in presets, so the separator that
    // followed the user presets went with the last of them.
    EXPECT_EQ(2u + kBuiltInPresets.size(), Items().size());
    EXPECT_FALSE(Enabled(Sub_DetectorUnStim::kDeleteId));
}

TEST_F(UnStimPage, CustomizeIsRefusedWhileInvalidAndTakesTheEditedSettings)
{
    OpenWithThreshold(2.5);
    // 20 lies above the upper limit of 9, so the click ends in the settings warning, which the
    // fixture counts, and the extension's editor is not opened.
    TypeThreshold(L"20");
    Click(Sub_DetectorUnStim::kCustomizeId);
    EXPECT_EQ(1, warnings);
    EXPECT_EQ(0, prompt->edits) << "no dialog while invalid";

    // A valid threshold must be typed first, or the second click would be refused as well. The
    // editor then changes it to 3, so both the edit and the preset selection have to follow.
    TypeThreshold(L"2");
    prompt->acceptEdit = true;
    prompt->editedThreshold = 3.0;
    Click(Sub_DetectorUnStim::kCustomizeId);
    EXPECT_EQ(1, prompt->edits);
    // Only the start of the caption is looked for, so what stands after the bracket is left open.
    EXPECT_NE(std::wstring::npos, prompt->editCaption.find(L"Norvex Detection Settings ("))
        << prompt->editCaption;
    EXPECT_DOUBLE_EQ(3.0, StoredThreshold());
    EXPECT_EQ(L"3", ThresholdText());
    EXPECT_EQ(2, Selected()) << "the edited settings match the first built-in preset";
}

TEST_F(UnStimPage, TheSliderCoversPointZeroFiveToNineAndFollowsTheEdit)
{
    OpenWithThreshold(3.0);
    EXPECT_TRUE(Threshold().IsSDMode());
    EXPECT_EQ(L"S.D.", Threshold().GetUnit().GetText());
    // The refresh count tells a change that is merely shown from one that is applied. Each step
    // below is compared with a count taken just before.
    const int before = UnStim().GetRefreshCount();
    // The entries rise in steps of 0.05 from 0.05. The last of the 180, at position 179, is 180 ×
    // 0.05 = 9, and position 0 is 0.05.
    DragSlider(SubSub_MPH::kSliderEntries - 1, false);
    EXPECT_EQ(L"9", ThresholdText()) << "the edit follows the thumb";
    EXPECT_EQ(before, UnStim().GetRefreshCount()) << "dragging only shows";
    DragSlider(SubSub_MPH::kSliderEntries - 1, true);
    EXPECT_EQ(before + 1, UnStim().GetRefreshCount()) << "the drag's end is a finished change";
    EXPECT_DOUBLE_EQ(9.0, StoredThreshold());
    DragSlider(0, true);
    EXPECT_EQ(L"0.05", ThresholdText());

    const int typed = UnStim().GetRefreshCount();
    TypeThreshold(L"1.23");
    // 1.23 is no entry of the slider. Entry 24 is 25 × 0.05 = 1.25, only 0.02 away, while entry 23
    // is 1.20. The thumb moves there, but the typed 1.23 is what gets stored.
    EXPECT_EQ(24, SliderPosition()) << "the entry 1.25";
    EXPECT_EQ(typed, UnStim().GetRefreshCount());
    FireThresholdTimer();
    EXPECT_EQ(typed + 1, UnStim().GetRefreshCount()) << "once, when the delay ends";
    EXPECT_DOUBLE_EQ(1.23, StoredThreshold());

    // A step changes the threshold by a factor of 1.1, not by a fixed amount: 1 becomes 1.1
    // upwards and 1 / 1.1 = 0.90909 downwards.
    TypeThreshold(L"1");
    StepThreshold(-1);
    EXPECT_EQ(L"1.1", ThresholdText());
    TypeThreshold(L"1");
    StepThreshold(1);
    EXPECT_EQ(L"0.90909", ThresholdText());
    // At either limit a step outwards leaves the value alone: 0.05 / 1.1 would be below the range
    // and 9 × 1.1 = 9.9 above it.
    TypeThreshold(L"0.05");
    StepThreshold(1);
    EXPECT_EQ(L"0.05", ThresholdText());
    TypeThreshold(L"9");
    StepThreshold(-1);
    EXPECT_EQ(L"9", ThresholdText());

    TypeThreshold(L"12");
    ASSERT_TRUE(UnitsGlyph());
    EXPECT_TRUE(DialogTests::HasStyle(UnitsGlyph()->GetHandle(), WS_VISIBLE));
    EXPECT_EQ(L"This setting must be in the range 0.05 to 9 standard deviations.",
              std::wstring(UnitsGlyph()->GetMessage().CStr()));
}

TEST_F(UnStimPage, AnAbsoluteThresholdIsShownInTheDetectionUnit)
{
    // The stored threshold is in volts and the edit shows millivolts, so 0.05 appears as 50, and
    // the 40 typed below is stored as 0.04.
    OpenWithThreshold(0.05, false);
    EXPECT_FALSE(Threshold().IsSDMode());
    EXPECT_TRUE(Threshold().IsPositiveOnly());
    EXPECT_EQ(L"mV", Threshold().GetUnit().GetText());
    EXPECT_EQ(L"50", ThresholdText());
    // The slider's range of 0.05 to 9 is in standard deviations, so the slider and its label are
    // hidden for an absolute threshold.
    EXPECT_FALSE(::IsWindowVisible(ThresholdControl(SubSub_MPH::kSliderId)));
    EXPECT_FALSE(::IsWindowVisible(ThresholdControl(SubSub_MPH::kLowLabelId)));
    TypeThreshold(L"40");
    FireThresholdTimer();
    EXPECT_DOUBLE_EQ(0.04, StoredThreshold());

    // Zero itself is refused where only positive thresholds are allowed; the lower limit is not
    // part of the range.
    TypeThreshold(L"0");
    EXPECT_FALSE(Page().IsValid());
    EXPECT_EQ(L"Invalid Minimum Peak Height", std::wstring(UnitsGlyph()->GetTitle().CStr()));
    EXPECT_EQ(L"This setting must be greater than 0 mV.", std::wstring(UnitsGlyph()->GetMessage().CStr()));
    Shot(L"settings-detector-unstim-absolute");
}

TEST_F(UnStimPage, ANegativeThresholdIsValidWhereTheExtensionAllowsIt)
{
    // The last argument allows negative thresholds, which leaves an absolute threshold without
    // limits. Only a text that is no number is then an error, with a title of its own.
    OpenWithThreshold(0.05, false, 1.0);
    EXPECT_FALSE(Threshold().IsPositiveOnly());
    TypeThreshold(L"-3");
    EXPECT_TRUE(Page().IsValid());
    TypeThreshold(L"x");
    EXPECT_EQ(L"Invalid Value", std::wstring(UnitsGlyph()->GetTitle().CStr()));
    EXPECT_EQ(L"This setting must be a floating point number.",
              std::wstring(UnitsGlyph()->GetMessage().CStr()));
}

// One case of a recording whose first block has mV on the detection channel and whose second block
// has another unit, with what the page should then show.
struct BlockUnitCase
{
    const wchar_t* secondBlock; // the detection channel's unit in the second block
    const wchar_t* unit;        // the detection unit without its prefix
    const wchar_t* label;       // the threshold's units label
};

// GoogleTest finds this function through the argument's type and uses it to name the case in its
// messages, instead of printing the bytes of the structure.
void PrintTo(const BlockUnitCase& c, std::ostream* os)
{
    const std::wstring unit = c.secondBlock; // plain letters
    *os << "second block in " << std::string(unit.begin(), unit.end());
}

class UnStimPageOverTwoBlocks : public UnStimPage, public testing::WithParamInterface<BlockUnitCase>
{
protected:
    void SetUp() override
    {
        laterBlockUnits = {GetParam().secondBlock};
        UnStimPage::SetUp();
    }
};

TEST_P(UnStimPageOverTwoBlocks, UnitsWhenTheDetectionChannelsUnitDiffersBetweenBlocks)
{
    OpenWithThreshold(0.05, false);
    // mV and V share the unit V, so it is kept. pA and mV have no unit in common, so the neutral
    // word Units takes its place.
    EXPECT_EQ(GetParam().unit, UnStim().GetDetectionUnit().GetUnit());
    EXPECT_EQ(GetParam().label, Threshold().GetUnit().GetText());
    wchar_t label[64] = {};
    ::GetWindowTextW(ThresholdControl(SubSub_MPH::kUnitsLabelId), label, 64);
    EXPECT_EQ(GetParam().label, std::wstring(label));
    // The value is scaled by the prefix alone, so 0.05 shows as 50 in all three cases, even where
    // the label reads mUnits.
    EXPECT_EQ(L"50", ThresholdText()) << "shown with the page's block's prefix";
}

// The page's block (0) has mV: the prefix letter is its own, only the unit text is replaced.
INSTANTIATE_TEST_SUITE_P(Blocks, UnStimPageOverTwoBlocks,
                         testing::Values(BlockUnitCase{L"mV", L"V", L"mV"}, BlockUnitCase{L"V", L"V", L"mV"},
                                         BlockUnitCase{L"pA", L"Units", L"mUnits"}));

// Runs the text check against three sets of limits: standard deviations from 0.05 to 9, absolute
// and positive only, and absolute without limits.
TEST(ThresholdText, CharacterChecksAndRanges)
{
    const NX::Dlg::ThresholdBounds sd = NX::Dlg::ThresholdBoundsFor(true, false);
    const NX::Dlg::ThresholdBounds positive = NX::Dlg::ThresholdBoundsFor(false, true);
    const NX::Dlg::ThresholdBounds any = NX::Dlg::ThresholdBoundsFor(false, false);
    const struct
    {
        const wchar_t* text;
        // The two results separate the checks. 1e-3 is a proper number but below 0.05, so it fails
        // only with the standard deviation limits, while 12a is no number and fails under both. An
        // empty text passes only where there are no limits.
        bool sdValid;
        bool anyValid;
    } cases[] = {
        {L"1e-3", false, true}, {L"-0.5", false, true}, {L"x", false, false},  {L"1/2", false, false},
        {L"12a", false, false}, {L"-", false, false},   {L"0.05", true, true}, {L"9", true, true},
        {L"9.01", false, true}, {L"", false, true},     {L"+2,5", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.sdValid, NX::Dlg::IsThresholdTextValid(c.text, sd)) << c.text;
        EXPECT_EQ(c.anyValid, NX::Dlg::IsThresholdTextValid(c.text, any)) << c.text;
    }
    EXPECT_FALSE(NX::Dlg::IsThresholdTextValid(L"0", positive));
    EXPECT_TRUE(NX::Dlg::IsThresholdTextValid(L"1e-3", positive));
}

// The search starts from the slider's present position. The cases start below, above, beside and
// far from the wanted entry, because the result must not depend on where the thumb stood.
TEST(ThresholdSlider, TheNearestEntryFromAnyPositionTheUpperOnATie)
{
    double table[SubSub_MPH::kSliderEntries];
    for (int i = 0; i < SubSub_MPH::kSliderEntries; ++i)
        table[i] = (i + 1) * 0.05;
    // In this table 1.1 is entry 21, as 22 × 0.05 = 1.1, and 3.0 is entry 59. Values beyond the
    // ends take the end entries: 0.0 gives 0 and 100.0 gives 179.
    const struct
    {
        double x;
        int position;
        int expected;
    } cases[] = {
        {1.23, 0, 24}, {1.23, 179, 24}, {1.23, 23, 24}, {1.1, 20, 21},   {1.1, 0, 21},  {1.1, 22, 21},
        {0.0, 90, 0},  {0.05, 179, 0},  {9.0, 0, 179},  {100.0, 5, 179}, {3.0, 58, 59}, {3.0, 60, 59},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, NX::Dlg::NearestSliderIndex(table, SubSub_MPH::kSliderEntries, c.position, c.x))
            << c.x << " from " << c.position;
    // Whole numbers and 2.5 are exact as doubles, so 2.5 lies exactly midway between entries 1 and
    // 2. Multiples of 0.05 are mostly rounded and could not show a tie reliably.
    const double exact[] = {1.0, 2.0, 3.0, 4.0};
    EXPECT_EQ(2, NX::Dlg::NearestSliderIndex(exact, 4, 0, 2.5)) << "a tie takes the upper entry";
    EXPECT_EQ(1, NX::Dlg::NearestSliderIndex(exact, 4, 3, 2.4));
    EXPECT_DOUBLE_EQ(1.1, NX::Dlg::StepThreshold(1.0, -1, NX::Dlg::ThresholdBoundsFor(true, false)));
    // The quotient is not exact as a double, so it is compared within a tolerance.
    EXPECT_NEAR(1.0 / 1.1, NX::Dlg::StepThreshold(1.0, 1, NX::Dlg::ThresholdBoundsFor(true, false)), 1e-12);
}

} // namespace
