// The bindings between a page's controls and the settings copy, on a page of every binding kind
// over a test template: character checks, units, the up-down steps, the APD list, the radio
// kinds, the ordered pair's messages and the checked group, with the page routing the controls'
// notifications as the settings pages do.
#include "DialogTestIds.h"
#include "TestPages.h"

#include "base/tests/support/WindowShot.h"
#include "controls/BalloonCheckBox.h"
#include "controls/ErrorProvider.h"
#include "controls/StaticTextErrorProvider.h"
#include "dialog/ButtonCtrl.h"
#include "dialog/CtrlList.h"
#include "dialog/EditCtrl.h"
#include "document/NXSettingIO.h"
#include "document/NXSetting_Bool.h"
#include "document/SettingMessage.h"
#include "document/SettingsCollection.h"
#include "platform/owl/ComboBox.h"
#include "platform/owl/Dialog.h"
#include "platform/owl/Edit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using NX::Doc::SettingsCollection;

// The type and range of each setting decide which texts the tests expect to be refused: -5 is a
// well-formed number, for instance, but lies below the 0 of kEditSetting.
constexpr int kEditSetting = 1003;   // double 0 to 99999
constexpr int kIntSetting = 1017;    // int 0 to 100
constexpr int kUnitsSetting = 1006;  // double from 0
constexpr int kSpinSetting = 1002;   // double from 0
constexpr int kApdSetting = 1011;    // Int10 0 to 100
constexpr int kGroupSetting = 1001;  // double 0 to 99999
constexpr int kEnumSetting = 1039;   // int 0 to 3
constexpr int kOnOffSetting = 1036;  // Bool
constexpr int kFirstSetting = 1015;  // double 0 to 99999
constexpr int kSecondSetting = 1016; // double 0 to 99999

// Reads the window's own style bit. IsWindowVisible would also ask for visible ancestors and so
// answer false for the controls of a page that is still hidden.
bool Shown(HWND window)
{
    return (::GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

// A page with its bindings; it routes the controls' notifications as a settings page does.
class BindingPage : public OWL::TDialog
{
public:
    // Only the bindings are made here, since the controls have no windows yet; SetupWindow loads
    // them. The members keep pointers to the bindings that the tests address directly.
    explicit BindingPage(SettingsCollection& settings) : TDialog(nullptr, IDD_BINDING_PAGE)
    {
        const NX::tCtrlContext context{&settings, this};
        // The unit is volts with a prefix that makes the label read mV: a typed 30 is stored as
        // 0.03.
        const KVT::PrefixedUnit millivolts(L"V", 7);
        edit = new NX::tEdit(IDC_EDIT, IDC_EDIT_GLYPH, kEditSetting, context, 10);
        intEdit = new NX::tIntEdit(IDC_INT_EDIT, IDC_INT_GLYPH, kIntSetting, context, 10);
        units = new NX::tUnitsEdit(IDC_UNITS_EDIT, IDC_UNITS_LABEL, kUnitsSetting, context, 10, millivolts);
        spin = new NX::tUnitsEditUpDown(IDC_SPIN_EDIT, IDC_SPIN_LABEL, IDC_SPIN, kSpinSetting, millivolts,
                                        context);
        apd = new NX::tAPDDropList(IDC_APD, kApdSetting, context);
        // The five pointers have different types, and the braced list needs one common type, hence
        // the casts to the base class.
        for (NX::tCtrl* binding :
             {static_cast<NX::tCtrl*>(edit), static_cast<NX::tCtrl*>(intEdit), static_cast<NX::tCtrl*>(units),
              static_cast<NX::tCtrl*>(spin), static_cast<NX::tCtrl*>(apd)})
            list.Add(binding);
        // Two buttons share one setting, each with the value it stands for: a setting of 2 checks
        // IDC_ENUM_B, and choosing IDC_ENUM_A stores 0.
        list.Add(new NX::tEnumBtn(IDC_ENUM_A, kEnumSetting, context, 0));
        list.Add(new NX::tEnumBtn(IDC_ENUM_B, kEnumSetting, context, 2));
        // Another pair on one setting, the second one inverted. The two string ids give the first
        // button its help balloon; with 0 and 0 the second stays a plain radio button.
        list.Add(new NX::tButton(IDC_ON, kOnOffSetting, context, 129, 131));
        list.Add(new NX::tButInv(IDC_OFF, kOnOffSetting, context, 0, 0));
        list.Add(new NX::tStaticText(IDC_LABEL, context));
        list.Add(new NX::tGroup(IDC_FRAME, context));
        // The group and the pair below are lists of their own inside the page's list, so lookup,
        // storing and validation have to reach one level down.
        group = new NX::tCheckedGroup(context);
        group->Add(new NX::tEdit(IDC_GROUP_EDIT, IDC_GROUP_GLYPH, kGroupSetting, context, 10));
        list.AddList(group);
        // Relation 0 demands that the first value be less than the second.
        pair = new NX::tOrderedPair(0);
        pair->Add(new NX::tEdit(IDC_FIRST, IDC_FIRST_GLYPH, kFirstSetting, context, 10));
        pair->Add(new NX::tEdit(IDC_SECOND, IDC_SECOND_GLYPH, kSecondSetting, context, 10));
        list.AddList(pair);
    }

    NX::tCtrlList list;
    NX::tEdit* edit;
    NX::tIntEdit* intEdit;
    NX::tUnitsEdit* units;
    NX::tUnitsEditUpDown* spin;
    NX::tAPDDropList* apd;
    NX::tCheckedGroup* group;
    NX::tOrderedPair* pair;

    // A single-line edit sends EN_CHANGE when its text is set, so the binding has already handled
    // the new text when this returns.
    void Type(int id, const wchar_t* text) { ::SetDlgItemTextW(GetHandle(), id, text); }
    std::wstring Text(int id) const
    {
        wchar_t text[128] = {};
        ::GetDlgItemTextW(GetHandle(), id, text, 128);
        return text;
    }
    // BM_CLICK is sent, not posted, so the button's BN_CLICKED has passed through EvCommand before
    // the call returns.
    void Click(int id) { ::SendMessageW(GetDlgItem(id), BM_CLICK, 0, 0); }
    // As a page loads: the controls' own change notifications are not the user's.
    void Load()
    {
        loading = true;
        list.LoadAll();
        loading = false;
    }
    // True while LoadAll fills the controls; EvCommand then keeps their notifications away from
    // the bindings.
    bool loading = false;
    // The id must belong to a binding that has a glyph: both pointers are used unchecked, and a
    // static text, for one, has none.
    KVTControls::ErrorProvider& Glyph(int bindingId) { return *list.FindCtrl(bindingId)->GetGlyph(); }
    bool GlyphShown(int bindingId) { return Shown(Glyph(bindingId).GetHandle()); }

protected:
    void SetupWindow() override
    {
        // The base class goes first, because loading writes into the controls and needs their
        // windows.
        TDialog::SetupWindow();
        Load();
    }
    OWL::TResult EvCommand(UINT id, HWND control, UINT code) override
    {
        // The base class below still gets each command, whether or not it was routed to the
        // bindings.
        if (!loading && (code == EN_CHANGE || code == CBN_SELCHANGE || code == BN_CLICKED))
            list.OnControlChanged(static_cast<int>(id));
        return TDialog::EvCommand(id, control, code);
    }
    OWL::TResult SpinDelta(NMHDR& header)
    {
        // The notification comes from the up-down control, but the binding is addressed by the id
        // of its edit. The result goes back to the control, where a nonzero answer to UDN_DELTAPOS
        // would stop its own position change.
        return list.Notify(IDC_SPIN_EDIT, 0, reinterpret_cast<LPARAM>(&header));
    }

    DECLARE_RESPONSE_TABLE(BindingPage);
};

// clang-format off
DEFINE_RESPONSE_TABLE1(BindingPage, OWL::TDialog)
    EV_NOTIFY(IDC_SPIN, UDN_DELTAPOS, SpinDelta),
END_RESPONSE_TABLE;
// clang-format on

class Bindings : public testing::Test
{
protected:
    void SetUp() override
    {
        // The shell's stock icons are slow to load under Wine; the glyphs need only some icon.
        KVTControls::SetStockIconSource(
            [](SHSTOCKICONID, UINT) { return ::CopyIcon(::LoadIconW(nullptr, IDI_ERROR)); });
        // Comes before the page is created, because Create runs SetupWindow, which already loads
        // the bindings from the settings.
        settings.AddChannel(0, -1, nullptr);
        page = std::make_unique<BindingPage>(settings);
        // Made hidden: a shown popup takes Wine two seconds to hide again. A control counts
        // as shown by its own style.
        ASSERT_TRUE(page->Create());
    }
    void TearDown() override { page.reset(); }

    // These helpers reach into the setting itself. The id must exist with the named type, and a
    // value written this way skips validation and stays unseen by the controls until the next
    // load.
    double Double(int id) { return settings.FindAs<NX::Doc::TSettingDouble>(id)->mValue; }
    int Int(int id) { return settings.FindAs<NX::Doc::TSettingInt>(id)->mValue; }
    void SetDouble(int id, double v) { settings.FindAs<NX::Doc::TSettingDouble>(id)->mValue = v; }
    void SetInt(int id, int v) { settings.FindAs<NX::Doc::TSettingInt>(id)->mValue = v; }
    // Sends what the up-down control would send for one step. A negative delta raises the value:
    // from 2, Step(-1) gives 2.2.
    LRESULT Step(int delta)
    {
        NMUPDOWN change{};
        change.hdr.hwndFrom = page->GetDlgItem(IDC_SPIN);
        change.hdr.idFrom = IDC_SPIN;
        change.hdr.code = UDN_DELTAPOS;
        change.iDelta = delta;
        return page->SendMessage(WM_NOTIFY, IDC_SPIN, reinterpret_cast<LPARAM>(&change));
    }

    DialogTests::ErrorIconsForTests icons;
    SettingsCollection settings;
    // Declared after the settings, which it points to, so that it would also be destroyed before
    // them.
    std::unique_ptr<BindingPage> page;
};

// The check looks at characters and not at the grammar of numbers: a text passes if it is empty,
// or holds a digit and nothing outside digits and the allowed signs. The signs are case-sensitive,
// so 1.5e3 passes and 1.5E3 does not, and a lone sign fails.
TEST(BindingCharacters, DigitsAndTheAllowedSignsOnly)
{
    struct Case
    {
        const wchar_t* text;
        bool integer;
        bool passes;
    };
    const Case cases[] = {
        {L"1.5e3", false, true}, {L"1.5E3", false, false}, {L"-", false, false},  {L".", false, false},
        {L"e", false, false},    {L"12x", false, false},   {L"", false, true},    {L"7", false, true},
        {L"-2,5", false, true},  {L"1.5", true, false},    {L"1,5", true, false}, {L"+12", true, true},
        {L"-3", true, true},     {L"2e3", true, true},     {L"", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.passes, NX::CheckEditCharacters(c.text, c.integer ? L"+-e" : L"+,-.e"))
            << (c.integer ? "integer " : "") << "'" << std::string(c.text, c.text + std::wcslen(c.text))
            << "'";
}

// Two different refusals lead to the same mark: 12x fails on its characters, while -5 has valid
// characters but falls below the setting's minimum.
TEST_F(Bindings, EditsStoreTheirTextAndMarkWhatTheSettingOrTheCharacterCheckRefuses)
{
    struct Case
    {
        int id;
        int setting;
        const wchar_t* text;
        bool valid;
    };
    // The order matters: the last text for each edit is a valid one, and the 250 and 12 it leaves
    // in the settings are checked after the loop.
    const Case cases[] = {
        {IDC_EDIT, kEditSetting, L"1.5e3", true},  {IDC_EDIT, kEditSetting, L"1.5E3", false},
        {IDC_EDIT, kEditSetting, L"12x", false},   {IDC_EDIT, kEditSetting, L"-5", false},
        {IDC_EDIT, kEditSetting, L"250", true},    {IDC_INT_EDIT, kIntSetting, L"1.5", false},
        {IDC_INT_EDIT, kIntSetting, L"-3", false}, {IDC_INT_EDIT, kIntSetting, L"+12", true},
    };
    for (const Case& c : cases) {
        page->Type(c.id, c.text); // EN_CHANGE: the binding re-validates
        NX::tCtrl& binding = *page->list.FindCtrl(c.id);
        EXPECT_EQ(c.valid, binding.IsValid()) << c.id << " " << c.setting;
        EXPECT_EQ(!c.valid, page->GlyphShown(c.id)) << c.id;
        const NX::Doc::SettingMessage message = NX::Doc::GetSettingMessage(c.setting);
        // A valid text must also clear the title and message that an earlier row left on the same
        // glyph.
        EXPECT_EQ(c.valid ? L"" : message.caption.ToWString(), page->Glyph(c.id).GetTitle().ToWString());
        EXPECT_EQ(c.valid ? L"" : message.text.ToWString(), page->Glyph(c.id).GetMessage().ToWString());
    }
    EXPECT_DOUBLE_EQ(250.0, Double(kEditSetting));
    EXPECT_EQ(12, Int(kIntSetting));

    // The setting is the only store: a reload shows what it holds now.
    SetDouble(kEditSetting, 42.5);
    page->Load();
    EXPECT_EQ(L"42.5", page->Text(IDC_EDIT));
    EXPECT_FALSE(page->GlyphShown(IDC_EDIT));
}

TEST_F(Bindings, UnitsEditsScaleByThePrefixAndShowTheUnitOnTheirLabel)
{
    // 30 mV is 0.03 V; the next block goes the other way, from 0.0125 V to 12.5.
    page->Type(IDC_UNITS_EDIT, L"30");
    page->list.StoreAll();
    EXPECT_DOUBLE_EQ(0.03, Double(kUnitsSetting));
    EXPECT_EQ(L"mV", page->Text(IDC_UNITS_LABEL));

    SetDouble(kUnitsSetting, 0.0125);
    page->units->LoadFromSetting();
    EXPECT_EQ(L"12.5", page->Text(IDC_UNITS_EDIT));

    // A negative value is refused by the setting; the label's mark shows its message.
    page->Type(IDC_UNITS_EDIT, L"-1");
    EXPECT_FALSE(page->units->IsValid());
    // This binding shows its error on the unit label's mark, so the test reads the mark through
    // the label instead of through GetGlyph.
    KVTControls::ErrorProvider& mark = *page->units->GetLabelMark()->GetErrorGlyph();
    EXPECT_TRUE(Shown(mark.GetHandle()));
    EXPECT_EQ(NX::Doc::GetSettingMessage(kUnitsSetting).caption.ToWString(), mark.GetTitle().ToWString());
    page->Type(IDC_UNITS_EDIT, L"abc");
    page->list.StoreAll();
    EXPECT_EQ(0.0, Double(kUnitsSetting)) << "a text that is no number reads as 0";
}

TEST_F(Bindings, UpDownStepsTenPerCentOrTheLastStepFromZeroWithinTheRange)
{
    // From 0 before any step: the first magnitude, and its negative held at the minimum 0.
    page->Type(IDC_SPIN_EDIT, L"0");
    // A result of 0 lets the up-down control go on with its own handling.
    EXPECT_EQ(0, Step(-1));
    EXPECT_EQ(L"0.001", page->Text(IDC_SPIN_EDIT));
    page->Type(IDC_SPIN_EDIT, L"0");
    Step(1);
    EXPECT_EQ(L"0", page->Text(IDC_SPIN_EDIT));

    // Ten per cent of 2 is 0.2, which gives 2.2. The step back shows 2 again and not 1.98, which
    // taking ten per cent off 2.2 would give.
    page->Type(IDC_SPIN_EDIT, L"2");
    Step(-1);
    EXPECT_EQ(L"2.2", page->Text(IDC_SPIN_EDIT));
    Step(1);
    EXPECT_EQ(L"2", page->Text(IDC_SPIN_EDIT));
    EXPECT_DOUBLE_EQ(2.0, page->spin->GetStep());
    // Ten per cent of 0 would never leave 0, so the step remembered from before is used: 2 now,
    // where the first step of the test gave 0.001.
    page->Type(IDC_SPIN_EDIT, L"0");
    Step(-1);
    EXPECT_EQ(L"2", page->Text(IDC_SPIN_EDIT)) << "the magnitude of the last step";
    EXPECT_EQ(L"mV", page->Text(IDC_SPIN_LABEL));

    // The edit's change carried the text into the setting.
    EXPECT_DOUBLE_EQ(0.002, Double(kSpinSetting));
}

TEST_F(Bindings, TheApdListKeepsNineEntriesAndMapsIndexesToTens)
{
    // SetupWindow has already loaded the list once; a second load must leave nine entries and not
    // append them again.
    page->Load();
    OWL::TComboBox& combo = *page->apd->GetCombo();
    EXPECT_EQ(9, combo.GetCount());
    EXPECT_EQ(L"APD10", combo.GetString(0));
    EXPECT_EQ(L"APD90", combo.GetString(8));
    // Entry i stands for 10 × (i + 1): 40 selects index 3, and index 6 below stores 70. The same
    // rule turns an index of -1 into 0.
    SetInt(kApdSetting, 40);
    page->apd->LoadFromSetting();
    EXPECT_EQ(L"APD40", combo.GetString(combo.GetSelIndex()));
    combo.SetSelIndex(6);
    page->list.StoreAll();
    EXPECT_EQ(70, Int(kApdSetting));
    combo.SetSelIndex(-1);
    page->list.StoreAll();
    EXPECT_EQ(0, Int(kApdSetting)) << "no selection";
}

TEST_F(Bindings, RadioKindsLoadAndStoreTheirSettings)
{
    // Set to the value of the second button, so that the click on the first one below has
    // something to change.
    SetInt(kEnumSetting, 2);
    settings.FindAs<NX::Doc::NXSetting_Bool>(kOnOffSetting)->Set(false);
    page->Load();
    EXPECT_EQ(BST_UNCHECKED, ::IsDlgButtonChecked(*page, IDC_ENUM_A));
    EXPECT_EQ(BST_CHECKED, ::IsDlgButtonChecked(*page, IDC_ENUM_B));
    EXPECT_EQ(BST_UNCHECKED, ::IsDlgButtonChecked(*page, IDC_ON));
    EXPECT_EQ(BST_CHECKED, ::IsDlgButtonChecked(*page, IDC_OFF)) << "inverted";

    page->Click(IDC_ENUM_A);
    page->Click(IDC_ON);
    // StoreAll visits both buttons of each setting, so the values below also show that the
    // unchecked partner does not undo the choice.
    page->list.StoreAll();
    EXPECT_EQ(0, Int(kEnumSetting));
    EXPECT_TRUE(settings.GetBool(kOnOffSetting));

    // With both string ids the radio button carries the help balloon.
    auto* balloon = dynamic_cast<KVTControls::BalloonRadioButton*>(
        static_cast<NX::tCheckButtonBase*>(page->list.FindCtrl(IDC_ON))->GetButton());
    ASSERT_NE(nullptr, balloon);
    EXPECT_EQ(L"Half Height from Baseline", balloon->GetBalloonTitle().ToWString());
    EXPECT_EQ(500, balloon->mHoverDelay);
    // Made without string ids, the inverted button is not of the balloon class.
    EXPECT_EQ(nullptr, dynamic_cast<KVTControls::BalloonRadioButton*>(
                           static_cast<NX::tCheckButtonBase*>(page->list.FindCtrl(IDC_OFF))->GetButton()));
}

TEST_F(Bindings, AnOrderedPairShowsItsMessageOnTheFirstMarkAndWithdrawsIt)
{
    NX::tCtrl& first = *page->pair->GetAt(0);
    KVTControls::ErrorProvider& mark = *first.GetGlyph();
    const auto markTitle = [&] { return mark.GetTitle().ToWString(); };

    // Loading an out-of-order pair shows no order message, but the pair is not valid.
    SetDouble(kFirstSetting, 20.0);
    SetDouble(kSecondSetting, 10.0);
    page->Load();
    EXPECT_EQ(L"", markTitle());
    EXPECT_FALSE(page->pair->ValidateAll());
    EXPECT_FALSE(page->list.ValidateAll());

    // The text is the same 10 that was loaded, but setting it still counts as a change. The
    // message appears on the first edit's mark although the second edit changed.
    page->Type(IDC_SECOND, L"10"); // the change routes through the list to the pair
    EXPECT_EQ(L"Order Incorrect", markTitle());
    EXPECT_EQ(L"The first value must be less than the second value.", mark.GetMessage().ToWString());
    EXPECT_TRUE(Shown(mark.GetHandle()));

    // An invalid first value: its own message replaces the order's.
    page->Type(IDC_FIRST, L"-5");
    EXPECT_EQ(NX::Doc::GetSettingMessage(kFirstSetting).caption.ToWString(), markTitle());

    // 5 is valid and less than 10, so both the range message and the order message have to go.
    page->Type(IDC_FIRST, L"5");
    EXPECT_EQ(L"", markTitle());
    EXPECT_FALSE(Shown(mark.GetHandle()));
    EXPECT_TRUE(page->pair->ValidateAll());

    // Indexed by relation. The last two entries are the same on purpose: relation 4 is expected to
    // give the text of relation 3.
    const wchar_t* messages[] = {
        L"The first value must be less than the second value.",
        L"The first value must be greater than the second value.",
        L"The first value must be less than or equal to the second value.",
        L"The first value must be greater than or equal to the second value.",
        L"The first value must be greater than or equal to the second value.",
    };
    for (int relation = 0; relation < 5; ++relation)
        EXPECT_EQ(messages[relation], NX::OrderMessage(relation).ToWString());

    // Shown with the order message and a units mark, for the picture.
    page->Type(IDC_SECOND, L"1");
    page->Type(IDC_UNITS_EDIT, L"-1");
    ::ShowWindow(page->GetHandle(), SW_SHOW);
    TestSupport::SaveWindowShot(page->GetHandle(), L"dialog-bindings");
}

TEST_F(Bindings, TheHeadCheckBoxEnablesTheRestOfItsGroupAndHidesNothing)
{
    page->Load();
    HWND edit = page->GetDlgItem(IDC_GROUP_EDIT);
    // 1009 is the setting behind the head check box. The test starts from its being true, so that
    // the first click unchecks it.
    ASSERT_TRUE(settings.GetBool(1009));
    EXPECT_TRUE(::IsWindowEnabled(edit));
    page->Click(IDC_HEAD);
    EXPECT_FALSE(::IsWindowEnabled(edit));
    // Disabling must leave the edit in view; hiding is a separate operation of the list.
    EXPECT_TRUE(Shown(edit));
    EXPECT_TRUE(::IsWindowEnabled(page->GetDlgItem(IDC_EDIT))) << "bindings outside the group";
    page->list.StoreAll();
    EXPECT_FALSE(settings.GetBool(1009));
    // Unchecking and checking are both tried, since the group follows each click and not just the
    // first.
    page->Click(IDC_HEAD);
    EXPECT_TRUE(::IsWindowEnabled(edit));
    // Loaded unchecked, the group starts disabled.
    settings.SetBool(1009, false);
    page->Load();
    EXPECT_FALSE(::IsWindowEnabled(edit));
}

TEST_F(Bindings, ListsFindNotifyHideAndEnableThroughTheirNestedLists)
{
    // An id that no binding has gives 0 and null, and is not an error.
    EXPECT_EQ(0, page->list.Notify(4242, 0, 0));
    EXPECT_EQ(nullptr, page->list.FindCtrl(4242));
    EXPECT_NE(nullptr, page->list.FindCtrl(IDC_SECOND)) << "one level down";
    EXPECT_EQ(nullptr, page->list.FindCtrl(IDC_LABEL)->GetGlyph());

    // A hidden binding is neither stored nor validated.
    page->Type(IDC_EDIT, L"-1");
    page->list.SetHidden(IDC_EDIT, true);
    EXPECT_FALSE(Shown(page->GetDlgItem(IDC_EDIT)));
    // A marker value: had StoreAll written the hidden edit's text, 3.0 would not survive.
    SetDouble(kEditSetting, 3.0);
    page->list.StoreAll();
    EXPECT_DOUBLE_EQ(3.0, Double(kEditSetting));
    EXPECT_TRUE(page->list.ValidateAll());
    page->list.SetHidden(IDC_EDIT, false);
    EXPECT_TRUE(Shown(page->GetDlgItem(IDC_EDIT)));
    // Showing the binding brings its error back, which proves that the success above came from
    // hiding and not from a corrected value.
    EXPECT_FALSE(page->list.ValidateAll());

    // The ids cover different binding kinds, among them a unit label and an up-down control that
    // belong to an edit's binding, and an edit inside the nested pair.
    page->list.EnableAll(false);
    for (int id :
         {IDC_EDIT, IDC_UNITS_LABEL, IDC_SPIN, IDC_APD, IDC_ENUM_A, IDC_LABEL, IDC_FRAME, IDC_SECOND})
        EXPECT_FALSE(::IsWindowEnabled(page->GetDlgItem(id))) << id;
    page->list.EnableAll(true);
    EXPECT_TRUE(::IsWindowEnabled(page->GetDlgItem(IDC_SPIN)));
}

} // namespace
