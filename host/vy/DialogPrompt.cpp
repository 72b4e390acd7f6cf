#include "host/vy/DetectionPrompt.h"

#include "host/calc/Expression.h"
#include "host/vy/DetectionSettings.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/FrameworkIds.h"
#include "platform/hostapi/IHostApplication.h"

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
        std::lock_guard<std::mutex> hold(gHookLock);
        hook = gHook;
    }
    if (hook)
        hook(dialog);
}

// A dialog template built in memory: the host has no resources of its own for these.
class DialogTemplate
{
  public:
    DialogTemplate(const std::wstring& caption, short cx, short cy)
    {
        Add<DWORD>(DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
        Add<DWORD>(0);
        mCountAt = mBytes.size();
        Add<WORD>(0);
        Add<short>(0), Add<short>(0), Add<short>(cx), Add<short>(cy);
        Add<WORD>(0); // no menu
        Add<WORD>(0); // the standard dialog class
        AddText(caption);
        Add<WORD>(8);
        AddText(L"MS Shell Dlg");
    }

    // kind: 0x80 button, 0x81 edit, 0x82 static.
    void AddControl(WORD kind, const std::wstring& text, WORD id, DWORD style, short x, short y, short cx,
                    short cy)
    {
        while (mBytes.size() % 4)
            mBytes.push_back(0);
        Add<DWORD>(style | WS_CHILD | WS_VISIBLE);
        Add<DWORD>(0);
        Add<short>(x), Add<short>(y), Add<short>(cx), Add<short>(cy);
        Add<WORD>(id);
        Add<WORD>(0xFFFF);
        Add<WORD>(kind);
        AddText(text);
        Add<WORD>(0); // no creation data
        WORD count = 0;
        std::memcpy(&count, mBytes.data() + mCountAt, sizeof count);
        ++count;
        std::memcpy(mBytes.data() + mCountAt, &count, sizeof count);
    }

    INT_PTR Run(HWND owner, DLGPROC proc, LPARAM parameter)
    {
        // Words must be aligned: copy into a buffer of them.
        std::vector<DWORD> aligned((mBytes.size() + 3) / 4);
        std::memcpy(aligned.data(), mBytes.data(), mBytes.size());
        return DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                       reinterpret_cast<LPCDLGTEMPLATEW>(aligned.data()), owner, proc,
                                       parameter);
    }

  private:
    template <class T> void Add(T value)
    {
        const size_t at = mBytes.size();
        mBytes.resize(at + sizeof(T));
        std::memcpy(mBytes.data() + at, &value, sizeof(T));
    }
    void AddText(const std::wstring& text)
    {
        for (wchar_t c : text)
            Add<wchar_t>(c);
        Add<wchar_t>(0);
    }

    std::vector<unsigned char> mBytes;
    size_t mCountAt = 0;
};

constexpr WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82;

std::wstring WindowText(HWND control)
{
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), length + 1)));
    return text;
}

ComRef<IHostApplication> HostApplication()
{
    ComRef<IHostApplication> app;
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
    return MessageBoxW(owner, text.c_str(), kPromptCaption, type);
}

INT_PTR CALLBACK NameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* name = reinterpret_cast<std::wstring*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        name = reinterpret_cast<std::wstring*>(lParam);
        SendDlgItemMessageW(dialog, kPromptNameEdit, EM_LIMITTEXT, kMaxNameLength, 0);
        SetDlgItemTextW(dialog, kPromptNameEdit, name->c_str());
        RunHook(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            *name = WindowText(GetDlgItem(dialog, kPromptNameEdit));
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

struct EditState
{
    DetectionValues values;
    const EditRequest* request;
};

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void ShowThresholdLabel(HWND dialog)
{
    DetectionValues shown;
    shown.function =
        Checked(dialog, kPromptDownward) ? DetectionFunction::Negative : DetectionFunction::Channel;
    SetDlgItemTextW(dialog, kPromptThresholdLabel, ThresholdLabel(shown).c_str());
}

INT_PTR CALLBACK EditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = reinterpret_cast<EditState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        state = reinterpret_cast<EditState*>(lParam);
        const DetectionValues& v = state->values;
        SetDlgItemTextW(dialog, kPromptChannelLabel, (L"Channel: " + state->request->channel).c_str());
        SetDlgItemTextW(dialog, kPromptThresholdEdit,
                        std::isfinite(v.threshold) ? Calc::FormatNumber(v.threshold).c_str() : L"");
        CheckDlgButton(dialog, kPromptSDMode, v.sdMode ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, kPromptDownward,
                       v.function == DetectionFunction::Negative ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, kPromptNegativeAllowed, v.negativeAllowed ? BST_CHECKED : BST_UNCHECKED);
        ShowThresholdLabel(dialog);
        EnableWindow(GetDlgItem(dialog, IDHELP), !state->request->helpFile.empty());
        RunHook(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kPromptDownward:
            ShowThresholdLabel(dialog);
            return TRUE;
        case IDHELP:
            if (ComRef<IHostApplication> app = HostApplication())
                app->ShowHelp(state->request->helpTopic.c_str(), state->request->helpFile.c_str());
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case IDOK: {
            DetectionValues edited = state->values;
            edited.sdMode = Checked(dialog, kPromptSDMode);
            edited.function =
                Checked(dialog, kPromptDownward) ? DetectionFunction::Negative : DetectionFunction::Channel;
            edited.negativeAllowed = Checked(dialog, kPromptNegativeAllowed);
            // A threshold that is no number or out of range keeps the dialog open at the field.
            if (!ReadThresholdText(WindowText(GetDlgItem(dialog, kPromptThresholdEdit)), edited.threshold) ||
                !edited.IsValid()) {
                MessageBeep(MB_ICONWARNING);
                SetFocus(GetDlgItem(dialog, kPromptThresholdEdit));
                SendDlgItemMessageW(dialog, kPromptThresholdEdit, EM_SETSEL, 0, -1);
                return TRUE;
            }
            state->values = edited;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

} // namespace

bool ReadThresholdText(const std::wstring& text, double& value)
{
    std::string ascii;
    for (wchar_t c : text) {
        if (c == L' ')
            continue;
        if (c < 0x21 || c > 0x7E)
            return false;
        ascii.push_back(static_cast<char>(c));
    }
    double read = 0.0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), read);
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
    dialog.AddControl(kStatic, L"&Name of the new preset:", 0xFFFF, SS_LEFT, 7, 7, 186, 9);
    dialog.AddControl(kEdit, L"", kPromptNameEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 18, 186, 13);
    dialog.AddControl(kButton, L"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 89, 41, 50, 14);
    dialog.AddControl(kButton, L"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 143, 41, 50, 14);
    std::wstring typed = name;
    if (dialog.Run(owner, &NameProc, reinterpret_cast<LPARAM>(&typed)) != IDOK)
        return false;
    name = typed;
    return true;
}

bool DialogPrompt::Confirm(HWND owner, const std::wstring& text)
{
    return ShowBox(owner, text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void DialogPrompt::Tell(HWND owner, const std::wstring& text)
{
    ShowBox(owner, text, MB_OK | MB_ICONINFORMATION);
}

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
    dialog.AddControl(kButton, L"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 65, 97, 50, 14);
    dialog.AddControl(kButton, L"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 119, 97, 50, 14);
    dialog.AddControl(kButton, L"&Help", IDHELP, BS_PUSHBUTTON | WS_TABSTOP, 173, 97, 50, 14);
    EditState state{values, &request};
    if (dialog.Run(owner, &EditProc, reinterpret_cast<LPARAM>(&state)) != IDOK)
        return false;
    values = state.values;
    return true;
}

} // namespace Host::VY
