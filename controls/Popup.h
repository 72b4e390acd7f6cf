// A small tooltip window: pale yellow, thin border, never activated, showing one text wrapped
// at 300 pixels near a screen point. The owner makes it to show the text and deletes it to hide
// it; while the host application is hidden it is made but never shown.
#pragma once

#include "base/String.h"
#include "platform/owl/BufferedWindow.h"
#include "platform/owl/Font.h"

#include <memory>

namespace KVT {

inline const OWL::TColor kPopupBackground(255, 255, 225);

// Top-left of a w x h popup asked for at anchor: moved left so that its right edge stays 10
// pixels inside the work area, and above the point (3 more pixels up) when it would pass the
// work area's bottom. Nothing keeps it inside the left or top edge.
OWL::TPoint PlacePopup(const OWL::TPoint& anchor, int w, int h, const RECT& workArea);

class Popup : public OWL::TBufferedWindow
{
public:
    // Measures the text, makes the window at point + (2, 2) and shows it without activation.
    Popup(OWL::TWindow* parent, const OWL::TPoint& point, const KVT::String& text);
    ~Popup() override;

    bool Create() override;

    const OWL::TPoint& GetAnchor() const { return mAnchor; }
    const OWL::TFont& GetFont() const { return *mFont; }

protected:
    void SetupWindow() override;
    void Paint(OWL::TDC& dc, bool erase, OWL::TRect& rect) override;

private:
    KVT::String mText;
    std::unique_ptr<OWL::TFont> mFont;
    OWL::TPoint mAnchor;
};

} // namespace KVT
