#pragma once
// A push button of the system's button class.
#include "platform/owl/Control.h"

namespace OWL {

class TButton : public TControl
{
public:
    TButton(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, bool isDefault = false,
            TModule* module = nullptr);
    TButton(TWindow* parent, int resourceId, TModule* module = nullptr);

    bool IsDefault() const { return IsDefPB; }

protected:
    LPCWSTR GetClassName() override { return L"BUTTON"; }

    bool IsDefPB = false;
};

} // namespace OWL
