#pragma once
// A push button gadget with a glyph from a bitmap resource. A click sends its id as a command
// to the gadget window's parent; non-exclusive buttons toggle between Up and Down.
#include "platform/owl/Gadget.h"
#include "platform/owl/ResId.h"
#include "platform/owl/UniqueHandle.h"

namespace OWL {

class TButtonGadget : public TGadget
{
public:
    enum TType { Command = 0, Exclusive = 1, NonExclusive = 2 };
    enum TState { Up = 0, Down = 1, Indeterminate = 2 };

    TButtonGadget(TResId glyphResId, int id, TType type = Command, bool enabled = false, TState state = Up,
                  bool sharedGlyph = false);

    TType GetButtonType() const { return Type; }
    TState GetButtonState() const { return State; }
    // Repaints when the state changes.
    void SetButtonState(TState state);
    // True between a press on the gadget and its release or cancel.
    bool IsPressed() const { return Pressed; }
    const TPoint& GetBitmapOrigin() const { return BitmapOrigin; }
    const TResId& GetGlyphResId() const { return ResId; }
    bool IsIgnoreCommandEnableSetCheck() const { return IgnoreSetCheck; }
    void SetIgnoreCommandEnableSetCheck(bool ignore) { IgnoreSetCheck = ignore; }

    void GetDesiredSize(TSize& size) override;
    void SetBounds(const TRect& bounds) override;
    void Paint(TDC& dc) override;
    // Up and not pressed: a raised edge; Down or pressed: a sunken one.
    void PaintBorder(TDC& dc) override;
    void LButtonDown(UINT modKeys, const TPoint& point) override;
    void LButtonUp(UINT modKeys, const TPoint& point) override;

protected:
    // The glyph into the rectangle (gadget coordinates), at the bitmap origin.
    virtual void PaintFace(TDC& dc, const TRect& rect);
    // The glyph bitmap of the resource, loaded on first use; null when there is none.
    virtual HBITMAP GetGlyphDib();
    virtual void ReleaseGlyphDib();
    virtual void BeginPressed(const TPoint& point);
    virtual void CancelPressed(const TPoint& point, bool mouseState);
    // The click: the new state of a toggle, then the command.
    virtual void Activate(const TPoint& point);

    TResId ResId;
    TType Type;
    TState State;
    TPoint BitmapOrigin;
    bool Pressed = false;
    bool SharedGlyph;
    bool IgnoreSetCheck = false;

private:
    // Puts the exclusive buttons beside this one Up.
    void PopOutNeighbours();

    TGdiHandle<HBITMAP> Glyph;
};

} // namespace OWL
