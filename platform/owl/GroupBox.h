#pragma once
// A group box of the system's button class: a frame with a caption.
#include "platform/owl/Control.h"

#include <string>

namespace OWL {

class TGroupBox : public TControl
{
public:
    TGroupBox(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, TModule* module = nullptr);
    TGroupBox(TWindow* parent, int resourceId, TModule* module = nullptr);

    std::wstring GetText() const { return GetWindowText(); }
    void SetText(LPCWSTR text) { SetCaption(text); }

protected:
    LPCWSTR GetClassName() override { return L"BUTTON"; }
};

} // namespace OWL
