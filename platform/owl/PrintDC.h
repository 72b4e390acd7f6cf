/*
 * Adds the print job calls to a created device context. A job runs as StartDoc, then StartPage and
 * EndPage around each page's drawing, then EndDoc; AbortDoc ends it early. The GDI results are
 * returned unchanged, and zero or less means failure.
 */
#pragma once
// The device context of a printer.
#include "platform/owl/CreatedDC.h"

namespace OWL {

class TPrintDC : public TCreatedDC
{
public:
    TPrintDC(LPCWSTR driver, LPCWSTR device, LPCWSTR output = nullptr, const DEVMODEW* initData = nullptr)
        : TCreatedDC(driver, device, output, initData)
    {
    }
    TPrintDC(HDC handle, bool autoDelete = false) : TCreatedDC(handle, autoDelete) {}

    int StartDoc(LPCWSTR docName, LPCWSTR output = nullptr);
    int StartPage() { return ::StartPage(Handle); }
    int EndPage() { return ::EndPage(Handle); }
    int EndDoc() { return ::EndDoc(Handle); }
    int AbortDoc() { return ::AbortDoc(Handle); }
};

} // namespace OWL
