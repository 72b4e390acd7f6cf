// The grid's scroll bars: their actions, sent as the system sends them to the grid, scroll the
// rows and columns; thumb positions are read from the bars, whole.
#include "tableview/tests/EventGridTestSupport.h"

#include <gtest/gtest.h>

namespace {

using event_grid_test::EventGridFixture;

class GridScrollBars : public EventGridFixture
{
protected:
    void VScroll(UINT code, int thumb = 0)
    {
        ::SendMessageW(grid.GetHandle(), WM_VSCROLL, MAKEWPARAM(code, thumb & 0xFFFF),
                       reinterpret_cast<LPARAM>(grid.GetVScrollBar().GetHandle()));
    }
    void HScroll(UINT code, int thumb = 0)
    {
        ::SendMessageW(grid.GetHandle(), WM_HSCROLL, MAKEWPARAM(code, thumb & 0xFFFF),
                       reinterpret_cast<LPARAM>(grid.GetHScrollBar().GetHandle()));
    }
    // Where the user dragged the thumb to.
    void SetThumb(OWL::TScrollBar& bar, int position) { bar.SetPosition(position, false); }
};

TEST_F(GridScrollBars, TheVerticalBarsActionsMoveTheFirstRow)
{
    MakeGrid(100000, 3); // five rows in view
    ASSERT_EQ(5, Pane().GetVisibleRowCount());
    struct Case
    {
        UINT code;
        int thumb;
        int first; // the first visible row after the action
    };
    const Case cases[] = {
        {SB_LINEUP, 0, 0},   // nothing above row 0
        {SB_PAGEDOWN, 0, 2}, // two rows
        {SB_PAGEUP, 0, 1},   // one row
        {SB_LINEDOWN, 0, 2},
        {SB_LINEUP, 0, 1},
        {SB_THUMBPOSITION, 70000, 70000}, // beyond 16 bits
        {SB_THUMBTRACK, 40, 40},
        {SB_BOTTOM, 0, 100000 - 5}, // the last page
        {SB_TOP, 0, 0},
        {SB_ENDSCROLL, 0, 0},
    };
    for (const Case& c : cases) {
        if (c.code == SB_THUMBPOSITION || c.code == SB_THUMBTRACK)
            SetThumb(grid.GetVScrollBar(), c.thumb);
        VScroll(c.code, c.thumb);
        EXPECT_EQ(c.first, Pane().GetFirstRow()) << c.code;
        EXPECT_EQ(c.first, grid.GetVScrollBar().GetPosition()) << c.code;
    }
}

TEST_F(GridScrollBars, TheHorizontalBarsActionsMoveTheFirstColumn)
{
    MakeGrid(5, 10); // columns 40 wide at 0, 41, 82, ...; 300 pixels of them in view
    grid.SetHScrollAllowed(true);
    grid.SetRowCount({6, 1});
    HScroll(SB_LINELEFT);
    EXPECT_EQ(0, Pane().GetFirstColumn());
    HScroll(SB_LINERIGHT);
    EXPECT_EQ(1, Pane().GetFirstColumn());
    HScroll(SB_PAGERIGHT);
    EXPECT_EQ(2, Pane().GetFirstColumn());
    HScroll(SB_PAGELEFT);
    EXPECT_EQ(1, Pane().GetFirstColumn());
    HScroll(SB_LEFT);
    EXPECT_EQ(0, Pane().GetFirstColumn());
    HScroll(SB_RIGHT);
    // The last page, as the pane stands with the bar shown.
    const int last = Pane().GetMaxFirstColumn();
    ASSERT_GT(last, 2);
    EXPECT_EQ(last, Pane().GetFirstColumn());
    EXPECT_EQ(Pane().GetColumn(last)->x, grid.GetHScrollBar().GetPosition());

    // At the end of the range line-right does nothing.
    SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS};
    ASSERT_TRUE(grid.GetHScrollBar().GetScrollInfo(info));
    ASSERT_GE(info.nPos + static_cast<int>(info.nPage), info.nMax);
    HScroll(SB_LINERIGHT);
    EXPECT_EQ(last, Pane().GetFirstColumn());

    // The thumb lands on the column under it; dropped, the bar snaps to that column's x.
    SetThumb(grid.GetHScrollBar(), 90);
    HScroll(SB_THUMBTRACK, 90);
    EXPECT_EQ(2, Pane().GetFirstColumn());
    EXPECT_EQ(90, grid.GetHScrollBar().GetPosition());
    HScroll(SB_THUMBPOSITION, 90);
    EXPECT_EQ(2, Pane().GetFirstColumn());
    EXPECT_EQ(82, grid.GetHScrollBar().GetPosition());
}

} // namespace
