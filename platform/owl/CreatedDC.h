#pragma once
// A device context made by CreateDC (or CreateCompatibleDC, for the memory form), deleted
// when it goes unless it was borrowed.
#include "platform/owl/DC.h"
#include "platform/owl/UniqueHandle.h"

namespace OWL {

class TCreatedDC : public TDC
{
public:
    // Throws TXGdi when the driver cannot open the device.
    TCreatedDC(LPCWSTR driver, LPCWSTR device, LPCWSTR output = nullptr, const DEVMODEW* initData = nullptr);
    // Takes over a handle, deleting it when autoDelete.
    TCreatedDC(HDC handle, bool autoDelete);
    ~TCreatedDC() override;

protected:
    TCreatedDC() = default;
    // Takes a newly made handle; a null one means GDI could not make the context.
    void Attach(HDC handle, const char* what);

private:
    TCreatedDCHandle Owned; // Handle when this object deletes it, else null
};

} // namespace OWL
