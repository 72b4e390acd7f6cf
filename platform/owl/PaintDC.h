#pragma once
// The device context of a WM_PAINT: BeginPaint when made, EndPaint when it goes.
#include "platform/owl/DC.h"

namespace OWL {

class TPaintDC : public TDC
{
public:
    explicit TPaintDC(HWND wnd) : Wnd(wnd) { Handle = ::BeginPaint(wnd, &Ps); }
    ~TPaintDC() override
    {
        RestoreObjects();
        ::EndPaint(Wnd, &Ps);
        Handle = nullptr;
    }

    PAINTSTRUCT Ps{};

private:
    HWND Wnd;
};

} // namespace OWL
