/*
 * Asks the user for a preset name or for detection settings, and shows questions and messages.
 * Each dialog is laid out in memory by a DialogTemplate, run modally by RunDialog, and works on a
 * copy that reaches the caller only after OK. Message boxes go through the host application, with
 * the plain Windows box when that fails. One hook, shared by both dialogs and kept behind a lock,
 * is called at the end of their set-up.
 */
#include "host/vy/DetectionPrompt.h"

#include "host/app/DialogTemplate.h"
#include "host/calc/Expression.h"
#include "host/vy/DetectionSettings.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/FrameworkIds.h"
#include "platform/hostapi/IHostApplication.h"
#include "platform/owl/Dialog.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace Host::VY {

namespace {

constexpr int kMaxNameLength = 64;

std::mutex gHookLock;
DialogPrompt::Hook gHook;

void RunHook(HWND dialog)
{
    DialogPrompt::Hook hook;
    {
        // The hook is copied under the lock and called outside it, so that it can call SetHook
        // itself: a std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> hold(gHookLock);
        hook = gHook;
    }
    if (hook)
        hook(dialog);
}

constexpr WORD kButton = DialogTemplate::kButton, kEdit = DialogTemplate::kEdit,
               kStatic = DialogTemplate::kStatic;

std::wstring WindowText(HWND control)
{
    const int length = GetWindowTextLengthW(control);
    // The extra place is for the terminating null, which GetWindowTextW writes but does not count.
    // The resize then cuts the text to what was really copied.
    std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), length + 1)));
    return text;
}

ComRef<IHostApplication> HostApplication()
{
    ComRef<IHostApplication> app;
    // On failure the reference comes back empty, so callers have to test it before use.
    if (FAILED(CoGetClassObject(CLSID_HostApplication, CLSCTX_INPROC_SERVER, nullptr, IID_IHostApplication,
                                app.OutVoid())))
        app.Reset();
    return app;
}

int ShowBox(HWND owner, const std::wstring& text, UINT type)
{
    int answer = 0;
    if (ComRef<IHostApplication> app = HostApplication()) {
        if (SUCCEEDED(app->MessageBox(owner, text.c_str(), kPromptCaption, type, &answer)))
            return answer;
    }
    // Reached when there is no application object or its box failed, so the user still sees the
    // text.
    return MessageBoxW(owner, text.c_str(), kPromptCaption, type);
}

// Runs a dialog modally over the template, owned by owner; what one of its handlers throws
// ends the dialog and is thrown here.
template <class Dialog, class... Args>
int RunDialog(const DialogTemplate& dialogTemplate, HWND owner, Args&... args)
{
    // The dialog gets a bare pointer into this vector, which therefore has to live until Execute
    // returns. Windows wants a DLGTEMPLATE to start on a DWORD boundary.
    const std::vector<DWORD> aligned = dialogTemplate.Aligned();
    Dialog dialog(reinterpret_cast<const DLGTEMPLATE*>(aligned.data()), args...);
    dialog.SetOwner(owner);
    return dialog.Execute();
}

class NameDialog : public OWL::TDialog
{
public:
    NameDialog(const DLGTEMPLATE* dialogTemplate, std::wstring& name)
        : TDialog(nullptr, dialogTemplate), mName(name)
    {
    }

protected:
    bool EvInitDialog(HWND focus) override
    {
        TDialog::EvInitDialog(focus);
        // This limits typing alone: a longer name set by the next line is not cut.
        SendDlgItemMessageW(Handle, kPromptNameEdit, EM_LIMITTEXT, kMaxNameLength, 0);
        SetDlgItemTextW(Handle, kPromptNameEdit, mName.c_str());
        RunHook(Handle);
        return true;
    }
    void CmOk() override
    {
        // Has to be read before Destroy, after which the field is gone.
        mName = WindowText(GetDlgItem(kPromptNameEdit));
        Destroy(IDOK);
    }

private:
    std::wstring& mName;
};

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void ShowThresholdLabel(HWND dialog)
{
    // Only the function matters to ThresholdLabel. It comes from the check box and not from the
    // stored values, so the label follows a click before OK is pressed.
    DetectionValues shown;
    shown.function =
        Checked(dialog, kPromptDownward) ? DetectionFunction::Negative : DetectionFunction::Channel;
    SetDlgItemTextW(dialog, kPromptThresholdLabel, ThresholdLabel(shown).c_str());
}

class EditDialog : public OWL::TDialog
{
public:
    EditDialog(const DLGTEMPLATE* dialogTemplate, DetectionValues& values, const EditRequest& request)
        : TDialog(nullptr, dialogTemplate), mValues(values), mRequest(request)
    {
    }

protected:
    bool EvInitDialog(HWND focus) override
    {
        TDialog::EvInitDialog(focus);
        const DetectionValues& v = mValues;
        SetDlgItemTextW(Handle, kPromptChannelLabel, (L"Channel: " + mRequest.channel).c_str());
        // A threshold that is not finite, as SetText leaves after a text it refuses, shows as an
        // empty field, so OK is not accepted until one is typed.
        SetDlgItemTextW(Handle, kPromptThresholdEdit,
                        std::isfinite(v.threshold) ? Calc::FormatNumber(v.threshold).c_str() : L"");
        CheckDlgButton(Handle, kPromptSDMode, v.sdMode ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(Handle, kPromptDownward,
                       v.function == DetectionFunction::Negative ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(Handle, kPromptNegativeAllowed, v.negativeAllowed ? BST_CHECKED : BST_UNCHECKED);
        // Has to follow the check boxes, since it reads the state of kPromptDownward.
        ShowThresholdLabel(Handle);
        ::EnableWindow(GetDlgItem(IDHELP), !mRequest.helpFile.empty());
        RunHook(Handle);
        return true;
    }
    void CmOk() override
    {
        // Starts from the stored values to keep the channel and the preset mark, which the dialog
        // does not let the user change.
        DetectionValues edited = mValues;
        edited.sdMode = Checked(Handle, kPromptSDMode);
        edited.function =
            Checked(Handle, kPromptDownward) ? DetectionFunction::Negative : DetectionFunction::Channel;
        edited.negativeAllowed = Checked(Handle, kPromptNegativeAllowed);
        // A threshold that is no number or out of range keeps the dialog open at the field.
        if (!ReadThresholdText(WindowText(GetDlgItem(kPromptThresholdEdit)), edited.threshold) ||
            !edited.IsValid()) {
            MessageBeep(MB_ICONWARNING);
            SetFocus(GetDlgItem(kPromptThresholdEdit));
            SendDlgItemMessageW(Handle, kPromptThresholdEdit, EM_SETSEL, 0, -1);
            return;
        }
        mValues = edited;
        Destroy(IDOK);
    }
    // An automatic check box has already changed when its click is reported, so the label gets the
    // new state.
    void CmDownward() { ShowThresholdLabel(Handle); }
    void CmHelp()
    {
        if (ComRef<IHostApplication> app = HostApplication())
            app->ShowHelp(mRequest.helpTopic.c_str(), mRequest.helpFile.c_str());
    }

private:
    DetectionValues& mValues; // the caller's copy, written on OK alone
    // Only referred to, so the request has to outlive the dialog; it does, as Execute is modal.
    const EditRequest& mRequest;

    DECLARE_RESPONSE_TABLE(EditDialog);
};

// One entry a row: the formatter would join them.
// clang-format off
DEFINE_RESPONSE_TABLE1(EditDialog, OWL::TDialog)
    EV_COMMAND(kPromptDownward, CmDownward),
    EV_COMMAND(IDHELP, CmHelp),
END_RESPONSE_TABLE;
// clang-format on

} // namespace

bool ReadThresholdText(const std::wstring& text, double& value)
{
    std::string ascii;
    for (wchar_t c : text) {
        // Spaces are dropped wherever they stand: "1 000" reads as 1000 and "- 3" as -3.
        if (c == L' ')
            continue;
        if (c < 0x21 || c > 0x7E)
            return false;
        ascii.push_back(static_cast<char>(c));
    }
    double read = 0.0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), read);
    // The whole text has to be used up: "0,5" stops at the comma and is refused. from_chars would
    // take "inf" and "nan", so isfinite rules them out.
    if (ascii.empty() || result.ec != std::errc() || result.ptr != ascii.data() + ascii.size() ||
        !std::isfinite(read))
        return false;
    value = read;
    return true;
}

void DialogPrompt::SetHook(Hook hook)
{
    std::lock_guard<std::mutex> hold(gHookLock);
    gHook = std::move(hook);
}

bool DialogPrompt::AskPresetName(HWND owner, std::wstring& name)
{
    DialogTemplate dialog(L"Save Detection Preset", 200, 62);
    // The label comes right before its field because Alt+N on a static text moves the focus to the
    // next control that can take it.
    dialog.AddControl(kStatic, L"&Name of the new preset:", 0xFFFF, SS_LEFT, 7, 7, 186, 9);
    dialog.AddControl(kEdit, L"", kPromptNameEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 18, 186, 13);
    dialog.AddControl(kButton, L"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 89, 41, 50, 14);
    dialog.AddControl(kButton, L"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 143, 41, 50, 14);
    std::wstring typed = name;
    if (RunDialog<NameDialog>(dialog, owner, typed) != IDOK)
        return false;
    name = typed;
    return true;
}

bool DialogPrompt::Confirm(HWND owner, const std::wstring& text)
{
    // Anything but Yes counts as no, a box that could not be shown included.
    return ShowBox(owner, text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void DialogPrompt::Tell(HWND owner, const std::wstring& text)
{
    ShowBox(owner, text, MB_OK | MB_ICONINFORMATION);
}

// The values need a channel of 0 or more, because IsValid asks for one on OK and the dialog has no
// field for it.
bool DialogPrompt::EditSettings(HWND owner, DetectionValues& values, const EditRequest& request)
{
    DialogTemplate dialog(request.caption, 230, 118);
    dialog.AddControl(kStatic, L"", kPromptChannelLabel, SS_LEFT, 7, 7, 216, 9);
    dialog.AddControl(kStatic, L"", kPromptThresholdLabel, SS_LEFT, 7, 23, 100, 9);
    dialog.AddControl(kEdit, L"", kPromptThresholdEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 110, 21, 113,
                      13);
    dialog.AddControl(kButton, L"&Threshold in S.D. of the record (mean + k S.D.)", kPromptSDMode,
                      BS_AUTOCHECKBOX | WS_TABSTOP, 7, 40, 216, 10);
    dialog.AddControl(kButton, L"&Downward cycles: detect on the negated channel", kPromptDownward,
                      BS_AUTOCHECKBOX | WS_TABSTOP, 7, 54, 216, 10);
    dialog.AddControl(kButton, L"Allow a threshold of 0 or &below (absolute mode)", kPromptNegativeAllowed,
                      BS_AUTOCHECKBOX | WS_TABSTOP, 7, 68, 216, 10);
    // Three buttons of 50 with gaps of 4 end at 223, which leaves a margin of 7 in the width of
    // 230.
    dialog.AddControl(kButton, L"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 65, 97, 50, 14);
    dialog.AddControl(kButton, L"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 119, 97, 50, 14);
    dialog.AddControl(kButton, L"&Help", IDHELP, BS_PUSHBUTTON | WS_TABSTOP, 173, 97, 50, 14);
    DetectionValues edited = values;
    if (RunDialog<EditDialog>(dialog, owner, edited, request) != IDOK)
        return false;
    values = edited;
    return true;
}

} // namespace Host::VY
