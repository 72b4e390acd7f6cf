#include "platform/owl/WindowDC.h"

namespace OWL {

TWindowDC::TWindowDC(HWND wnd)
{
    Attach(::GetWindowDC(wnd), "the window's device context");
}

TWindowDC::~TWindowDC()
{
    // The context's own objects go back in before it is released.
    RestoreObjects();
}

void TWindowDC::Attach(HDC handle, const char* what)
{
    if (!handle)
        throw TXGdi(std::string("cannot get ") + what);
    Owned.Reset(handle);
    Handle = handle;
}

TScreenDC::TScreenDC()
{
    Attach(::GetDC(nullptr), "the screen's device context");
}

TClientDC::TClientDC(HWND wnd)
{
    Attach(::GetDC(wnd), "the window's client device context");
}

} // namespace OWL
