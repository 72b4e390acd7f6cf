/*
 * Wraps the system combo box's messages and moves its whole state to and from a TComboBoxData. The
 * text limit given to a constructor waits for SetupWindow, when there is a window to take it.
 * Transfer reads or rebuilds the list through the same methods that callers use.
 */
#include "platform/owl/ComboBox.h"

namespace OWL {

TComboBox::TComboBox(TWindow* parent, int id, int x, int y, int w, int h, DWORD style, UINT textLimit,
                     TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module), TextLimit(textLimit)
{
    Attr.Style |= WS_VSCROLL | style;
}

TComboBox::TComboBox(TWindow* parent, int resourceId, UINT textLimit, TModule* module)
    : TControl(parent, resourceId, module), TextLimit(textLimit)
{
}

void TComboBox::SetupWindow()
{
    TControl::SetupWindow();
    // The stored limit counts the terminating null and the message does not: 21 is sent as 20.
    if (TextLimit > 0)
        SendMessage(CB_LIMITTEXT, TextLimit - 1);
}

void TComboBox::ClearList()
{
    SendMessage(CB_RESETCONTENT);
}

int TComboBox::InsertString(LPCWSTR text, int index)
{
    return static_cast<int>(SendMessage(CB_INSERTSTRING, index, Param(text)));
}

int TComboBox::DeleteString(int index)
{
    return static_cast<int>(SendMessage(CB_DELETESTRING, index));
}

std::wstring TComboBox::GetString(int index) const
{
    const int length = GetStringLen(index);
    if (length < 0)
        return {};
    // The message writes a terminating null as well: for "Red" the length is 3, the buffer 4 and
    // the final size 3 again.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = static_cast<int>(SendMessage(CB_GETLBTEXT, index, Param(text.data())));
    text.resize(static_cast<size_t>(copied < 0 ? 0 : copied));
    return text;
}

UINT TComboBox::Transfer(void* buffer, TTransferDirection direction)
{
    auto* data = static_cast<TComboBoxData*>(buffer);
    if (data && direction == tdGetData) {
        data->Strings.clear();
        for (int i = 0, count = GetCount(); i < count; ++i)
            data->Strings.push_back(GetString(i));
        data->SelIndex = GetSelIndex();
        data->Selection = GetText();
    } else if (data && direction == tdSetData) {
        ClearList();
        for (const std::wstring& text : data->Strings)
            AddString(text.c_str());
        // This has to follow the filling of the list, as the index refers to the new items and
        // clearing drops the selection. A negative index means no item was selected, so the text
        // itself is put back.
        if (data->SelIndex >= 0)
            SetSelIndex(data->SelIndex);
        else
            SetText(data->Selection.c_str());
    }
    return sizeof(TComboBoxData);
}

} // namespace OWL
