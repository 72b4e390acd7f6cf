/*
 * Answers a COM client's calls about detection presets by passing them to the shared extension
 * object, which holds the preset list and the prompt. Settings objects coming in are first read
 * into plain DetectionValues, and new settings objects are built from such values on the way out.
 * Lookups by index or name only read the list, while saving and deleting first go through the user
 * by way of the prompt. S_FALSE means that nothing was done, for instance because the user
 * cancelled, whereas failure codes report bad arguments.
 */
#include "host/vy/DetectionService.h"

#include "base/String.h"
#include "host/vy/DetectionSettings.h"
#include "host/vy/TextOut.h"

#include <optional>

namespace Host::VY {

// Scans the caption once and appends to a separate string, so a "%1" inside the inserted text is
// not expanded again. With "Edit %1" and "ch3" the result is "Edit ch3". A lone "%" at the end is
// copied as it is, because compare then sees one character against two.
std::wstring FillCaption(const std::wstring& caption, const std::wstring& what)
{
    std::wstring text;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption.compare(i, 2, L"%1") == 0) {
            text += what;
            // Steps over the "1"; the loop's own increment steps over the "%".
            ++i;
        } else {
            text += caption[i];
        }
    }
    return text;
}

DetectionService::DetectionService(ComRef<CycleExtension> extension, ComRef<DataFile> file)
    : mExtension(std::move(extension)), mFile(std::move(file))
{
}

std::wstring DetectionService::ChannelTitle(int32_t channel) const
{
    // Channels count from zero but are shown from one, so channel 0 becomes "ch1". Widening before
    // the addition keeps the largest int32_t from overflowing.
    const std::wstring label = L"ch" + std::to_wstring(static_cast<int64_t>(channel) + 1);
    // The sign must be tested before the cast to size_t below, which would turn a negative channel
    // into a huge index.
    if (!mFile || channel < 0)
        return label;
    const auto& channels = mFile->GetRecording().channels;
    if (static_cast<size_t>(channel) >= channels.size() ||
        channels[static_cast<size_t>(channel)].title.empty())
        return label;
    return label + L" " + channels[static_cast<size_t>(channel)].title;
}

HRESULT DetectionService::GetPresetCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    return KVT::CallAtBoundary([&] {
        *count = static_cast<LONG>(mExtension->Presets().size());
        return S_OK;
    });
}

// Finding no match is still S_OK, with index -1 and found 0. Both outputs are reset before the
// settings are read, so they hold these values when the settings are refused too.
HRESULT DetectionService::FindMatchingPreset(IVYDetectionSettings* settings, LONG* index, short* found)
{
    if (!index || !found)
        return E_POINTER;
    *index = -1;
    *found = 0;
    DetectionValues values;
    if (!ReadValues(settings, values))
        return settings ? E_INVALIDARG : E_POINTER;
    return KVT::CallAtBoundary([&] {
        *index = VY::FindMatchingPreset(mExtension->Presets(), values);
        *found = *index >= 0 ? VARIANT_TRUE : 0;
        return S_OK;
    });
}

HRESULT DetectionService::FindPresetByName(IAutoKVTString* name, LONG* index, short* found)
{
    if (!index || !found)
        return E_POINTER;
    *index = -1;
    *found = 0;
    return KVT::CallAtBoundary([&] {
        const std::wstring wanted = KVT::String(name).ToWString();
        const auto presets = mExtension->Presets();
        // The first preset with a matching name wins, and no match leaves the -1 and 0 set above.
        for (size_t i = 0; i < presets.size(); ++i) {
            if (SamePresetName(presets[i].name, wanted)) {
                *index = static_cast<LONG>(i);
                *found = VARIANT_TRUE;
                break;
            }
        }
        return S_OK;
    });
}

// Detach hands the new object's reference to the caller, who must release it. An index without a
// preset gives E_INVALIDARG and a null pointer.
HRESULT DetectionService::GetPreset(LONG index, IVYDetectionSettings** settings)
{
    if (!settings)
        return E_POINTER;
    *settings = nullptr;
    return KVT::CallAtBoundary([&] {
        const auto preset = mExtension->PresetAt(index);
        if (preset)
            *settings = DetectionSettings::Make(preset->values).Detach();
        return preset ? S_OK : E_INVALIDARG;
    });
}

HRESULT DetectionService::CreateSettings(IVYDetectionSettings** settings)
{
    if (!settings)
        return E_POINTER;
    *settings = nullptr;
    return KVT::CallAtBoundary([&] {
        *settings = DetectionSettings::Make().Detach();
        return S_OK;
    });
}

HRESULT DetectionService::GetPresetName(LONG index, LONG, IAutoKVTString** name)
{
    if (!name)
        return E_POINTER;
    *name = nullptr;
    return KVT::CallAtBoundary([&] {
        const auto preset = mExtension->PresetAt(index);
        return preset ? PutText(preset->name, name) : E_INVALIDARG;
    });
}

// The output is 0 both for a built-in preset and for a bad index; only the returned code tells
// them apart.
HRESULT DetectionService::IsUserPreset(LONG index, short* user)
{
    if (!user)
        return E_POINTER;
    *user = 0;
    return KVT::CallAtBoundary([&] {
        const auto preset = mExtension->PresetAt(index);
        *user = preset && preset->user ? VARIANT_TRUE : 0;
        return preset ? S_OK : E_INVALIDARG;
    });
}

// Works on copies of the values and returns a new object, so the edit is never written back to
// current. On cancel the result is S_FALSE and edited stays null.
HRESULT DetectionService::EditDetectionSettings(HWND owner, IVYDetectionSettings* current,
                                                const VYViewRecord* view, IAutoKVTString* caption,
                                                IAutoKVTString* helpTopic, IAutoKVTString* helpFile,
                                                IVYDetectionSettings** edited)
{
    if (!edited)
        return E_POINTER;
    *edited = nullptr;
    DetectionValues values;
    if (!ReadValues(current, values))
        return current ? E_INVALIDARG : E_POINTER;
    return KVT::CallAtBoundary([&] {
        EditRequest request;
        request.channel = ChannelTitle(values.channel);
        request.caption = FillCaption(KVT::String(caption).ToWString(), request.channel);
        request.helpTopic = KVT::String(helpTopic).ToWString();
        request.helpFile = KVT::String(helpFile).ToWString();
        request.hasView = view != nullptr;
        // Without a view the record keeps its zeroed default, and hasView tells the dialog not to
        // rely on it.
        if (view)
            request.view = *view;
        // The values as read are kept beside the edited copy, since the comparison below needs
        // both.
        DetectionValues result = values;
        if (!mExtension->Prompt()->EditSettings(owner, result, request))
            return S_FALSE;
        // Changed values are the user's own, no longer the preset they came from.
        if (!result.SameDetection(values))
            result.presetMark = 0;
        // The edit cannot move the detection to another channel: whatever the dialog left here is
        // overwritten with the original one.
        result.channel = values.channel;
        *edited = DetectionSettings::Make(result).Detach();
        return S_OK;
    });
}

// Validity is checked before the name is asked for, so the user doesn't type a name in vain.
// Refused, cancelled and declined saves all return S_FALSE.
HRESULT DetectionService::SavePreset(HWND owner, IVYDetectionSettings* settings)
{
    DetectionValues values;
    if (!ReadValues(settings, values))
        return settings ? E_INVALIDARG : E_POINTER;
    return KVT::CallAtBoundary([&] {
        // Holding the shared pointer keeps one and the same prompt alive through all the dialogs
        // of this save.
        const std::shared_ptr<DetectionPrompt> prompt = mExtension->Prompt();
        if (!values.IsValid()) {
            prompt->Tell(owner, L"These detection settings are not valid: they cannot be saved as a preset.");
            return S_FALSE;
        }
        std::wstring name;
        if (!prompt->AskPresetName(owner, name))
            return S_FALSE;
        // Trimming comes first so that the name check, the search for an existing preset and the
        // save all use the same text.
        name = TrimName(name);
        const std::wstring refusal = mExtension->CheckName(name);
        if (!refusal.empty()) {
            prompt->Tell(owner, refusal);
            return S_FALSE;
        }
        if (mExtension->HasUserPreset(name) &&
            !prompt->Confirm(owner, L"A preset named \"" + name + L"\" exists already. Replace it?"))
            return S_FALSE;
        return mExtension->SaveUserPreset(name, values) ? S_OK : S_FALSE;
    });
}

HRESULT DetectionService::DeletePreset(HWND owner, IAutoKVTString* name)
{
    return KVT::CallAtBoundary([&] {
        // Trimmed the same way as in SavePreset, so spaces around the name don't hide a saved
        // preset.
        const std::wstring wanted = TrimName(KVT::String(name).ToWString());
        if (!mExtension->HasUserPreset(wanted))
            return S_FALSE; // no such preset, or a built-in one
        if (!mExtension->Prompt()->Confirm(owner, L"Delete the preset \"" + wanted + L"\"?"))
            return S_FALSE;
        return mExtension->DeleteUserPreset(wanted) ? S_OK : S_FALSE;
    });
}

} // namespace Host::VY
