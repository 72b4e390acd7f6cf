/*
 * Holds the parts of TDC that take more than a single GDI call: selecting objects, counting text
 * whose length is not given, and solid fills. Select and Restore share one slot for each kind of
 * object, filled by the first selection and emptied by the restore.
 */
#include "platform/owl/DC.h"

#include "platform/owl/SavedDC.h"

#include <cwchar>

namespace OWL {

void TDC::Select(HGDIOBJ object, HGDIOBJ& original)
{
    HGDIOBJ previous = ::SelectObject(Handle, object);
    // Only the first replaced object is kept: after selecting pens A and B, the slot still holds
    // the pen from before A.
    if (!original && previous && previous != HGDI_ERROR)
        original = previous;
}

void TDC::Restore(HGDIOBJ& original)
{
    if (original && Handle)
        ::SelectObject(Handle, original);
    original = nullptr;
}

void TDC::SelectStockObject(int index)
{
    HGDIOBJ stock = ::GetStockObject(index);
    switch (::GetObjectType(stock)) {
    case OBJ_PEN:
        Select(stock, OrgPen);
        break;
    case OBJ_BRUSH:
        Select(stock, OrgBrush);
        break;
    case OBJ_FONT:
        Select(stock, OrgFont);
        break;
    default:
        ::SelectObject(Handle, stock);
        break;
    }
}

bool TDC::TextOut(int x, int y, LPCWSTR text, int count)
{
    if (count < 0)
        count = static_cast<int>(std::wcslen(text));
    return ::TextOutW(Handle, x, y, text, count) != FALSE;
}

TSize TDC::GetTextExtent(LPCWSTR text, int count) const
{
    if (count < 0)
        count = static_cast<int>(std::wcslen(text));
    SIZE s{};
    ::GetTextExtentPoint32W(Handle, text, count, &s);
    return s;
}

bool TDC::FillSolidRect(const TRect& r, const TColor& color)
{
    const TSavedDC saved(Handle);
    ::SetBkColor(Handle, color.GetValue());
    // With no text to draw, ETO_OPAQUE just fills the rectangle with the background colour, so no
    // brush has to be made.
    return ::ExtTextOutW(Handle, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr) != FALSE;
}

} // namespace OWL
