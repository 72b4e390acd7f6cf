/*
 * Reads a setting as an integer and brings a dependent edit up to date.
 */
#include "dialog/PageRouting.h"

#include "document/NXSetting.h"
#include "document/SettingsCollection.h"

namespace NX::Dlg {

int SettingAsInt(const NX::Doc::SettingsCollection& settings, int id)
{
    const NX::Doc::NXSetting* setting = settings.Find(id);
    // The cast drops the fraction, so 2.9 gives 2.
    return setting ? static_cast<int>(setting->AsDouble()) : -1;
}

void UpdateDependentEdit(NX::tCtrlList& list, int editId, bool enable)
{
    if (NX::tCtrl* edit = list.FindCtrl(editId)) {
        edit->Enable(enable);
        edit->LoadFromSetting();
    }
}

} // namespace NX::Dlg
