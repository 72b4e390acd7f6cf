// The record numbers at the starts of the records on the time scale: which records get one
// for the mean record width, where the box goes, and how it is drawn.
#pragma once

#include "platform/hostapi/IRecordDataPixMap.h"

#include <windows.h>

#include <string>

namespace DrevikDraw {

// Box colour of the record numbers (the text is white).
inline constexpr COLORREF kNumberBoxColour = RGB(30, 30, 108);

// Narrow records are numbered sparsely: every 100th below 11 pixels on average, every 5th
// below 26, every 2nd below 51, else all.
bool IsNumberedRecord(int number, LONGLONG meanRecordPixels);

// Where the number of the position's record goes in a run drawn from xOrigin, measured in
// dc's font, and its text; false when the record gets none there.
bool RecordNumberBox(HDC dc, IRecordDataPixMap* map, const PixMapPosition& position, int xOrigin,
                     double deviceScale, RECT& box, std::wstring& text);
void DrawRecordNumbers(HDC dc, IRecordDataPixMap* map, const PixMapPosition& position, int xOrigin,
                       double deviceScale);
void DrawNumberBox(HDC dc, const RECT& rect, const wchar_t* text);

} // namespace DrevikDraw
