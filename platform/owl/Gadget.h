#pragma once
// A gadget: a light-weight part of a gadget window (a toolbar button, a separator) that has no
// window of its own. The gadget window lays its gadgets out, paints them with the device
// context's origin at the gadget's top left, and hands them the mouse in gadget coordinates.
#include "platform/owl/DC.h"
#include "platform/owl/Rect.h"

#include <windows.h>

namespace OWL {

class TGadgetWindow;

class TGadget
{
public:
    enum TBorderStyle { None, Plain, Raised, Recessed, Embossed };

    struct TBorders
    {
        int Left = 0;
        int Top = 0;
        int Right = 0;
        int Bottom = 0;
    };
    using TMargins = TBorders;

    // Flag bits of derived gadgets, kept here for them.
    enum : unsigned {
        // Recorded when a button gadget was made glyph first; nothing reads it.
        FlagGlyphFirst = 0x08,
        // The command enabler's text leaves the gadget's text as it is.
        FlagKeepText = 0x10,
    };

    explicit TGadget(int id = 0, TBorderStyle borderStyle = None);
    // Leaves its window first when it is still in one.
    virtual ~TGadget();

    TGadget(const TGadget&) = delete;
    TGadget& operator=(const TGadget&) = delete;

    int GetId() const { return Id; }
    TGadgetWindow* GetGadgetWindow() const { return Window; }
    const TRect& GetBounds() const { return Bounds; }
    bool GetEnabled() const { return Enabled; }
    bool IsVisible() const { return Visible; }
    void SetVisible(bool visible) { Visible = visible; }
    // Set while the mouse is over the gadget (between MouseEnter and MouseLeave).
    bool IsMouseIn() const { return MouseIn; }
    unsigned GetFlags() const { return Flags; }
    void SetFlag(unsigned flag) { Flags |= flag; }
    void ClearFlag(unsigned flag) { Flags &= ~flag; }

    void SetShrinkWrap(bool width, bool height)
    {
        ShrinkWrapWidth = width;
        ShrinkWrapHeight = height;
    }
    bool GetShrinkWrapWidth() const { return ShrinkWrapWidth; }
    // A wide-as-possible gadget also gets the width that the window's other gadgets leave free.
    void SetWideAsPossible(bool wide = true) { WideAsPossible = wide; }
    bool GetWideAsPossible() const { return WideAsPossible; }
    // Keeps the top left corner.
    void SetSize(const TSize& size)
    {
        SetBounds(TRect(Bounds.left, Bounds.top, Bounds.left + size.cx, Bounds.top + size.cy));
    }
    bool GetShrinkWrapHeight() const { return ShrinkWrapHeight; }
    void SetBorders(const TBorders& borders) { Borders = borders; }
    const TBorders& GetBorders() const { return Borders; }
    void SetMargins(const TMargins& margins) { Margins = margins; }
    const TMargins& GetMargins() const { return Margins; }

    // The rectangle inside the borders and margins, in gadget coordinates.
    TRect GetInnerRect() const;

    // In gadget coordinates; nothing while the gadget has no window handle.
    void Invalidate(bool erase = true);
    void InvalidateRect(const TRect& rect, bool erase = true);
    void Update();

    virtual void SetEnabled(bool enabled);
    // Shrink-wrapped dimensions: borders and margins; the others: the current bounds.
    virtual void GetDesiredSize(TSize& size);
    // In window coordinates.
    virtual void SetBounds(const TRect& bounds);
    // Idle time of the window's loop; true to be called again.
    virtual bool IdleAction(long idleCount);
    // Asks the gadget's window for the command's state.
    virtual void CommandEnable();
    virtual void SysColorChange();
    // The gadget window made its handle (or the gadget came into a window that has one).
    virtual void Created();
    virtual void Inserted();
    virtual void Moved();
    virtual void Removed();
    // point in gadget coordinates.
    virtual bool PtIn(const TPoint& point);
    virtual void Paint(TDC& dc);
    virtual void PaintBorder(TDC& dc);
    virtual void MouseEnter(UINT modKeys, const TPoint& point);
    virtual void MouseMove(UINT modKeys, const TPoint& point);
    virtual void MouseLeave(UINT modKeys, const TPoint& point);
    virtual void LButtonDown(UINT modKeys, const TPoint& point);
    virtual void RButtonDown(UINT modKeys, const TPoint& point);
    virtual void LButtonUp(UINT modKeys, const TPoint& point);
    virtual void RButtonUp(UINT modKeys, const TPoint& point);

protected:
    TGadgetWindow* Window = nullptr;
    TRect Bounds;
    TBorderStyle BorderStyle;
    TBorders Borders;
    TMargins Margins;
    int Id;
    unsigned Flags = 0;
    bool Enabled = true;
    bool Visible = true;
    bool MouseIn = false;
    bool ShrinkWrapWidth = true;
    bool ShrinkWrapHeight = true;
    bool WideAsPossible = false;

private:
    friend class TGadgetWindow;
};

} // namespace OWL
