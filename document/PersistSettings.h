// The document's persistent stream in the host's data file: the settings, the remembered
// positions of the channel-calculation and settings dialogs, and the Table View's column
// layout and column formats. The host saves it with the data file and hands it back on opening.
#pragma once

#include "base/BinIStream.h"
#include "base/BinOStream.h"
#include "base/WindowPlacement.h"
#include "document/NoDeleteUnknownImp1.h"

#include <ocidl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace NX::Doc {

class DrevikDataChildData;
class IPersistSettingsOwner;
class SettingsCollection;
class SettingsGroup;
class StreamTrail;

class PersistSettings : public NoDeleteUnknownImp1<IPersistStreamInit>
{
public:
    // The version of the stream's own layout that Save writes.
    static constexpr int32_t kStreamVersion = 1;

    // hostDocument: the host data document the analysis document sits on (no reference kept;
    // may be null). childData: the data file's analysis child data, which keeps the settings
    // (may be null: the settings are then kept here).
    PersistSettings(IPersistSettingsOwner& owner, IUnknown* hostDocument, DrevikDataChildData* childData);
    ~PersistSettings() override;
    PersistSettings(const PersistSettings&) = delete;
    PersistSettings& operator=(const PersistSettings&) = delete;

    // The settings kept by the child data; a collection with defaults is made on first use.
    SettingsCollection& GetSettings();

    bool IsLoaded() const { return mLoaded; }
    // The document marks a change of its settings.
    void SetModified(bool modified) { mModified = modified; }

    // IPersist
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* classId) override;
    // IPersistStreamInit
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    // S_OK only when the stream was read whole; what was read before a failure stays.
    HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
    // STG_E_CANTSAVE, still dirty, when the stream did not take everything.
    HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
    // Back to defaults, once the stream was handed to the host or loaded; S_FALSE before.
    HRESULT STDMETHODCALLTYPE InitNew() override;

    // Written by the two dialogs when they close, read when they open.
    KVT::WindowPlacement mChannelCalcPlacement;
    KVT::WindowPlacement mSettingsDialogPlacement;

    // The data file's child data, or null.
    DrevikDataChildData* GetChildData() const { return mChildData; }

    // A stored value that the last load refused, as it was stored, for a caller that tells it
    // in its own words; none when the load refused no value.
    struct RefusedValue
    {
        int32_t id;
        std::wstring value;
    };
    const std::optional<RefusedValue>& GetRefusedValue() const { return mRefusedValue; }

private:
    void Write(KVT::BinOStream& out);
    void WriteSettings(KVT::BinOStream& out, const SettingsCollection& settings);
    static void WriteGroup(KVT::BinOStream& out, const SettingsGroup& group);
    // True when the stream was read whole with every mark in place; else throws XKVT with the
    // first place where it stopped making sense (its byte offset and what was expected there).
    bool Read(KVT::BinIStream& in);
    // The parts in their order; false at the first fault, which the trail keeps. What cannot be
    // read on from is refused at once (XKVT).
    bool ReadLayout(StreamTrail& trail);
    bool ReadSettings(StreamTrail& trail, SettingsCollection& settings);
    // Refuses (XKVT, naming the setting and what it takes) a number the group does not hold, one
    // stored twice, a text longer than any value of the setting needs (before it is read), a
    // value that is not of the setting's kind, a count beyond the group's settings, and a group
    // of the current version that lacks one of its settings.
    bool ReadGroup(StreamTrail& trail, SettingsGroup& group, const std::wstring& name,
                   const SettingsCollection& settings);
    // Formula-object numbers (2023 to 2025) that name one object twice.
    static void RefuseCoincidingObjects(const SettingsCollection& settings);
    // The column formats with the marker and version before them, or an older layout.
    bool ReadColumnFormats(StreamTrail& trail);

    IPersistSettingsOwner& mOwner;
    IUnknown* mHostDocument;
    DrevikDataChildData* mChildData;
    // Only without child data.
    std::unique_ptr<SettingsCollection> mOwnSettings;
    int32_t mStreamVersion = kStreamVersion;
    bool mLoaded = false;
    bool mModified = false;
    std::optional<RefusedValue> mRefusedValue;
};

} // namespace NX::Doc
