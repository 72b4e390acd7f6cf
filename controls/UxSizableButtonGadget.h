// The toolbar button of the module's control bars: a button text gadget whose glyph is a GDI+
// image sized in design pixels (96 DPI) and scaled to the DPI of the gadget window's monitor.
// The glyph comes from an "SVG" resource rendered at the exact pixel size when it can, else from
// a "PNG" resource, else from a bitmap resource of the same id. Themed, it paints a push-button
// background, a translucent blue overlay while pressed and, when its owner asks for attention,
// a slowly pulsing overlay driven by its window-less timer.
#pragma once

#include "controls/GdiplusStarter.h"
#include "controls/LowPriorityTimer.h"
#include "base/Dpi.h"
#include "base/UxThemeDLL.h"
#include "platform/owl/ButtonTextGadget.h"

#include <windows.h>
#include <gdiplus.h>
#include <uxtheme.h>

#include <cstdint>
#include <memory>

class UxSizableButtonGadget : public OWL::TButtonTextGadget, public KVT::LowPriorityTimer
{
public:
    // Mouse-state bits.
    enum : uint32_t {
        kMouseDown = 0x1,       // the left button went down on the gadget
        kMouseHot = 0x2,        // the mouse is over the gadget
        kPaintedDisabled = 0x8, // the gadget was disabled when last painted
    };
    enum WhichGlyph { kNormalGlyph = 0, kDownGlyph = 1 };
    // The overlay of a pressed button: alpha 20 over (0, 126, 210).
    static constexpr Gdiplus::ARGB kPressedOverlay = 0x14007ED2;
    static constexpr Gdiplus::ARGB kAttentionColour = 0x00C8F0FF;
    static constexpr double kAttentionTick = 0.1;

    // Glyph only, 4 text characters.
    UxSizableButtonGadget(int id, OWL::TResId glyph, TType type, OWL::TSize designSize,
                          OWL::TResId downGlyph = OWL::TResId());
    // The glyph-first form: 0 text characters, gadget flag FlagGlyphFirst.
    UxSizableButtonGadget(OWL::TResId glyph, int id, TType type, OWL::TSize designSize,
                          OWL::TResId downGlyph = OWL::TResId());
    ~UxSizableButtonGadget() override;

    void GetDesiredSize(OWL::TSize& size) override;
    void SetBounds(const OWL::TRect& bounds) override;
    void CommandEnable() override;
    void SysColorChange() override;
    void Created() override;
    void Paint(OWL::TDC& dc) override;
    void PaintBorder(OWL::TDC& dc) override;
    void MouseEnter(UINT modKeys, const OWL::TPoint& point) override;
    void MouseLeave(UINT modKeys, const OWL::TPoint& point) override;
    void LButtonDown(UINT modKeys, const OWL::TPoint& point) override;
    void LButtonUp(UINT modKeys, const OWL::TPoint& point) override;
    void RButtonUp(UINT modKeys, const OWL::TPoint& point) override;

    // Makes the image the normal or the Down glyph and gives the previous one back; size (design
    // pixels) of at least 1 by 1 becomes the glyph size, else the image's. Another value of which
    // changes nothing (the image is deleted).
    virtual std::unique_ptr<Gdiplus::Bitmap> SetGlyphImage(int which, std::unique_ptr<Gdiplus::Bitmap> image,
                                                           OWL::TSize size = OWL::TSize(0, 0));
    virtual LPCWSTR GetGadgetClassName() const;
    // Borders and margins plus the scaled glyph in the shrink-wrapped directions.
    virtual void GetDesiredGlyphSize(OWL::TSize& size);
    // The glyph size from the normal glyph's pixel size.
    virtual void UpdateGlyphSize();
    virtual void PaintThemedBackground(OWL::TDC& dc, const OWL::TRect& rect);

    // The pulse: mode 3 and a tick every 100 ms; stopping repaints the gadget plain.
    void StartAttention();
    void StopAttention();
    int GetAttentionMode() const { return mAttentionMode; }
    // Design pixels added to each shrink-wrapped dimension of the desired size.
    void SetExtraDesignSize(OWL::TSize extra) { mExtraDesignSize = extra; }
    uint32_t GetMouseState() const { return mMouseState; }
    HTHEME GetTheme() const { return mTheme.Get(); }
    Gdiplus::Bitmap* GetGlyphImage(int which) const
    {
        return which == kDownGlyph ? mDownGlyph.get() : which == kNormalGlyph ? mGlyph.get() : nullptr;
    }
    bool IsGlyphFromSvg() const { return mGlyphFromSvg; }
    OWL::TSize GetGlyphSize() const { return mGlyphSize; }

protected:
    // For the gadgets whose base is made with other button text gadget arguments.
    UxSizableButtonGadget(int id, OWL::TResId glyph, TStyle style, TType type, unsigned numChars,
                          OWL::TSize designSize, OWL::TResId downGlyph);

    void GetTextSize(OWL::TSize& size) override;
    void Layout(OWL::TRect& faceRect, OWL::TRect& textRect, OWL::TRect& btnRect) override;
    void PaintText(OWL::TDC& dc, OWL::TRect& rect, const std::wstring& text) override;
    void PaintFace(OWL::TDC& dc, const OWL::TRect& rect) override;
    HBITMAP GetGlyphDib() override { return nullptr; }
    void OnTimer() override;

    // The DPI of the gadget window's monitor (of the screen while there is no window).
    virtual KVT::DpiPair GetDpi() const;
    // The time (UTC) that the attention pulse is painted for: the system's clock.
    virtual SYSTEMTIME GetPulseTime() const;
    // Reloads missing glyphs and SVG glyphs rendered at another DPI; false without a normal glyph.
    bool UpdateGlyphs();
    OWL::TSize ScaledGlyphSize() const;
    // Fills the rectangle inset by 2 pixels with the colour through GDI+.
    static void FillOverlay(OWL::TDC& dc, const OWL::TRect& rect, Gdiplus::ARGB colour);
    // Theme part 1 (push button) state: 4 disabled, 3 down or pressed, 2 hot, 1 normal;
    // also keeps the disabled bit of the mouse state.
    int ThemeState();
    void OpenTheme(HWND window);
    void CloseTheme();

    GdiplusUser mGdiplus; // first: GDI+ outlives the glyphs
    KVTLinkingUtils::TThemeDataHandle mTheme;
    uint32_t mMouseState = 0;
    std::unique_ptr<Gdiplus::Bitmap> mGlyph;
    std::unique_ptr<Gdiplus::Bitmap> mDownGlyph;
    OWL::TSize mGlyphSize;
    int mAttentionMode = 0;
    OWL::TSize mDesignSize;
    bool mGlyphFromSvg = false;
    double mGlyphScaleX = 0;
    double mGlyphScaleY = 0;
    OWL::TResId mDownResId;
    bool mHasDownResId = false;
    bool mDownFromSvg = false;
    double mDownScaleX = 0;
    double mDownScaleY = 0;
    OWL::TSize mExtraDesignSize;

private:
    void StartUp();
    HINSTANCE GetGlyphModule() const;
};
