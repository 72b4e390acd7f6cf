// The sibling cycle-measuring extension's service on a data document: its detection presets,
// new settings objects and its detection-settings dialog. The document holds it as the child
// object of type kVYDetectionDocumentGUID (type index << 16), which answers this interface.
// The interface id is the host's; the slot order is the stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTString.h"
#include "platform/hostapi/IVYDetectionSettings.h"

// {86C5B03C-F538-4253-8D5F-3E43B29DB06D}: the type of the extension's document child.
inline constexpr GUID kVYDetectionDocumentGUID = {
    0x86C5B03C, 0xF538, 0x4253, {0x8D, 0x5F, 0x3E, 0x43, 0xB2, 0x9D, 0xB0, 0x6D}};

// What the caller shows when it opens the settings dialog (56 bytes).
#pragma pack(push, 4)
struct VYViewRecord
{
    LONGLONG startTick;
    double span;      // seconds
    double sourceLow; // source axis
    double sourceHigh;
    double detectionLow; // detection axis
    double detectionHigh;
    LONG block;
    LONG reserved;
};
#pragma pack(pop)
static_assert(sizeof(VYViewRecord) == 56);
// GetPresetName's flags as the settings pages pass them.
inline constexpr LONG kVYPresetNameFlags = 0xFFFF;

// startTick's low half: the tick at the view's left edge (the high half is the caller's).
inline constexpr LONGLONG kVYStartTickLowHalf = 0xFFFFFFFF;

// Presets are indexed from 0: the user's own first, in the order saved, then the built-in
// ones. Flags are 16-bit: non-zero is true.
struct IVYDetectionService : public IUnknown
{
    // Slot 3
    virtual HRESULT STDMETHODCALLTYPE GetPresetCount(LONG* count) = 0;
    // Slot 4: the preset whose detection values equal the settings' (their preset mark
    // decides between equal ones); index -1 and found 0 when none does.
    virtual HRESULT STDMETHODCALLTYPE FindMatchingPreset(IVYDetectionSettings* settings, LONG* index,
                                                         short* found) = 0;
    // Slot 5: by name, without regard to case.
    virtual HRESULT STDMETHODCALLTYPE FindPresetByName(IAutoKVTString* name, LONG* index, short* found) = 0;
    // Slot 6: a new settings object with the preset's values and mark.
    virtual HRESULT STDMETHODCALLTYPE GetPreset(LONG index, IVYDetectionSettings** settings) = 0;
    // Slot 7: a new settings object with the defaults.
    virtual HRESULT STDMETHODCALLTYPE CreateSettings(IVYDetectionSettings** settings) = 0;
    // Slot 8: the preset's name; flags are the host's, kVYPresetNameFlags as the settings pages
    // ask (the stand-in has one name per preset).
    virtual HRESULT STDMETHODCALLTYPE GetPresetName(LONG index, LONG flags, IAutoKVTString** name) = 0;
    // Slot 9: non-zero for a preset the user saved (and may delete).
    virtual HRESULT STDMETHODCALLTYPE IsUserPreset(LONG index, short* user) = 0;
    // Slot 10: the extension's dialog over a copy of current. caption's "%1" is filled with
    // the channel; helpTopic and helpFile go to the host's help. S_OK with the new settings
    // in edited when the user accepted, S_FALSE and null when not.
    virtual HRESULT STDMETHODCALLTYPE EditDetectionSettings(HWND owner, IVYDetectionSettings* current,
                                                            const VYViewRecord* view, IAutoKVTString* caption,
                                                            IAutoKVTString* helpTopic,
                                                            IAutoKVTString* helpFile,
                                                            IVYDetectionSettings** edited) = 0;
    // Slot 11: asks for a name and saves the settings' values as a user preset: S_OK when
    // saved, S_FALSE when the user cancelled or the name or the settings were refused.
    virtual HRESULT STDMETHODCALLTYPE SavePreset(HWND owner, IVYDetectionSettings* settings) = 0;
    // Slot 12: deletes the user preset of that name after the user confirmed: S_OK when
    // deleted, S_FALSE otherwise (built-in presets are never deleted).
    virtual HRESULT STDMETHODCALLTYPE DeletePreset(HWND owner, IAutoKVTString* name) = 0;
};
// {346C8294-B4D8-4820-A696-1DF9BA1298DD}
NORVEX_HOSTAPI_IID(IVYDetectionService, 0x346C8294, 0xB4D8, 0x4820, 0xA6, 0x96, 0x1D, 0xF9, 0xBA, 0x12, 0x98,
                   0xDD)
