// The Format Column dialog, run modally: a script posted to the dialog before the modal loop
// starts types into it and presses its buttons from inside the loop.
#include "tableview/SigFigDialog.h"

#include "base/tests/support/WindowShot.h"
#include "controls/ValidatingEdit.h"
#include "platform/owl/CheckBox.h"
#include "platform/owl/UpDown.h"
#include "platform/owl/Validator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Posted rather than sent, so it waits in the queue until the modal loop pumps it; a value in the
// WM_APP range stays clear of the system's own messages.
constexpr UINT kRunSigFigScript = WM_APP + 60;

// Global because the message box hook is a plain function pointer with nowhere to carry a test
// object; SetUp empties it, so counts start from zero in each test.
std::vector<std::wstring> gSigFigMessages;

// Takes the place of the validator's message box. It returns at once, so a rejected value cannot
// leave the script waiting for somebody to close a box.
int RecordSigFigMessage(HWND, const wchar_t* text, const wchar_t*, UINT)
{
    gSigFigMessages.emplace_back(text);
    return IDOK;
}

class ScriptedSigFigDialog : public TableView::SigFigDialog
{
public:
    ScriptedSigFigDialog() : SigFigDialog(nullptr) {}

    // Runs inside Execute, so locals captured by reference must outlive that call. When it is left
    // empty the message is still consumed, and the dialog then stays open until something else
    // closes it.
    std::function<void(ScriptedSigFigDialog&)> script;

    std::wstring EditText() const { return GetFiguresEdit().GetText(); }
    // Replaces the whole text without any WM_CHAR, so it can put in a number such as 11 that is
    // made of valid digits but lies out of range.
    void SetEditText(const wchar_t* text) { ::SetWindowTextW(GetFiguresEdit().GetHandle(), text); }
    // BM_CLICK is sent, not posted: the button's command has been handled by the time this
    // returns, and the script can check the outcome on its next line.
    void PressOk() { ::SendMessageW(GetDlgItem(IDOK), BM_CLICK, 0, 0); }

protected:
    void SetupWindow() override
    {
        // The base goes first, so its setup is complete before the script message is queued.
        SigFigDialog::SetupWindow();
        PostMessage(kRunSigFigScript);
    }
    OWL::TResult WindowProc(OWL::TMsgId msg, OWL::TParam1 p1, OWL::TParam2 p2) override
    {
        if (msg == kRunSigFigScript) {
            if (script)
                script(*this);
            return 0;
        }
        return SigFigDialog::WindowProc(msg, p1, p2);
    }
};

class SigFigDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gSigFigMessages.clear();
        // The hook is shared by all validators, so the previous one is kept here and put back in
        // TearDown for the tests that follow.
        mPrevious = OWL::TValidator::SetMessageBox(&RecordSigFigMessage);
    }
    void TearDown() override { OWL::TValidator::SetMessageBox(mPrevious); }

private:
    OWL::TValidator::TMessageBox mPrevious = nullptr;
};

TEST_F(SigFigDialogTest, ShowsTheFiguresAndTakesOnlyAValueFromOneToTen)
{
    ScriptedSigFigDialog dialog;
    EXPECT_EQ(4, dialog.GetSigFigs());
    EXPECT_FALSE(dialog.GetApplyToAll());
    // Expectations inside the script count for nothing if it is not called; this flag, checked
    // after Execute, shows that it was.
    bool ran = false;
    dialog.script = [&](ScriptedSigFigDialog& d) {
        ran = true;
        wchar_t caption[32] = {};
        ::GetWindowTextW(d.GetHandle(), caption, 32);
        EXPECT_STREQ(L"Format Column", caption);
        EXPECT_EQ(L"4", d.EditText());
        // The modal loop shows the dialog once it is idle: shown here for its picture.
        d.ShowWindow(SW_SHOWNA);
        TestSupport::SaveWindowShot(d.GetHandle(), L"format_column_dialog");
        int lower = 0;
        int upper = 0;
        d.GetUpDown().GetRange(lower, upper);
        EXPECT_EQ(1, lower);
        EXPECT_EQ(10, upper);
        // The up-down stops at its ends and writes its value into the edit.
        d.GetUpDown().SetPos(12);
        // 12 lies above the range and is held at 10; below, -3 is held at 1.
        EXPECT_EQ(10, d.GetUpDown().GetPos());
        d.GetUpDown().SetPos(-3);
        EXPECT_EQ(1, d.GetUpDown().GetPos());

        // Letters are not taken.
        d.SetEditText(L"");
        // Sent one character at a time, as typing would arrive: x and a are dropped and the 1
        // between them stays.
        for (const wchar_t c : std::wstring(L"x1a")) {
            ::SendMessageW(d.GetFiguresEdit().GetHandle(), WM_CHAR, c, 1);
        }
        EXPECT_EQ(L"1", d.EditText());
        EXPECT_NE(0, ::GetWindowLongW(d.GetFiguresEdit().GetHandle(), GWL_STYLE) & ES_NUMBER);

        d.SetEditText(L"11");
        d.PressOk();
        // A refused OK must leave the dialog open, with exactly one message recorded for the one
        // bad value.
        EXPECT_TRUE(d.IsWindow());
        EXPECT_EQ(1u, gSigFigMessages.size());
        EXPECT_EQ(11, d.GetSigFigs()); // the rejected value until OK succeeds

        // 10 is the upper limit itself, so this also checks that the range includes its end; this
        // OK ends the modal loop.
        d.SetEditText(L"10");
        d.PressOk();
    };
    EXPECT_EQ(IDOK, dialog.Execute());
    EXPECT_TRUE(ran);
    EXPECT_EQ(10, dialog.GetSigFigs());
    EXPECT_FALSE(dialog.GetApplyToAll());
}

TEST_F(SigFigDialogTest, TheCheckBoxReadsBackAndCancelKeepsTheCallersValues)
{
    {
        ScriptedSigFigDialog dialog;
        dialog.SetSigFigs(7);
        // The box starts checked and the script clicks it once, so it must read back false, while
        // the untouched 7 comes through unchanged.
        dialog.SetApplyToAll(true);
        dialog.script = [](ScriptedSigFigDialog& d) {
            EXPECT_EQ(L"7", d.EditText());
            EXPECT_TRUE(d.GetApplyToAllBox().IsChecked());
            ::SendMessageW(d.GetDlgItem(TableView::SigFigDialog::kApplyToAllId), BM_CLICK, 0, 0);
            d.PressOk();
        };
        EXPECT_EQ(IDOK, dialog.Execute());
        EXPECT_EQ(7, dialog.GetSigFigs());
        EXPECT_FALSE(dialog.GetApplyToAll());
    }
    {
        ScriptedSigFigDialog dialog;
        dialog.script = [](ScriptedSigFigDialog& d) {
            ::SendMessageW(d.GetDlgItem(TableView::SigFigDialog::kApplyToAllId), BM_CLICK, 0, 0);
            d.SetEditText(L"2");
            d.PressOk();
        };
        EXPECT_EQ(IDOK, dialog.Execute());
        EXPECT_EQ(2, dialog.GetSigFigs());
        EXPECT_TRUE(dialog.GetApplyToAll());
    }
    {
        ScriptedSigFigDialog dialog;
        dialog.script = [](ScriptedSigFigDialog& d) {
            // Typed but then cancelled: the 9 is dropped and the dialog still answers its starting
            // value, 4.
            d.SetEditText(L"9");
            ::SendMessageW(d.GetDlgItem(IDCANCEL), BM_CLICK, 0, 0);
        };
        EXPECT_EQ(IDCANCEL, dialog.Execute());
        EXPECT_EQ(4, dialog.GetSigFigs());
    }
}

} // namespace
