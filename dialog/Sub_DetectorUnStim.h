// The Detector page of the General and Synaptic types: the sibling extension detects the
// events, so the page edits its detection settings (setting 1010): a preset, the extension's
// own dialog ("Customize..."), saving and deleting presets, and the threshold sub-page.
#pragma once

#include "base/PrefixedUnit.h"
#include "dialog/NXSubDlg.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IVYDetectionService.h"

#include <memory>

namespace OWL {
class TButton;
class TStatic;
} // namespace OWL
namespace NX {
class NXPreview_VY;
}

namespace NX::Dlg {

class PresetCombo;
class SubSub_MPH;

class Sub_DetectorUnStim : public Base::NXSubDlgDA
{
public:
    static constexpr int kTemplateId = 114;
    static constexpr UINT_PTR kApplyTimerId = 108;
    static constexpr int kCustomizeId = 1040;
    static constexpr int kPresetComboId = 1039;
    static constexpr int kSaveId = 1125;
    static constexpr int kDeleteId = 1123;
    static constexpr int kThresholdPlaceId = 1052;
    static constexpr int kPreviewPlaceId = 1053;
    static constexpr UINT kCaptionString = 115;
    static constexpr const wchar_t* kHelpTopic = L"NX_CustomDetectionSettings";
    static constexpr const wchar_t* kHelpFile = L"NorvexHelp";
    static constexpr const wchar_t* kVaryingUnits = L"Units";

    Sub_DetectorUnStim(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument);
    ~Sub_DetectorUnStim() override;

    void StoreToSettings() override;
    bool IsValid() override;
    void Reload() override;
    void SchedulePreview(bool now) override;
    void SetWholeChannel(bool whole) override;
    void ApplyNow() override;

    PresetCombo* GetCombo() const { return mCombo; }
    SubSub_MPH* GetThreshold() const { return mThreshold.get(); }
    const KVT::PrefixedUnit& GetDetectionUnit() const { return mDetectionUnit; }
    IVYDetectionService* GetService() const { return mService.Get(); }
    // The refreshes the page asked of its preview.
    int GetRefreshCount() const { return mRefreshes; }
    // Null without a host document.
    NX::NXPreview_VY* GetPreview() const { return mPreview.get(); }

protected:
    void SetupWindow() override;
    OWL::TResult EvCommand(UINT id, HWND control, UINT code) override;

private:
    // The unit of the detection channel in the page's block; "Units" when blocks differ.
    void UpdateDetectionUnit();
    void OnThresholdChanged();
    void OnPresetChosen();
    void OnCustomize();
    void OnSave();
    void OnDelete();
    void EnableDelete();
    void RefreshPreview();
    // The source axis of the preview over the detection channel's range.
    void SetSourceAxis();
    // The record handed to the extension's dialog: the preview's visible stretch and axes.
    VYViewRecord PreviewViewRecord() const;
    int32_t DetectionChannel() const;
    bool CanReact() const;

    ComRef<IVYDetectionService> mService;
    IUnknown* mData = nullptr; // the host document's data file, not counted
    HostPosition mPosition{};
    KVT::PrefixedUnit mDetectionUnit;
    PresetCombo* mCombo;
    OWL::TStatic* mThresholdPlace;
    OWL::TButton* mDelete;
    std::unique_ptr<SubSub_MPH> mThreshold;
    int mRefreshes = 0;
    // The detection channel the source axis was last set for (-1: none yet).
    int32_t mAxisChannel = -1;
    std::unique_ptr<NX::NXPreview_VY> mPreview;
};

} // namespace NX::Dlg
