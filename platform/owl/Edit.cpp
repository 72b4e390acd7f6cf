#include "platform/owl/Edit.h"

#include <algorithm>

namespace OWL {

// clang-format off
DEFINE_RESPONSE_TABLE1(TEdit, TStatic)
    EV_WM_CHAR,
    EV_WM_KILLFOCUS,
    EV_WM_CHILDINVALID,
END_RESPONSE_TABLE;
// clang-format on

TEdit::TEdit(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, UINT textLimit,
             bool multiline, TModule* module)
    : TStatic(parent, id, text, x, y, w, h, textLimit, module)
{
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL;
    if (multiline)
        Attr.Style |= ES_MULTILINE | ES_AUTOVSCROLL;
}

TEdit::TEdit(TWindow* parent, int resourceId, UINT textLimit, TModule* module)
    : TStatic(parent, resourceId, textLimit, module)
{
}

TEdit::~TEdit() = default;

void TEdit::SetupWindow()
{
    TStatic::SetupWindow();
    // The limit counts the terminating null.
    if (TextLimit > 0)
        SendMessage(EM_LIMITTEXT, TextLimit - 1);
}

bool TEdit::CanClose()
{
    return TStatic::CanClose() && IsValid(true);
}

void TEdit::GetSelection(int& start, int& end) const
{
    DWORD first = 0;
    DWORD last = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<TParam1>(&first), reinterpret_cast<TParam2>(&last));
    start = static_cast<int>(first);
    end = static_cast<int>(last);
}

void TEdit::SetValidator(TValidator* validator)
{
    Validator.reset(validator);
}

bool TEdit::IsValid(bool reportErr)
{
    if (!Validator)
        return true;
    const std::wstring text = GetText();
    return reportErr ? Validator->Valid(text.c_str(), this) : Validator->IsValid(text.c_str());
}

void TEdit::ValidatorError()
{
    if (!Validator)
        return;
    ::SetFocus(Handle);
    Validator->Error(this);
}

void TEdit::EvChar(UINT key, UINT, UINT)
{
    // Control characters (backspace, Ctrl+key) edit; the validator judges printable ones.
    if (Validator && key >= L' ') {
        std::wstring text = GetText();
        DWORD start = 0;
        DWORD end = 0;
        SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        start = std::min<DWORD>(start, static_cast<DWORD>(text.size()));
        end = std::min<DWORD>(std::max(start, end), static_cast<DWORD>(text.size()));
        text.replace(start, end - start, 1, static_cast<wchar_t>(key));
        if (!Validator->IsValidInput(text.data(), false)) {
            ::MessageBeep(0);
            return;
        }
    }
    DefaultProcessing();
}

void TEdit::EvKillFocus(HWND getFocus)
{
    DefaultProcessing();
    // Focus that goes to the Cancel button (the user gives up the value) or out of this
    // window (another window, another program) is not held back by an invalid value: the
    // message would take the Cancel button's click or the other window's focus away.
    const bool toCancel =
        getFocus && ::GetParent(getFocus) == ::GetParent(Handle) && ::GetDlgCtrlID(getFocus) == IDCANCEL;
    const bool away = !getFocus || ::GetAncestor(getFocus, GA_ROOT) != ::GetAncestor(Handle, GA_ROOT);
    if (Validator && !toCancel && !away && !IsValid(false))
        PostMessage(WM_CHILDINVALID, reinterpret_cast<TParam1>(Handle));
}

void TEdit::EvChildInvalid(HWND)
{
    // Posted: the value may have been mended, or the dialog ended, since.
    if (::IsWindowVisible(Handle) && !IsValid(false))
        ValidatorError();
}

} // namespace OWL
