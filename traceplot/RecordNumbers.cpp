/*
 * Decides which records get a number, where its box lies and how it is drawn. RecordNumberBox
 * thins the numbers out through IsNumberedRecord and computes box and text without painting;
 * DrawRecordNumbers passes them on to DrawNumberBox only if it succeeds.
 */
#include "traceplot/RecordNumbers.h"

#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"
#include "platform/owl/DC.h"
#include "platform/owl/Rect.h"

#include <string>

namespace DrevikDraw {

// The narrower the records, the fewer the numbers: a mean of 10 pixels keeps multiples of 100, 25
// multiples of 5, 50 even numbers, and 51 keeps all.
bool IsNumberedRecord(int number, LONGLONG meanRecordPixels)
{
    if (meanRecordPixels < 11)
        return number % 100 == 0;
    if (meanRecordPixels < 26)
        return number % 5 == 0;
    if (meanRecordPixels < 51)
        return number % 2 == 0;
    return true;
}

bool RecordNumberBox(HDC dc, IRecordDataPixMap* map, const PixMapPosition& position, int xOrigin,
                     double deviceScale, RECT& box, std::wstring& text)
{
    if (!dc || !map)
        return false;
    // Records count from 0, their numbers from 1.
    const int number = position.record + 1;
    LONGLONG extent = 0;
    LONG count = 0;
    // The count must be positive, as it divides the extent below.
    if (FAILED(map->GetExtent(&extent)) || FAILED(map->GetRecordCount(&count)) || count <= 0)
        return false;
    if (!IsNumberedRecord(number, extent / count))
        return false;
    text = std::to_wstring(number);
    // One-digit boxes all have the width of "4".
    const std::wstring measured = text.size() == 1 ? L"4" : text;
    SIZE size{};
    ::GetTextExtentPoint32W(dc, measured.c_str(), static_cast<int>(measured.size()), &size);
    const LONGLONG p = position.offset;
    // Drops a box that would end left of 0: with origin 50 and text width 12, offset 62 is kept
    // and 63 is not.
    if (p > size.cx + xOrigin)
        return false;
    const int x = static_cast<int>(xOrigin - p);
    LONGLONG start = 0, end = 0;
    const bool known = SUCCEEDED(map->GetRecordRange(position.record, &start, &end));
    const bool last = position.record == count - 1;
    const bool roomy = known && (end - start) * deviceScale > size.cx + 5 * deviceScale;
    // A wide or last record has its box start at x. Otherwise the box is centred and moved 2 left:
    // x 100 and width 12 give 92.
    const int left = roomy || last ? x : x - size.cx / 2 - 2;
    box = RECT{left, 0, left + size.cx, static_cast<int>(0.6 * size.cy)};
    return true;
}

void DrawRecordNumbers(HDC dc, IRecordDataPixMap* map, const PixMapPosition& position, int xOrigin,
                       double deviceScale)
{
    RECT box{};
    std::wstring text;
    if (RecordNumberBox(dc, map, position, xOrigin, deviceScale, box, text))
        DrawNumberBox(dc, box, text.c_str());
}

void DrawNumberBox(HDC dc, const RECT& rect, const wchar_t* text)
{
    const bool raster = ::GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY;
    int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
    if (dpi <= 0) {
        const OWL::TWindowDCHandle screen(::GetDC(nullptr));
        dpi = ::GetDeviceCaps(screen.Get(), LOGPIXELSY);
    }
    SIZE window{1, 1}, viewport{1, 1};
    ::GetWindowExtEx(dc, &window);
    ::GetViewportExtEx(dc, &viewport);
    // Turns 8 points into pixels, 11 at 96 dpi, then into logical units: a window extent twice the
    // viewport's gives 22.
    int height = ::MulDiv(8, dpi, 72);
    if (viewport.cx != 0)
        height = ::MulDiv(height, window.cx, viewport.cx);
    const OWL::TGdiHandle<HFONT> font(::CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                                                    raster ? OUT_DEFAULT_PRECIS : OUT_TT_ONLY_PRECIS,
                                                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                                    FF_SWISS | VARIABLE_PITCH, L"MS Shell Dlg 2"));
    // Declared after the font, so it is destroyed first and the font is no longer selected when it
    // is deleted.
    OWL::TSavedDC saved(dc);
    if (font)
        ::SelectObject(dc, font.Get());
    RECT fill = rect;
    ::InflateRect(&fill, 1, 1);
    OWL::TDC(dc).FillSolidRect(OWL::TRect(fill), kNumberBoxColour);
    ::SetTextAlign(dc, TA_LEFT);
    ::SetTextColor(dc, RGB(255, 255, 255));
    ::SetBkColor(dc, kNumberBoxColour);
    RECT area = rect;
    ::DrawTextExW(dc, const_cast<wchar_t*>(text), -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE, nullptr);
}

} // namespace DrevikDraw
