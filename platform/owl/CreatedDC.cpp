#include "platform/owl/CreatedDC.h"

namespace OWL {

TCreatedDC::TCreatedDC(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* initData)
{
    Attach(::CreateDCW(driver, device, output, initData), "a device context for the device");
}

TCreatedDC::TCreatedDC(HDC handle, bool autoDelete) : TDC(handle), Owned(autoDelete ? handle : nullptr) {}

TCreatedDC::~TCreatedDC()
{
    // The context's own objects go back in before it is deleted.
    RestoreObjects();
}

void TCreatedDC::Attach(HDC handle, const char* what)
{
    if (!handle)
        throw TXGdi(std::string("cannot create ") + what);
    Owned.Reset(handle);
    Handle = handle;
}

} // namespace OWL
