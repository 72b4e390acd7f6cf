// A push button with a glyph and an optional caption, drawn with the push-button theme where
// themes are on, lit while the mouse is over it, and with a tooltip (KVT::Popup) after the mouse
// has rested on it. The module's help buttons: id 9, glyph bitmap 2201. Focus, enabling and
// cancelled modes are the glyph button's own.
#pragma once

#include "base/String.h"
#include "controls/GdiplusStarter.h"
#include "controls/Popup.h"
#include "platform/owl/GlyphButton.h"
#include "platform/owl/UniqueHandle.h"

#include <memory>

namespace KVTControls {

class TBmpTxtButton : public OWL::TGlyphButton
{
public:
    // The button style bits added when the window is set up.
    static constexpr DWORD kSetupStyleBits = 0x0000000E;
    static constexpr UINT_PTR kTooltipTimer = 1;
    static constexpr UINT kTooltipPeriod = 500; // ms, also the step of the tooltip's time
    static constexpr int kTooltipOffsetX = -3;  // from the cursor
    static constexpr int kTooltipOffsetY = 19;

    // Over a dialog's button, bound when the dialog sets up.
    TBmpTxtButton(OWL::TWindow* parent, int resId, TType type, OWL::TModule* module,
                  const KVT::String& tooltipText);
    TBmpTxtButton(OWL::TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, TType type,
                  bool isDefault, OWL::TModule* module, const KVT::String& tooltipText);
    ~TBmpTxtButton() override;

    // The up glyph from a bitmap resource of the button's module.
    void SetGlyphBitmap(int resId);
    void SetHelpButtonTooltip(const KVT::String& text) { mTooltipText = text; }

    const KVT::Popup* GetTooltip() const { return mTooltip.get(); }
    bool IsThemed() const { return !mUnthemed; }
    bool IsHot() const { return mHover; }

protected:
    void SetupWindow() override;
    void PaintFrame(OWL::TDC& dc, OWL::TRect& rect) override;
    void PaintDefaultRect(OWL::TDC& dc, OWL::TRect& rect) override;
    void PaintFace(OWL::TDC& dc, const OWL::TRect& rect) override;
    void PaintFocusRect(OWL::TDC& dc, const OWL::TRect& rect) override;
    // The face without a theme.
    virtual void PaintPlainFace(OWL::TDC& dc, const OWL::TRect& rect);

    void EvMouseMove(UINT modKeys, const OWL::TPoint& point);
    void EvLButtonDown(UINT modKeys, const OWL::TPoint& point);
    void EvLButtonUp(UINT modKeys, const OWL::TPoint& point);
    void EvLButtonDblClk(UINT modKeys, const OWL::TPoint& point);
    void EvKeyUp(UINT key, UINT repeatCount, UINT flags);
    void EvKeyDown(UINT key, UINT repeatCount, UINT flags);
    void EvMouseLeave();
    void EvTimer(UINT_PTR timerId);
    OWL::TResult EvThemeChanged(OWL::TParam1, OWL::TParam2);
    void EvRButtonDown(UINT modKeys, const OWL::TPoint& point);
    void EvMButtonDown(UINT modKeys, const OWL::TPoint& point);

private:
    void CancelTooltip();
    void Enter();
    void Leave();
    // Glyph and caption on the face; themed: the theme drew the face.
    void PaintContent(OWL::TDC& dc, const OWL::TRect& face, bool themed);
    void PaintDisabledGlyph(OWL::TDC& dc, HBITMAP cel, int bitsPerPixel, const OWL::TRect& glyph);

    GdiplusUser mGdiplus; // the disabled glyph is drawn with GDI+
    OWL::TThemeHandle mTheme;
    bool mUnthemed = true;
    bool mHover = false;
    bool mClicked = false;
    OWL::TCaptureHandle mCapture;
    bool mKeyboardFocus = false;
    bool mTrackingMouse = false;
    const wchar_t* mThemeClass = L"BUTTON";
    KVT::String mTooltipText;
    std::unique_ptr<KVT::Popup> mTooltip;
    bool mTooltipShown = false;
    UINT_PTR mTimerId = 0;
    int mTooltipElapsed = 0;
    int mTooltipMaxTime = 5000;

    DECLARE_RESPONSE_TABLE(TBmpTxtButton);
};

// Whether the system draws with visual themes: the NT platform from version 5.1 on.
bool ThemesSupported();

} // namespace KVTControls
