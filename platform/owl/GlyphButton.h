#pragma once
// A push button that paints itself: a glyph (from a cel array of up, pushed and disabled
// pictures) beside its caption. Its state is a set of bits; painting goes through virtuals that
// derived buttons replace piece by piece: the frame, the default frame, the face and the focus
// rectangle. Over a dialog's button it never lets the system's button procedure run, which
// would paint over it.
#include "platform/owl/Bitmap.h"
#include "platform/owl/Button.h"
#include "platform/owl/CelArray.h"
#include "platform/owl/DC.h"
#include "platform/owl/UniqueHandle.h"

#include <memory>

namespace OWL {

class TGlyphButton : public TButton
{
public:
    // Button types of the library; a type other than btCustom is a stock button whose glyph and
    // caption the caller sets here.
    enum TType { btCustom = 0, btOk = 1, btCancel = 2, btYes = 3, btNo = 4, btHelp = 16 };
    enum TGlyphType { gtUp = 0, gtDown = 1, gtDisabled = 2 };
    // State bits.
    enum : unsigned {
        biPushed = 0x0001,
        biFocus = 0x0002,
        biDefault = 0x0004,
        biDisabled = 0x0008,
        biShowText = 0x0010,
        biShowGlyph = 0x0020,
        biGPressed = 0x0100,
        biGDisabled = 0x0200,
    };

    TGlyphButton(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, TType type = btCustom,
                 bool isDefault = false, TModule* module = nullptr);
    TGlyphButton(TWindow* parent, int resourceId, TType type = btCustom, TModule* module = nullptr);
    ~TGlyphButton() override;

    // Sets the picture of one state; the button deletes it when autoDelete.
    void SetGlyph(TBitmap* bitmap, TGlyphType type = gtUp, bool autoDelete = true);

    bool IsSet(unsigned bits) const { return (State & bits) != 0; }
    void Set(unsigned bits) { State |= bits; }
    void Clear(unsigned bits) { State &= ~bits; }
    unsigned GetState() const { return State; }
    TType GetType() const { return Type; }
    // The font set with WM_SETFONT, or null.
    HFONT GetFont() const { return Font; }
    const TCelArray* GetCelArray() const { return CelArray.get(); }

protected:
    LPCWSTR GetClassName() override { return L"OWL_GlyphBtn"; }
    void GetWindowClass(WNDCLASSW& wc) override;
    void SetupWindow() override;
    void Paint(TDC& dc, bool erase, TRect& rect) override;
    // The system's button procedure is never the default: it paints on its own.
    TResult DefWindowProc(TMsgId msg, TParam1 p1, TParam2 p2) override;

    // Places the caption and the glyph inside the face: side by side, centred as a group.
    virtual void LayoutTextGlyph(const TRect& faceRect, TRect& textRect, TRect& glyphRect);
    // Paints the frame and shrinks rect to what it leaves.
    virtual void PaintFrame(TDC& dc, TRect& rect);
    // The dark frame of the default button; shrinks rect.
    virtual void PaintDefaultRect(TDC& dc, TRect& rect);
    virtual void PaintFace(TDC& dc, const TRect& rect);
    virtual void PaintFocusRect(TDC& dc, const TRect& faceRect);
    // Makes the cel array from the glyphs: cel 0 up, 1 pushed, 2 disabled.
    virtual void BuildCelArray();

    // WM_COMMAND with the control's id, the code and the handle, to the parent.
    void SendNotification(int code);

    // Painted here also over a dialog's button: the system's button never paints it.
    void EvPaint() { TWindow::EvPaint(); }
    void EvLButtonDown(UINT modKeys, const TPoint& point);
    void EvLButtonDblClk(UINT modKeys, const TPoint& point);
    void EvLButtonUp(UINT modKeys, const TPoint& point);
    void EvMouseMove(UINT modKeys, const TPoint& point);
    void EvKeyDown(UINT key, UINT repeatCount, UINT flags);
    void EvKeyUp(UINT key, UINT repeatCount, UINT flags);
    void EvSetFocus(HWND lostFocus);
    void EvKillFocus(HWND getFocus);
    void EvEnable(bool enabled);
    void EvCancelMode();
    bool EvEraseBkgnd(HDC dc);
    TResult EvGetDlgCode(TParam1, TParam2);
    TResult EvSetFont(TParam1 font, TParam2 redraw);
    TResult EvGetFont(TParam1, TParam2);
    TResult EvSetText(TParam1, TParam2 text);
    TResult BmSetState(TParam1 pushed, TParam2);
    TResult BmGetState(TParam1, TParam2);
    TResult BmSetStyle(TParam1 style, TParam2 redraw);
    TResult BmClick(TParam1, TParam2);

    // Releases the capture and the pushed state.
    void ReleaseButton();

private:
    TCaptureHandle MouseCapture; // from a press until the button is let go
    struct TGlyph
    {
        TBitmap* Bitmap = nullptr;
        bool AutoDelete = false;
    };
    void DeleteGlyph(TGlyph& glyph);

    TType Type;
    unsigned State = biShowText | biShowGlyph;
    HFONT Font = nullptr;
    TGlyph Glyphs[3];
    std::unique_ptr<TCelArray> CelArray;

    DECLARE_RESPONSE_TABLE(TGlyphButton);
};

} // namespace OWL
