/*
 * Makes room in a group box's caption for a bitmap and draws it there. The constructor loads the
 * bitmap, SetupWindow appends the spaces once the window can be measured, and EvPaint draws over
 * the finished control at the place GetBitmapPosition works out from the caption. Without a bitmap
 * there is neither padding nor drawing.
 */
#include "controls/BitmapGroupBox.h"

#include "controls/TransparentBitmap.h"
#include "platform/owl/WindowDC.h"

#include <cwctype>

namespace KVTControls {

// clang-format off
DEFINE_RESPONSE_TABLE1(TBitmapGroupBox, OWL::TControl)
    EV_WM_PAINT,
END_RESPONSE_TABLE;
// clang-format on

namespace {

// Room between the bitmap and the caption's words, and where the bitmap goes without words.
constexpr int kBitmapPadding = 3;
constexpr int kBitmapGap = 12;
const OWL::TPoint kBitmapAloneAt(9, 1);

// A client device context of the group box with its caption's font.
class TCaptionDC : public OWL::TClientDC
{
public:
    explicit TCaptionDC(const OWL::TWindow& box) : TClientDC(box.GetHandle())
    {
        // Without the control's font the widths would be those of the device context's default
        // font. A null answer means that the control uses the system font, which is that default.
        if (auto font = reinterpret_cast<HFONT>(box.SendMessage(WM_GETFONT)))
            SelectObject(font);
    }
};

} // namespace

void TrimWhitespace(std::wstring& text)
{
    size_t first = 0;
    while (first < text.size() && std::iswspace(text[first]))
        ++first;
    size_t end = text.size();
    while (end > first && std::iswspace(text[end - 1]))
        --end;
    text = text.substr(first, end - first);
}

int PadSpaceCount(HDC dc, int targetWidth)
{
    std::wstring spaces;
    int count = 0;
    SIZE measured{};
    // Bounded for a font whose space has no width.
    while (measured.cx < targetWidth && count <= targetWidth + 1) {
        // The string is one space longer than the count measured below. With spaces 4 pixels wide
        // and a target of 19, counts 0 to 5 are measured, 5 gives 20, and 6 is returned.
        spaces.push_back(L' ');
        if (!::GetTextExtentPoint32W(dc, spaces.c_str(), count, &measured))
            break;
        ++count;
    }
    return count;
}

TBitmapGroupBox::TBitmapGroupBox(OWL::TWindow* parent, int id, int bitmapResId) : TGroupBox(parent, id)
{
    try {
        mBitmap = std::make_unique<OWL::TBitmap>(OWL::GetGlobalModule().GetHandle(), bitmapResId);
    } catch (const OWL::TXGdi&) {
        mBitmap.reset();
    }
}

void TBitmapGroupBox::SetupWindow()
{
    TGroupBox::SetupWindow();
    if (mBitmap) {
        TCaptionDC dc(*this);
        mPadCount = PadSpaceCount(dc, mBitmap->Width() + kBitmapPadding);
    }
    const std::wstring caption = GetText();
    std::wstring trimmed = caption;
    TrimWhitespace(trimmed);
    if (!caption.empty() || mBitmap)
        SetText((trimmed + std::wstring(static_cast<size_t>(mPadCount), L' ')).c_str());
}

OWL::TPoint TBitmapGroupBox::GetBitmapPosition() const
{
    if (!mBitmap)
        return OWL::TPoint(0, 0);
    // The caption still ends in the padding, which would push the bitmap past its room if it were
    // measured too.
    std::wstring words = GetText();
    TrimWhitespace(words);
    if (words.empty())
        return kBitmapAloneAt;
    TCaptionDC dc(*this);
    const OWL::TSize extent = dc.GetTextExtent(words);
    return OWL::TPoint(extent.cx + kBitmapGap, extent.cy / 2 - mBitmap->Height() / 2 + 1);
}

void TBitmapGroupBox::EvPaint()
{
    // Comes first, or the frame and caption would be painted over the bitmap.
    OWL::TControl::EvPaint();
    if (!mBitmap)
        return;
    OWL::TClientDC dc(Handle);
    const OWL::TSize size(mBitmap->Width(), mBitmap->Height());
    DrawTransparentBitmap(dc, OWL::TRect(GetBitmapPosition(), size), *mBitmap);
}

} // namespace KVTControls
