#pragma once
// An up-down control of the common controls' class, over a control of the parent dialog's
// template: its range and position as 32-bit numbers.
#include "platform/owl/Control.h"

#include <commctrl.h>

namespace OWL {

class TUpDown : public TControl
{
public:
    TUpDown(TWindow* parent, int resourceId, TModule* module = nullptr);

    void SetRange(int lower, int upper) { SendMessage(UDM_SETRANGE32, lower, upper); }
    void GetRange(int& lower, int& upper) const;
    int GetPos() const;
    int SetPos(int position) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, position)); }

protected:
    LPCWSTR GetClassName() override { return UPDOWN_CLASSW; }
};

} // namespace OWL
