#include "platform/owl/WindowDC.h"

namespace OWL {

TWindowDC::TWindowDC(HWND wnd) : Wnd(wnd)
{
    Handle = ::GetWindowDC(wnd);
    if (!Handle)
        throw TXGdi("cannot get the window's device context");
}

TWindowDC::~TWindowDC()
{
    RestoreObjects();
    if (Handle)
        ::ReleaseDC(Wnd, Handle);
    Handle = nullptr;
}

TScreenDC::TScreenDC()
{
    Handle = ::GetDC(nullptr);
    if (!Handle)
        throw TXGdi("cannot get the screen's device context");
}

TClientDC::TClientDC(HWND wnd)
{
    Wnd = wnd;
    Handle = ::GetDC(wnd);
    if (!Handle)
        throw TXGdi("cannot get the window's client device context");
}

} // namespace OWL
