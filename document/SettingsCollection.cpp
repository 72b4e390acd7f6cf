/*
 * Finds, changes and copies settings across one global group and a list of channel groups. The
 * accessors for per-channel numbers go through Find, which looks up the current channel anew on
 * each call, so the same number can yield another object once setting 2001 changes. Assign writes
 * into the existing global settings but replaces the channel groups with new ones, so pointers
 * into the old groups must not be kept across it.
 */
#include "document/SettingsCollection.h"

#include "document/NXSetting_Bool.h"
#include "document/NXSetting_VYDetSet.h"
#include "document/SettingIds.h"

#include <memory>

namespace NX::Doc {

SettingsCollection::SettingsCollection(const ParamTable& table) : mParamTable(&table) {}

// Assign copies into settings that already exist, so the global group is first built with its
// defaults.
SettingsCollection::SettingsCollection(const SettingsCollection& other) : mParamTable(other.mParamTable)
{
    Assign(other);
}

SettingsCollection::~SettingsCollection() = default;

int32_t SettingsCollection::GetCurrentChannel() const
{
    const auto* channel = mGlobal.FindAs<TSettingLong>(Id::kSourceChannel);
    return channel ? static_cast<int32_t>(channel->mValue) : -1;
}

int32_t SettingsCollection::GetAnalysisType() const
{
    // Setting 2000 is of the int kind, not the long kind of 2001, so it is read through the base
    // class's AsDouble.
    const NXSetting* type = Find(Id::kAnalysisType);
    return type ? static_cast<int32_t>(type->AsDouble()) : 0;
}

Settings1* SettingsCollection::FindChannel(int32_t channel) const
{
    for (Settings1* group : mChannels)
        if (group && group->mChannel == channel)
            return group;
    return nullptr;
}

NXSetting* SettingsCollection::Find(int32_t id) const
{
    if (id >= Id::kGlobalFirst && id <= Id::kGlobalLast)
        return mGlobal.Find(id);
    const Settings1* group = FindChannel(GetCurrentChannel());
    return group ? group->Find(id) : nullptr;
}

bool SettingsCollection::GetBool(int32_t id) const
{
    const auto* setting = FindAs<NXSetting_Bool>(id);
    return setting && setting->Get();
}

void SettingsCollection::SetBool(int32_t id, bool value)
{
    if (auto* setting = FindAs<NXSetting_Bool>(id))
        setting->Set(value);
}

void SettingsCollection::SetLong(int32_t id, int32_t value)
{
    if (auto* setting = FindAs<TSettingLong>(id))
        setting->mValue = value;
}

void SettingsCollection::SetDouble(int32_t id, double value)
{
    if (auto* setting = FindAs<TSettingDouble>(id))
        setting->mValue = value;
}

TSettingLong* SettingsCollection::GetLong(int32_t id) const
{
    return FindAs<TSettingLong>(id);
}

IVYDetectionSettings* SettingsCollection::GetDetectionSet() const
{
    const auto* setting = FindAs<NXSetting_VYDetSet>(Id::kDetectionSet);
    return setting ? setting->mDetectionSet.Get() : nullptr;
}

void SettingsCollection::AddChannel(int32_t channel, int32_t copyFrom, IUnknown* hostDocument)
{
    if (FindChannel(channel))
        return;
    auto group = std::make_unique<Settings1>(*mParamTable);
    // Must come before AttachDetectionSet, which passes the channel on to the detection object.
    group->mChannel = channel;
    if (hostDocument)
        group->AttachDetectionSet(hostDocument);
    // AddChannel(2, 0, doc) takes over channel 0's values and then names channel 2 again; without
    // a group for channel 0 the defaults stay.
    if (copyFrom >= 0) {
        if (const Settings1* source = FindChannel(copyFrom)) {
            group->CopyValuesFrom(*source);
            // The copy came with the other channel.
            if (NXSetting_VYDetSet* set = group->GetDetectionSetting())
                set->SetSourceChannel(channel);
        }
    }
    // Released only after Append returns: if Append throws, the unique_ptr still deletes the
    // group.
    mChannels.Append(group.get());
    group.release();
}

void SettingsCollection::Assign(const SettingsCollection& other)
{
    // Without this check RemoveAll would empty the very list that is to be copied.
    if (&other == this)
        return;
    mGlobal.CopyValuesFrom(other.mGlobal);
    mChannels.RemoveAll();
    for (const Settings1* source : other.mChannels) {
        if (!source)
            continue;
        auto group = std::make_unique<Settings1>(*mParamTable);
        // mChannel is a plain field and not a setting, so CopyValuesFrom does not carry it.
        group->mChannel = source->mChannel;
        group->CopyValuesFrom(*source);
        mChannels.Append(group.get());
        group.release();
    }
}

} // namespace NX::Doc
