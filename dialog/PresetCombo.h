// The preset combo of the unstimulated Detector page: the sibling extension's detection
// presets (the user's, a separator, the built-in ones), headed by "User - Custom" and a
// separator once the settings matched no preset. Choosing an entry copies its settings into
// setting 1010; "User - Custom" brings back the user's own settings kept before.
#pragma once

#include "controls/MenuCombo.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IVYDetectionService.h"

#include <string>

namespace NX::Doc {
class SettingsCollection;
}

namespace NX::Dlg {

class PresetCombo : public KVTControls::MenuCombo::MenuCombo
{
public:
    static constexpr const wchar_t* kCustomEntry = L"User - Custom";
    static constexpr int kReadLength = 198; // a buffer of 199 with its terminator

    // service may be null (not counted); settings: the dialog's copy.
    PresetCombo(OWL::TWindow* parent, IVYDetectionService* service, NX::Doc::SettingsCollection* settings);
    ~PresetCombo() override;

    // The list again for the current settings, with the matching entry selected.
    void Refill();
    // The selected entry's settings into the current ones.
    void ApplySelection();

    bool IsDeletable() const { return mDeletable; }
    bool IsCustomSelected() const { return mCustomSelected; }
    bool HasCustomEntry() const { return mHasCustomEntry; }
    // The selected item's text; empty when none.
    std::wstring SelectedText() const;

protected:
    void SetupWindow() override;

private:
    IVYDetectionSettings* Current() const;
    // The user's own settings into the kept object (made on first need).
    void KeepCustom();
    void AddSeparator();
    void UpdateDeletable();

    IVYDetectionService* mService;
    NX::Doc::SettingsCollection* mSettings;
    ComRef<IVYDetectionSettings> mCustom;
    bool mDeletable = false;
    bool mCustomSelected = false;
    bool mHasCustomEntry = false;
};

} // namespace NX::Dlg
