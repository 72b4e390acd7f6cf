/*
 * Opens a device context for the default printer named in the user's profile. Without such an
 * entry the empty default string leads to a screen context.
 */
#include "base/PrinterDC.h"

#include "platform/owl/PrintDC.h"
#include "platform/owl/WindowDC.h"

namespace KVT {

std::unique_ptr<OWL::TDC> CreatePrinterDCFromDeviceEntry(const std::wstring& entry)
{
    if (entry.empty())
        return std::make_unique<OWL::TScreenDC>();
    // device,driver,port; the port plays no part.
    size_t first = entry.find(L',');
    // "Office,winspool,Ne00:" gives device "Office" and driver "winspool". Without a comma, first
    // is npos, so the whole entry is the device and the driver stays empty.
    std::wstring device = entry.substr(0, first);
    std::wstring driver;
    if (first != std::wstring::npos) {
        size_t second = entry.find(L',', first + 1);
        driver =
            entry.substr(first + 1, second == std::wstring::npos ? std::wstring::npos : second - first - 1);
    }
    return std::make_unique<OWL::TPrintDC>(driver.c_str(), device.c_str(), nullptr, nullptr);
}

std::unique_ptr<OWL::TDC> CreateDefaultPrinterDC()
{
    wchar_t buffer[256] = {};
    ::GetProfileStringW(L"windows", L"device", L"", buffer, 255);
    return CreatePrinterDCFromDeviceEntry(buffer);
}

} // namespace KVT
