/*
 * Passes a command handler's answers on to one gadget: the enabled state always, the text and the
 * check state only when the gadget accepts them.
 */
#include "controls/UxSizableButtonGadgetEnabler.h"

#include "controls/UxSizableButtonGadget.h"

UxSizableButtonGadgetEnabler::UxSizableButtonGadgetEnabler(UxSizableButtonGadget& gadget, HWND receiver)
    : TCommandEnabler(static_cast<UINT>(gadget.GetId()), receiver), mGadget(gadget)
{
}

void UxSizableButtonGadgetEnabler::Enable(bool enable)
{
    TCommandEnabler::Enable(enable);
    mGadget.SetEnabled(enable);
}

void UxSizableButtonGadgetEnabler::SetText(LPCWSTR text)
{
    // Set before the early returns, so the request counts as handled even when the gadget keeps
    // its own text.
    Handled = true;
    if ((mGadget.GetFlags() & OWL::TGadget::FlagKeepText) ||
        !(mGadget.GetStyle() & OWL::TButtonTextGadget::sText))
        return;
    const std::wstring now = text ? text : L"";
    if (now == mGadget.GetText())
        return;
    mGadget.SetText(now, false);
    mGadget.Invalidate(true);
}

void UxSizableButtonGadgetEnabler::SetCheck(int state)
{
    Handled = true;
    if (mGadget.IsIgnoreCommandEnableSetCheck())
        return;
    // Any value outside this range leaves the button state as it was.
    if (state >= OWL::TButtonGadget::Up && state <= OWL::TButtonGadget::Indeterminate)
        mGadget.SetButtonState(static_cast<OWL::TButtonGadget::TState>(state));
}
