#include "host/app/MessageLoop.h"

#include "platform/owl/Application.h"

namespace Host {

void RouteQueuedMessage(MSG& msg)
{
    if (OWL::ProcessAppMsg(msg))
        return;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
}

bool PumpMessages()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            return false;
        RouteQueuedMessage(msg);
    }
    return true;
}

int RunMessageLoop()
{
    MSG msg;
    BOOL got;
    while ((got = ::GetMessageW(&msg, nullptr, 0, 0)) > 0)
        RouteQueuedMessage(msg);
    return got == 0 ? static_cast<int>(msg.wParam) : -1;
}

} // namespace Host
