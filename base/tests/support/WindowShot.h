// Pictures of the windows that tests check. A window is captured as it paints itself now (its
// frame and its children included) into a 32-bit DIB section, whose pixels tests can read, and
// saved as build/shots/NAME.png, found from the test executable's path (build/<folder>/x.exe).
// A failed save fails no test: it is told on the standard error stream.
#pragma once

#include "platform/owl/UniqueHandle.h"

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace TestSupport {

// A top-down 32-bit picture; empty when the capture failed.
class WindowPicture
{
public:
    WindowPicture() = default;
    WindowPicture(int width, int height);

    bool IsEmpty() const { return !mBitmap; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    HBITMAP Bitmap() const { return mBitmap.Get(); }
    // The colour at (x, y) as an RGB value (the alpha byte dropped); 0xFFFFFFFF outside.
    COLORREF Pixel(int x, int y) const;

private:
    int mWidth = 0;
    int mHeight = 0;
    uint32_t* mBits = nullptr; // owned by mBitmap
    OWL::TGdiHandle<HBITMAP> mBitmap;
};

// Paints the window now (UpdateWindow) and copies it from its window DC. PrintWindow would give
// black for a window that paints only on WM_PAINT, so it is not used.
WindowPicture CaptureWindow(HWND window);

// Several windows as they stand on the screen (a window and the menu or list it dropped): each
// captured as above and laid over the ones before it, in a picture of their bounding rectangle;
// what none covers is grey. Windows that are not there are left out.
WindowPicture CaptureWindows(std::initializer_list<HWND> windows);

// Saves the picture as a PNG file at path; false when that failed.
bool SavePicture(const WindowPicture& picture, const std::wstring& path);

// A PNG file read back; empty when it cannot be read.
WindowPicture LoadPicture(const std::wstring& path);

// Saves the picture as shots/NAME.png; false (and a line on stderr) when that failed.
bool SaveShot(const WindowPicture& picture, const std::wstring& name);

// CaptureWindow, then SaveShot.
bool SaveWindowShot(HWND window, const std::wstring& name);

} // namespace TestSupport
