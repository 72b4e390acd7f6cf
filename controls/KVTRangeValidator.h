// The control library's range validators: the window library's range validator, and the one an
// integer edit uses once it has an error provider, which writes "out of range" into the provider
// instead of showing a message box.
#pragma once

#include "platform/owl/Validator.h"

namespace KVTControls {

class ErrorProvider;

class KVTRangeValidator : public OWL::TRangeValidator
{
public:
    using OWL::TRangeValidator::TRangeValidator;
    ~KVTRangeValidator() override;
};

class LongRangeValidatorErrProv : public KVTRangeValidator
{
public:
    // Host string ids of the provider's title and message (%1 the minimum, %2 the maximum).
    static constexpr UINT kTitleId = 22022;
    static constexpr UINT kMessageId = 22023;

    // provider is not owned; null: the window library's message box.
    LongRangeValidatorErrProv(long min, long max, ErrorProvider* provider)
        : KVTRangeValidator(min, max), mErrorProvider(provider)
    {
    }

    void Error(OWL::TWindow* owner) override;
    ErrorProvider* GetErrorProvider() const { return mErrorProvider; }

private:
    ErrorProvider* mErrorProvider;
};

} // namespace KVTControls
