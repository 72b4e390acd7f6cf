#include "platform/owl/PrintDC.h"

namespace OWL {

TCreatedDC::TCreatedDC(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* initData)
{
    Handle = ::CreateDCW(driver, device, output, initData);
    if (!Handle)
        throw TXGdi("cannot create a device context for the device");
}

TCreatedDC::TCreatedDC(HDC handle, bool autoDelete) : TDC(handle), ShouldDelete(autoDelete)
{
}

TCreatedDC::~TCreatedDC()
{
    RestoreObjects();
    if (Handle && ShouldDelete)
        ::DeleteDC(Handle);
    Handle = nullptr;
}

int TPrintDC::StartDoc(LPCWSTR docName, LPCWSTR output)
{
    DOCINFOW info{};
    info.cbSize = sizeof(info);
    info.lpszDocName = docName;
    info.lpszOutput = output;
    return ::StartDocW(Handle, &info);
}

} // namespace OWL
