// The integer edit in a dialog: typing shows and hides the error glyph with the host's range
// message, and without a glyph, leaving an invalid edit brings the range message box (through the
// validators' message hook) and the focus back.
#include "base/tests/support/WindowShot.h"
#include "controls/ErrorProvider.h"
#include "controls/KVTRangeValidator.h"
#include "controls/ValidatingEdit.h"
#include "controls/tests/BalloonTestSupport.h"
#include "controls/tests/ControlsTestResources.h"
#include "platform/owl/Dialog.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using namespace BalloonTests;

// The edit is created as a child of the dialog and not deleted here: an OWL parent deletes its
// children. The pointer is valid as long as the dialog.
class TEditDialog : public OWL::TDialog
{
public:
    TEditDialog() : TDialog(nullptr, IDD_FIELDS), edit(new IntEdit(this)) {}
    IntEdit* edit;
};

struct RecordedBox
{
    std::wstring text;
    std::wstring caption;
};
// Global because the message hook is a plain function without a context. Each test that installs
// the hook clears it first.
std::vector<RecordedBox> gValidatorBoxes;

// Answers at once, so that no modal box stops the test. The texts are copied into strings and need
// not outlive the call; neither pointer may be null.
int RecordValidatorBox(HWND, const wchar_t* text, const wchar_t* caption, UINT)
{
    gValidatorBoxes.push_back({text, caption});
    return IDOK;
}

// Sends the characters straight to the edit, so their effect can be checked as soon as this
// returns. A "\b" deletes the character before the caret.
void Type(OWL::TWindow& edit, const wchar_t* keys)
{
    for (const wchar_t* k = keys; *k; ++k)
        edit.SendMessage(WM_CHAR, *k, 1);
}

TEST(IntEditWithGlyph, ElevenShowsTheRangeMessageForOneAndTenOneHidesItAndEmptiesItsTexts)
{
    ColouredStockIcons coloured;
    TEditDialog dialog;
    // Made before Create, so that the glyph's window comes into being together with the dialog's.
    auto* glyph = new KVTControls::ErrorProvider(&dialog, 112, 50);
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(SW_SHOWNOACTIVATE);
    IntEdit& edit = *dialog.edit;
    edit.SetValidator(new KVTControls::KVTRangeValidator(1, 10));
    // The validator is set first and the glyph second: SetErrorProvider must leave a validator
    // that knows the glyph and keeps the range of 1 to 10, which the checks below confirm.
    edit.SetErrorProvider(glyph);
    auto* validator = dynamic_cast<KVTControls::LongRangeValidatorErrProv*>(edit.GetValidator());
    ASSERT_NE(validator, nullptr);
    EXPECT_EQ(validator->GetMin(), 1);
    EXPECT_EQ(validator->GetMax(), 10);
    EXPECT_EQ(validator->GetErrorProvider(), glyph);

    ::SetFocus(edit);
    // The first 1 is in range, the second makes it 11 and brings the glyph.
    Type(edit, L"11");
    EXPECT_EQ(edit.GetText(), L"11");
    EXPECT_TRUE(glyph->IsWindowVisible());
    EXPECT_EQ(glyph->GetTitle().ToWString(), L"Value out of range");
    EXPECT_EQ(glyph->GetMessage().ToWString(), L"Enter a whole number from 1 to 10.");
    TestSupport::SaveWindowShot(dialog, L"int-edit-out-of-range");

    Type(edit, L"\b");
    EXPECT_EQ(edit.GetText(), L"1");
    EXPECT_FALSE(glyph->IsWindowVisible());
    EXPECT_EQ(glyph->GetTitle().Length(), 0);
    EXPECT_EQ(glyph->GetMessage().Length(), 0);

    // Leaving it invalid brings no message box: the glyph says it.
    gValidatorBoxes.clear();
    const auto previous = OWL::TValidator::SetMessageBox(&RecordValidatorBox);
    // The 5 is added to the 1 still in the edit: 15 is out of range again.
    Type(edit, L"5");
    EXPECT_TRUE(glyph->IsWindowVisible());
    ::SetFocus(dialog.GetDlgItem(IDC_OTHER_EDIT));
    // Runs what the change of focus has posted, so that a late message box would be recorded
    // before the check.
    Pump();
    EXPECT_TRUE(gValidatorBoxes.empty());
    OWL::TValidator::SetMessageBox(previous);
}

TEST(IntEditWithoutGlyph, LeavingItAtZeroBringsTheRangeMessageAndTheFocusBack)
{
    gValidatorBoxes.clear();
    const auto previous = OWL::TValidator::SetMessageBox(&RecordValidatorBox);
    {
        // The dialog lives in its own block and is gone before the hook is put back, so a box
        // brought up while it closes would be recorded too and not shown.
        TEditDialog dialog;
        ASSERT_TRUE(dialog.Create());
        dialog.ShowWindow(SW_SHOW);
        IntEdit& edit = *dialog.edit;
        edit.SetValidator(new KVTControls::KVTRangeValidator(1, 10));
        // ES_NUMBER keeps out other characters than digits but knows no range, so the 0 gets in
        // and is rejected only on leaving.
        edit.ModifyStyle(0, ES_NUMBER);
        ::SetFocus(edit);
        Type(edit, L"0");
        EXPECT_TRUE(gValidatorBoxes.empty()) << "typing never blocks";
        ::SetFocus(dialog.GetDlgItem(IDC_OTHER_EDIT));
        Pump();
        // Exactly one box: giving the focus back must not start the check again. The test stops
        // here if there is none, since the next lines read the first entry.
        ASSERT_EQ(gValidatorBoxes.size(), 1u);
        EXPECT_NE(gValidatorBoxes[0].text.find(L"1"), std::wstring::npos);
        EXPECT_NE(gValidatorBoxes[0].text.find(L"10"), std::wstring::npos);
        EXPECT_EQ(::GetFocus(), edit.GetHandle()) << "the focus goes back to the edit";

        // A valid text leaves quietly.
        Type(edit, L"\b7");
        ::SetFocus(dialog.GetDlgItem(IDC_OTHER_EDIT));
        // The backspace took the 0 away and the 7 is in range, so the count stays at the one box
        // from before.
        Pump();
        EXPECT_EQ(gValidatorBoxes.size(), 1u);
    }
    OWL::TValidator::SetMessageBox(previous);
}

// The edit has no range set here, so this is about the form of the text alone: a sign is allowed,
// trailing letters and an empty text are not.
TEST(IntEditText, ValidAsAWholeNumberOnly)
{
    TEditDialog dialog;
    ASSERT_TRUE(dialog.Create());
    const struct
    {
        const wchar_t* text;
        bool valid;
    } cases[] = {{L"42", true}, {L"42x", false}, {L"-12", true}, {L"", false}};
    for (const auto& c : cases) {
        // Set as a whole and not typed, so no filter on single characters can change the text
        // first.
        dialog.edit->SetText(c.text);
        EXPECT_EQ(dialog.edit->IsTextValid(), c.valid) << std::string(c.text, c.text + wcslen(c.text));
    }
}

// No validator was set before, so the glyph brings one with it whose limits are those of long.
// Taking the glyph away must also take away the validator that points to it.
TEST(IntEditText, AProviderWithoutARangeValidatorAllowsTheWholeLongRange)
{
    TEditDialog dialog;
    auto* glyph = new KVTControls::ErrorProvider(&dialog, 110, 40);
    ASSERT_TRUE(dialog.Create());
    dialog.edit->SetErrorProvider(glyph);
    auto* range = dynamic_cast<OWL::TRangeValidator*>(dialog.edit->GetValidator());
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->GetMin(), LONG_MIN);
    EXPECT_EQ(range->GetMax(), LONG_MAX);
    dialog.edit->SetErrorProvider(nullptr);
    EXPECT_EQ(dynamic_cast<KVTControls::LongRangeValidatorErrProv*>(dialog.edit->GetValidator()), nullptr)
        << "a plain range validator again";
}

} // namespace
