// What a child pane asks of the data pane that holds it: drawing modes, the view's place in
// the pixel space, the window it draws in and the pane's services.
#pragma once

#include "platform/hostapi/IDragScale.h"
#include "platform/hostapi/IRecordDataPixMap.h"
#include "platform/hostapi/ISubject.h"
#include "platform/owl/Rect.h"
#include "platform/owl/UniqueHandle.h"
#include "platform/hostapi/IDrevikRecordDrawer.h"
#include "traceplot/IDrawerDataPane.h"

namespace DrevikDraw {

// Style word bits of a data pane: the short units form, and a pane made for printing.
inline constexpr ULONG kOwnerStyleShortUnits = 0x80000000u;
inline constexpr ULONG kOwnerStylePrintPane = 0x00800000u;
// Lane flags of a data pane: the axis-1 control is switched off between records.
inline constexpr ULONG kOwnerLaneAxis1OffBetween = 0x08000000u;

class ChildPaneOwner
{
public:
    // The services handed to drawers (null when the owner has none).
    virtual IDrawerDataPane* GetDrawerDataPane() = 0;
    // The record pixel map, without a reference (null without a data source).
    virtual IRecordDataPixMap* GetPixMap() = 0;
    // Layers may be drawn into off-screen bitmaps.
    virtual bool UseOffscreen() = 0;
    virtual bool IsSampling() = 0;
    virtual bool IsAutoShowLatest() = 0;
    virtual bool IsFollowingLatest() = 0;
    // The write head of the sweep display, from the left of the data area.
    virtual int GetSweepX() = 0;
    // The pixel position at the right edge of the view.
    virtual LONGLONG GetRightEdge() = 0;
    virtual int GetWidth() = 0;
    virtual int GetBorderWidth() = 0;
    virtual int GetLaneGap() = 0;
    // The pane draws for a printer (its print style).
    virtual bool IsPrintStyle() = 0;
    virtual double GetPixelsPerMmX(HDC dc) = 0;
    // A colour adapted to the background.
    virtual COLORREF AdjustColour(COLORREF colour) = 0;
    // The window the panes draw in.
    virtual void InvalidateRect(const OWL::TRect& rect, bool erase) = 0;
    virtual void ScrollWindow(int dx, const OWL::TRect& rect) = 0;
    // The pane prints now, into its printing context's DC (null when it does not print).
    virtual bool IsPrinting() { return false; }
    virtual HDC GetPrintDC() { return nullptr; }
    // The time scale numbers the records.
    virtual bool ShowsRecordNumbers() { return true; }

    // What the channel lanes ask of their data pane about their value axes.
    // The pane's style word (kOwnerStyle... bits).
    virtual ULONG GetStyleFlags() { return 0; }
    // The pane's lane flags (kOwnerLane... bits).
    virtual ULONG GetLaneFlags() { return 0; }
    // A lane's axis control is being dragged (true) or let go.
    virtual void SetAxisDragging(bool, int, int) {}
    // The user changed a lane's axis through its windowed control.
    virtual void NotifyAxisChanged(int, int, int, IDragScale*) {}
    // The channel key a lane stands for (the lane-to-channel policy).
    virtual LONGLONG GetLaneChannelKey(int) { return kDrawerNoChannel; }
    // The pane's own handler of axis commands: true when it took the command.
    virtual bool HandleAxisCommand(LONGLONG, int) { return false; }
    // The lane's axis control that drawers scale with, with a reference (null when none).
    virtual IUnknown* GetLaneAxisControl(int, int) { return nullptr; }
    // The subject that tells the document's observers, without a reference (null when none).
    virtual ISubject* GetSubject() { return nullptr; }
    // The pixel positions [first, last] that the view shows.
    virtual HRESULT GetVisiblePositionRange(LONGLONG*, LONGLONG*) { return E_FAIL; }
    // The pane's lock, taken while its lanes rescale their drawers (null: none).
    virtual CRITICAL_SECTION* GetLock() { return nullptr; }
    // Applies what is waiting to be redrawn; false when nothing was.
    virtual bool FlushPendingUpdates() { return false; }
    // Tells the pane's interactive objects that an axis scale changed.
    virtual void OnAxisScaleChanged() {}

protected:
    ~ChildPaneOwner() = default;
};

// Holds the owner's lock for a scope, also when what it guards throws.
class OwnerLock
{
public:
    explicit OwnerLock(ChildPaneOwner* owner) : mHeld(OWL::EnterSection(owner ? owner->GetLock() : nullptr))
    {
    }
    OwnerLock(const OwnerLock&) = delete;
    OwnerLock& operator=(const OwnerLock&) = delete;

private:
    OWL::TEnteredSection mHeld;
};

} // namespace DrevikDraw
