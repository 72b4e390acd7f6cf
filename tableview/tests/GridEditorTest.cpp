// In-place editors opened by double clicks, clicks and typed keys, ended by Tab, Enter, Esc,
// focus loss and selection changes; the list editor; the editor's move after a column resize.
#include "tableview/GridEditors.h"
#include "tableview/tests/EventGridTestSupport.h"

#include "base/tests/support/WindowShot.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using event_grid_test::At;
using event_grid_test::Cell;
using event_grid_test::EventGridFixture;
using TVF_Grid::CellBlock;
using TVF_Grid::GridEditCtrl;
using TVF_Grid::StringComboBox;

class GridEditors : public EventGridFixture
{
protected:
    // A grid of ten rows and four columns with editing on; cell (row 2, column 2) is relative
    // row 1, column index 1, at pane pixels 41..81 x 16..31.
    void MakeEditingGrid()
    {
        MakeGrid(10, 4);
        grid.SetEditing(true);
    }
    void DoubleClickCell(int row, int column)
    {
        const int x = Pane().GetColumn(column)->x - Pane().GetHOffset() + 5;
        const int y = row * Pane().GetRowHeight() - Pane().GetVOffset() + 5;
        ::SendMessageW(PaneWindow(), WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
        ::SendMessageW(PaneWindow(), WM_LBUTTONUP, 0, At(x, y));
        ::SendMessageW(PaneWindow(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(x, y));
        ::SendMessageW(PaneWindow(), WM_LBUTTONUP, 0, At(x, y));
    }
    GridEditCtrl* Edit() { return dynamic_cast<GridEditCtrl*>(Pane().GetEditorWindow()); }
    std::pair<int, int> EditSelection()
    {
        int start = -1;
        int end = -1;
        Edit()->GetSelection(start, end);
        return {start, end};
    }
    HWND Editor() { return Pane().GetEditorWindow() ? Pane().GetEditorWindow()->GetHandle() : nullptr; }
    void Type(const wchar_t* text)
    {
        for (const wchar_t* c = text; *c; ++c)
            ::SendMessageW(Editor(), WM_CHAR, *c, 1);
    }
    void EditorKey(UINT key) { ::SendMessageW(Editor(), WM_KEYDOWN, key, 1); }
    std::wstring EditorText()
    {
        wchar_t text[64] = {};
        ::GetWindowTextW(Editor(), text, 64);
        return text;
    }
    // The editor's rectangle in pane coordinates.
    RECT EditorRect()
    {
        RECT rect{};
        ::GetWindowRect(Editor(), &rect);
        ::MapWindowPoints(nullptr, PaneWindow(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    // The edits sent to the action handler as (cell, text).
    std::vector<std::pair<ULONGLONG, std::wstring>> Edits()
    {
        std::vector<std::pair<ULONGLONG, std::wstring>> edits;
        for (const auto& call : actions.calls)
            if (call.what == "edited")
                edits.emplace_back(call.cell, call.text);
        return edits;
    }
    using Edited = std::vector<std::pair<ULONGLONG, std::wstring>>;
};

TEST_F(GridEditors, ADoubleClickOpensAnEditOverTheCellWithItsTextSelectedAndEnterCommits)
{
    MakeEditingGrid();
    data.styles[Cell(2, 2)] = 0x4;
    data.texts[Cell(2, 2)] = L"12.5";
    DoubleClickCell(1, 1);
    ASSERT_TRUE(Pane().IsEditing());
    ASSERT_NE(nullptr, Edit());
    EXPECT_EQ(GridEditCtrl::kId, ::GetDlgCtrlID(Editor()));
    EXPECT_EQ(L"12.5", EditorText());
    EXPECT_EQ(std::make_pair(0, 4), EditSelection());
    const RECT rect = EditorRect();
    EXPECT_EQ(41, rect.left);
    EXPECT_EQ(16, rect.top);
    EXPECT_EQ(81, rect.right);
    EXPECT_EQ(31, rect.bottom);
    EXPECT_EQ(Editor(), grid.focus);
    EXPECT_TRUE(Edits().empty());

    Type(L"7.25");
    EditorKey(VK_RETURN);
    EXPECT_FALSE(Pane().IsEditing());
    EXPECT_EQ(nullptr, Pane().GetEditorWindow());
    EXPECT_EQ((Edited{{Cell(2, 2), L"7.25"}}), Edits());
    EXPECT_EQ(PaneWindow(), grid.focus);

    // Without editing on, or without style 0x4, a double click opens nothing.
    grid.SetEditing(false);
    DoubleClickCell(1, 1);
    EXPECT_FALSE(Pane().IsEditing());
    grid.SetEditing(true);
    DoubleClickCell(2, 1);
    EXPECT_FALSE(Pane().IsEditing());
}

TEST_F(GridEditors, ATypedKeyOnOneSelectedCellOpensAnEditorHoldingItsCharacter)
{
    MakeEditingGrid();
    data.styles[Cell(2, 2)] = 0x2;
    data.texts[Cell(2, 2)] = L"old";
    grid.GetSelection().SetBlock(CellBlock{{2, 1}, {3, 1}, {2, 1}, {3, 1}});
    Key('A');
    ASSERT_TRUE(Pane().IsEditing());
    EXPECT_EQ(L"a", EditorText());
    EXPECT_EQ(std::make_pair(1, 1), EditSelection()); // the caret after the character

    // Tab on the grid while the editor is open goes to the editor: it commits.
    Type(L"bc");
    Key(VK_TAB);
    EXPECT_FALSE(Pane().IsEditing());
    EXPECT_EQ((Edited{{Cell(2, 2), L"abc"}}), Edits());

    // A key that types nothing opens the editor on the cell's text, all of it selected.
    Key(VK_F2);
    ASSERT_TRUE(Pane().IsEditing());
    EXPECT_EQ(L"old", EditorText());
    // Other keys are not the grid's while an editor is open.
    grid.GetSelection().SetBlock(CellBlock{{2, 1}, {3, 1}, {2, 1}, {3, 1}});
}

TEST_F(GridEditors, AnEditOpensOnRowsFromTheFirstVisibleToTheOneBelowTheLast)
{
    MakeEditingGrid();
    Pane().SetFirstRow(2);
    const int below = 2 + Pane().GetVisibleRowCount();
    EXPECT_FALSE(Pane().StartEdit(1, 0, 0));
    EXPECT_FALSE(Pane().StartEdit(below + 1, 0, 0));
    EXPECT_FALSE(Pane().IsEditing());
    EXPECT_TRUE(Pane().StartEdit(below, 0, 0));
    EXPECT_EQ(below, Pane().GetEditRow());
    // The row below the edited one is scrolled into view.
    EXPECT_TRUE(grid.IsRowVisible({below + 2, 1}));
    // A column index out of range edits column 0.
    const int first = Pane().GetFirstRow();
    EXPECT_TRUE(Pane().StartEdit(first, 9, 0));
    EXPECT_EQ(0, Pane().GetEditColumn());
    // Without editing on, a text cell gets no editor.
    Pane().DestroyEditor();
    grid.SetEditing(false);
    EXPECT_FALSE(Pane().StartEdit(first, 1, 0));
    EXPECT_FALSE(Pane().IsEditing());
}

TEST_F(GridEditors, TypingKeysGiveTheirCharacters)
{
    const std::pair<UINT, wchar_t> cases[] = {
        {'0', L'0'},          {'9', L'9'},        {'A', L'a'},           {'Z', L'z'},
        {VK_SPACE, L' '},     {VK_NUMPAD0, L'0'}, {VK_NUMPAD9, L'9'},    {VK_SUBTRACT, L'-'},
        {VK_OEM_MINUS, L'-'}, {VK_DECIMAL, L'.'}, {VK_OEM_PERIOD, L'.'}, {VK_OEM_COMMA, L','},
        {VK_F2, 0},           {VK_ADD, 0},        {VK_OEM_1, 0},         {0x40, 0},
    };
    for (const auto& [key, character] : cases)
        EXPECT_EQ(character, TVF_Grid::TypedCharacter(key)) << key;
}

TEST_F(GridEditors, EscCommitsTheOldTextAndAClickElsewhereTheTypedOne)
{
    MakeEditingGrid();
    data.styles[Cell(2, 2)] = 0x4;
    data.texts[Cell(2, 2)] = L"old";
    DoubleClickCell(1, 1);
    Type(L"new");
    EditorKey(VK_ESCAPE);
    EXPECT_FALSE(Pane().IsEditing());
    EXPECT_EQ((Edited{{Cell(2, 2), L"old"}}), Edits());

    actions.calls.clear();
    DoubleClickCell(1, 1);
    Type(L"typed");
    ClickCell(3, 2);
    EXPECT_FALSE(Pane().IsEditing());
    EXPECT_EQ((Edited{{Cell(2, 2), L"typed"}}), Edits());
    EXPECT_EQ((CellBlock{{4, 1}, {5, 1}, {3, 1}, {4, 1}}), grid.GetSelectionBlock());
}

TEST_F(GridEditors, ASelectionChangeClosesTheEditorWithoutCommitting)
{
    MakeEditingGrid();
    data.styles[Cell(2, 2)] = 0x4;
    DoubleClickCell(1, 1);
    const HWND editor = Editor();
    ASSERT_TRUE(::IsWindow(editor));
    Type(L"lost");
    grid.GetSelection().SetBlock(CellBlock{{5, 1}, {6, 1}, {2, 1}, {3, 1}});
    EXPECT_FALSE(Pane().IsEditing());
    EXPECT_EQ(nullptr, Pane().GetAlias());
    EXPECT_FALSE(::IsWindow(editor));
    EXPECT_TRUE(Edits().empty());
}

TEST_F(GridEditors, AnEmptyingCellOpensEmptyAndADoubleClickOnTheEditorRestartsIt)
{
    MakeEditingGrid();
    data.styles[Cell(2, 2)] = 0x4 | 0x80;
    data.texts[Cell(2, 2)] = L"abc";
    DoubleClickCell(1, 1);
    ASSERT_TRUE(Pane().IsEditing());
    EXPECT_EQ(L"", EditorText());

    Type(L"9");
    ::SendMessageW(Editor(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(2, 2));
    EXPECT_EQ((Edited{{Cell(2, 2), L"9"}}), Edits());
    ASSERT_TRUE(Pane().IsEditing());
    EXPECT_EQ(1, Pane().GetEditRow());
    EXPECT_EQ(1, Pane().GetEditColumn());
}

TEST_F(GridEditors, AListCellDropsDownFiveCellsHighAndCommitsTheChosenIndex)
{
    MakeGrid(10, 4); // editing off: a list cell opens all the same
    data.styles[Cell(2, 2)] = 0x8;
    data.texts[Cell(2, 2)] = L"1";
    grid.GetChoiceList() = {{0, L"none"}, {1, L"first"}, {2, L"second"}, {3, L"third"}};
    ClickCell(1, 1);
    ASSERT_TRUE(Pane().IsEditing());
    auto* combo = dynamic_cast<StringComboBox*>(Pane().GetEditorWindow());
    ASSERT_NE(nullptr, combo);
    EXPECT_EQ(0x50230043u, combo->Attr.Style);
    EXPECT_EQ(0, ::GetWindowLongW(Editor(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_EQ(4, combo->GetCount());
    EXPECT_EQ(L"second", combo->GetString(2));
    EXPECT_EQ(1, combo->GetSelIndex());
    // The window with its list is placed over the cell and five cells down.
    EXPECT_EQ(OWL::TRect(41, 16, 81, 16 + 5 * 15), Pane().GetEditorPlace());
    EXPECT_EQ(41, EditorRect().left);
    EXPECT_EQ(16, EditorRect().top);

    combo->ShowList(true);
    COMBOBOXINFO info{sizeof(info)};
    ::GetComboBoxInfo(Editor(), &info);
    TestSupport::SaveShot(TestSupport::CaptureWindows({grid.GetHandle(), info.hwndList}),
                          L"grid_list_editor");
    combo->SetSelIndex(2);
    combo->ShowList(false);
    EditorKey(VK_RETURN);
    EXPECT_FALSE(Pane().IsEditing());
    EXPECT_EQ((Edited{{Cell(2, 2), L"2"}}), Edits());
}

TEST_F(GridEditors, EachEditorLeavesAValueOfTheOtherKindAlone)
{
    MakeGrid(3, 2);
    TVF_Grid::TVF_CellStringData text(L"abc");
    TVF_Grid::GridStringList list({{0, L"a"}, {1, L"b"}});
    std::unique_ptr<OWL::TWindow> combo(list.CreateControl(Pane(), text));
    ASSERT_TRUE(combo->Create());
    auto& item = dynamic_cast<TVF_Grid::GridItemControl&>(*combo);
    item.TransferCell(OWL::tdSetData);
    EXPECT_EQ(-1, dynamic_cast<StringComboBox&>(*combo).GetSelIndex());
    item.TransferCell(OWL::tdGetData);
    EXPECT_EQ(L"abc", text.GetText().ToWString());

    TVF_Grid::TVF_CellUint32Data number(5);
    TVF_Grid::GridText textClass;
    std::unique_ptr<OWL::TWindow> edit(textClass.CreateControl(Pane(), number));
    ASSERT_TRUE(edit->Create());
    edit->SetCaption(L"17");
    dynamic_cast<TVF_Grid::GridItemControl&>(*edit).TransferCell(OWL::tdGetData);
    EXPECT_EQ(5u, number.GetValue());
}

// The pixels of a value drawn by an editor class into a 60 x 16 picture.
std::vector<COLORREF> DrawnValue(TVF_Grid::GridControlClass& editorClass, const TVF_Grid::CellData& value)
{
    const HDC screen = ::GetDC(nullptr);
    const HDC dc = ::CreateCompatibleDC(screen);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 60, 16);
    ::ReleaseDC(nullptr, screen);
    const HGDIOBJ old = ::SelectObject(dc, bitmap);
    ::SetBkColor(dc, RGB(255, 255, 255));
    ::SetTextColor(dc, RGB(0, 0, 0));
    {
        OWL::TDC owlDc(dc);
        editorClass.DrawCellData(owlDc, value, OWL::TRect(0, 0, 60, 16));
    }
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 60; ++x)
            pixels.push_back(::GetPixel(dc, x, y));
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return pixels;
}

TEST(GridEditorClasses, AListDrawsTheTextOfItsValueAndTheFirstForAValueOutOfRange)
{
    TVF_Grid::GridStaticText text;
    TVF_Grid::GridStringList list({{0, L"alpha"}, {1, L"beta"}});
    const auto alpha = DrawnValue(text, TVF_Grid::TVF_CellStringData(L"alpha"));
    const auto beta = DrawnValue(text, TVF_Grid::TVF_CellStringData(L"beta"));
    ASSERT_NE(alpha, beta);
    EXPECT_EQ(beta, DrawnValue(list, TVF_Grid::TVF_CellUint32Data(1)));
    EXPECT_EQ(alpha, DrawnValue(list, TVF_Grid::TVF_CellUint32Data(0)));
    EXPECT_EQ(alpha, DrawnValue(list, TVF_Grid::TVF_CellUint32Data(7)));
    // The text class writes the value's text, a number's too.
    EXPECT_EQ(DrawnValue(text, TVF_Grid::TVF_CellStringData(L"7")),
              DrawnValue(text, TVF_Grid::TVF_CellUint32Data(7)));
}

TEST_F(GridEditors, AColumnResizeMovesTheEditorAndStillReportsTheWidthWhenItsRowIsOutOfView)
{
    MakeGrid(30, 4); // five rows in view
    grid.SetEditing(true);
    // A press on the titles takes the focus from an editor, which ends it: the editor is
    // opened once the resize has begun.
    const auto resize = [&](int from, int to) {
        ::SendMessageW(TitleWindow(), WM_LBUTTONDOWN, MK_LBUTTON, At(from, 5));
        ASSERT_TRUE(Pane().StartEdit(1, 1, 0));
        ::SendMessageW(TitleWindow(), WM_MOUSEMOVE, MK_LBUTTON, At(to, 5));
    };
    // Widen column 0 by ten pixels: the editor moves with its column.
    resize(40, 50);
    ::SendMessageW(TitleWindow(), WM_LBUTTONUP, 0, At(50, 5));
    EXPECT_EQ(51, EditorRect().left);
    EXPECT_EQ(1, observer->Count(TVF_Grid::kGridColumnWidthChanged));

    // With the editor's row scrolled out of view the editor stays, the width still goes out.
    resize(50, 60);
    Pane().SetFirstRow(3);
    ::SendMessageW(TitleWindow(), WM_LBUTTONUP, 0, At(60, 5));
    EXPECT_TRUE(Pane().IsEditing());
    EXPECT_EQ(51, EditorRect().left);
    ASSERT_EQ(2, observer->Count(TVF_Grid::kGridColumnWidthChanged));
    EXPECT_EQ(1, observer->events.back().first);
    EXPECT_EQ(Pane().GetColumn(0)->width, observer->events.back().second);
}

} // namespace
