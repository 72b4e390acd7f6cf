// An error glyph beside a control: a small stock icon, hidden until its owner reports a problem,
// that opens a balloon with a title and a message when the mouse moves over it or presses it (or,
// in tooltip mode, shows the message as a tooltip after a moment). The owner reports a problem
// with SetTitle and SetMessage and shows the glyph; it clears it by emptying both and hiding it.
#pragma once

#include "base/Dpi.h"
#include "base/String.h"
#include "controls/Popup.h"
#include "platform/owl/ImageList.h"
#include "platform/owl/Static.h"

#include <functional>
#include <memory>

namespace KVTControls {

// The glyph's side at 96 DPI, scaled by the window's DPI.
inline constexpr int kErrorGlyphSize = 12;

// The glyph's rectangle at dpi: kErrorGlyphSize scaled, keeping the left and bottom edges of r.
OWL::TRect ScaleErrorGlyph(const OWL::TRect& r, const KVT::DpiPair& dpi);

class ErrorProvider : public OWL::TStatic
{
public:
    // Flag bits: one mode, one icon, and whether the balloon carries the link.
    static constexpr unsigned kModeBalloon = 0x1;
    static constexpr unsigned kModeTooltip = 0x2;
    static constexpr unsigned kModeNone = 0x4;
    static constexpr unsigned kIconError = 0x8;
    static constexpr unsigned kIconWarning = 0x10;
    static constexpr unsigned kIconInformation = 0x20;
    static constexpr unsigned kWithLink = 0x40;

    static constexpr UINT_PTR kTooltipTimer = 1;
    static constexpr UINT kTooltipPeriod = 50;   // ms, also the step of the tooltip's time
    static constexpr int kTooltipMaxTime = 5000; // ms
    static constexpr int kMoveTolerance = 3;     // pixels a move must go to open another balloon
    static constexpr unsigned kBalloonOptions = 0x87E00;
    static constexpr unsigned kBalloonOptionsWithLink = 0xE7E00;

    // Over a static control of a dialog template.
    ErrorProvider(OWL::TWindow* parent, int resId);
    // By position (client pixels of parent), id 1, 12 x 12 until it sets up.
    ErrorProvider(OWL::TWindow* parent, int x, int y);
    ~ErrorProvider() override;

    void SetTitle(const KVT::String& title) { mTitle = title; }
    void SetMessage(const KVT::String& message) { mMessage = message; }
    const KVT::String& GetTitle() const { return mTitle; }
    const KVT::String& GetMessage() const { return mMessage; }
    void SetFlags(unsigned flags) { mFlags = flags; }
    unsigned GetFlags() const { return mFlags; }
    void SetLink(const KVT::String& text, std::function<void()> callback)
    {
        mLinkText = text;
        mLinkCallback = std::move(callback);
    }
    void SetClickCallback(std::function<void()> callback) { mClickCallback = std::move(callback); }

    // The stock icons (error, warning, information); null when one of them could not be had.
    const OWL::TImageList* GetIcons() const { return mIcons.get(); }
    const KVT::Popup* GetTooltip() const { return mTooltip.get(); }

protected:
    void SetupWindow() override;
    void Paint(OWL::TDC& dc, bool erase, OWL::TRect& rect) override;

    // Painted here, not by the static control.
    void EvPaint() { TWindow::EvPaint(); }
    void EvMouseMove(UINT modKeys, const OWL::TPoint& point);
    void EvLButtonDown(UINT modKeys, const OWL::TPoint& point);
    void EvMButtonDown(UINT modKeys, const OWL::TPoint& point);
    void EvRButtonDown(UINT modKeys, const OWL::TPoint& point);
    void EvMouseLeave();
    void EvTimer(UINT_PTR timerId);

private:
    void Initialise();
    void BuildIcons();
    // A press: the balloon, or the tooltip's timer.
    void Pressed();
    void OpenBalloon();
    int GlyphSide(bool vertical) const;

    unsigned mFlags = kModeBalloon | kIconError;
    std::unique_ptr<OWL::TImageList> mIcons;
    KVT::String mTitle;
    KVT::String mMessage;
    KVT::String mLinkText;
    OWL::TPoint mLastPoint;
    std::function<void()> mClickCallback;
    std::function<void()> mLinkCallback;
    std::unique_ptr<KVT::Popup> mTooltip;
    bool mTooltipShown = false;
    int mTooltipElapsed = 0;
    bool mTrackingMouse = false;

    DECLARE_RESPONSE_TABLE(ErrorProvider);
};

} // namespace KVTControls
