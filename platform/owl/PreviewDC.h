#pragma once
// The base of print-preview device contexts: drawing goes to the screen while text metrics
// and device attributes come from the printer's context.
#include "platform/owl/PrintDC.h"

namespace OWL {

class TPreviewDCBase : public TPrintDC
{
public:
    TPreviewDCBase(HDC screen, HDC printer) : TPrintDC(screen), PrnDC(printer) {}

    // The printer's context, which answers for the device's attributes.
    HDC GetAttributeHDC() const { return PrnDC; }

private:
    HDC PrnDC;
};

} // namespace OWL
