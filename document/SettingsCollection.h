// All settings of an analysis: the global group and one group per source channel. Every
// per-channel number is read and written in the group of the current source channel
// (setting 2001), so switching 2001 switches the whole group.
#pragma once

#include "base/CIArray.h"
#include "document/GlobalSettings.h"
#include "document/NXSettingIO.h"
#include "document/ParamTable.h"
#include "document/Settings1.h"

#include "platform/hostapi/IVYDetectionSettings.h"

#include <cstdint>

namespace NX::Doc {

class SettingsCollection
{
public:
    // Defaults only: the global group and no channel group. The table is kept by pointer and
    // must outlive the collection (the process's shared table does).
    explicit SettingsCollection(const ParamTable& table = ParamTable::Shared());
    // The same table, then Assign.
    SettingsCollection(const SettingsCollection& other);
    SettingsCollection& operator=(const SettingsCollection&) = delete;
    ~SettingsCollection();

    // 2000 to 2999 from the global group; any other number from the group of the current
    // source channel. Null when the number or that group is missing.
    NXSetting* Find(int32_t id) const;
    // Find, when the setting is of that class.
    template <class S> S* FindAs(int32_t id) const { return dynamic_cast<S*>(Find(id)); }

    // False when the number is missing or not an on/off setting.
    bool GetBool(int32_t id) const;
    // The setters change only a setting of their own kind.
    void SetBool(int32_t id, bool value);
    void SetLong(int32_t id, int32_t value);
    void SetDouble(int32_t id, double value);
    TSettingLong* GetLong(int32_t id) const;
    // The value of a 32-bit setting, or fallback when there is none.
    int32_t GetLongValue(int32_t id, int32_t fallback = -1) const
    {
        const TSettingLong* setting = GetLong(id);
        return setting ? static_cast<int32_t>(setting->mValue) : fallback;
    }
    // The sibling extension's object of setting 1010 of the current channel, without a
    // reference; may be null.
    IVYDetectionSettings* GetDetectionSet() const;

    // A group with defaults for channel, when there is none: given the extension's object
    // through hostDocument (may be null), then the values of copyFrom's group when
    // copyFrom >= 0 has one. An existing group stays as it is.
    void AddChannel(int32_t channel, int32_t copyFrom, IUnknown* hostDocument);
    // Takes every global value and a copy of every channel group of other, in its order.
    void Assign(const SettingsCollection& other);

    const ParamTable& GetParamTable() const { return *mParamTable; }
    GlobalSettings& GetGlobal() { return mGlobal; }
    const GlobalSettings& GetGlobal() const { return mGlobal; }
    uint32_t GetChannelCount() const { return mChannels.GetCount(); }
    Settings1* GetChannelAt(uint32_t index) const { return mChannels.GetAt(index); }
    // The group of a channel, or null.
    Settings1* FindChannel(int32_t channel) const;
    // The value of setting 2001.
    int32_t GetCurrentChannel() const;
    // The value of setting 2000; 0 without it.
    int32_t GetAnalysisType() const;

private:
    const ParamTable* mParamTable;
    GlobalSettings mGlobal;
    CIArray<Settings1> mChannels;
};

} // namespace NX::Doc
