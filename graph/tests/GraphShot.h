// Pictures of what the graph tests draw: build/shots/NAME.png beside the folder of the test
// executable.
#pragma once

#include <windows.h>

#include <string>

namespace GraphTests {

// Saves a bitmap (not selected into any device context) as a PNG; false when that failed.
bool SaveBitmapShot(HBITMAP bitmap, const std::wstring& name);
// Copies the window as the display shows it (visible and uncovered) and saves it.
bool SaveWindowShot(HWND window, const std::wstring& name);

} // namespace GraphTests
