#pragma once
// A device context for the default printer, or the screen's when there is none.
#include "platform/owl/DC.h"

#include <memory>
#include <string>

namespace KVT {

std::unique_ptr<OWL::TDC> CreateDefaultPrinterDC();

// The same from a "device,driver,port" entry; an empty entry gives a screen
// context, an entry the driver cannot open throws OWL::TXGdi.
std::unique_ptr<OWL::TDC> CreatePrinterDCFromDeviceEntry(const std::wstring& entry);

} // namespace KVT
