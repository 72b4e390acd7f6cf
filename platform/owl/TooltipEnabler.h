#pragma once
// The enabler through which a gadget window's tooltip control asks for a gadget's tip: the
// same command-enable handlers that set the gadget's state give the text.
#include "platform/owl/CommandEnabler.h"

#include <string>

namespace OWL {

class TTooltipEnabler : public TCommandEnabler
{
public:
    using TCommandEnabler::TCommandEnabler;

    void SetText(LPCWSTR text) override { Text = text ? text : L""; }
    const std::wstring& GetText() const { return Text; }

private:
    std::wstring Text;
};

} // namespace OWL
