/*
 * Fills a combo with the detection service's preset names and copies the chosen preset's settings
 * into the dialog's detection settings. Refill turns a preset index into a list position and
 * ApplySelection turns it back, so both depend on mNonSelectable holding the separator positions
 * and on mHasCustomEntry. While the custom entry is selected, KeepCustom saves the current
 * settings, so that they can return after a preset has overwritten them.
 */
#include "dialog/PresetCombo.h"

#include "base/String.h"
#include "document/SettingsCollection.h"

#include <algorithm>

namespace NX::Dlg {

PresetCombo::PresetCombo(OWL::TWindow* parent, IVYDetectionService* service,
                         NX::Doc::SettingsCollection* settings)
    : MenuCombo(parent), mService(service), mSettings(settings)
{
}

PresetCombo::~PresetCombo() = default;

IVYDetectionSettings* PresetCombo::Current() const
{
    return mSettings ? mSettings->GetDetectionSet() : nullptr;
}

void PresetCombo::SetupWindow()
{
    MenuCombo::SetupWindow();
    if (!mService)
        return;
    LONG count = 0;
    mService->GetPresetCount(&count);
    for (LONG i = 0; i < count; ++i) {
        KVT::String name;
        {
            KVT::StringOutParam out(name);
            mService->GetPresetName(i, kVYPresetNameFlags, out);
        }
        AddString(name.CStr());
    }
    SetSelIndex(0);
}

void PresetCombo::AddSeparator()
{
    mNonSelectable.push_back(AddString(L""));
}

void PresetCombo::KeepCustom()
{
    IVYDetectionSettings* current = Current();
    if (!current || !mService)
        return;
    // The object is made once and reused. If that fails nothing is kept, and a later call tries
    // again.
    if (!mCustom && mService->CreateSettings(mCustom.Out()) != S_OK)
        return;
    mCustom->CopyFrom(current, kVYCopyValues);
    // Written after the copy, so that the kept object ends with mark 0 whatever the copy brought
    // along.
    mCustom->SetParam(kVYParamPresetMark, 0);
}

void PresetCombo::Refill()
{
    ClearList();
    if (!mService)
        return;
    IVYDetectionSettings* current = Current();
    LONG k = -1;
    short found = 0;
    if (current)
        mService->FindMatchingPreset(current, &k, &found);
    mCustomSelected = found == 0;
    // mHasCustomEntry is not reset here, so later refills show the entry even when a preset
    // matches. The entry shifts the presets by one: preset 2 becomes entry 3, and -1 becomes 0,
    // the custom entry itself.
    if (!found || mHasCustomEntry) {
        AddString(kCustomEntry);
        AddSeparator();
        mHasCustomEntry = true;
        ++k;
    }
    LONG count = 0;
    mService->GetPresetCount(&count);
    short previousUser = 0;
    for (LONG i = 0; i < count; ++i) {
        short user = 0;
        mService->IsUserPreset(i, &user);
        if (i > 0 && previousUser && !user)
            AddSeparator();
        previousUser = user;
        KVT::String name;
        {
            KVT::StringOutParam out(name);
            mService->GetPresetName(i, kVYPresetNameFlags, out);
        }
        AddString(name.CStr());
    }
    // From an entry to its list position: one more for each separator at or before it.
    std::vector<int> separators = mNonSelectable;
    // The order matters, as each step can carry the position onto the next separator: with
    // separators at 1 and 4, entry 3 moves to 4 and then to 5.
    std::sort(separators.begin(), separators.end());
    int position = k;
    for (int separator : separators)
        if (separator <= position)
            ++position;
    if (position >= 0 && position < GetCount())
        SetSelIndex(position);
    if (mCustomSelected)
        KeepCustom();
    UpdateDeletable();
}

void PresetCombo::ApplySelection()
{
    IVYDetectionSettings* current = Current();
    // Must come before the copies below, which overwrite the current settings.
    if (mCustomSelected)
        KeepCustom();
    const int position = GetSelIndex();
    if (position < 0 || !current)
        return;
    // The reverse of Refill's mapping: position 5 with separators at 1 and 4 gives entry 3, which
    // is preset 2 when the custom entry heads the list.
    int a = position;
    for (int separator : mNonSelectable)
        if (separator < position)
            --a;
    if (mHasCustomEntry && a == 0) {
        if (mCustom)
            current->CopyFrom(mCustom.Get(), kVYCopyWithPresetMark);
        mCustomSelected = true;
    } else if (mService) {
        ComRef<IVYDetectionSettings> preset;
        // When the preset cannot be had, the settings and mCustomSelected stay as they were.
        if (mService->GetPreset(mHasCustomEntry ? a - 1 : a, preset.Out()) == S_OK && preset) {
            current->CopyFrom(preset.Get(), kVYCopyWithPresetMark);
            mCustomSelected = false;
        }
    }
    UpdateDeletable();
}

std::wstring PresetCombo::SelectedText() const
{
    const int index = GetSelIndex();
    if (index < 0 || !GetHandle())
        return {};
    std::wstring text = GetString(index);
    if (text.size() > static_cast<size_t>(kReadLength))
        text.resize(kReadLength);
    return text;
}

void PresetCombo::UpdateDeletable()
{
    if (!mService)
        return;
    const KVT::String name(SelectedText());
    LONG index = -1;
    short found = 0;
    short user = 0;
    mService->FindPresetByName(name.GetInterface(), &index, &found);
    if (found)
        mService->IsUserPreset(index, &user);
    mDeletable = found != 0 && user != 0;
}

} // namespace NX::Dlg
