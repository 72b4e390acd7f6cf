#pragma once
// A radio button of the system's button class; it checks itself when clicked and clears the
// other automatic radio buttons of its group.
#include "platform/owl/CheckBox.h"

namespace OWL {

class TRadioButton : public TCheckBox
{
public:
    TRadioButton(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h,
                 TModule* module = nullptr);
    TRadioButton(TWindow* parent, int resourceId, TModule* module = nullptr)
        : TCheckBox(parent, resourceId, module)
    {
    }
};

} // namespace OWL
