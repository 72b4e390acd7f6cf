/*
 * Takes a picture of a window by copying its rectangle from the screen into a memory bitmap, which
 * GDI+ then encodes as a PNG file. SaveWindowShot runs the whole path and asks the two helpers for
 * the encoder and the folder only once the copy has succeeded.
 */
#include "host/tests/WindowShot.h"

#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <gdiplus.h>

#include <memory>
#include <vector>

namespace HostTests {

namespace {

bool PngEncoder(CLSID& clsid)
{
    UINT count = 0, bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0)
        return false;
    // Sized in bytes, not in entries: the strings that the entries point to, MimeType among them,
    // lie in this same buffer.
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
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // build/<subsystem>/x.exe -> build/shots
    for (int up = 0; up < 2; ++up)
        folder = folder.substr(0, folder.find_last_of(L"\\/"));
    folder += L"\\shots";
    // The result is ignored because the call also fails when the folder already exists.
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

} // namespace

bool SaveWindowShot(HWND window, const std::wstring& name)
{
    RECT r{};
    if (!IsWindow(window) || !GetWindowRect(window, &r) || r.right <= r.left || r.bottom <= r.top)
        return false;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return false;
    // The inner scope destroys the GDI+ bitmap before GdiplusShutdown, after which no GDI+ object
    // may be used.
    bool saved = false;
    {
        const OWL::TWindowDCHandle screen(GetDC(nullptr));
        const OWL::TGdiHandle<HBITMAP> bitmap(CreateCompatibleBitmap(screen.Get(), r.right - r.left, r.bottom - r.top));
        const OWL::TCreatedDCHandle memory(CreateCompatibleDC(screen.Get()));
        bool painted = false;
        {
            // The selection lasts only for this scope, since GDI+ must not be given a bitmap that
            // is still selected into a device context.
            OWL::TSavedDC selection(memory.Get());
            SelectObject(memory.Get(), bitmap.Get());
            // As the display shows it: painted now, and handed to the display (a wait for
            // messages does that) before it is read back.
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
            MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            // Window rectangles are in screen coordinates, so one from (100, 50) to (500, 350)
            // copies 400 by 300 pixels starting at (100, 50).
            painted = BitBlt(memory.Get(), 0, 0, r.right - r.left, r.bottom - r.top, screen.Get(), r.left, r.top,
                             SRCCOPY) != FALSE;
        }
        CLSID png{};
        if (painted && PngEncoder(png)) {
            Gdiplus::Bitmap picture(bitmap.Get(), nullptr);
            const std::wstring path = ShotFolder() + L"\\" + name + L".png";
            saved = picture.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
        }
    }
    Gdiplus::GdiplusShutdown(token);
    return saved;
}

} // namespace HostTests
