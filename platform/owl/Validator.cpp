/*
 * Checks edit texts and reports bad ones through a replaceable message box. Valid runs the virtual
 * IsValid and, on failure, the virtual Error, so a derived class changes the rule or the message
 * without touching that sequence. The range validator reuses its typing check as the first stage
 * of its final check.
 */
#include "platform/owl/Validator.h"

#include "platform/owl/Window.h"

#include <atomic>
#include <cerrno>
#include <cwchar>
#include <cwctype>

namespace OWL {

namespace {

int SystemMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)
{
    return ::MessageBoxW(owner, text, caption, type);
}

std::atomic<TValidator::TMessageBox> gMessageBox{&SystemMessageBox};

HWND OwnerHandle(TWindow* owner)
{
    return owner ? owner->GetHandle() : ::GetActiveWindow();
}

} // namespace

TValidator::TMessageBox TValidator::SetMessageBox(TMessageBox show)
{
    // Null is swapped for the system box before storing, so ShowMessage can call the pointer
    // unchecked.
    return gMessageBox.exchange(show ? show : &SystemMessageBox);
}

int TValidator::ShowMessage(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)
{
    return gMessageBox.load()(owner, text, caption, type);
}

void TValidator::Error(TWindow*) {}

bool TValidator::IsValidInput(LPWSTR, bool)
{
    return true;
}

bool TValidator::IsValid(LPCWSTR)
{
    return true;
}

bool TValidator::Valid(LPCWSTR str, TWindow* owner)
{
    if (IsValid(str))
        return true;
    Error(owner);
    return false;
}

void TRangeValidator::Error(TWindow* owner)
{
    wchar_t text[128];
    std::swprintf(text, 128, L"The value must be a whole number from %ld to %ld.", Min, Max);
    ShowMessage(OwnerHandle(owner), text, L"Invalid value", MB_ICONEXCLAMATION | MB_OK);
}

bool TRangeValidator::IsValidInput(LPWSTR str, bool)
{
    // Signs pass at any position, so "5-3" may stand while typing; IsValid rejects it later.
    for (const wchar_t* c = str; c && *c; ++c)
        if (!std::iswdigit(*c) && *c != L'+' && *c != L'-')
            return false;
    return true;
}

bool TRangeValidator::IsValid(LPCWSTR str)
{
    if (!str || !*str || !IsValidInput(const_cast<LPWSTR>(str), false))
        return false;
    wchar_t* end = nullptr;
    // wcstol sets errno on overflow but does not clear it on success, so an old error would reject
    // a good number.
    errno = 0;
    const long value = std::wcstol(str, &end, 10);
    // For "5-3" parsing stops at the minus, and for a lone "+" at the start, so neither reaches
    // the terminator.
    return errno == 0 && *end == L'\0' && value >= Min && value <= Max;
}

} // namespace OWL
