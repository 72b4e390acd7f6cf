// The stand-in host's message loops. As the host application's own loop does, each queued
// message is first offered to the window objects from its target window up through its
// parents (OWL::ProcessAppMsg: a module window takes its keys before the dialog navigation of
// the host window sees them); only a message that none used up is translated and dispatched.
#pragma once

#include <windows.h>

#include <functional>

namespace Host {

// One queued message through the offer, then translated and dispatched unless used up.
void RouteQueuedMessage(MSG& msg);
// The same, with the application's keys offered first (as RunMessageLoop below).
void RouteQueuedMessage(MSG& msg, const std::function<bool(MSG&)>& keys);
// Routes every message queued for the thread now; false when WM_QUIT came (it is not routed).
bool PumpMessages();
// The same, with the application's keys (as RunMessageLoop below).
bool PumpMessages(const std::function<bool(MSG&)>& keys);
// Routes messages until WM_QUIT; its exit code.
int RunMessageLoop();
// The same, with the application's keys: a message no window object used is offered to keys
// (an accelerator table) before it is translated and dispatched.
int RunMessageLoop(const std::function<bool(MSG&)>& keys);

} // namespace Host
