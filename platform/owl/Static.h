#pragma once
// A static text control of the system's class.
#include "platform/owl/Control.h"

#include <string>

namespace OWL {

class TStatic : public TControl
{
public:
    // textLimit counts the terminating null, as transfer buffers do; 0: no limit.
    TStatic(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h, UINT textLimit = 0,
            TModule* module = nullptr);
    TStatic(TWindow* parent, int resourceId, UINT textLimit = 0, TModule* module = nullptr);

    int GetTextLen() const
    {
        return Handle ? ::GetWindowTextLengthW(Handle) : static_cast<int>(Title.size());
    }
    // The whole text, sized by its length.
    std::wstring GetText() const;
    void SetText(LPCWSTR text);
    UINT GetTextLimit() const { return TextLimit; }
    // The icon of an SS_ICON static; the control does not own it. The icon shown before, or null.
    HICON SetIcon(HICON icon)
    {
        return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon)));
    }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }

protected:
    LPCWSTR GetClassName() override { return L"STATIC"; }

    UINT TextLimit;
};

} // namespace OWL
