// Before the module writes to the clipboard it tells the host, whose clipboard notifier (a
// framework service) then knows that the clipboard's content is about to change hands.
#pragma once

#include <windows.h>

// Operation 8 of the framework's clipboard notifier with 0; S_FALSE when the host has none.
HRESULT NotifyHostBeforeClipboardWrite();
