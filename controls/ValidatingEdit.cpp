/*
 * Checks an edit's text after each typed character and shows or clears the problem at its error
 * provider. IsTextValid judges the form of the text and the validator its value; IntEdit supplies
 * the integer test and a range validator. Without a provider, both message handlers leave matters
 * to the base edit.
 */
#include "controls/ValidatingEdit.h"

#include "controls/ErrorProvider.h"
#include "controls/KVTRangeValidator.h"

#include <climits>
#include <cwchar>

// clang-format off
DEFINE_RESPONSE_TABLE1(ValidatingEdit, OWL::TEdit)
    EV_WM_CHAR,
    EV_WM_CHILDINVALID,
END_RESPONSE_TABLE;
// clang-format on

bool IsIntegerText(const wchar_t* text)
{
    if (!text)
        return false;
    wchar_t* end = nullptr;
    std::wcstol(text, &end, 10);
    // wcstol stops at the first character it cannot use: "12x" leaves end at the x and fails, and
    // empty text leaves end at the start.
    return end != text && *end == L'\0';
}

ValidatingEdit::ValidatingEdit(OWL::TWindow* parent) : OWL::TEdit(parent, kControlId, kTextLimit) {}

void ValidatingEdit::EvChar(UINT key, UINT repeatCount, UINT flags)
{
    // The base runs first so that the checks below see the text with the new character in it.
    OWL::TEdit::EvChar(key, repeatCount, flags);
    if (!mErrorProvider)
        return;
    if (IsTextValid() && IsValid(false)) {
        mErrorProvider->SetTitle(L"");
        mErrorProvider->SetMessage(L"");
        mErrorProvider->ShowWindow(SW_HIDE);
    } else if (OWL::TValidator* validator = GetValidator()) {
        validator->Error(this);
    }
}

void ValidatingEdit::EvChildInvalid(HWND child)
{
    // The provider shows the problem already; no modal message.
    if (!mErrorProvider)
        OWL::TEdit::EvChildInvalid(child);
}

bool IntEdit::IsTextValid()
{
    wchar_t text[30] = {};
    ::GetWindowTextW(GetHandle(), text, 30);
    return IsIntegerText(text);
}

void IntEdit::SetErrorProvider(KVTControls::ErrorProvider* provider)
{
    ValidatingEdit::SetErrorProvider(provider);
    long min = LONG_MIN;
    long max = LONG_MAX;
    // The limits must be read before SetValidator replaces the validator they come from.
    if (auto* range = dynamic_cast<OWL::TRangeValidator*>(GetValidator())) {
        min = range->GetMin();
        max = range->GetMax();
    }
    if (provider)
        SetValidator(new KVTControls::LongRangeValidatorErrProv(min, max, provider));
    else
        SetValidator(new KVTControls::KVTRangeValidator(min, max));
}
