// A group box with a small bitmap of the module after its caption: the caption is trimmed and
// padded with spaces wide enough for the bitmap, which is drawn into that room on the caption
// line with its top-left pixel's colour transparent. The settings pages put one beside the
// titles of their groups.
#pragma once

#include "platform/owl/Bitmap.h"
#include "platform/owl/GroupBox.h"

#include <memory>
#include <string>

namespace KVTControls {

class TBitmapGroupBox : public OWL::TGroupBox
{
public:
    // Over the dialog's group box of that id; the bitmap comes from the module's own resources.
    // A bitmap that cannot be loaded leaves a plain group box.
    TBitmapGroupBox(OWL::TWindow* parent, int id, int bitmapResId);

    bool HasBitmap() const { return mBitmap != nullptr; }
    // Spaces appended to the caption at set-up; 0 without a bitmap.
    int GetPadCount() const { return mPadCount; }
    // Where the bitmap's top-left corner goes, in client coordinates.
    OWL::TPoint GetBitmapPosition() const;

protected:
    void SetupWindow() override;
    void EvPaint();

private:
    std::unique_ptr<OWL::TBitmap> mBitmap;
    int mPadCount = 0;

    DECLARE_RESPONSE_TABLE(TBitmapGroupBox);
};

// Removes the characters for which iswspace holds from both ends.
void TrimWhitespace(std::wstring& text);

// With the caption's font selected in dc: one more than the smallest number of spaces whose
// width reaches targetWidth.
int PadSpaceCount(HDC dc, int targetWidth);

} // namespace KVTControls
