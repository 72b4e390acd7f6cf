// The data windows: the pane and its window in one object. The window side forwards its
// messages to the pane and makes the scroll bar, zoom control and control bars as children of
// its own parent. All data windows of a thread share one keyboard hook: with the pointer over
// one, Ctrl shows the size-all cursor.
#pragma once

#include "platform/owl/Region.h"
#include "platform/owl/Window.h"
#include "traceplot/PreviewDataPane.h"

#include <memory>
#include <vector>

namespace DrevikDraw {

class DataWinBase : public OWL::TWindow
{
public:
    // Commands of the arrow keys: a line or a page left or right.
    enum : int { kLineLeft = 16802, kLineRight = 16803, kPageLeft = 16804, kPageRight = 16805 };

    explicit DataWinBase(OWL::TWindow* parent);
    ~DataWinBase() override;

    // The hook of the live data windows; null when there is none.
    static HHOOK GetKeyboardHook();
    // Whether the pointer is over a data window.
    static bool IsPointerOverDataWin();
    // Removes the hook whatever windows remain (the module is unloading).
    static void RemoveKeyboardHook();

    virtual std::unique_ptr<ScrollBar> MakeScrollBar(DataPane* owner);
    virtual std::unique_ptr<ZoomControl> MakeZoomControl(DataPane* owner, LONG flags);
    virtual bool PlaceWindow(int x, int y, int width, int height, bool redraw);
    virtual int ScrollContents(int dx, const OWL::TRect& rect);
    virtual void InvalidateAll(bool erase);
    virtual void InvalidateArea(const OWL::TRect& rect, bool erase);

    OWL::TResult WindowProc(OWL::TMsgId msg, OWL::TParam1 p1, OWL::TParam2 p2) override;

protected:
    virtual void EvMove(const POINT&) {}
    virtual void EvSize(UINT, const SIZE&) {}
    virtual void EvPaint() = 0;
    virtual void EvLButtonDown(UINT, POINT) {}
    virtual void EvLButtonDblClk(UINT, POINT) {}
    virtual void EvLButtonUp(UINT, POINT) { ::SetFocus(GetHandle()); }
    virtual void EvRButtonDown(UINT, POINT) {}
    virtual void EvRButtonUp(UINT, POINT) {}
    virtual void EvTimer(UINT_PTR) {}
    virtual bool EvMouseWheel(UINT, int, POINT) { return false; }
    virtual void EvMouseMove(UINT, POINT);
    virtual void EvMouseLeave();
    // True when the cursor was set.
    virtual bool EvSetCursor(HWND window, UINT hitTest, UINT message);
    // WM_NOTIFY; its answer is always 0.
    virtual void EvNotify(WPARAM, LPARAM) {}

    // Moves this window behind the controls just made among its parent's children, so that
    // the parent deletes it, and its pane the controls, before it reaches them.
    void KeepControlsAfterThis() { MoveToLastChild(); }

private:
    static LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) noexcept;
};

template <class Pane> class DataWin;

template <> class DataWin<PreviewDataPane> : public DataWinBase, public PreviewDataPane
{
public:
    DataWin(OWL::TWindow* parent, IUnknown* provider);
    ~DataWin() override;

    using OWL::TWindow::HandleMessage;
    void SetupWindow() override;
    void CleanupWindow() override;
    OWL::TResult EvCommand(UINT id, HWND control, UINT notifyCode) override;

    // The pane's window services.
    bool KillTimer(UINT_PTR id) override { return OWL::TWindow::KillTimer(id); }
    void InvalidateRect(const OWL::TRect& rect, bool erase) override { InvalidateArea(rect, erase); }
    void InvalidateWindow(bool erase) override { InvalidateAll(erase); }
    void ScrollWindow(int dx, const OWL::TRect& rect) override { ScrollContents(dx, rect); }
    bool IsWindowEnabled(int) override { return GetHandle() && ::IsWindowEnabled(GetHandle()); }
    void CreateScrollBar(std::unique_ptr<ScrollBar>& bar, DataPane* pane) override;
    void CreateZoomControl(std::unique_ptr<ZoomControl>& control, DataPane* pane, LONG options) override;
    void MoveWindow(int x, int y, int width, int height, bool repaint) override
    {
        PlaceWindow(x, y, width, height, repaint);
    }
    void UpdateWindow() override
    {
        if (GetHandle())
            ::UpdateWindow(GetHandle());
    }

protected:
    void EvMove(const POINT& point) override;
    void EvSize(UINT type, const SIZE& size) override;
    void EvPaint() override;
    void EvLButtonDown(UINT keys, POINT point) override { PreviewDataPane::OnLButtonDown(keys, point); }
    void EvLButtonDblClk(UINT keys, POINT point) override { PreviewDataPane::OnLButtonDblClk(keys, point); }
    void EvLButtonUp(UINT keys, POINT point) override;
    void EvRButtonDown(UINT keys, POINT point) override { PreviewDataPane::OnRButtonDown(keys, point); }
    void EvRButtonUp(UINT keys, POINT point) override { PreviewDataPane::OnRButtonUp(keys, point); }
    void EvTimer(UINT_PTR id) override { PreviewDataPane::OnTimer(id); }
    bool EvMouseWheel(UINT keys, int delta, POINT point) override;
    void EvMouseMove(UINT keys, POINT point) override;
    void EvMouseLeave() override;
    bool EvSetCursor(HWND window, UINT hitTest, UINT message) override;
    // Offered to the pane's interactive objects.
    void EvNotify(WPARAM a, LPARAM b) override { PreviewDataPane::OnNotify(a, b); }

    // The update region of the last WM_PAINT, kept for the next.
    HRGN GetUpdateRegion() const { return mUpdateRegion; }

private:
    OWL::TRegion mUpdateRegion;
    int mUpdateRegionResult = ERROR;
    int32_t mLeaveTracking = 0;
};

class PreviewDataWin : public DataWin<PreviewDataPane>
{
public:
    using DataWin::DataWin;

    void CreatePreviewControl(std::unique_ptr<PreviewControl>& bar, DataPane* pane, LONG options) override;
    void CreateTraceControl(std::unique_ptr<PreviewControl>& bar, DataPane* pane, ULONG flags) override;
};

class PreviewDataWinWButtons : public PreviewDataWin
{
public:
    PreviewDataWinWButtons(OWL::TWindow* parent, IUnknown* provider);
    ~PreviewDataWinWButtons() override;

    void CreateTraceControl(std::unique_ptr<PreviewControl>& bar, DataPane* pane, ULONG flags) override;

    // Keeps the drawer; a trace of the second axis is hidden while show-all is off.
    HRESULT AddDrawer(int lane, ULONG type, IDrevikRecordDrawer* drawer);
    void RemoveAllDrawers();
    void OnShowAllTraces(bool show);
    bool IsShowingAll() const { return mShowAll; }
    size_t GetItemCount() const { return mItems.size(); }

private:
    struct TraceDrawerItem
    {
        int32_t lane;
        int32_t type;
        ComRef<IDrevikRecordDrawer> drawer;
        bool flagged;
    };
    void RebuildDrawers();
    bool AnyFlagged() const;

    std::vector<TraceDrawerItem> mItems;
    bool mShowAll = true;
};

} // namespace DrevikDraw
