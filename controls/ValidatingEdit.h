// Edits that report validation problems through an error provider (the error glyph with its
// balloon) instead of the window library's modal validator message, and their integer form.
#pragma once

#include "platform/owl/Edit.h"

namespace KVTControls {
class ErrorProvider;
}

// Whether text is a whole number in base 10 with nothing after it (leading blanks and a sign
// are allowed).
bool IsIntegerText(const wchar_t* text);

class ValidatingEdit : public OWL::TEdit
{
public:
    static constexpr int kControlId = 1001;
    static constexpr UINT kTextLimit = 255;

    // Over the parent dialog's control kControlId; no provider.
    explicit ValidatingEdit(OWL::TWindow* parent);

    virtual bool IsTextValid() = 0;
    // The provider (not owned) that shows the problems from now on; null: the validator's message.
    virtual void SetErrorProvider(KVTControls::ErrorProvider* provider) { mErrorProvider = provider; }
    KVTControls::ErrorProvider* GetErrorProvider() const { return mErrorProvider; }

protected:
    void EvChar(UINT key, UINT repeatCount, UINT flags);
    void EvChildInvalid(HWND child);

    KVTControls::ErrorProvider* mErrorProvider = nullptr;

    DECLARE_RESPONSE_TABLE(ValidatingEdit);
};

class IntEdit : public ValidatingEdit
{
public:
    using ValidatingEdit::ValidatingEdit;

    bool IsTextValid() override;
    // Also replaces the validator by a range validator of the same limits (the whole long range
    // when there was none) that reports through provider.
    void SetErrorProvider(KVTControls::ErrorProvider* provider) override;
};
