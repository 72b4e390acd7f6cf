// How the pages over a binding list answer their controls' notifications.
#pragma once

#include "dialog/CtrlList.h"

#include <windows.h>

namespace NX::Doc {
class SettingsCollection;
}

namespace NX::Dlg {

// An edit's change reaches its binding (and the pair that holds it); true when one took it.
inline bool RouteEditChange(NX::tCtrlList& list, UINT controlId, UINT code)
{
    if (code != EN_CHANGE || !list.FindCtrl(static_cast<int>(controlId)))
        return false;
    list.OnControlChanged(static_cast<int>(controlId));
    return true;
}

// A click on one of ids stores that button's value at once; true when it was one of them.
template <size_t N>
bool StoreClickedButton(NX::tCtrlList& list, UINT controlId, UINT code, const int (&ids)[N])
{
    if (code != BN_CLICKED)
        return false;
    for (int id : ids) {
        if (static_cast<int>(controlId) != id)
            continue;
        if (NX::tCtrl* button = list.FindCtrl(id))
            button->StoreToSetting();
        return true;
    }
    return false;
}

// The value of a whole-number setting; -1 without it.
int SettingAsInt(const NX::Doc::SettingsCollection& settings, int id);

// The dependent edit enabled while setting holds the value that unlocks it, then shown again in
// its unit with its mark.
void UpdateDependentEdit(NX::tCtrlList& list, int editId, bool enable);

} // namespace NX::Dlg
