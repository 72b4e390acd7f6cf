#pragma once
// Device contexts made by CreateDC, for printers above all.
#include "platform/owl/DC.h"

namespace OWL {

class TCreatedDC : public TDC
{
public:
    // Throws TXGdi when the driver cannot open the device.
    TCreatedDC(LPCWSTR driver, LPCWSTR device, LPCWSTR output = nullptr, const DEVMODEW* initData = nullptr);
    // Takes over a handle, deleting it when autoDelete.
    TCreatedDC(HDC handle, bool autoDelete);
    ~TCreatedDC() override;

private:
    bool ShouldDelete = true;
};

class TPrintDC : public TCreatedDC
{
public:
    TPrintDC(LPCWSTR driver, LPCWSTR device, LPCWSTR output = nullptr, const DEVMODEW* initData = nullptr)
        : TCreatedDC(driver, device, output, initData) {}
    TPrintDC(HDC handle, bool autoDelete = false) : TCreatedDC(handle, autoDelete) {}

    int StartDoc(LPCWSTR docName, LPCWSTR output = nullptr);
    int StartPage() { return ::StartPage(Handle); }
    int EndPage() { return ::EndPage(Handle); }
    int EndDoc() { return ::EndDoc(Handle); }
    int AbortDoc() { return ::AbortDoc(Handle); }
};

} // namespace OWL
