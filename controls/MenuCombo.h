// A drop-down combo box whose list reads like a menu: ordinary items indented and highlighted
// when selected, headings bold and underlined, empty items drawn as a thin grey separator.
// Headings and separators cannot be chosen: a window object over the combo's own list keeps the
// keyboard and the mouse off them. A subclass fills the list and says which items they are.
#pragma once

#include "platform/owl/ComboBox.h"

#include <memory>
#include <vector>

namespace KVTControls::MenuCombo {

class MenuCombo;

// Over the combo's drop-down list window: sees its keys and clicks before the list does.
class MenuComboLBox : public OWL::TWindow
{
public:
    MenuComboLBox(MenuCombo& combo, HWND list);

protected:
    OWL::TResult WindowProc(OWL::TMsgId msg, OWL::TParam1 p1, OWL::TParam2 p2) override;

private:
    // Whether the list should not see the key.
    bool SwallowsKey(UINT key);

    MenuCombo& mCombo;
};

class MenuCombo : public OWL::TComboBox
{
public:
    static constexpr int kControlId = 1039;

    // Over the dialog's combo box 1039.
    explicit MenuCombo(OWL::TWindow* parent);
    ~MenuCombo() override;

    // Also forgets which items were headings and separators.
    void ClearList() override;
    // The list window object; null until set up.
    MenuComboLBox* GetListWindow() const { return mList.get(); }
    bool IsNonSelectable(int index) const;

protected:
    LPCWSTR GetClassName() override { return L"MenuCombo"; }
    // A copy of the system's combo box class under this class's name.
    void GetWindowClass(WNDCLASSW& wc) override;
    void SetupWindow() override;
    // Attaches a new list window object to the combo's list.
    virtual void CreateListWindow();

    void EvDrawItem(UINT ctrlId, const DRAWITEMSTRUCT& drawInfo);
    void EvMeasureItem(UINT ctrlId, MEASUREITEMSTRUCT& measureInfo);

    // Headings and separators, in no particular order; the subclass keeps it in step with the
    // list.
    std::vector<int> mNonSelectable;

private:
    std::unique_ptr<MenuComboLBox> mList;
    bool mItemHeightsSet = false;

    DECLARE_RESPONSE_TABLE(MenuCombo);
};

// The height of an item whose font has these metrics: a quarter more than the line, rounded
// down after adding a half.
int ItemHeight(const TEXTMETRICW& metrics);

} // namespace KVTControls::MenuCombo
