// The in-place editors of a grid's cell area: the editor classes that draw a cell's value and
// make the control window over the cell, the control windows themselves (a single-line edit for
// text cells, a drop-down list for list cells), and the alias through which the editor's keys
// and focus reach the cell area.
#pragma once

#include "tableview/CellData.h"

#include "base/CIArray.h"
#include "base/String.h"
#include "platform/owl/ComboBox.h"
#include "platform/owl/DC.h"
#include "platform/owl/Edit.h"
#include "platform/owl/Window.h"

#include <cstdint>
#include <map>

namespace TVF_Grid {

class GridPane;

class GridControlClass
{
public:
    virtual ~GridControlClass();
    // Writes the value as text at the rectangle's top-left, clipped and opaque.
    virtual void DrawCellData(OWL::TDC& dc, const CellData& data, const OWL::TRect& rect) = 0;
    // The control window that edits data, a child of the pane not yet created; null: none.
    virtual OWL::TWindow* CreateControl(GridPane& pane, CellData& data) = 0;

protected:
    static void DrawText(OWL::TDC& dc, const KVT::String& text, const OWL::TRect& rect);
};

class GridStaticText : public GridControlClass
{
public:
    void DrawCellData(OWL::TDC& dc, const CellData& data, const OWL::TRect& rect) override;
    OWL::TWindow* CreateControl(GridPane&, CellData&) override { return nullptr; }
};

class GridText : public GridStaticText
{
public:
    OWL::TWindow* CreateControl(GridPane& pane, CellData& data) override;
};

class GridStringList : public GridControlClass
{
public:
    // Copies of the choice texts, in the list's order.
    explicit GridStringList(const std::map<int32_t, KVT::String>& choices);

    void DrawCellData(OWL::TDC& dc, const CellData& data, const OWL::TRect& rect) override;
    OWL::TWindow* CreateControl(GridPane& pane, CellData& data) override;
    const CIArray<KVT::String>& GetTexts() const { return mTexts; }

private:
    CIArray<KVT::String> mTexts;
};

// What every editor window also is: it holds the value it edits and moves it between the
// window (tdSetData: value to window) and the value (tdGetData: window to value).
class GridItemControl
{
public:
    explicit GridItemControl(CellData& data) : mCellData(data) {}
    virtual ~GridItemControl();
    virtual void TransferCell(OWL::TTransferDirection direction) = 0;
    CellData& GetCellData() const { return mCellData; }

protected:
    CellData& mCellData;
};

class GridEditCtrl : public OWL::TEdit, public GridItemControl
{
public:
    static constexpr int kId = 100;
    // The longest text taken from the window into the value.
    static constexpr int kMaxText = 511;
    GridEditCtrl(GridPane& pane, CellData& data);

    // A text value only; other values are left alone.
    void TransferCell(OWL::TTransferDirection direction) override;
};

class StringComboBox : public OWL::TComboBox, public GridItemControl
{
public:
    static constexpr int kId = 100;
    static constexpr UINT kTextLimit = 32;
    StringComboBox(GridPane& pane, CellData& data, const CIArray<KVT::String>& texts);

    // A number value only: the selected index is the value.
    void TransferCell(OWL::TTransferDirection direction) override;

protected:
    void SetupWindow() override;

private:
    const CIArray<KVT::String>& mTexts;
};

// Stands over the editor's window: sees its keys, its focus changes and its double clicks
// before the control does and hands them to the cell area.
class ControlAlias : public OWL::TWindow
{
public:
    ControlAlias(HWND editor, GridPane& pane, int32_t column, int32_t row);
    ~ControlAlias() override;

    int32_t GetColumn() const { return mColumn; }
    int32_t GetRow() const { return mRow; }

    // WM_KEYDOWN: true when the key was the alias's own (Tab, Enter, Esc).
    bool KeyDown(UINT key);

private:
    static LRESULT CALLBACK AliasProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;
    // Stores the editor's value and ends the edit.
    void StoreAndEnd();

    GridPane& mPane;
    int32_t mColumn;
    int32_t mRow;
    HWND mEditor;
    WNDPROC mPrevious = nullptr;
};

// The character a typing key puts into a fresh editor; 0 for other keys.
wchar_t TypedCharacter(UINT key);

} // namespace TVF_Grid
