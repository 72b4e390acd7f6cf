// Selection and input of the grid: clicks, Shift- and Ctrl-clicks, title clicks, whole-row
// mode, keys, and the drag that scrolls the rows, all sent as window messages.
#include "tableview/tests/EventGridTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>

namespace {

using event_grid_test::At;
using event_grid_test::Cell;
using event_grid_test::EventGridFixture;
using event_grid_test::RecordingActions;
using TVF_Grid::CellBlock;
using TVF_Grid::GridControl;

using GridInput = EventGridFixture;

// The records of a selection call as (column, first row, end row).
std::vector<std::array<ULONG, 3>> Records(const RecordingActions::Call& call)
{
    std::vector<std::array<ULONG, 3>> out;
    for (const SelectionColumnRange& r : call.records)
        out.push_back({r.column, r.firstRow, r.endRow});
    return out;
}

CellBlock Block(int rowStart, int rowEnd, int columnStart, int columnEnd)
{
    return {{rowStart, 1}, {rowEnd, 1}, {columnStart, 1}, {columnEnd, 1}};
}

// Holds a modifier key (and its left-hand key) down for GetKeyState while it lives.
class ModifierDown
{
public:
    ModifierDown(int key, int leftKey)
    {
        ::GetKeyboardState(mSaved);
        BYTE keys[256];
        std::copy(std::begin(mSaved), std::end(mSaved), keys);
        keys[key] = keys[leftKey] = 0x80;
        ::SetKeyboardState(keys);
    }
    ~ModifierDown() { ::SetKeyboardState(mSaved); }

private:
    BYTE mSaved[256];
};

struct ShiftDown : ModifierDown
{
    ShiftDown() : ModifierDown(VK_SHIFT, VK_LSHIFT) {}
};

struct CtrlDown : ModifierDown
{
    CtrlDown() : ModifierDown(VK_CONTROL, VK_LCONTROL) {}
};

TEST_F(GridInput, AClickSelectsOnThePressAndActsOnTheRelease)
{
    MakeGrid(10, 4);
    ::SendMessageW(PaneWindow(), WM_LBUTTONDOWN, MK_LBUTTON, At(45, 20)); // row 1, column 1
    EXPECT_EQ(1, grid.focusRequests);
    ASSERT_EQ(std::vector<std::string>{"selection"}, actions.Kinds());
    EXPECT_EQ(kTableMainGrid | 1, actions.calls[0].flags);
    EXPECT_EQ((std::vector<std::array<ULONG, 3>>{{2, 2, 3}}), Records(actions.calls[0]));
    ::SendMessageW(PaneWindow(), WM_LBUTTONUP, 0, At(45, 20));
    ASSERT_EQ((std::vector<std::string>{"selection", "action"}), actions.Kinds());
    EXPECT_EQ(kTableMainGrid | 1, actions.calls[1].flags);
    EXPECT_EQ(Cell(2, 2), actions.calls[1].cell);

    // The same cell again: only the action.
    actions.calls.clear();
    ClickCell(1, 1);
    EXPECT_EQ(std::vector<std::string>{"action"}, actions.Kinds());
    // Outside the cells the selection goes.
    actions.calls.clear();
    ::SendMessageW(PaneWindow(), WM_LBUTTONDOWN, MK_LBUTTON, At(250, 20));
    EXPECT_FALSE(grid.GetSelectionBlock().IsValid());
    ASSERT_EQ(std::vector<std::string>{"selection"}, actions.Kinds());
    EXPECT_EQ((std::vector<std::array<ULONG, 3>>{{0, 0, 0}}), Records(actions.calls[0]));
}

TEST_F(GridInput, RightAndDoubleClicksActWithTheirCodes)
{
    MakeGrid(10, 4);
    ::SendMessageW(PaneWindow(), WM_RBUTTONDOWN, MK_RBUTTON, At(45, 36)); // row 2, column 1
    ::SendMessageW(PaneWindow(), WM_RBUTTONUP, 0, At(45, 36));
    ASSERT_EQ((std::vector<std::string>{"selection", "action"}), actions.Kinds());
    EXPECT_EQ(kTableMainGrid | 4, actions.calls[1].flags);
    EXPECT_EQ(Cell(3, 2), actions.calls[1].cell);
    actions.calls.clear();
    ::SendMessageW(PaneWindow(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(90, 36)); // column 2
    ASSERT_FALSE(actions.calls.empty());
    EXPECT_EQ(kTableMainGrid | 2, actions.calls.back().flags);
    EXPECT_EQ(Cell(3, 3), actions.calls.back().cell);
    EXPECT_EQ(Block(3, 4, 3, 4), grid.GetSelectionBlock());
    // On the row numbers a double click selects the row; a row of several cells is reported
    // as a selection, not acted on.
    actions.calls.clear();
    ::SendMessageW(RowNumbersWindow(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(10, 5));
    EXPECT_EQ(std::vector<std::string>{"selection"}, actions.Kinds());
    EXPECT_EQ(Block(1, 2, 1, 5), grid.GetSelectionBlock());
    // Below the rows the selection goes.
    grid.SetRowCount({3, 1});
    ::SendMessageW(RowNumbersWindow(), WM_LBUTTONDOWN, MK_LBUTTON, At(10, 60));
    EXPECT_FALSE(grid.GetSelectionBlock().IsValid());
}

TEST_F(GridInput, ShiftAndCtrlClicksGrowTheBlock)
{
    MakeGrid(10, 4);
    ClickCell(1, 1);
    actions.calls.clear();
    grid.modifiers = GridControl::kShift;
    ClickCell(3, 2);
    EXPECT_EQ(Block(2, 5, 2, 4), grid.GetSelectionBlock());
    // The larger block is reported when the click completes, as one record per column.
    ASSERT_EQ(std::vector<std::string>{"selection"}, actions.Kinds());
    EXPECT_EQ((std::vector<std::array<ULONG, 3>>{{2, 2, 5}, {3, 2, 5}}), Records(actions.calls[0]));

    // Ctrl adds the bounding rectangle of the old block and the new cell.
    grid.modifiers = GridControl::kCtrl;
    ClickCell(0, 0);
    EXPECT_EQ(Block(1, 5, 1, 4), grid.GetSelectionBlock());
    // Shift extends from the cursor, which Ctrl moved to the new cell.
    grid.modifiers = GridControl::kShift;
    ClickCell(1, 3);
    EXPECT_EQ(Block(1, 3, 1, 5), grid.GetSelectionBlock());
}

TEST_F(GridInput, ATitleClickSelectsTheColumnAndActsOnTheTitleCell)
{
    MakeGrid(10, 4);
    ::SendMessageW(TitleWindow(), WM_LBUTTONDOWN, MK_LBUTTON, At(50, 5)); // column 1
    EXPECT_TRUE(actions.calls.empty());
    ::SendMessageW(TitleWindow(), WM_LBUTTONUP, 0, At(50, 5));
    ASSERT_EQ((std::vector<std::string>{"selection", "action"}), actions.Kinds());
    EXPECT_EQ((std::vector<std::array<ULONG, 3>>{{2, 1, 11}}), Records(actions.calls[0]));
    EXPECT_EQ(kTableMainGrid | 1, actions.calls[1].flags);
    EXPECT_EQ(Cell(0, 2), actions.calls[1].cell);

    // A double click on a title is the double-click action.
    actions.calls.clear();
    ::SendMessageW(TitleWindow(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(10, 5));
    ASSERT_FALSE(actions.calls.empty());
    EXPECT_EQ("action", actions.calls.back().what);
    EXPECT_EQ(kTableMainGrid | 2, actions.calls.back().flags);
    EXPECT_EQ(Cell(0, 1), actions.calls.back().cell);
}

TEST_F(GridInput, ATitleClickOnATableOfOneRowActsOnce)
{
    MakeGrid(1, 3);
    ClickTitle(2);
    int actionsSent = 0;
    for (const RecordingActions::Call& call : actions.calls)
        if (call.what == "action") {
            ++actionsSent;
            EXPECT_EQ(Cell(0, 3), call.cell);
        }
    EXPECT_EQ(1, actionsSent);
    EXPECT_EQ(Block(1, 2, 3, 4), grid.GetSelectionBlock());
}

TEST_F(GridInput, WholeRowModeSelectsRowsAndLeftAndRightOnlyScroll)
{
    grid.SetWholeRowSelection(true);
    MakeGrid(10, 12, 60);
    ClickCell(2, 1);
    EXPECT_EQ(Block(3, 4, 1, 13), grid.GetSelectionBlock());
    actions.calls.clear();
    Key(VK_RIGHT);
    EXPECT_EQ(Block(3, 4, 1, 13), grid.GetSelectionBlock());
    EXPECT_EQ(1, Pane().GetFirstColumn());
    Key(VK_LEFT);
    EXPECT_EQ(0, Pane().GetFirstColumn());
    EXPECT_TRUE(actions.calls.empty());

    // A title click leaves the block, reports it on the release and acts on the title.
    ClickTitle(2);
    EXPECT_EQ(Block(3, 4, 1, 13), grid.GetSelectionBlock());
    ASSERT_EQ((std::vector<std::string>{"selection", "action"}), actions.Kinds());
    EXPECT_EQ(Cell(0, 3), actions.calls[1].cell);

    // Down moves the whole row.
    Key(VK_DOWN);
    EXPECT_EQ(Block(4, 5, 1, 13), grid.GetSelectionBlock());
}

TEST_F(GridInput, EscClearsAndTellsOnlyWhenSomethingWasSelected)
{
    MakeGrid(10, 4);
    Key(VK_ESCAPE);
    EXPECT_TRUE(actions.calls.empty());
    ClickCell(2, 2);
    actions.calls.clear();
    Key(VK_ESCAPE);
    EXPECT_FALSE(grid.GetSelectionBlock().IsValid());
    ASSERT_EQ(std::vector<std::string>{"selection"}, actions.Kinds());
    EXPECT_EQ(kTableMainGrid, actions.calls[0].flags);
    EXPECT_EQ((std::vector<std::array<ULONG, 3>>{{0, 0, 0}}), Records(actions.calls[0]));
}

TEST_F(GridInput, DeleteClearsABlockRowByRow)
{
    MakeGrid(10, 4);
    grid.GetSelection().SetBlock(Block(2, 4, 2, 4));
    actions.calls.clear();
    actions.allowClear = S_FALSE; // nonzero: the clears are allowed
    Key(VK_DELETE);
    std::vector<LONG> codes;
    std::vector<ULONGLONG> cells;
    int edits = 0;
    for (const RecordingActions::Call& call : actions.calls) {
        if (call.what == "command") {
            EXPECT_EQ(1, call.kind);
            codes.push_back(call.flags);
            cells.push_back(call.cell);
        }
        edits += call.what == "edited" ? 1 : 0;
    }
    EXPECT_EQ((std::vector<LONG>{10, 8, 8, 12}), codes);
    EXPECT_EQ((std::vector<ULONGLONG>{Cell(2, 2), Cell(2, 3), Cell(3, 2), Cell(3, 3)}), cells);
    EXPECT_EQ(4, edits);

    // One cell has code 1; a refusing handler gets no edit.
    actions.calls.clear();
    actions.allowClear = S_OK;
    grid.GetSelection().SetBlock(Block(5, 6, 1, 2));
    actions.calls.clear();
    Key(VK_BACK);
    ASSERT_EQ(std::vector<std::string>{"command"}, actions.Kinds());
    EXPECT_EQ(1, actions.calls[0].flags);
}

// The page keys and End and Home scroll the rows and leave the selected cell where it is
// (Ctrl changes nothing); with Shift they stretch the block to the rows they scroll to.
TEST_F(GridInput, PageDownFromTheFirstTenOfAHundredRowsShowsRowTen)
{
    MakeGrid(100, 3, 40, 300, 160);
    ASSERT_EQ(10, Pane().GetVisibleRowCount());
    ClickCell(2, 1);
    const CellBlock selected = Block(3, 4, 2, 3);
    ASSERT_EQ(selected, grid.GetSelectionBlock());
    struct Step
    {
        UINT key;
        int firstRow;
    } const steps[] = {{VK_NEXT, 10}, {VK_PRIOR, 0}, {VK_END, 90}, {VK_HOME, 0}};
    for (const Step& step : steps) {
        Key(step.key);
        EXPECT_EQ(step.firstRow, Pane().GetFirstRow()) << step.key;
        EXPECT_EQ(selected, grid.GetSelectionBlock()) << step.key;
    }
    {
        CtrlDown ctrl;
        Key(VK_END);
    }
    EXPECT_EQ(90, Pane().GetFirstRow());
    EXPECT_EQ(selected, grid.GetSelectionBlock()) << "Ctrl+End";
    Key(VK_HOME);
    {
        ShiftDown shift;
        Key(VK_NEXT);
    }
    EXPECT_EQ(10, Pane().GetFirstRow());
    EXPECT_EQ(Block(3, 12, 2, 3), grid.GetSelectionBlock()) << "Shift+Page Down takes in row 10";
}

TEST_F(GridInput, ArrowKeysMoveTheCellAndShiftGrowsTheBlock)
{
    MakeGrid(10, 4);
    ClickCell(0, 0);
    struct Step
    {
        UINT key;
        bool shift;
        CellBlock block;
    };
    const Step steps[] = {
        {VK_RIGHT, false, Block(1, 2, 2, 3)},  {VK_DOWN, false, Block(2, 3, 2, 3)},
        {VK_RETURN, false, Block(3, 4, 2, 3)}, {VK_UP, false, Block(2, 3, 2, 3)},
        {VK_LEFT, false, Block(2, 3, 1, 2)},   {VK_LEFT, false, Block(2, 3, 1, 2)},
        {VK_RIGHT, true, Block(2, 3, 1, 3)},   {VK_DOWN, true, Block(2, 4, 1, 3)},
        {VK_TAB, false, Block(2, 3, 2, 3)},
    };
    for (const Step& step : steps) {
        if (step.shift) {
            ShiftDown shift;
            Key(step.key);
        } else {
            Key(step.key);
        }
        EXPECT_EQ(step.block, grid.GetSelectionBlock()) << step.key;
    }
    // Tab moves down in a cell that asks for it.
    data.styles[Cell(2, 2)] = GridControl::kStyleTabMovesDown;
    Key(VK_TAB);
    EXPECT_EQ(Block(3, 4, 2, 3), grid.GetSelectionBlock());
}

TEST_F(GridInput, ADragBelowTheRowNumbersScrollsOneRowPerTimerTick)
{
    MakeGrid(20, 3);
    ASSERT_EQ(5, Pane().GetVisibleRowCount());
    ::SendMessageW(RowNumbersWindow(), WM_LBUTTONDOWN, MK_LBUTTON, At(10, 20)); // row 1
    EXPECT_EQ(Block(2, 3, 1, 4), grid.GetSelectionBlock());
    grid.primaryDown = true;
    ::SendMessageW(RowNumbersWindow(), WM_MOUSEMOVE, MK_LBUTTON, At(10, 70)); // row 4, the last shown
    EXPECT_TRUE(grid.GetRowNumbers().IsScrollPending());
    EXPECT_EQ(Block(2, 6, 1, 4), grid.GetSelectionBlock());
    // The test fires the timer; no clock is involved.
    ::SendMessageW(RowNumbersWindow(), WM_TIMER, TVF_Grid::RowNumbersPane::kAutoScrollTimer, 0);
    EXPECT_EQ(1, Pane().GetFirstRow());
    EXPECT_FALSE(grid.GetRowNumbers().IsScrollPending());
    ::SendMessageW(RowNumbersWindow(), WM_MOUSEMOVE, MK_LBUTTON, At(10, 70));
    ::SendMessageW(RowNumbersWindow(), WM_TIMER, TVF_Grid::RowNumbersPane::kAutoScrollTimer, 0);
    EXPECT_EQ(2, Pane().GetFirstRow());
    // The move came with row 5 under the mouse (the rows had scrolled by one).
    EXPECT_EQ(Block(2, 7, 1, 4), grid.GetSelectionBlock());

    // Back above the top row it scrolls up.
    ::SendMessageW(RowNumbersWindow(), WM_MOUSEMOVE, MK_LBUTTON, At(10, 0));
    ::SendMessageW(RowNumbersWindow(), WM_TIMER, TVF_Grid::RowNumbersPane::kAutoScrollTimer, 0);
    EXPECT_EQ(1, Pane().GetFirstRow());
    grid.primaryDown = false;
    ::SendMessageW(RowNumbersWindow(), WM_LBUTTONUP, 0, At(10, 0));
    EXPECT_FALSE(grid.GetSelection().GetAnchor().row.IsSet());
}

} // namespace

namespace {

// A context-menu source without items: the grid asks it and shows nothing.
class EmptyMenuSource : public ITableContextMenuSource
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        return *out = nullptr, E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetMenuItemCount(LONG flags, ULONGLONG cell, LONG* count) override
    {
        asked.push_back({flags, cell});
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMenuItemText(LONG, ULONGLONG, LONG, IAutoKVTString**) override
    {
        return E_FAIL;
    }

    std::vector<std::pair<LONG, ULONGLONG>> asked;
};

TEST_F(GridInput, TheContextMenuIsAskedForTheCellItBelongsTo)
{
    MakeGrid(10, 4);
    EmptyMenuSource menu;
    grid.SetMenuSource(&menu);
    ClickCell(2, 1);
    ::SendMessageW(PaneWindow(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(PaneWindow()), MAKELPARAM(-1, -1));
    ::SendMessageW(RowNumbersWindow(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(RowNumbersWindow()),
                   MAKELPARAM(-1, -1));
    POINT title{50, 5}; // column 1
    ::ClientToScreen(TitleWindow(), &title);
    ::SendMessageW(TitleWindow(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(TitleWindow()),
                   MAKELPARAM(title.x, title.y));
    EXPECT_EQ((std::vector<std::pair<LONG, ULONGLONG>>{{0, Cell(3, 2)}, {0, Cell(3, 0)}, {0, Cell(0, 2)}}),
              menu.asked);

    // Without an action handler there is no menu.
    grid.SetActionHandler(nullptr);
    ::SendMessageW(PaneWindow(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(PaneWindow()), MAKELPARAM(-1, -1));
    EXPECT_EQ(3u, menu.asked.size());
}

} // namespace
