// The Calculations pages in the settings dialog over a stand-in document: one page per type
// with valid defaults, the order messages of the edit pairs, the general page's B value, the
// triangulation lists and the five-character edits.
#include "ModulePagesFixture.h"

#include "controls/ErrorProvider.h"
#include "dialog/CalcBaseSubDlg.h"

#include <typeinfo>
#include <vector>

namespace {

namespace Id = NX::Doc::Id;
using NX::Dlg::CalcBaseSubDlg;
using NX::Dlg::Sub_CalcGen;

// Each test opens a settings dialog on one Calculations page, acts on it through control messages
// and then compares the page, its controls and the stored settings. The fixture's Open takes the
// analysis type and the page to start on, which is 2 here. Page() then gives that page, and the
// two helpers below narrow it to the calculation base class and to its error marks. Tests that
// loop over types open the dialog afresh for each case, so helpers have to be called after Open
// and their references belong to the page open at that time.
class CalcPages : public DialogTests::ModulePages
{
protected:
    CalcBaseSubDlg& Calc() { return dynamic_cast<CalcBaseSubDlg&>(Page()); }
    // The id must be that of an error mark on the page now open, not of the edit it belongs to.
    KVTControls::ErrorProvider& Glyph(int id)
    {
        return *dynamic_cast<KVTControls::ErrorProvider*>(OWL::GetWindowPtr(Control(id)));
    }
};

TEST_F(CalcPages, EachTypeHasItsOwnPageWithValidDefaults)
{
    // The index is the analysis type number, so the order matters: entry 3, for example, is the
    // page expected for type 3.
    const std::type_info* pages[] = {&typeid(NX::Dlg::Sub_CalcGen),   &typeid(NX::Dlg::Sub_CalcCAP),
                                     &typeid(NX::Dlg::Sub_CalcSynap), &typeid(NX::Dlg::Sub_CalcER),
                                     &typeid(NX::Dlg::Sub_CalcPS),    &typeid(NX::Dlg::Sub_CalcNAP)};
    for (int type = 0; type < 6; ++type) {
        SCOPED_TRACE(type);
        Open(type, 2);
        // typeid on the reference gives the page's dynamic type, so a class derived from the
        // expected one would not match.
        EXPECT_EQ(*pages[type], typeid(Page()));
        EXPECT_TRUE(Page().IsValid());
        // Every bound edit shows its setting and has its mark hidden.
        NX::tCtrlList& list = Calc().GetList();
        for (size_t i = 0; i < list.GetCount(); ++i) {
            // Entries without a mark are skipped.
            if (KVTControls::ErrorProvider* glyph = list.GetAt(i)->GetGlyph()) {
                EXPECT_FALSE(DialogTests::HasStyle(glyph->GetHandle(), WS_VISIBLE));
            }
        }
        Shot(L"settings-calc-type" + std::to_wstring(type));
    }
}

// Typed into a pair of edits: the first edit's mark, if any.
struct PairCase
{
    const char* name;
    int type;
    // Control ids: the two edits of the pair and the mark of the first.
    int first, second, firstGlyph;
    const wchar_t* firstText;
    const wchar_t* secondText;
    const wchar_t* message; // null: no mark
};

TEST_F(CalcPages, PairsOutOfOrderMarkTheirFirstEditWithTheRelationsMessage)
{
    const wchar_t* less = L"The first value must be less than the second value.";
    const wchar_t* greater = L"The first value must be greater than the second value.";
    // Equal values separate the strict relations from the others: 5 and 5 pass for slope but fail
    // for area. Rise and tau run in opposite directions, so 10 then 90 is right for rise and wrong
    // for tau.
    const PairCase cases[] = {
        {"rise 90 and fall 10", 3, 1095, 1096, 1097, L"90", L"10", less},
        {"rise 10 and fall 90", 3, 1095, 1096, 1097, L"10", L"90", nullptr},
        {"tau 10 to 90, general", 0, 1045, 1046, 1074, L"10", L"90", greater},
        {"tau 90 to 10, general", 0, 1045, 1046, 1074, L"90", L"10", nullptr},
        {"tau 10 to 90, synaptic", 2, 1039, 1040, 1071, L"10", L"90", greater},
        {"tau 10 to 90, evoked", 3, 1039, 1040, 1071, L"10", L"90", greater},
        {"tau 90 to 10, evoked", 3, 1039, 1040, 1071, L"90", L"10", nullptr},
        {"slope 5 to 5 ms, general", 0, 1043, 1044, 1072, L"5", L"5", nullptr},
        {"slope 5 to 5 ms, population spike", 4, 1043, 1044, 1073, L"5", L"5", nullptr},
        {"area 5 to 5 ms, general", 0, 1037, 1038, 1068, L"5", L"5", less},
        {"area 5 to 5 ms, synaptic", 2, 1037, 1038, 1068, L"5", L"5", less},
        {"area 5 to 5 ms, evoked", 3, 1037, 1038, 1068, L"5", L"5", less},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.type, 2);
        // Far apart first, so that neither text alone breaks the order.
        TypeInto(c.second, c.secondText);
        TypeInto(c.first, c.firstText);
        // Validity is read only after both texts are in; the state between the two is not checked.
        EXPECT_EQ(c.message == nullptr, Page().IsValid());
        KVTControls::ErrorProvider& glyph = Glyph(c.firstGlyph);
        EXPECT_EQ(c.message != nullptr, DialogTests::HasStyle(glyph.GetHandle(), WS_VISIBLE));
        if (c.message) {
            EXPECT_EQ(L"Order Incorrect", glyph.GetTitle().ToWString());
            EXPECT_EQ(c.message, glyph.GetMessage().ToWString());
        }
    }
    // The picture shows the table's last case, so that row has to be one that raises a mark.
    Shot(L"settings-calc-order-incorrect");
}

TEST_F(CalcPages, TypingAnInvalidRiseOnTheCardiacPageMarksItAtOnce)
{
    Open(1, 2);
    TypeInto(1095, L"150");
    EXPECT_TRUE(DialogTests::HasStyle(Glyph(1097).GetHandle(), WS_VISIBLE));
    EXPECT_FALSE(Page().IsValid());
    // Unlike TCM_SETCURSEL, this message makes the tab control send its selection notifications,
    // which give the dialog the chance to refuse the change.
    dialog->GetTabs()->SendMessage(TCM_SETCURFOCUS, 3);
    EXPECT_EQ(1, warnings) << "the page is not left";
    EXPECT_EQ(2, Whole(Id::kDialogPage));
}

TEST_F(CalcPages, BSetToEnablesItsValueAtOnceAndFollowsTheNewChannel)
{
    Open(0, 2, [](NX::Doc::SettingsCollection& s) {
        SetWhole(s, Id::kTauMode, 0);
        // Stored in volts and shown in millivolts: -0.002 has to appear as -2.
        s.SetDouble(Id::kTauFixedValue, -0.002);
    });
    EXPECT_FALSE(Enabled(Sub_CalcGen::kFixedBEditId));
    EXPECT_EQ(L"-2", Text(Sub_CalcGen::kFixedBEditId));
    EXPECT_EQ(L"mV", Text(Sub_CalcGen::kFixedBUnitId));

    Click(Sub_CalcGen::kFixedBId);
    // The click alone must write the mode; nothing here asks the page to store.
    EXPECT_EQ(2, Whole(Id::kTauMode));
    EXPECT_TRUE(Enabled(Sub_CalcGen::kFixedBEditId));
    Click(1042);
    EXPECT_EQ(1, Whole(Id::kTauMode));
    EXPECT_FALSE(Enabled(Sub_CalcGen::kFixedBEditId));
    // Leaves channel 0 on mode 2, which the return from channel 1 checks below.
    Click(Sub_CalcGen::kFixedBId);

    InChannel(1, [](NX::Doc::SettingsCollection& s) { SetWhole(s, Id::kTauMode, 0); });
    ChooseSource(1);
    EXPECT_FALSE(Enabled(Sub_CalcGen::kFixedBEditId)) << "channel 1 fits B";
    EXPECT_EQ(BST_CHECKED, ::SendMessageW(Control(1041), BM_GETCHECK, 0, 0));
    ChooseSource(0);
    EXPECT_TRUE(Enabled(Sub_CalcGen::kFixedBEditId)) << "channel 0 kept its choice";
    EXPECT_EQ(BST_CHECKED, ::SendMessageW(Control(Sub_CalcGen::kFixedBId), BM_GETCHECK, 0, 0));
}

TEST_F(CalcPages, TheTriangulationListsOfferApd10To90AndStoreTheChoice)
{
    Open(1, 2);
    for (int id : {NX::Dlg::Sub_CalcCAP::kFirstApdId, NX::Dlg::Sub_CalcCAP::kSecondApdId}) {
        ASSERT_EQ(9, ::SendMessageW(Control(id), CB_GETCOUNT, 0, 0));
        // CB_GETLBTEXT takes no buffer size, so these must hold the longest entry and its
        // terminator.
        wchar_t first[16] = {}, last[16] = {};
        ::SendMessageW(Control(id), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
        ::SendMessageW(Control(id), CB_GETLBTEXT, 8, reinterpret_cast<LPARAM>(last));
        EXPECT_STREQ(L"APD10", first);
        EXPECT_STREQ(L"APD90", last);
    }
    ::SendMessageW(Control(NX::Dlg::Sub_CalcCAP::kFirstApdId), CB_SETCURSEL, 2, 0);
    ::SendMessageW(Control(NX::Dlg::Sub_CalcCAP::kSecondApdId), CB_SETCURSEL, 8, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the choices reach the settings through this call.
    Page().StoreToSettings();
    // Entry i stands for 10 * (i + 1) percent: index 2 gives 30 and index 8 gives 90. The first
    // list is stored as the end and the second as the start.
    EXPECT_EQ(30, Whole(Id::kTriangulationEnd));
    EXPECT_EQ(90, Whole(Id::kTriangulationStart));
    EXPECT_TRUE(Page().IsValid()) << "the two are not checked against each other";
}

TEST_F(CalcPages, FiveCharacterEditsTakeNoSixth)
{
    const struct
    {
        int type;
        std::vector<int> edits;
    } cases[] = {
        {0, {1037, 1038, 1043, 1044}},
        {2, {1037, 1038, 1043, 1044}},
        {1, {1012, 1013, 1050, 1051}},
        {5, {1050, 1051}},
    };
    for (const auto& c : cases) {
        Open(c.type, 2);
        for (int id : c.edits) {
            // The sixth digit must be dropped as it is typed, leaving the first five.
            TypeInto(id, L"123456");
            EXPECT_EQ(L"12345", Text(id)) << c.type << " " << id;
        }
    }
    // Edit 1037 stops at five characters on types 0 and 2, so the limit depends on the page and
    // not on the id.
    Open(3, 2);
    TypeInto(1037, L"123456789");
    EXPECT_EQ(L"12345678", Text(1037)) << "the evoked-response page takes eight";
}

} // namespace
