#pragma once
// A window that holds gadgets, tiles them in a row or a column, paints them and hands them the
// mouse. It owns the gadgets inserted into it and deletes them when it goes.
//
// Command states: IdleAction asks every gadget for its command's state (CommandEnable); the
// enablers come to this window as WM_COMMAND_ENABLE and go on to the parent, which handles
// the commands. IdleActionAll runs it for every gadget window of the thread, when a loop goes
// idle (a modal loop tells its owner with WM_ENTERIDLE).
//
// Tooltips: the window keeps a tooltip control with one tool per gadget; a tool's text is
// asked for when it shows, through a TTooltipEnabler sent to this window.
#include "platform/owl/Font.h"
#include "platform/owl/Gadget.h"
#include "platform/owl/UniqueHandle.h"
#include "platform/owl/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace OWL {

class TGadgetWindow : public TWindow
{
public:
    enum TTileDirection { Horizontal, Vertical };
    enum TPlacement { Before, After };
    // Bits of the flat style.
    enum : unsigned { FlatStandard = 0x1 };

    // The window takes the font (the gadget window font when null).
    explicit TGadgetWindow(TWindow* parent = nullptr, TTileDirection direction = Horizontal,
                           TFont* font = nullptr, TModule* module = nullptr);
    ~TGadgetWindow() override;

    // The window takes the gadget; sibling null puts it at the end (After) or the start.
    void Insert(TGadget& gadget, TPlacement placement = After, TGadget* sibling = nullptr);
    // Gives the gadget back to the caller.
    TGadget* Remove(TGadget& gadget);
    const std::vector<TGadget*>& GetGadgets() const { return Gadgets; }
    TGadget* GadgetWithId(int id) const;
    // point in window coordinates; null where no visible gadget is.
    TGadget* GadgetFromPoint(const TPoint& point) const;
    // The gadget the mouse is over, as the last mouse move found it.
    TGadget* GetGadgetAtMouse() const { return AtMouse; }

    const TFont& GetFont() const { return *Font; }
    TTileDirection GetDirection() const { return Direction; }
    unsigned GetFlatStyle() const { return FlatStyle; }
    void SetFlatStyle(unsigned style) { FlatStyle = style; }
    void SetMargins(const TGadget::TMargins& margins) { Margins = margins; }
    void SetShrinkWrap(bool width, bool height)
    {
        ShrinkWrapWidth = width;
        ShrinkWrapHeight = height;
    }

    // The size that holds every gadget in the shrink-wrapped directions.
    virtual void GetDesiredSize(TSize& size);
    // Tiles the gadgets at their desired sizes, sizes the window where it shrink-wraps, repaints.
    virtual void LayoutSession();
    // Places the gadgets at their desired sizes; wide-as-possible gadgets share the free width.
    void TileGadgets();
    // The tooltip control, made with the window; null before.
    HWND GetTooltip() const { return Tooltip; }
    virtual void GadgetChangedSize(TGadget& gadget);
    virtual bool IdleAction(long idleCount);
    static void IdleActionAll(long idleCount);

    // While a gadget holds the capture, the mouse messages go to it.
    void GadgetSetCapture(TGadget& gadget);
    void GadgetReleaseCapture(TGadget& gadget);
    // The gadget's click: its id as a command to this window, which passes the commands that it
    // does not handle on to its parent.
    void GadgetCommand(TGadget& gadget);
    TResult EvCommand(UINT id, HWND hWndCtl, UINT notifyCode) override;

    void SetupWindow() override;
    void Paint(TDC& dc, bool erase, TRect& rect) override;
    LPCWSTR GetClassName() override;

protected:
    void EvMouseMove(UINT modKeys, const TPoint& point);
    void EvLButtonDown(UINT modKeys, const TPoint& point);
    void EvLButtonUp(UINT modKeys, const TPoint& point);
    void EvRButtonDown(UINT modKeys, const TPoint& point);
    void EvRButtonUp(UINT modKeys, const TPoint& point);
    TResult EvSysColorChange(TParam1, TParam2);
    // Own entries first; the rest are the parent's commands.
    void EvCommandEnable(TCommandEnabler& ce) override;
    void EvSize(UINT sizeType, const TSize& size);
    TResult EvNotify(TParam1 p1, TParam2 p2);
    // Forgets the gadget under the mouse (the mouse left the window).
    void ClearGadgetAtMouse() { AtMouse = nullptr; }

private:
    // The gadget that takes a mouse message at point, and the point in its coordinates.
    TGadget* MouseTarget(const TPoint& point, TPoint& relative) const;
    void RouteButton(void (TGadget::*handler)(UINT, const TPoint&), bool press, UINT modKeys,
                     const TPoint& point);

    // Keeps the tooltip's tools on the gadgets.
    void AddTool(TGadget& gadget);
    void UpdateTools();

    std::unique_ptr<TFont> Font;
    HWND Tooltip = nullptr;
    std::wstring TooltipText;
    std::vector<TGadget*> Gadgets;
    TGadget* AtMouse = nullptr;
    TGadget* Capture = nullptr;
    TCaptureHandle MouseCapture; // the window's, while a gadget has it
    TGadget::TMargins Margins;
    TTileDirection Direction;
    unsigned FlatStyle = 0;
    bool ShrinkWrapWidth = false;
    bool ShrinkWrapHeight = true;

    DECLARE_RESPONSE_TABLE(TGadgetWindow);
};

} // namespace OWL
