#pragma once
// Device contexts of windows and of the screen, released when they go.
#include "platform/owl/DC.h"
#include "platform/owl/UniqueHandle.h"

namespace OWL {

// The whole window, frame included.
class TWindowDC : public TDC
{
public:
    explicit TWindowDC(HWND wnd);
    ~TWindowDC() override;

protected:
    TWindowDC() = default;
    // Takes a context just got; a null one means the window gave none.
    void Attach(HDC handle, const char* what);

private:
    TWindowDCHandle Owned;
};

class TScreenDC : public TWindowDC
{
public:
    TScreenDC();
};

class TClientDC : public TWindowDC
{
public:
    explicit TClientDC(HWND wnd);
};

} // namespace OWL
