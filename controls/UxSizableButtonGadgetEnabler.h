// The enabler a sizable button gadget sends to its window to ask for its command's state.
#pragma once

#include "platform/owl/CommandEnabler.h"

class UxSizableButtonGadget;

class UxSizableButtonGadgetEnabler : public OWL::TCommandEnabler
{
public:
    UxSizableButtonGadgetEnabler(UxSizableButtonGadget& gadget, HWND receiver);

    // Records the answer and enables or disables the gadget.
    void Enable(bool enable = true) override;
    // The gadget's text, without repaint, unless the gadget keeps its text (FlagKeepText) or
    // shows none; a changed text repaints the gadget.
    void SetText(LPCWSTR text) override;
    // The button state, unless the gadget ignores checks.
    void SetCheck(int state) override;

private:
    UxSizableButtonGadget& mGadget;
};
