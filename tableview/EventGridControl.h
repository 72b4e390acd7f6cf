// The concrete grid: a GridControl that is also a subject, through which it tells its observers
// (the table view window) about clicks, horizontal scrolling, column widths and column moves,
// and that forwards edits, menu choices, clears and keys to the client's action handler.
#pragma once

#include "tableview/GridControl.h"

#include "base/CComObjectRoot.h"
#include "hostclient/HUXSubject.h"

namespace TVF_Grid {

// Notifications of the grid; payloads are signed 32-bit values.
inline constexpr unsigned long kGridColumnWidthChanged = 0x80140007;    // column, width
inline constexpr unsigned long kGridColumnMoved = 0x8014000A;           // from column, to column
inline constexpr unsigned long kGridFirstColumnChanged = 0x8014000B;    // column
inline constexpr unsigned long kGridClicked = 0x8014000D;               // a zero
inline constexpr unsigned long kGridRowNumberWidthChanged = 0x8014000E; // width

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

private:
    // The arrow keys, Tab and Enter: the next cell by step rows or columns, or with Shift the
    // block grown by one; the grid scrolls it into view.
    void MoveSelection(bool rows, int32_t step, bool shift);
    // The selection's cursor, or the block's start cell while the cursor is unset.
    GridCell KeyCursor() const;

    GridCoord mLastFirstColumn;
};

} // namespace TVF_Grid
