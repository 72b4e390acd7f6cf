#pragma once
// A combo box of the system's class. Clearing the list and inserting and deleting strings are
// virtual, so that a combo box that keeps data beside its items keeps it in step.
#include "platform/owl/Control.h"

#include <string>
#include <vector>

namespace OWL {

// What TComboBox::Transfer moves: the list's strings, the selected index and the selection
// field's text.
struct TComboBoxData
{
    std::vector<std::wstring> Strings;
    int SelIndex = -1;
    std::wstring Selection;
};

class TComboBox : public TControl
{
public:
    // textLimit counts the terminating null, as transfer buffers do; 0: no limit.
    TComboBox(TWindow* parent, int id, int x, int y, int w, int h, DWORD style, UINT textLimit = 0,
              TModule* module = nullptr);
    TComboBox(TWindow* parent, int resourceId, UINT textLimit = 0, TModule* module = nullptr);

    virtual void ClearList();
    // The index the string got, or CB_ERR / CB_ERRSPACE.
    virtual int InsertString(LPCWSTR text, int index);
    // The number of strings left, or CB_ERR.
    virtual int DeleteString(int index);
    int AddString(LPCWSTR text) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, Param(text))); }

    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    int GetStringLen(int index) const { return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, index)); }
    // The string of an item, sized by its length; empty for an index out of the list.
    std::wstring GetString(int index) const;
    int GetSelIndex() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    int SetSelIndex(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, index)); }
    // Index -1: the selection field.
    int GetItemHeight(int index) const { return static_cast<int>(SendMessage(CB_GETITEMHEIGHT, index)); }
    int SetItemHeight(int index, int height)
    {
        return static_cast<int>(SendMessage(CB_SETITEMHEIGHT, index, height));
    }
    void ShowList(bool show = true) { SendMessage(CB_SHOWDROPDOWN, show); }
    bool GetDroppedState() const { return SendMessage(CB_GETDROPPEDSTATE) != 0; }
    std::wstring GetText() const { return GetWindowText(); }
    void SetText(LPCWSTR text) { SetCaption(text); }
    UINT GetTextLimit() const { return TextLimit; }

    // The buffer is a TComboBoxData.
    UINT Transfer(void* buffer, TTransferDirection direction) override;

protected:
    LPCWSTR GetClassName() override { return L"COMBOBOX"; }
    void SetupWindow() override;

    UINT TextLimit;

private:
    static TParam2 Param(LPCWSTR text) { return reinterpret_cast<TParam2>(text); }
};

} // namespace OWL
