#include "platform/owl/TabControl.h"

#include <vector>

namespace OWL {

namespace {

// The class must be there before the dialog that holds the control is made.
void RegisterTabClass()
{
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&init);
}

} // namespace

TTabControl::TTabControl(TWindow* parent, int id, int x, int y, int w, int h, TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module)
{
    Attr.Style |= WS_CLIPSIBLINGS;
    RegisterTabClass();
}

TTabControl::TTabControl(TWindow* parent, int resourceId, TModule* module)
    : TControl(parent, resourceId, module)
{
    RegisterTabClass();
}

int TTabControl::Add(LPCWSTR text)
{
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(text ? text : L"");
    return static_cast<int>(SendMessage(TCM_INSERTITEMW, GetCount(), reinterpret_cast<LPARAM>(&item)));
}

bool TTabControl::SetItemText(int index, LPCWSTR text)
{
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(text ? text : L"");
    return SendMessage(TCM_SETITEMW, index, reinterpret_cast<LPARAM>(&item)) != FALSE;
}

std::wstring TTabControl::GetItemText(int index) const
{
    // The control has no length message: grow the buffer until the text fits with room to spare.
    for (int size = 64; size <= 65536; size *= 4) {
        std::vector<wchar_t> buffer(static_cast<size_t>(size), L'\0');
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = buffer.data();
        item.cchTextMax = size;
        if (!SendMessage(TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item)))
            return {};
        // The control may hand back its own buffer.
        const std::wstring text(item.pszText ? item.pszText : L"");
        if (static_cast<int>(text.size()) < size - 1 || item.pszText != buffer.data())
            return text;
    }
    return {};
}

} // namespace OWL
