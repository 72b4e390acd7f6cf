// Pictures of the windows that tests check: build/shots/NAME.png, beside the folder of the
// test executable.
#pragma once

#include <windows.h>

#include <string>

namespace HostTests {

// Copies the window as the display shows it (it must be visible and uncovered) and saves
// the picture; false when that failed.
bool SaveWindowShot(HWND window, const std::wstring& name);

} // namespace HostTests
