/*
 * Copies windows into 32-bit pictures and moves such pictures to and from PNG files. CaptureWindow
 * is the base step; CaptureWindows calls it for each window and joins the parts by their screen
 * positions. SaveWindowShot runs capture, SaveShot and SavePicture in a row, and a failed capture
 * passes along as an empty picture that SavePicture turns into false. GDI+ is up only inside
 * SavePicture and LoadPicture, while the pictures are plain GDI bitmaps that outlive it.
 */
#include "base/tests/support/WindowShot.h"

#include "platform/owl/DibSection.h"
#include "platform/owl/SavedDC.h"

#include <gdiplus.h>

#include <iostream>
#include <vector>

namespace TestSupport {

namespace {

bool PngEncoder(CLSID& clsid)
{
    UINT count = 0, bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0)
        return false;
    // GDI+ puts the strings of the codec records in the same block behind the array, so the size
    // is in bytes, not count times the record size, and the block must live while MimeType is
    // read.
    std::vector<BYTE> buffer(bytes);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, encoders) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring(encoders[i].MimeType) == L"image/png") {
            clsid = encoders[i].Clsid;
            return true;
        }
    }
    return false;
}

std::wstring ShotFolder()
{
    std::vector<wchar_t> path(MAX_PATH);
    DWORD length = 0;
    // A result equal to the buffer size means the path was cut, so the buffer doubles (260, then
    // 520) until the path fits.
    while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
           path.size())
        path.resize(path.size() * 2);
    std::wstring folder(path.data(), length);
    // build/<folder>/x.exe -> build/shots
    for (int up = 0; up < 2; ++up)
        folder = folder.substr(0, folder.find_last_of(L"\\/"));
    folder += L"\\shots";
    // The result goes unchecked because the call also fails when the folder is there already.
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// GDI+ for the length of one save; its own start-up count keeps it apart from the module's.
class GdiplusScope
{
public:
    GdiplusScope()
    {
        Gdiplus::GdiplusStartupInput input;
        mStarted = Gdiplus::GdiplusStartup(&mToken, &input, nullptr) == Gdiplus::Ok;
    }
    ~GdiplusScope()
    {
        if (mStarted)
            Gdiplus::GdiplusShutdown(mToken);
    }
    // A copy would shut the same token down twice.
    GdiplusScope(const GdiplusScope&) = delete;
    GdiplusScope& operator=(const GdiplusScope&) = delete;
    bool Started() const { return mStarted; }

private:
    ULONG_PTR mToken = 0;
    bool mStarted = false;
};

} // namespace

WindowPicture::WindowPicture(int width, int height)
{
    mBitmap.Reset(OWL::CreateDib32(width, height, mBits));
    if (mBitmap) {
        mWidth = width;
        mHeight = height;
    }
}

COLORREF WindowPicture::Pixel(int x, int y) const
{
    // RGB() leaves the top byte 0, so 0xFFFFFFFF cannot be mistaken for a colour.
    if (!mBits || x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return 0xFFFFFFFFu;
    // GDI may still hold drawing calls in its batch; the bits are sure to be current only after
    // the flush.
    GdiFlush();
    // Rows of 32-bit pixels need no padding, so row y starts at y * mWidth. A value of 0x00FF8000
    // gives RGB(255, 128, 0).
    const uint32_t bgra = mBits[static_cast<size_t>(y) * mWidth + x];
    return RGB((bgra >> 16) & 0xFF, (bgra >> 8) & 0xFF, bgra & 0xFF);
}

WindowPicture CaptureWindow(HWND window)
{
    RECT r{};
    if (!IsWindow(window) || !GetWindowRect(window, &r) || r.right <= r.left || r.bottom <= r.top)
        return {};
    UpdateWindow(window);
    WindowPicture picture(r.right - r.left, r.bottom - r.top);
    if (picture.IsEmpty())
        return {};
    // A window DC has its origin at the corner of the frame, which matches the GetWindowRect size
    // and the source point (0, 0).
    const OWL::TWindowDCHandle source(GetWindowDC(window));
    const OWL::TCreatedDCHandle memory(CreateCompatibleDC(source.Get()));
    if (!source || !memory)
        return {};
    OWL::TSavedDC selection(memory.Get());
    SelectObject(memory.Get(), picture.Bitmap());
    if (!BitBlt(memory.Get(), 0, 0, picture.Width(), picture.Height(), source.Get(), 0, 0, SRCCOPY))
        return {};
    return picture;
}

WindowPicture CaptureWindows(std::initializer_list<HWND> windows)
{
    RECT bounds{};
    for (HWND window : windows) {
        RECT r{};
        if (IsWindow(window) && GetWindowRect(window, &r))
            UnionRect(&bounds, &bounds, &r);
    }
    WindowPicture picture(bounds.right - bounds.left, bounds.bottom - bounds.top);
    if (picture.IsEmpty())
        return {};
    const OWL::TCreatedDCHandle target(CreateCompatibleDC(nullptr));
    OWL::TSavedDC targetSelection(target.Get());
    SelectObject(target.Get(), picture.Bitmap());
    const RECT all{0, 0, picture.Width(), picture.Height()};
    const OWL::TGdiHandle<HBRUSH> grey(CreateSolidBrush(RGB(128, 128, 128)));
    FillRect(target.Get(), &all, grey.Get());
    for (HWND window : windows) {
        RECT r{};
        const WindowPicture part = CaptureWindow(window);
        if (part.IsEmpty() || !GetWindowRect(window, &r))
            continue;
        const OWL::TCreatedDCHandle source(CreateCompatibleDC(nullptr));
        OWL::TSavedDC sourceSelection(source.Get());
        SelectObject(source.Get(), part.Bitmap());
        // Screen positions become picture positions by taking off the corner of the bounds, which
        // may be negative: with bounds.left at -200, a window at -50 lands at 150.
        BitBlt(target.Get(), r.left - bounds.left, r.top - bounds.top, part.Width(), part.Height(),
               source.Get(), 0, 0, SRCCOPY);
    }
    return picture;
}

bool SavePicture(const WindowPicture& picture, const std::wstring& path)
{
    if (picture.IsEmpty())
        return false;
    // Declared before the image so that it is destroyed after it: GDI+ objects must be gone before
    // GdiplusShutdown.
    GdiplusScope gdiplus;
    CLSID png{};
    if (!gdiplus.Started() || !PngEncoder(png))
        return false;
    Gdiplus::Bitmap image(picture.Bitmap(), nullptr);
    return image.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

WindowPicture LoadPicture(const std::wstring& path)
{
    GdiplusScope gdiplus;
    if (!gdiplus.Started())
        return {};
    Gdiplus::Bitmap image(path.c_str());
    if (image.GetLastStatus() != Gdiplus::Ok || image.GetWidth() == 0 || image.GetHeight() == 0)
        return {};
    WindowPicture picture(static_cast<int>(image.GetWidth()), static_cast<int>(image.GetHeight()));
    if (picture.IsEmpty())
        return {};
    const OWL::TCreatedDCHandle target(CreateCompatibleDC(nullptr));
    OWL::TSavedDC selection(target.Get());
    SelectObject(target.Get(), picture.Bitmap());
    Gdiplus::Graphics graphics(target.Get());
    // The explicit size keeps one image pixel to one picture pixel; without it GDI+ would scale by
    // the file's resolution.
    if (graphics.DrawImage(&image, 0, 0, picture.Width(), picture.Height()) != Gdiplus::Ok)
        return {};
    return picture;
}

bool SaveShot(const WindowPicture& picture, const std::wstring& name)
{
    const bool saved = SavePicture(picture, ShotFolder() + L"\\" + name + L".png");
    if (!saved)
        std::wcerr << L"shots: could not save " << name << L".png" << std::endl;
    return saved;
}

bool SaveWindowShot(HWND window, const std::wstring& name)
{
    return SaveShot(CaptureWindow(window), name);
}

} // namespace TestSupport
