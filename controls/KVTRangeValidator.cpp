/*
 * Reports an out-of-range number through the error provider when the validator has one, and
 * otherwise leaves the report to the window library.
 */
#include "controls/KVTRangeValidator.h"

#include "base/FormatStream.h"
#include "base/ResourceString.h"
#include "controls/ErrorProvider.h"

namespace KVTControls {

KVTRangeValidator::~KVTRangeValidator() = default;

void LongRangeValidatorErrProv::Error(OWL::TWindow* owner)
{
    if (!mErrorProvider) {
        OWL::TRangeValidator::Error(owner);
        return;
    }
    // Loaded once, from the host executable.
    static const KVT::String title = KVT::LoadResourceString(nullptr, kTitleId, false);
    static const KVT::String message = KVT::LoadResourceString(nullptr, kMessageId, false);
    KVT::OFormatStringStream text(message);
    // The order matters: the message takes the minimum as %1 and the maximum as %2.
    text << Min << Max;
    mErrorProvider->SetTitle(title);
    mErrorProvider->SetMessage(text.GetString());
    mErrorProvider->ShowWindow(SW_SHOW);
}

} // namespace KVTControls
