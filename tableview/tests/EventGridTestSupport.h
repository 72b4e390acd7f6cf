// A shown EventGridControl for the input tests: a fake data manager with styles per cell, a
// recording action handler and observer, modifier keys and the mouse button set by the test,
// and mouse and key messages sent to the grid's windows.
#pragma once

#include "host/com/ComObject.h"
#include "tableview/EventGridControl.h"
#include "tableview/GridColumn.h"
#include "tableview/GridPane.h"
#include "tableview/GridSelection.h"
#include "tableview/GridTitleBar.h"
#include "tableview/RowNumbersPane.h"
#include "tableview/tests/FakeTableClient.h"

#include "platform/hostapi/ComRef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace event_grid_test {

// What reached the action handler, one line per call.
class RecordingActions : public ITableUserActionHandler
{
public:
    struct Call
    {
        std::string what;
        LONG flags;
        ULONGLONG cell;
        std::vector<SelectionColumnRange> records;
        LONG kind;
        LONG index;
        std::wstring text;
    };

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid != IID_IUnknown && iid != IID_ITableUserActionHandler)
            return *out = nullptr, E_NOINTERFACE;
        *out = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE OnSelectionChanged(LONG flags, const SelectionColumnRange* records,
                                                 LONG count) override
    {
        calls.push_back(
            {"selection", flags, 0, std::vector<SelectionColumnRange>(records, records + count), 0, 0});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnCellAction(LONG flags, ULONGLONG cell) override
    {
        calls.push_back({"action", flags, cell, {}, 0, 0});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnCellEdited(LONG flags, ULONGLONG cell, IAutoKVTString* text) override
    {
        calls.push_back({"edited", flags, cell, {}, 0, 0, text ? KVT::String(text).ToWString() : L"?"});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnCellCommand(LONG flags, LONG kind, ULONGLONG cell, LONG index) override
    {
        calls.push_back({"command", flags, cell, {}, kind, index});
        return allowClear;
    }
    HRESULT STDMETHODCALLTYPE OnShowLatestRowToggled(LONG flags, VARIANT_BOOL state) override
    {
        calls.push_back({"toggled", flags, 0, {}, state, 0});
        return S_OK;
    }

    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> kinds;
        for (const Call& call : calls)
            kinds.push_back(call.what);
        return kinds;
    }

    std::vector<Call> calls;
    // A nonzero answer allows a clear.
    HRESULT allowClear = S_FALSE;
};

// The grid's notifications with their two payload values (the second only where there is one).
class RecordingObserver : public Host::ComObject<IObserver>
{
public:
    struct Event
    {
        unsigned long id;
        int32_t first;
        int32_t second;
    };

    void* FindInterface(REFIID iid) override
    {
        return iid == IID_IUnknown || iid == IID_IObserver ? static_cast<IObserver*>(this) : nullptr;
    }
    HRESULT STDMETHODCALLTYPE RegisterWith(ISubject*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnNotify(ISubject*, unsigned long id, ULONG_PTR, void* payload) override
    {
        const auto* values = static_cast<const int32_t*>(payload);
        const bool two = id == TVF_Grid::kGridColumnWidthChanged || id == TVF_Grid::kGridColumnMoved;
        events.push_back({id, values[0], two ? values[1] : 0});
        return S_OK;
    }
    int Count(unsigned long id) const
    {
        int n = 0;
        for (const Event& event : events)
            n += event.id == id ? 1 : 0;
        return n;
    }

    std::vector<Event> events;
};

class TestEventGrid : public TVF_Grid::EventGridControl
{
public:
    explicit TestEventGrid(OWL::TModule* module = nullptr) : EventGridControl(nullptr, module)
    {
        Attr.Style = WS_POPUP | WS_CLIPCHILDREN;
        // Away from the corner where the other test programs put their windows.
        Attr.X = 760;
        Attr.Y = 560;
    }
    UINT GetMouseModifiers() const override { return modifiers; }
    bool IsPrimaryButtonDown() const override { return primaryDown; }
    // Counted and followed here, not done: the focus would activate the test's window and take
    // the focus from the other test programs that run at the same time on the display. An editor
    // that held this focus is told that it lost it, as the system would tell it.
    void FocusCellArea() override
    {
        ++focusRequests;
        MoveFocus(GetPane().GetHandle());
    }
    void FocusEditor(HWND editor) override { MoveFocus(editor); }
    void MoveFocus(HWND to)
    {
        const HWND from = focus;
        focus = to;
        if (from && from != to && from != GetPane().GetHandle() && ::IsWindow(from))
            ::SendMessageW(from, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
    }

    UINT modifiers = 0;
    bool primaryDown = false;
    int focusRequests = 0;
    HWND focus = nullptr;
};

inline LPARAM At(int x, int y)
{
    return MAKELPARAM(x, y);
}

inline ULONGLONG Cell(int row, int column)
{
    return MakeTableCell(static_cast<uint32_t>(column), static_cast<uint32_t>(row));
}

// A grid of rows x columns (each columnWidth wide, ids 0...) whose cell area is cellWidth x
// cellHeight, with rows 16 pixels high, row numbers 30 wide and a data manager that reports
// data columns.
class EventGridFixture : public testing::Test
{
protected:
    void MakeGrid(int rows, int columns, int columnWidth = 40, int cellWidth = 300, int cellHeight = 80)
    {
        grid.SetDataManager(&data);
        grid.SetActionHandler(&actions);
        grid.SetHScrollAllowed(false);
        grid.SetColumnResize(true);
        grid.SetRowNumberWidth(30);
        grid.Attr.W = cellWidth + 30 + 1;
        grid.Attr.H = cellHeight + grid.GetHeaderFontHeight() + 4;
        grid.CreateSelection();
        ASSERT_TRUE(grid.Create());
        for (int i = 0; i < columns; ++i)
            grid.AddColumn(new TVF_Grid::UniformGridColumn(
                grid, i, std::to_wstring(i + 1).insert(0, L"Col ").c_str(), columnWidth));
        grid.SetColumnLimit({columns + 1, 1});
        grid.SetRowCount({rows + 1, 1});
        grid.ShowWindow(SW_SHOWNOACTIVATE);
        ASSERT_EQ(S_OK, static_cast<ISubject*>(&grid)->Attach(observer.Get()));
    }
    void TearDown() override
    {
        if (observer)
            static_cast<ISubject*>(&grid)->Detach(observer.Get());
    }

    TVF_Grid::GridPane& Pane() { return grid.GetPane(); }
    HWND PaneWindow() { return grid.GetPane().GetHandle(); }
    HWND TitleWindow() { return grid.GetTitleBar().GetHandle(); }
    HWND RowNumbersWindow() { return grid.GetRowNumbers().GetHandle(); }
    // A click in the cell area on the cell (relative row, column index).
    void ClickCell(int row, int column)
    {
        const int x = Pane().GetColumn(column)->x - Pane().GetHOffset() + 5;
        const int y = row * Pane().GetRowHeight() - Pane().GetVOffset() + 5;
        ::SendMessageW(PaneWindow(), WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
        ::SendMessageW(PaneWindow(), WM_LBUTTONUP, 0, At(x, y));
    }
    void ClickTitle(int column)
    {
        const int x = Pane().GetColumn(column)->x - Pane().GetHOffset() + 5;
        ::SendMessageW(TitleWindow(), WM_LBUTTONDOWN, MK_LBUTTON, At(x, 5));
        ::SendMessageW(TitleWindow(), WM_LBUTTONUP, 0, At(x, 5));
    }
    void Key(UINT key) { ::SendMessageW(PaneWindow(), WM_KEYDOWN, key, 1); }

    table_test::FakeTableClient data;
    RecordingActions actions;
    ComRef<RecordingObserver> observer = ComRef<RecordingObserver>::Adopt(new RecordingObserver);
    TestEventGrid grid;
};

} // namespace event_grid_test
