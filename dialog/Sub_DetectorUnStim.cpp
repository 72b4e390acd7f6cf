#include "dialog/Sub_DetectorUnStim.h"

#include "base/ResourceString.h"
#include "base/String.h"
#include "dialog/PresetCombo.h"
#include "dialog/ReentryGuard.h"
#include "dialog/SettingsDlg.h"
#include "dialog/SettingsWarningDlg.h"
#include "dialog/SubSub_MPH.h"
#include "document/SettingsCollection.h"
#include "hostclient/DocumentHelpers.h"
#include "platform/hostapi/IVYDetectionSettings.h"
#include "platform/owl/Button.h"
#include "platform/owl/Static.h"

namespace NX::Dlg {

Sub_DetectorUnStim::Sub_DetectorUnStim(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument)
    : NXSubDlgDA(kTemplateId, settingsDlg, hostDocument, kApplyTimerId)
{
    if (settingsDlg)
        mPosition = settingsDlg->GetViewRecord().position;
    if (hostDocument) {
        mData = hostDocument->GetDataFile();
        mService = ComRef<IVYDetectionService>::Adopt(GetDocumentAttachedService(hostDocument));
    }
    UpdateDetectionUnit();
    mThresholdPlace = new OWL::TStatic(this, kThresholdPlaceId);
    mDelete = new OWL::TButton(this, kDeleteId);
    mCombo = new PresetCombo(this, mService.Get(), GetSettings());
}

// The controls are child objects of the window; the sub-page goes first.
Sub_DetectorUnStim::~Sub_DetectorUnStim() = default;

bool Sub_DetectorUnStim::CanReact() const
{
    return mSettingsDlg && !mSettingsDlg->IsReentered();
}

void Sub_DetectorUnStim::UpdateDetectionUnit()
{
    mDetectionUnit = KVT::PrefixedUnit();
    IVYDetectionSettings* detection = GetSettings() ? GetSettings()->GetDetectionSet() : nullptr;
    if (!detection || !mData)
        return;
    double parameter = 0.0;
    detection->GetParam(kVYParamChannel, &parameter);
    const int channel = static_cast<int>(parameter + 0.5);
    const bool varies = GetChannelTitleOrName(channel, mData);
    KVT::PrefixedUnit unit;
    GetChannelUnitsText(mData, channel, mPosition.record, unit, false);
    mDetectionUnit = varies ? KVT::PrefixedUnit(kVaryingUnits, unit.GetPrefixCode()) : unit;
}

void Sub_DetectorUnStim::SetupWindow()
{
    NXSubDlgDA::SetupWindow();
    if (!mSettingsDlg)
        return;
    ReentryGuard guard(mSettingsDlg->ReentryFlag());
    mThreshold = std::make_unique<SubSub_MPH>(mSettingsDlg, this, mHostDocument);
    if (mThreshold->Create()) {
        RECT place{};
        ::GetWindowRect(::GetDlgItem(GetHandle(), kThresholdPlaceId), &place);
        mThreshold->PositionAt(OWL::TRect(place));
    }
    mThreshold->SetChangeCallback([this] { OnThresholdChanged(); });
    mThreshold->SetUnits(mDetectionUnit);
    mCombo->Refill();
    EnableDelete();
}

void Sub_DetectorUnStim::EnableDelete()
{
    if (mDelete->GetHandle())
        ::EnableWindow(mDelete->GetHandle(), mCombo->IsDeletable());
}

void Sub_DetectorUnStim::StoreToSettings()
{
    if (mThreshold)
        mThreshold->StoreToSettings();
}

bool Sub_DetectorUnStim::IsValid()
{
    return !mThreshold || mThreshold->IsValid();
}

void Sub_DetectorUnStim::Reload()
{
    if (!CanReact())
        return;
    ReentryGuard guard(mSettingsDlg->ReentryFlag());
    UpdateDetectionUnit();
    if (mThreshold)
        mThreshold->SetUnits(mDetectionUnit);
    mCombo->Refill();
    EnableDelete();
    RefreshPreview();
}

void Sub_DetectorUnStim::SchedulePreview(bool now)
{
    if (!CanReact())
        return;
    ReentryGuard guard(mSettingsDlg->ReentryFlag());
    if (now) {
        StopApplyTimer();
        RefreshPreview();
    } else {
        RestartApplyTimer();
    }
}

void Sub_DetectorUnStim::SetWholeChannel(bool)
{
    // The preview shows the whole channel or the selection once it exists.
}

void Sub_DetectorUnStim::ApplyNow()
{
    SchedulePreview(true);
}

void Sub_DetectorUnStim::RefreshPreview()
{
    ++mRefreshes;
}

void Sub_DetectorUnStim::OnThresholdChanged()
{
    StoreToSettings();
    if (mThreshold && mThreshold->IsValid())
        RefreshPreview();
}

void Sub_DetectorUnStim::OnPresetChosen()
{
    mCombo->ApplySelection();
    EnableDelete();
    if (mThreshold)
        mThreshold->SetUnits(mDetectionUnit);
    StoreToSettings();
    RefreshPreview();
}

void Sub_DetectorUnStim::OnCustomize()
{
    StoreToSettings();
    if (!IsValid()) {
        SettingsWarningDlg warning(this, GetModule());
        warning.Execute();
        return;
    }
    IVYDetectionSettings* detection = GetSettings()->GetDetectionSet();
    if (!mService || !detection)
        return;
    const NX::Doc::SettingsDialogContext& view = mSettingsDlg->GetViewRecord();
    VYViewRecord record{};
    record.startTick = view.position.tick;
    record.span = 0.0;
    record.sourceLow = view.rangeMinimum;
    record.sourceHigh = view.rangeMaximum;
    record.detectionLow = view.rangeMinimum;
    record.detectionHigh = view.rangeMaximum;
    record.block = view.position.record;
    const KVT::String caption = KVT::LoadResourceString(GetModule()->GetHandle(), kCaptionString, true);
    const KVT::String topic(kHelpTopic);
    const KVT::String file(kHelpFile);
    ComRef<IVYDetectionSettings> edited;
    if (mService->EditDetectionSettings(GetHandle(), detection, &record, caption.GetInterface(),
                                        topic.GetInterface(), file.GetInterface(), edited.Out()) != S_OK ||
        !edited)
        return;
    detection->CopyFrom(edited.Get(), kVYCopyWithPresetMark);
    mCombo->Refill();
    EnableDelete();
    if (mThreshold)
        mThreshold->SetUnits(mDetectionUnit);
    StoreToSettings();
    RefreshPreview();
}

void Sub_DetectorUnStim::OnSave()
{
    StoreToSettings();
    IVYDetectionSettings* detection = GetSettings()->GetDetectionSet();
    if (!mService || !detection)
        return;
    if (mService->SavePreset(GetHandle(), detection) == S_OK) {
        mCombo->Refill();
        EnableDelete();
    }
}

void Sub_DetectorUnStim::OnDelete()
{
    if (!mService)
        return;
    const KVT::String name(mCombo->SelectedText());
    if (mService->DeletePreset(GetHandle(), name.GetInterface()) == S_OK) {
        mCombo->Refill();
        EnableDelete();
    }
}

OWL::TResult Sub_DetectorUnStim::EvCommand(UINT id, HWND control, UINT code)
{
    if (control && CanReact()) {
        void (Sub_DetectorUnStim::*handler)() = nullptr;
        if (id == kCustomizeId && code == BN_CLICKED)
            handler = &Sub_DetectorUnStim::OnCustomize;
        else if (id == kPresetComboId && code == CBN_SELCHANGE)
            handler = &Sub_DetectorUnStim::OnPresetChosen;
        else if (id == kSaveId && code == BN_CLICKED)
            handler = &Sub_DetectorUnStim::OnSave;
        else if (id == kDeleteId && code == BN_CLICKED)
            handler = &Sub_DetectorUnStim::OnDelete;
        if (handler) {
            ReentryGuard guard(mSettingsDlg->ReentryFlag());
            (this->*handler)();
            return 0;
        }
    }
    return NXSubDlgDA::EvCommand(id, control, code);
}

} // namespace NX::Dlg
