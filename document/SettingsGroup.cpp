/*
 * Keeps settings in one ordered list that Find searches by number, while CopyValuesFrom pairs two
 * lists by position without comparing numbers, so both groups must have been built in the same
 * order.
 */
#include "document/SettingsGroup.h"

#include <algorithm>

namespace NX::Doc {

bool SettingsGroup::IsValidFor(int32_t type) const
{
    for (const NXSetting* s : mSettings)
        if (s && s->AppliesTo(type) && !s->IsValid())
            return false;
    return true;
}

NXSetting* SettingsGroup::Find(int32_t id) const
{
    for (NXSetting* s : mSettings)
        if (s && s->mId == id)
            return s;
    return nullptr;
}

void SettingsGroup::Add(std::unique_ptr<NXSetting> setting)
{
    mSettings.Append(setting.get());
    setting.release();
}

void SettingsGroup::CopyValuesFrom(const SettingsGroup& other)
{
    if (&other == this)
        return;
    // Settings past the end of the shorter group keep their values.
    const uint32_t count = std::min(GetCount(), other.GetCount());
    for (uint32_t i = 0; i < count; ++i) {
        NXSetting* mine = GetAt(i);
        const NXSetting* theirs = other.GetAt(i);
        // A false result from CopyFrom means no direct copy was possible, and the text form takes
        // over.
        if (!mine || !theirs || mine->CopyFrom(*theirs))
            continue;
        KVT::String text;
        theirs->ToText(text, true);
        mine->FromText(text, true);
    }
}

} // namespace NX::Doc
