/*
 * Draws a cell's value as text, makes the control that edits it, and carries the value between
 * that control and the cell data. The pane asks an editor class for a control, creates its window,
 * puts a ControlAlias over the handle and fills the control with tdSetData. From then on AliasProc
 * sees the control's messages first: Tab, Enter and loss of focus store the text or index with
 * tdGetData before the edit ends, while Esc ends it without storing. Ending the edit deletes the
 * control, the alias and the cell data together, so code that runs after it must not touch their
 * members.
 */
#include "tableview/GridEditors.h"

#include "tableview/GridPane.h"

#include <algorithm>

namespace TVF_Grid {

namespace {

// Window property that holds the ControlAlias pointer on the editor's handle; AliasProc has no
// other way from a handle to its object.
const wchar_t kAliasProp[] = L"TVF.ControlAlias";

} // namespace

GridControlClass::~GridControlClass() = default;

// ETO_OPAQUE fills the whole rectangle with the background colour even for an empty text, so
// nothing drawn there earlier shows through.
void GridControlClass::DrawText(OWL::TDC& dc, const KVT::String& text, const OWL::TRect& rect)
{
    ::ExtTextOutW(dc, rect.left, rect.top, ETO_CLIPPED | ETO_OPAQUE, &rect, text.CStr(),
                  static_cast<UINT>(text.Length()), nullptr);
}

void GridStaticText::DrawCellData(OWL::TDC& dc, const CellData& data, const OWL::TRect& rect)
{
    DrawText(dc, data.GetText(), rect);
}

OWL::TWindow* GridText::CreateControl(GridPane& pane, CellData& data)
{
    return new GridEditCtrl(pane, data);
}

GridStringList::GridStringList(const std::map<int32_t, KVT::String>& choices)
{
    // A map runs in ascending key order and the keys are dropped: choices under keys 5 and 9
    // become texts 0 and 1, and cell values are read as these positions.
    for (const auto& [key, text] : choices)
        mTexts.Append(new KVT::String(text));
}

void GridStringList::DrawCellData(OWL::TDC& dc, const CellData& data, const OWL::TRect& rect)
{
    if (mTexts.IsEmpty())
        return;
    uint32_t index = 0;
    // Data that is no number keeps index 0 and so shows the first text.
    if (const auto* number = dynamic_cast<const CellUint32Data*>(&data))
        index = number->GetValue();
    // A number past the end also shows the first text: with three texts, value 3 draws text 0.
    if (index >= mTexts.GetCount())
        index = 0;
    DrawText(dc, *mTexts[index], rect);
}

OWL::TWindow* GridStringList::CreateControl(GridPane& pane, CellData& data)
{
    // The combo box keeps a reference to mTexts, not a copy, so this object has to live at least
    // until SetupWindow has filled the list.
    return new StringComboBox(pane, data, mTexts);
}

GridItemControl::~GridItemControl() = default;

GridEditCtrl::GridEditCtrl(GridPane& pane, CellData& data)
    : OWL::TEdit(&pane, kId, L"", 0, 0, 0, 0, 0, false), GridItemControl(data)
{
}

void GridEditCtrl::TransferCell(OWL::TTransferDirection direction)
{
    auto* text = dynamic_cast<CellStringData*>(&mCellData);
    if (!text)
        return;
    if (direction == OWL::tdGetData) {
        // Room for kMaxText characters and the terminator; GetWindowTextW cuts a longer text at
        // 511.
        wchar_t buffer[kMaxText + 1] = {};
        ::GetWindowTextW(Handle, buffer, kMaxText + 1);
        text->SetText(KVT::String(buffer));
    } else if (direction == OWL::tdSetData) {
        SetText(mCellData.GetText().CStr());
    }
}

StringComboBox::StringComboBox(GridPane& pane, CellData& data, const CIArray<KVT::String>& texts)
    : OWL::TComboBox(&pane, kId, 0, 0, 0, 0, 0, kTextLimit), GridItemControl(data), mTexts(texts)
{
    // CBS_DROPDOWNLIST allows picking but no free text, and without CBS_SORT the entries stay in
    // the order they are added.
    Attr.Style =
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_GROUP | WS_TABSTOP | CBS_AUTOHSCROLL | CBS_DROPDOWNLIST;
    Attr.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
}

void StringComboBox::SetupWindow()
{
    OWL::TComboBox::SetupWindow();
    // Entry i of the control must be mTexts[i], because TransferCell uses the selected index
    // itself as the cell's value.
    for (uint32_t i = 0; i < mTexts.GetCount(); ++i)
        AddString(mTexts[i]->CStr());
}

void StringComboBox::TransferCell(OWL::TTransferDirection direction)
{
    // Cell data that is no number is left alone, as the text editor leaves a number.
    auto* number = dynamic_cast<CellUint32Data*>(&mCellData);
    if (!number)
        return;
    if (direction == OWL::tdGetData)
        number->SetValue(static_cast<uint32_t>(GetSelIndex()));
    else if (direction == OWL::tdSetData)
        SetSelIndex(static_cast<int>(number->GetValue()));
}

ControlAlias::ControlAlias(HWND editor, GridPane& pane, int32_t column, int32_t row)
    : OWL::TWindow(editor), mPane(pane), mColumn(column), mRow(row), mEditor(editor)
{
    ::SetPropW(editor, kAliasProp, this);
    mPrevious = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AliasProc)));
}

ControlAlias::~ControlAlias()
{
    // The editor may already be destroyed, or carry another alias by now; in both cases there is
    // nothing of this alias left to undo.
    if (::IsWindow(mEditor) && ::GetPropW(mEditor, kAliasProp) == this) {
        // The procedure is put back only while AliasProc is the topmost one; otherwise a procedure
        // installed over it later would be cut out.
        if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(mEditor, GWLP_WNDPROC)) == &AliasProc)
            ::SetWindowLongPtrW(mEditor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mPrevious));
        ::RemovePropW(mEditor, kAliasProp);
    }
}

// The transfer has to come first, since EndEdit commits the text of the cell data, not of the
// window. When an edit was open, this alias is deleted on return.
void ControlAlias::StoreAndEnd()
{
    if (mPane.IsEditing())
        mPane.TransferEditorToCell();
    mPane.EndEdit();
}

bool ControlAlias::KeyDown(UINT key)
{
    // True makes AliasProc swallow the key. The alias may be gone by then, so these branches
    // return without reading a member.
    switch (key) {
    case VK_TAB:
    case VK_RETURN:
        StoreAndEnd();
        return true;
    case VK_ESCAPE:
        // The value the cell had is committed again.
        mPane.EndEdit();
        return true;
    default:
        return false;
    }
}

LRESULT CALLBACK ControlAlias::AliasProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept
{
    auto* alias = static_cast<ControlAlias*>(::GetPropW(hwnd, kAliasProp));
    if (!alias)
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    // Read before a handler runs: ending the edit deletes the alias.
    const WNDPROC previous = alias->mPrevious;
    bool passedOn = false;
    const auto passOn = [&] {
        passedOn = true;
        return ::CallWindowProcW(previous, hwnd, msg, wp, lp);
    };
    try {
        switch (msg) {
        case WM_KEYDOWN:
            if (alias->KeyDown(static_cast<UINT>(wp)))
                return 0;
            break;
        // Tab also arrives as a character; it is dropped so that the control never handles it.
        case WM_CHAR:
            if (wp == L'\t')
                return 0;
            break;
        case WM_KILLFOCUS: {
            // The control handles its loss of focus first, while its window still exists;
            // StoreAndEnd then destroys it, hence the saved result.
            const LRESULT result = passOn();
            alias->StoreAndEnd();
            return result;
        }
        // Stores and closes the edit, then opens a new one on the same cell. RestartEdit takes the
        // row first, the constructor the column first.
        case WM_LBUTTONDBLCLK:
            alias->mPane.RestartEdit(alias->mRow, alias->mColumn);
            return 0;
        case WM_NCDESTROY:
            // The window goes before the alias: hand it back to the procedure below.
            ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
            ::RemovePropW(hwnd, kAliasProp);
            return passOn();
        default:
            break;
        }
        return passOn();
    } catch (...) {
        // The one route of a failed handler, as in every window of the module: logged, and the
        // message answered as unhandled by the editor's own procedure, unless that had it
        // already or the editor is gone.
        OWL::LogHandlerFailure(msg, hwnd);
        return passedOn || !::IsWindow(hwnd) ? 0 : ::CallWindowProcW(previous, hwnd, msg, wp, lp);
    }
}

// Works on the virtual key alone, without the shift state, so letters come out in lower case: 0x43
// gives 'a' + 2, which is 'c'. VK_NUMPAD5 gives '0' + 5, the same character as key 0x35.
wchar_t TypedCharacter(UINT key)
{
    if (key >= 0x30 && key <= 0x39)
        return static_cast<wchar_t>(key);
    if (key >= 0x41 && key <= 0x5A)
        return static_cast<wchar_t>(key - 0x41 + L'a');
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        return static_cast<wchar_t>(key - VK_NUMPAD0 + L'0');
    switch (key) {
    case VK_SPACE:
        return L' ';
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
        return L'-';
    case VK_DECIMAL:
    case VK_OEM_PERIOD:
        return L'.';
    case VK_OEM_COMMA:
        return L',';
    default:
        return 0;
    }
}

} // namespace TVF_Grid
