#include "platform/owl/UpDown.h"

#include <commctrl.h>

namespace OWL {

TUpDown::TUpDown(TWindow* parent, int resourceId, TModule* module) : TControl(parent, resourceId, module)
{
    // The class must be there before the dialog that holds the control is made.
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_UPDOWN_CLASS};
    ::InitCommonControlsEx(&init);
}

void TUpDown::GetRange(int& lower, int& upper) const
{
    lower = upper = 0;
    SendMessage(UDM_GETRANGE32, reinterpret_cast<TParam1>(&lower), reinterpret_cast<TParam2>(&upper));
}

int TUpDown::GetPos() const
{
    BOOL failed = FALSE;
    const int position = static_cast<int>(SendMessage(UDM_GETPOS32, 0, reinterpret_cast<TParam2>(&failed)));
    return failed ? 0 : position;
}

} // namespace OWL
