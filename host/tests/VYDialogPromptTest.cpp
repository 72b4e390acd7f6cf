// The sibling extension's default prompt on real windows of the test display: its preset-name
// and settings dialogs, ended by the test, and its questions through the host's message boxes.
#include "host/tests/HostEnvironment.h"
#include "base/tests/support/WindowShot.h"
#include "host/vy/DetectionPrompt.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace Host::VY;

namespace {

// Runs an action on the dialog once its modal loop is running and it is shown.
std::function<void(HWND)> gPending;

// Runs from the dialog's own modal loop, because a timer message is delivered only when messages
// are pumped. That is how a test acts on a dialog while the prompt's call is still blocked.
void CALLBACK RunPending(HWND dialog, UINT, UINT_PTR id, DWORD) noexcept
{
    // A timer set with SetTimer repeats until it is killed. Killing it first keeps the action to
    // one run, even if the action itself pumps messages.
    KillTimer(dialog, id);
    // Shown and painted before the action, so that a window shot has content and a visibility
    // check means something.
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
    // Taken out of the global before it runs. A moved-from std::function has no specified content,
    // so the global is also cleared by hand.
    auto action = std::move(gPending);
    gPending = nullptr;
    if (action)
        action(dialog);
}

class VYDialogPrompt : public ::testing::Test
{
protected:
    // Every dialog the prompt shows gets the action, after the hook's own checks.
    void OnDialog(std::function<void(HWND)> atStart, std::function<void(HWND)> shown)
    {
        // The hook keeps copies of both functions, because it runs after OnDialog has returned,
        // and it serves each dialog until it is replaced or TearDown clears it.
        DialogPrompt::SetHook([atStart, shown](HWND dialog) {
            if (atStart)
                atStart(dialog);
            // The action is only stored here and runs after the hook has returned and the loop
            // pumps messages. Storing a copy lets the same hook serve a further dialog.
            gPending = shown;
            SetTimer(dialog, 1, 1, &RunPending);
        });
    }
    void TearDown() override
    {
        // The hook is static and the host is shared, so both would outlive the test. A hook left
        // behind could still refer to a finished test's locals.
        DialogPrompt::SetHook(nullptr);
        HostTests::TheHost().GetApplication().SetMessageBoxHandler(nullptr);
    }

    static std::wstring Text(HWND dialog, int id)
    {
        // Zero-filled, so a control that is missing or empty reads as an empty string. Longer text
        // is cut to 255 characters.
        wchar_t text[256] = {};
        GetDlgItemTextW(dialog, id, text, 256);
        return text;
    }
    static void Press(HWND dialog, int id)
    {
        // Posted, not sent: the action returns first, and the loop then handles the button and may
        // end the dialog.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }

    DialogPrompt prompt;
};

TEST_F(VYDialogPrompt, AsksForAPresetName)
{
    OnDialog(nullptr, [](HWND dialog) {
        SetDlgItemTextW(dialog, kPromptNameEdit, L"Fast spikes");
        TestSupport::SaveWindowShot(dialog, L"vy-preset-name");
        Press(dialog, IDOK);
    });
    std::wstring name = L"old";
    ASSERT_TRUE(prompt.AskPresetName(nullptr, name));
    EXPECT_EQ(name, L"Fast spikes");

    // The second dialog starts from the caller's string, so the earlier answer must already be in
    // the edit box before anything is typed.
    OnDialog([](HWND dialog) { EXPECT_EQ(Text(dialog, kPromptNameEdit), L"Fast spikes"); },
             [](HWND dialog) {
                 SetDlgItemTextW(dialog, kPromptNameEdit, L"Other");
                 Press(dialog, IDCANCEL);
             });
    EXPECT_FALSE(prompt.AskPresetName(nullptr, name));
    // The typed "Other" must not reach the caller's string after Cancel.
    EXPECT_EQ(name, L"Fast spikes");
}

TEST_F(VYDialogPrompt, EditsTheSettingsAndRefusesAThresholdOutOfRange)
{
    DetectionValues values;
    values.channel = 2;
    values.function = DetectionFunction::Negative;
    EditRequest request;
    request.caption = L"Norvex Detection Settings (ch3 Vm)";
    request.channel = L"ch3 Vm";
    request.helpTopic = L"NX_CustomDetectionSettings";
    request.helpFile = L"NorvexHelp";
    bool refused = false;
    // Capturing a local by reference works because EditSettings is modal: the action has run by
    // the time the call returns.
    OnDialog(
        [](HWND dialog) {
            wchar_t caption[128] = {};
            GetWindowTextW(dialog, caption, 128);
            EXPECT_STREQ(caption, L"Norvex Detection Settings (ch3 Vm)");
            EXPECT_EQ(Text(dialog, kPromptChannelLabel), L"Channel: ch3 Vm");
            EXPECT_EQ(Text(dialog, kPromptThresholdEdit), L"3");
            // The label follows the function: negative asks for a trough depth, the plain channel
            // for a peak height.
            EXPECT_EQ(Text(dialog, kPromptThresholdLabel), L"M&inimum trough depth:");
            EXPECT_EQ(IsDlgButtonChecked(dialog, kPromptSDMode), BST_CHECKED);
            EXPECT_EQ(IsDlgButtonChecked(dialog, kPromptDownward), BST_CHECKED);
            EXPECT_EQ(IsDlgButtonChecked(dialog, kPromptNegativeAllowed), BST_UNCHECKED);
        },
        [&refused](HWND dialog) {
            TestSupport::SaveWindowShot(dialog, L"vy-detection-settings");
            // 20 S.D. is out of range: the dialog stays.
            SetDlgItemTextW(dialog, kPromptThresholdEdit, L"20");
            // Sent, not posted, so that OK has been handled in full before the next line looks
            // whether the dialog is still there.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            refused = IsWindowVisible(dialog) != FALSE;
            // Help goes to the host with the topic and file.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDHELP, BN_CLICKED), 0);
            // Absolute mode, upward, 20 mV.
            CheckDlgButton(dialog, kPromptSDMode, BST_UNCHECKED);
            CheckDlgButton(dialog, kPromptDownward, BST_UNCHECKED);
            // CheckDlgButton changes the mark without notifying the dialog, so the click is sent
            // by hand to make the label follow.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kPromptDownward, BN_CLICKED), 0);
            EXPECT_EQ(Text(dialog, kPromptThresholdLabel), L"M&inimum peak height:");
            SetDlgItemTextW(dialog, kPromptThresholdEdit, L"0.02");
            TestSupport::SaveWindowShot(dialog, L"vy-detection-settings-edited");
            Press(dialog, IDOK);
        });
    ASSERT_TRUE(prompt.EditSettings(nullptr, values, request));
    EXPECT_TRUE(refused);
    // The threshold 0.02 lies below the S.D. range of 0.05 to 9, so it is accepted only because
    // the mode was read as absolute.
    EXPECT_FALSE(values.sdMode);
    EXPECT_EQ(values.function, DetectionFunction::Channel);
    EXPECT_EQ(values.threshold, 0.02);
    EXPECT_EQ(values.channel, 2);
    const auto help = HostTests::TheHost().GetApplication().HelpRequests();
    ASSERT_FALSE(help.empty());
    // The request log belongs to the shared host and may hold earlier entries, so the last one is
    // checked.
    EXPECT_EQ(help.back().context, L"NX_CustomDetectionSettings");
    EXPECT_EQ(help.back().helpKey, L"NorvexHelp");

    // Cancel leaves the values.
    OnDialog(nullptr, [](HWND dialog) {
        SetDlgItemTextW(dialog, kPromptThresholdEdit, L"0.5");
        // 0.5 would be accepted in absolute mode, so the false result comes from Cancel and not
        // from a refused threshold.
        Press(dialog, IDCANCEL);
    });
    EXPECT_FALSE(prompt.EditSettings(nullptr, values, request));
    EXPECT_EQ(values.threshold, 0.02);
}

// A dialog whose handler fails ends at once, and the prompt throws that failure; the
// caller's values stay as they were.
TEST_F(VYDialogPrompt, AHandlerFailureEndsTheDialogWithItsError)
{
    DialogPrompt::SetHook([](HWND) { throw std::runtime_error("set-up failed"); });
    std::wstring name = L"old";
    // EXPECT_THROW looks only at the type, so the inner handler checks the text and rethrows for
    // the macro to see.
    EXPECT_THROW(
        try { prompt.AskPresetName(nullptr, name); } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "set-up failed");
            throw;
        },
        std::runtime_error);
    EXPECT_EQ(name, L"old");
    DetectionValues values;
    // 4 is not the default of 3, so values reset to the defaults would show as well.
    values.threshold = 4.0;
    EXPECT_THROW(prompt.EditSettings(nullptr, values, EditRequest{}), std::runtime_error);
    EXPECT_EQ(values.threshold, 4.0);
}

TEST_F(VYDialogPrompt, AsksAndTellsThroughTheHostsMessageBoxes)
{
    Host::HostApplication& app = HostTests::TheHost().GetApplication();
    // The shared host's message log may hold entries of earlier tests, so the indexes below count
    // from here.
    const size_t before = app.Messages().size();
    // The host's default answer is OK: that is not a yes.
    EXPECT_FALSE(prompt.Confirm(nullptr, L"Delete the preset \"Mine\"?"));
    app.SetMessageBoxHandler([](HWND, const wchar_t*, const wchar_t*, unsigned int type) {
        // The mask drops the icon bits, so MB_YESNO | MB_ICONQUESTION still compares equal to
        // MB_YESNO.
        return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    });
    EXPECT_TRUE(prompt.Confirm(nullptr, L"Replace it?"));
    prompt.Tell(nullptr, L"A preset needs a name.");
    const auto messages = app.Messages();
    // Two questions and one notice. It asserts, because the lines below index into the list.
    ASSERT_EQ(messages.size(), before + 3);
    EXPECT_EQ(messages[before].text, L"Delete the preset \"Mine\"?");
    EXPECT_EQ(messages[before].caption, kPromptCaption);
    EXPECT_EQ(messages[before].type, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(messages[before + 2].type, unsigned(MB_OK | MB_ICONINFORMATION));
}

TEST(VYThresholdText, OnlyAFiniteNumberInTheClassicForm)
{
    double value = -1;
    EXPECT_TRUE(ReadThresholdText(L" 0.02 ", value));
    EXPECT_EQ(value, 0.02);
    EXPECT_TRUE(ReadThresholdText(L"-1e-3", value));
    EXPECT_EQ(value, -1e-3);
    // In turn: empty, a decimal comma, letters, a number too large for a double, not finite, a
    // unit behind the number, and a digit that is not ASCII.
    for (const wchar_t* bad : {L"", L"0,02", L"abc", L"1e999", L"nan", L"2 mV", L"\x0663"})
        EXPECT_FALSE(ReadThresholdText(bad, value)) << testing::PrintToString(std::wstring(bad));
    // After all the refusals the last good value is still there: a failed read does not write to
    // its output.
    EXPECT_EQ(value, -1e-3);
}

} // namespace
