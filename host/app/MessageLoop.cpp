/*
 * Takes messages from the thread's queue, or one from the caller, and sends them down the single
 * route in RouteWithKeys. The overloads without keys pass null or an empty function.
 */
#include "host/app/MessageLoop.h"

#include "platform/owl/Application.h"

namespace Host {

namespace {

void RouteWithKeys(MSG& msg, const std::function<bool(MSG&)>* keys)
{
    // Calling an empty function would throw, so it is tested before the call.
    if (OWL::ProcessAppMsg(msg) || (keys && *keys && (*keys)(msg)))
        return;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
}

} // namespace

void RouteQueuedMessage(MSG& msg)
{
    RouteWithKeys(msg, nullptr);
}

void RouteQueuedMessage(MSG& msg, const std::function<bool(MSG&)>& keys)
{
    RouteWithKeys(msg, &keys);
}

bool PumpMessages()
{
    return PumpMessages(nullptr);
}

bool PumpMessages(const std::function<bool(MSG&)>& keys)
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            return false;
        RouteWithKeys(msg, &keys);
    }
    return true;
}

int RunMessageLoop()
{
    return RunMessageLoop(nullptr);
}

int RunMessageLoop(const std::function<bool(MSG&)>& keys)
{
    MSG msg;
    BOOL got;
    while ((got = ::GetMessageW(&msg, nullptr, 0, 0)) > 0)
        RouteWithKeys(msg, &keys);
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
    return got == 0 ? static_cast<int>(msg.wParam) : -1;
}

} // namespace Host
