// A grid without a window for the pane tests, with columns of given widths.
#pragma once

#include "tableview/GridColumn.h"
#include "tableview/GridControl.h"
#include "tableview/GridPane.h"

#include <initializer_list>

namespace grid_test {

class TestGrid : public TVF_Grid::GridControl
{
public:
    TestGrid() : GridControl(nullptr) {}
    void OnClicked() override {}
};

// Appends columns of the given widths (ids 0, 1, ...) and gives the pane its size.
inline TVF_Grid::GridPane& MakePane(TestGrid& grid, std::initializer_list<int> widths, int paneWidth = 200,
                                    int paneHeight = 100)
{
    int id = 0;
    for (int width : widths)
        grid.AddColumn(new TVF_Grid::UniformGridColumn(grid, id++, L"C", width));
    grid.GetPane().Resize(paneWidth, paneHeight);
    return grid.GetPane();
}

} // namespace grid_test
