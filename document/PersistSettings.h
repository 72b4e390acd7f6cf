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

namespace NX::Doc {

class DrevikDataChildData;
class IPersistSettingsOwner;
class SettingsCollection;
class SettingsGroup;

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

private:
    void Write(KVT::BinOStream& out);
    void WriteSettings(KVT::BinOStream& out, const SettingsCollection& settings);
    static void WriteGroup(KVT::BinOStream& out, const SettingsGroup& group);
    // True when the stream was read whole with every mark in place.
    bool Read(KVT::BinIStream& in);
    void ReadSettings(KVT::BinIStream& in, SettingsCollection& settings);
    // Throws XKVT, naming the setting and what it takes, for a stored value that is not of the
    // setting's kind, and for a count beyond what a group can hold.
    void ReadGroup(KVT::BinIStream& in, SettingsGroup& group, const SettingsCollection& settings);
    // The column formats with the marker and version before them, or an older layout.
    bool ReadColumnFormats(KVT::BinIStream& in);

    IPersistSettingsOwner& mOwner;
    IUnknown* mHostDocument;
    DrevikDataChildData* mChildData;
    // Only without child data.
    std::unique_ptr<SettingsCollection> mOwnSettings;
    int32_t mStreamVersion = kStreamVersion;
    bool mLoaded = false;
    bool mModified = false;
};

} // namespace NX::Doc
