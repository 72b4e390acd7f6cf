// The extension's service on one data document (IVYDetectionService): presets of the
// process, settings objects, and the prompt's dialogs. The caption's "%1" is the title of the
// detection channel in the document's data file.
#pragma once

#include "host/com/ComObject.h"
#include "host/data/DataFile.h"
#include "host/vy/CycleExtension.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IVYDetectionService.h"

namespace Host::VY {

class DetectionService : public ComObject<IVYDetectionService>
{
public:
    // file may be null: the caption then names the channel by its number.
    DetectionService(ComRef<CycleExtension> extension, ComRef<DataFile> file);

    HRESULT STDMETHODCALLTYPE GetPresetCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE FindMatchingPreset(IVYDetectionSettings* settings, LONG* index,
                                                 short* found) override;
    HRESULT STDMETHODCALLTYPE FindPresetByName(IAutoKVTString* name, LONG* index, short* found) override;
    HRESULT STDMETHODCALLTYPE GetPreset(LONG index, IVYDetectionSettings** settings) override;
    HRESULT STDMETHODCALLTYPE CreateSettings(IVYDetectionSettings** settings) override;
    HRESULT STDMETHODCALLTYPE GetPresetName(LONG index, LONG flags, IAutoKVTString** name) override;
    HRESULT STDMETHODCALLTYPE IsUserPreset(LONG index, short* user) override;
    HRESULT STDMETHODCALLTYPE EditDetectionSettings(HWND owner, IVYDetectionSettings* current,
                                                    const VYViewRecord* view, IAutoKVTString* caption,
                                                    IAutoKVTString* helpTopic, IAutoKVTString* helpFile,
                                                    IVYDetectionSettings** edited) override;
    HRESULT STDMETHODCALLTYPE SavePreset(HWND owner, IVYDetectionSettings* settings) override;
    HRESULT STDMETHODCALLTYPE DeletePreset(HWND owner, IAutoKVTString* name) override;

private:
    std::wstring ChannelTitle(int32_t channel) const;

    ComRef<CycleExtension> mExtension;
    ComRef<DataFile> mFile;
};

// caption with every "%1" replaced by what.
std::wstring FillCaption(const std::wstring& caption, const std::wstring& what);

} // namespace Host::VY
