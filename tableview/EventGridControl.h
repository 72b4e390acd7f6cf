// The concrete grid: a GridControl that is also a subject, through which it tells its observers
// (the table view window) about clicks, horizontal scrolling, column widths and column moves,
// and that forwards edits, menu choices, clears and keys to the client's action handler.
#pragma once

#include "tableview/GridControl.h"

#include "base/CComObjectRoot.h"
#include "hostclient/HUXSubject.h"

#include <functional>
#include <utility>

namespace TVF_Grid {

// Notifications of the grid, the four the host's observers know; payloads are signed 32-bit
// values. A row-number width goes only to the window that holds the grid (SetRowNumberWidthListener):
// no id of the host's range is the module's to make up.
inline constexpr unsigned long kGridColumnWidthChanged = 0x80140007; // column, width
inline constexpr unsigned long kGridColumnMoved = 0x8014000A;        // from column, to column
inline constexpr unsigned long kGridFirstColumnChanged = 0x8014000B; // column
inline constexpr unsigned long kGridClicked = 0x8014000D;            // a zero

// The codes ClearCell passes on for the cells of a cleared block: its only cell, its first,
// its last, and every other.
inline constexpr int32_t kClearOnlyCell = 1;
inline constexpr int32_t kClearFirstCell = 10;
inline constexpr int32_t kClearLastCell = 12;
inline constexpr int32_t kClearInnerCell = 8;

class EventGridControl : public GridControl, public KVT::CComObjectRoot, public HUXSubject
{
public:
    explicit EventGridControl(OWL::TWindow* parent, OWL::TModule* module = nullptr);
    ~EventGridControl() override;

    // IUnknown: the parent window owns the grid.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    void OnFirstColumnChanged(const GridCoord& column) override;
    void OnColumnWidthChanged(const GridCoord& column, int32_t width) override;
    void OnColumnMoved(const GridCoord& from, const GridCoord& to) override;
    void OnClicked() override;
    void CommitCellText(const GridCell& cell, const KVT::String& text) override;
    void OnMenuChoice(int32_t kind, const GridCell& cell, int32_t index) override;
    void ClearCell(int32_t code, const GridCell& cell) override;
    bool OnKeyDown(UINT key, UINT repeatCount, UINT flags) override;
    void OnRowNumberWidthChanged(int32_t width) override;

    const GridCoord& GetLastFirstColumn() const { return mLastFirstColumn; }
    // Called with the new width when the row numbers widened the grid.
    void SetRowNumberWidthListener(std::function<void(int32_t)> listener)
    {
        mRowNumberWidthListener = std::move(listener);
    }

private:
    // The arrow keys, Tab and Enter: the next cell by step rows or columns, or with Shift the
    // block grown by one; the grid scrolls it into view.
    void MoveSelection(bool rows, int32_t step, bool shift);
    // The selection's cursor, or the block's start cell while the cursor is unset.
    GridCell KeyCursor() const;

    // The steps of OnKeyDown.
    // A key with nothing to act on: the side arrows without columns, the moving and paging
    // keys without rows.
    bool HasNothingForKey(UINT key);
    // While a cell is edited: Tab, Enter and Esc go to its editor (true); other keys are the
    // editor's own.
    bool PassKeyToEditor(UINT key);
    // Backspace and Delete: every cell of a valid block, each with the code of its place.
    void ClearSelectedCells();
    // Page Up, Page Down, End and Home scroll the rows; with Shift they stretch the block.
    void ScrollByPageKey(UINT key, bool shift);
    // Any other key typed on a single editable cell opens its editor with that key.
    void StartEditByKey(UINT key);

    GridCoord mLastFirstColumn;
    std::function<void(int32_t)> mRowNumberWidthListener;
};

} // namespace TVF_Grid
