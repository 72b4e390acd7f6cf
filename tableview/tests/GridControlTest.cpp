// The grid window: rows and columns scrolled into view, the scroll bars that come and go, the
// notifications to its observers, and the show-latest-row toggle.
#include "tableview/tests/EventGridTestSupport.h"

#include "base/tests/support/WindowShot.h"
#include "controls/UxCustomButtonGadget.h"
#include "tableview/SnapGadgetWindowBase.h"

#include "platform/owl/CommandEnabler.h"

#include <gtest/gtest.h>

namespace {

using event_grid_test::EventGridFixture;
using event_grid_test::RecordingObserver;
using TVF_Grid::GridCoord;

using GridControlWindow = EventGridFixture;

// Rows are 16 pixels high, so 80 pixels show 5 of the 10 rows and the first row can be at most 10
// - 5 = 5. Row 8, which exists, and row 20, which does not, therefore both end at first row 5.
TEST_F(GridControlWindow, TenRowsInEightyPixelsScrollToTheLastFive)
{
    MakeGrid(10, 3);
    ASSERT_EQ(80, Pane().GetClientRect().Height());
    EXPECT_EQ(5, Pane().GetVisibleRowCount());
    EXPECT_EQ(0, Pane().GetFirstRow());
    for (int target : {8, 20}) {
        grid.ScrollRowsTo({target + 1, 1}); // positions count from the title row
        EXPECT_EQ(5, Pane().GetFirstRow()) << target;
        EXPECT_TRUE(grid.IsRowVisible({5 + 1, 1}));
        EXPECT_TRUE(grid.IsRowVisible({9 + 1, 1}));
        EXPECT_FALSE(grid.IsRowVisible({4 + 1, 1}));
        EXPECT_EQ(5, grid.GetVScrollBar().GetPosition());
        grid.ScrollRowsTo({1, 1});
        EXPECT_EQ(0, Pane().GetFirstRow());
    }
    // Below the origin nothing happens.
    grid.ScrollRowsTo({3, 1});
    // The call before put row 2 at the top (position 3). Position 0 is the title row, and the
    // request is dropped, not clamped: clamping would have moved the first row to 0.
    // ScrollColumnsTo, in contrast, clamps.
    grid.ScrollRowsTo({0, 1});
    EXPECT_EQ(2, Pane().GetFirstRow());
}

TEST_F(GridControlWindow, TheVerticalBarShowsWhileRowsOverflowOrTheFirstRowIsNotTheTop)
{
    MakeGrid(3, 2);
    EXPECT_FALSE(grid.IsVScrollShown());
    EXPECT_FALSE(grid.GetVScrollBar().IsWindowVisible());
    // Measured while the bar is hidden; the pane must later lose exactly the width of the bar.
    const int fullWidth = Pane().GetClientRect().Width();

    // Three rows fit, but a first row below the top still needs the bar.
    Pane().SetFirstRow(1);
    // The first row was set on the pane directly, so the grid has to be told to work out its bars
    // again.
    grid.UpdateScrollBars(true);
    EXPECT_TRUE(grid.GetVScrollBar().IsWindowVisible());
    EXPECT_EQ(fullWidth - ::GetSystemMetrics(SM_CXVSCROLL), Pane().GetClientRect().Width());
    Pane().SetFirstRow(0);
    grid.UpdateScrollBars(true);
    EXPECT_FALSE(grid.GetVScrollBar().IsWindowVisible());

    // The count includes the title row: 11 means 10 data rows. The range is then 0 to 9 with a
    // page of 5, and a Windows scroll bar stops at maximum - page + 1 = 5, the same limit as the
    // first row. No UpdateScrollBars call is needed after SetRowCount.
    grid.SetRowCount({11, 1});
    EXPECT_TRUE(grid.GetVScrollBar().IsWindowVisible());
    int minimum = -1;
    int maximum = -1;
    grid.GetVScrollBar().GetRange(minimum, maximum);
    EXPECT_EQ(0, minimum);
    EXPECT_EQ(9, maximum);
    EXPECT_EQ(5u, grid.GetVScrollBar().GetPageSize());
}

TEST_F(GridControlWindow, ScrollingColumnsClampsAndRewritesTheCoordinate)
{
    MakeGrid(5, 12, 60);
    // The coordinate is a named variable because ScrollColumnsTo writes the clamped position back
    // into it. Position 7 is column index 6 in the pane, since position 0 belongs to the row
    // numbers; observers get the position.
    GridCoord column{7, 1};
    grid.ScrollColumnsTo(column);
    EXPECT_EQ(6, Pane().GetFirstColumn());
    EXPECT_EQ(1, observer->Count(TVF_Grid::kGridFirstColumnChanged));
    EXPECT_EQ(7, observer->events.back().first);

    GridCoord below{-3, 0};
    grid.ScrollColumnsTo(below);
    EXPECT_EQ((GridCoord{1, 1}), below);
    EXPECT_EQ(0, Pane().GetFirstColumn());

    // The coordinate is clamped to the last column, 12, but the pane stops earlier, at the first
    // column from which the remaining ones fill it. The two limits are separate.
    GridCoord past{40, 1};
    grid.ScrollColumnsTo(past);
    EXPECT_EQ((GridCoord{12, 1}), past);
    // The last columns fill the pane; the first column can go no further.
    EXPECT_EQ(Pane().GetMaxFirstColumn(), Pane().GetFirstColumn());
    EXPECT_EQ(3, observer->Count(TVF_Grid::kGridFirstColumnChanged));
}

TEST_F(GridControlWindow, WithoutDataColumnsOnlyWidthChangesAreNotified)
{
    MakeGrid(5, 12, 60);
    // The limit counts the row-number column, so 1 means no data columns. The pane still holds its
    // 12 columns, which is why it scrolls and changes widths while the observers hear only of the
    // width.
    grid.SetColumnLimit({1, 1});
    GridCoord column{4, 1};
    grid.ScrollColumnsTo(column);
    EXPECT_EQ(3, Pane().GetFirstColumn());
    grid.OnColumnMoved({2, 1}, {3, 1});
    grid.SetColumnWidth({2, 1}, 75);
    // The scroll to column 4 and the move left no event, so the width change is the first entry.
    // It carries position 2, which is index 1 in the pane.
    ASSERT_EQ(1u, observer->events.size());
    EXPECT_EQ(TVF_Grid::kGridColumnWidthChanged, observer->events[0].id);
    EXPECT_EQ(2, observer->events[0].first);
    EXPECT_EQ(75, observer->events[0].second);
    EXPECT_EQ(75, Pane().GetColumn(1)->width);

    // With data columns again the moves and the first column are told.
    grid.SetColumnLimit({13, 1});
    // With 12 data columns plus the row numbers, notices start again. The scroll and move made
    // earlier are not reported afterwards, so each count is 1.
    grid.OnColumnMoved({2, 1}, {3, 1});
    GridCoord next{6, 1};
    grid.ScrollColumnsTo(next);
    EXPECT_EQ(1, observer->Count(TVF_Grid::kGridColumnMoved));
    EXPECT_EQ(1, observer->Count(TVF_Grid::kGridFirstColumnChanged));
}

TEST_F(GridControlWindow, TheHorizontalBarFollowsColumnsThatOverflow)
{
    grid.SetHScrollAllowed(true);
    MakeGrid(3, 10, 60);
    // MakeGrid turns horizontal scrolling off, so it has to be allowed again here, followed by an
    // update of the bars.
    grid.SetHScrollAllowed(true);
    grid.UpdateScrollBars(true);
    ASSERT_TRUE(grid.IsHScrollShown());
    ASSERT_TRUE(grid.GetHScrollBar().IsWindowVisible());
    int minimum = -1;
    int maximum = -1;
    grid.GetHScrollBar().GetRange(minimum, maximum);
    EXPECT_EQ(0, minimum);
    // Each column takes its 60 pixels plus 1, so ten columns span 610.
    EXPECT_EQ(10 * 61, maximum);
    // The page spans the columns that fit wholly in the pane.
    const int fit = (Pane().GetClientRect().Width()) / 61;
    // In a pane 300 pixels wide 4 columns fit wholly: the page is 244 and the fraction 244 / 610 =
    // 0.4.
    EXPECT_EQ(static_cast<UINT>(fit * 61), grid.GetHScrollBar().GetPageSize());
    EXPECT_DOUBLE_EQ(static_cast<double>(fit * 61) / (10 * 61), grid.GetHScrollFraction());

    // The thumb lands on the column under it; with snap the bar takes that column's x.
    grid.TrackColumnThumb(130, true);
    // 130 / 61 is 2 and a remainder, so column 2 comes first and the snapped bar goes back to 2 *
    // 61 = 122. Without snap, 70 picks column 1 and the bar stays at 70 instead of 61.
    EXPECT_EQ(2, Pane().GetFirstColumn());
    EXPECT_EQ(122, grid.GetHScrollBar().GetPosition());
    grid.TrackColumnThumb(70, false);
    EXPECT_EQ(1, Pane().GetFirstColumn());
    EXPECT_EQ(70, grid.GetHScrollBar().GetPosition());
    // Near the end the last columns fill the pane.
    grid.TrackColumnThumb(maximum - 5, true);
    // Position 605 lies over column 9, but the first column is held at the pane's maximum.
    EXPECT_EQ(Pane().GetMaxFirstColumn(), Pane().GetFirstColumn());
}

TEST_F(GridControlWindow, APressOnTheGridsOwnFrameIsAClick)
{
    MakeGrid(5, 2);
    ::SendMessageW(grid.GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, event_grid_test::At(0, 0));
    ASSERT_EQ(1u, observer->events.size());
    EXPECT_EQ(TVF_Grid::kGridClicked, observer->events[0].id);
    EXPECT_EQ(0, observer->events[0].first);
}

TEST_F(GridControlWindow, TheRowNumberWidthComesFromTheRowNumbersOnly)
{
    // The -1 set here is replaced when MakeGrid sets the width to 30.
    grid.GetRowNumbers().SetPreferredWidth(-1);
    MakeGrid(5, 2);
    // MakeGrid set 30 through the one store; a move keeps it.
    grid.SetWindowPos(nullptr, 0, 0, 400, 150, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    EXPECT_EQ(30, grid.GetRowNumberWidth());
    EXPECT_EQ(30, grid.GetRowNumbers().GetClientRect().Width());
    // The pane begins one pixel after the 30 pixels of the row numbers.
    EXPECT_EQ(31, Pane().GetWindowRect().left - grid.GetWindowRect().left);
    grid.GetRowNumbers().SetPreferredWidth(44);
    // The width differs from the 400 used before because Windows sends no WM_SIZE for an unchanged
    // size.
    grid.SetWindowPos(nullptr, 0, 0, 410, 150, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    EXPECT_EQ(44, grid.GetRowNumberWidth());
    EXPECT_EQ(44, grid.GetRowNumbers().GetClientRect().Width());
}

class SnapToggle : public EventGridFixture
{
protected:
    void MakeMainGrid()
    {
        // The option is set before MakeGrid, which creates the window. Twenty rows in a pane for
        // five also keep the vertical bar shown, so the toggle has a bar to sit under.
        grid.SetToggleBarOption(true);
        MakeGrid(20, 3);
        ASSERT_NE(nullptr, grid.GetSnapBar());
    }
};

TEST_F(SnapToggle, TheMainGridsToggleSitsAtTheFootOfTheVerticalBar)
{
    MakeMainGrid();
    TVF_Grid::SnapGadgetWindowBase& bar = *grid.GetSnapBar();
    ASSERT_TRUE(bar.IsWindow());
    UxCustomButtonGadget* button = bar.GetButton();
    ASSERT_NE(nullptr, button);
    EXPECT_EQ(TVF_Grid::SnapGadgetWindowBase::kToggleCommand, button->GetId());
    ASSERT_NE(nullptr, button->GetGlyphImage(UxSizableButtonGadget::kNormalGlyph));
    EXPECT_EQ(16u, button->GetGlyphImage(UxSizableButtonGadget::kNormalGlyph)->GetWidth());
    EXPECT_EQ(0u, button->GetFlags() & OWL::TGadget::FlagGlyphFirst);

    const OWL::TRect barRect = bar.GetWindowRect();
    const OWL::TRect scroll = grid.GetVScrollBar().GetWindowRect();
    EXPECT_TRUE(grid.GetVScrollBar().IsWindowVisible());
    EXPECT_TRUE(bar.IsWindowVisible());
    EXPECT_GT(barRect.Height(), 16);
    EXPECT_NEAR(scroll.bottom, barRect.top, 3);
    EXPECT_LE(barRect.bottom, grid.GetWindowRect().bottom + 1);

    // The button asks its bar for the command's state, and the bar enables it.
    button->SetEnabled(false);
    // The button was disabled just before, so finding it enabled proves that this call did it.
    button->CommandEnable();
    EXPECT_TRUE(button->GetEnabled());
    TestSupport::SaveWindowShot(grid.GetHandle(), L"grid_snap_toggle");
}

TEST_F(SnapToggle, PressingTheButtonTellsTheHandlerOnlyWhileThereAreDataColumns)
{
    MakeMainGrid();
    ::SendMessageW(grid.GetHandle(), WM_COMMAND, TVF_Grid::SnapGadgetWindowBase::kToggleCommand, 0);
    EXPECT_TRUE(grid.GetShowLatestRow());
    ASSERT_EQ(1u, actions.calls.size());
    EXPECT_EQ("toggled", actions.calls[0].what);
    EXPECT_EQ(kTableMainGrid, actions.calls[0].flags);
    // RecordingActions keeps the toggle's state in the kind field.
    EXPECT_EQ(VARIANT_TRUE, actions.calls[0].kind);

    // Without data columns the command still flips the state, here back to false, but the
    // handler's count stays at 1.
    grid.SetColumnLimit({1, 1});
    ::SendMessageW(grid.GetHandle(), WM_COMMAND, TVF_Grid::SnapGadgetWindowBase::kToggleCommand, 0);
    EXPECT_FALSE(grid.GetShowLatestRow());
    EXPECT_EQ(1u, actions.calls.size());
    // The manager's setter shows the state on the button and tells no one.
    UxCustomButtonGadget& button = *grid.GetSnapBar()->GetButton();
    grid.SetShowLatestRow(true);
    EXPECT_TRUE(grid.GetShowLatestRow());
    EXPECT_EQ(OWL::TButtonGadget::Down, button.GetButtonState());
    grid.SetShowLatestRow(false);
    EXPECT_EQ(OWL::TButtonGadget::Up, button.GetButtonState());
    EXPECT_EQ(1u, actions.calls.size());
}

TEST_F(SnapToggle, TheSummaryGridHasNone)
{
    grid.SetFlags(kTableSummaryGrid, kTableSummaryGrid);
    MakeGrid(20, 3);
    EXPECT_EQ(nullptr, grid.GetSnapBar());
    // Without a toggle the bar runs down to the grid's foot.
    EXPECT_GE(grid.GetVScrollBar().GetWindowRect().bottom, grid.GetWindowRect().bottom);
}

// A grid of a module that has no PNG 1005.
TEST(SnapToggleWithoutGlyph, TheButtonStaysWithoutAGlyph)
{
    OWL::TModule withoutGlyph(L"kernel32", ::GetModuleHandleW(L"kernel32.dll"), false);
    ASSERT_EQ(nullptr, ::FindResourceW(withoutGlyph.GetHandle(), MAKEINTRESOURCEW(1005), L"PNG"));
    // The module is declared before the grid, so it is destroyed after the grid that points to it.
    event_grid_test::TestEventGrid grid(&withoutGlyph);
    grid.SetToggleBarOption(true);
    grid.Attr.W = 200;
    grid.Attr.H = 100;
    ASSERT_TRUE(grid.Create());
    ASSERT_NE(nullptr, grid.GetSnapBar());
    UxCustomButtonGadget* button = grid.GetSnapBar()->GetButton();
    ASSERT_NE(nullptr, button);
    EXPECT_EQ(nullptr, button->GetGlyphImage(UxSizableButtonGadget::kNormalGlyph));
    // The missing image costs only the glyph: the button is still in the bar and found by its
    // command.
    EXPECT_EQ(button, grid.GetSnapBar()->GadgetWithId(TVF_Grid::SnapGadgetWindowBase::kToggleCommand));
}

} // namespace
