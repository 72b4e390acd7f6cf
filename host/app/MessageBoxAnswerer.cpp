/*
 * Watches window creation and activation on one thread through a CBT hook and answers message
 * boxes in place of a user. HookProc finds the thread's object in a thread-local pointer and hands
 * an activated window to Answer, which checks its class, text control and children, rebuilds the
 * style bits from the icon and buttons found, stores the record and posts a button press. The
 * pointer is set from the end of construction to the start of destruction.
 */
#include "host/app/MessageBoxAnswerer.h"

#include "host/app/WindowFailure.h"

#include <stdexcept>

namespace Host {

namespace {

thread_local MessageBoxAnswerer* tAnswerer = nullptr;

// The control ids of a message box: its text, and the buttons it may carry.
constexpr int kBoxTextId = 0xFFFF;
constexpr int kBoxButtons[] = {IDOK,  IDCANCEL, IDABORT,    IDRETRY,   IDIGNORE,
                               IDYES, IDNO,     IDTRYAGAIN, IDCONTINUE};

// The extra character holds the terminator; the resize then cuts the text to the count really
// copied, so a failed read gives an empty string.
std::wstring WindowText(HWND window)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

bool IsBoxButton(int id)
{
    for (int button : kBoxButtons)
        if (button == id)
            return true;
    return false;
}

struct BoxContents
{
    bool onlyBoxControls = true;
    HICON icon = nullptr;
    // Indexed by control id: IDCONTINUE is the largest id in kBoxButtons, which keeps the writes
    // in range.
    bool has[IDCONTINUE + 1] = {};
};

BOOL CALLBACK Inspect(HWND child, LPARAM data) noexcept
{
    auto& contents = *reinterpret_cast<BoxContents*>(data);
    wchar_t className[16] = {};
    GetClassNameW(child, className, 16);
    const int id = GetDlgCtrlID(child);
    if (lstrcmpiW(className, L"Button") == 0 && IsBoxButton(id))
        contents.has[id] = true;
    else if (lstrcmpiW(className, L"Static") == 0) {
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            contents.icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    } else {
        // One control of another kind marks an ordinary dialog, which Answer then leaves alone.
        contents.onlyBoxControls = false;
    }
    return TRUE;
}

UINT IconStyle(HICON icon)
{
    if (!icon)
        return 0;
    const struct
    {
        const wchar_t* id;
        UINT style;
    } icons[] = {{IDI_HAND, MB_ICONERROR},
                 {IDI_ASTERISK, MB_ICONINFORMATION},
                 {IDI_EXCLAMATION, MB_ICONWARNING},
                 {IDI_QUESTION, MB_ICONQUESTION}};
    // System icons are shared, so loading one again gives the same handle and a plain comparison
    // finds it.
    for (const auto& candidate : icons)
        if (LoadIconW(nullptr, candidate.id) == icon)
            return candidate.style;
    return MB_USERICON;
}

// The order decides: Abort is tested before Retry because its set has a Retry button too, and
// Cancel comes last, so Retry with Cancel gives MB_RETRYCANCEL and not MB_OKCANCEL.
UINT ButtonStyle(const BoxContents& c)
{
    if (c.has[IDABORT])
        return MB_ABORTRETRYIGNORE;
    if (c.has[IDYES])
        return c.has[IDCANCEL] ? MB_YESNOCANCEL : MB_YESNO;
    if (c.has[IDRETRY])
        return MB_RETRYCANCEL;
    if (c.has[IDTRYAGAIN])
        return MB_CANCELTRYCONTINUE;
    return c.has[IDCANCEL] ? MB_OKCANCEL : MB_OK;
}

} // namespace

MessageBoxAnswerer::MessageBoxAnswerer()
{
    if (tAnswerer)
        throw std::logic_error("this thread already answers its message boxes");
    mHook.Reset(SetWindowsHookExW(WH_CBT, &HookProc, nullptr, GetCurrentThreadId()));
    if (!mHook)
        throw std::runtime_error("cannot hook the thread's message boxes");
    // Set last: a throw above skips the destructor, which would leave the pointer dangling.
    tAnswerer = this;
}

MessageBoxAnswerer::~MessageBoxAnswerer()
{
    // Runs before mHook is destroyed, so a hook call in between finds no object.
    tAnswerer = nullptr;
}

bool MessageBoxAnswerer::Answer(HWND window)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    HWND text = GetDlgItem(window, kBoxTextId);
    // Ordinary dialogs share the class #32770, so the text control is required too.
    if (lstrcmpW(className, L"#32770") != 0 || !text || window == mLastAnswered)
        return false;
    BoxContents contents;
    EnumChildWindows(window, &Inspect, reinterpret_cast<LPARAM>(&contents));
    if (!contents.onlyBoxControls)
        return false;
    mBoxes.push_back(
        {WindowText(window), WindowText(text), IconStyle(contents.icon) | ButtonStyle(contents)});
    mLastAnswered = window;
    // Taken by the box's own loop once it runs, as a click would be.
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(mAnswer, BN_CLICKED), 0);
    return true;
}

LRESULT CALLBACK MessageBoxAnswerer::HookProc(int code, WPARAM wParam, LPARAM lParam) noexcept
{
    if (code == HCBT_CREATEWND && tAnswerer && tAnswerer->mRefuse) {
        wchar_t className[16] = {};
        GetClassNameW(reinterpret_cast<HWND>(wParam), className, 16);
        if (lstrcmpW(className, L"#32770") == 0)
            return 1; // the window is not made
    }
    if (code == HCBT_ACTIVATE && tAnswerer) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        // An exception that left this noexcept callback would end the process.
        try {
            // An answered box is not activated: the other programs on the display keep the focus.
            if (tAnswerer->Answer(window) || window == tAnswerer->mLastAnswered)
                return 1;
        } catch (...) {
            return AnswerFailedHook(code, wParam, lParam, window);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace Host
