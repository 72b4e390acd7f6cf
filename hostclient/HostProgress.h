// The host's progress display, opened through the framework's object factory.
#pragma once

#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostProgress.h"

namespace KVT {

// Opens the host's progress display into progress (whatever it held is released); null when
// the host has none.
void OpenHostProgress(ComRef<IHostProgress>& progress, const wchar_t* title, const wchar_t* text,
                      const wchar_t* detail);

} // namespace KVT
