#pragma once
// A tab control of the common controls' class: its tabs' texts, the selected tab, and the
// display area inside a window rectangle.
#include "platform/owl/Control.h"

#include <commctrl.h>

#include <string>

namespace OWL {

class TTabControl : public TControl
{
public:
    TTabControl(TWindow* parent, int id, int x, int y, int w, int h, TModule* module = nullptr);
    TTabControl(TWindow* parent, int resourceId, TModule* module = nullptr);

    // Appends a tab; its index, or -1.
    int Add(LPCWSTR text);
    int GetCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
    int GetSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
    // The tab selected before, or -1. Sends no notification.
    int SetSel(int index) { return static_cast<int>(SendMessage(TCM_SETCURSEL, index)); }
    bool SetItemText(int index, LPCWSTR text);
    // The tab's text, empty for an index out of the control.
    std::wstring GetItemText(int index) const;
    // larger false: the display area of the window rectangle rect; true: the window rectangle
    // of the display area rect.
    void AdjustRect(bool larger, TRect& rect) const
    {
        SendMessage(TCM_ADJUSTRECT, larger ? TRUE : FALSE, reinterpret_cast<LPARAM>(&rect));
    }

protected:
    LPCWSTR GetClassName() override { return WC_TABCONTROLW; }
};

} // namespace OWL
