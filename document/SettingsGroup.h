// An owning list of settings in the order their group's constructor made them; the stored
// form and value copies depend on that order.
#pragma once

#include "base/CIArray.h"
#include "document/NXSetting.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace NX::Doc {

class SettingsGroup
{
public:
    SettingsGroup() = default;
    virtual ~SettingsGroup() = default;
    SettingsGroup(const SettingsGroup&) = delete;
    SettingsGroup& operator=(const SettingsGroup&) = delete;

    // True when every setting that applies to the type is valid; a type outside 0 to 5
    // checks nothing.
    virtual bool IsValidFor(int32_t type) const;
    // Runs after a group of the oldest stored form was read.
    virtual void AfterLoad() {}

    // The first setting with that number, or null.
    NXSetting* Find(int32_t id) const;
    // Find, when the setting is of that class.
    template <class S> S* FindAs(int32_t id) const { return dynamic_cast<S*>(Find(id)); }
    void Add(std::unique_ptr<NXSetting> setting);
    // Pairs the settings of both groups by position: each takes the other's value directly
    // where its kind can, else through the classic text form.
    void CopyValuesFrom(const SettingsGroup& other);

    uint32_t GetCount() const { return mSettings.GetCount(); }
    NXSetting* GetAt(uint32_t index) const { return mSettings.GetAt(index); }
    NXSetting* const* begin() const { return mSettings.begin(); }
    NXSetting* const* end() const { return mSettings.end(); }

protected:
    template <class S, class... A> void AddNew(A&&... args)
    {
        Add(std::make_unique<S>(std::forward<A>(args)...));
    }

private:
    CIArray<NXSetting> mSettings;
};

} // namespace NX::Doc
