/*
 * Runs a detector page whose values live in an extension's detection set instead of a list of
 * controls. EvCommand picks a handler for a button or the preset combo and runs it under the
 * dialog's re-entry flag; the handler changes the detection set or the presets, then brings the
 * combo, the Delete button, the threshold sub-page or the preview back in line. Threshold edits
 * come in separately, through a callback. Customizing, saving and deleting also need the
 * extension's service and end early without it.
 */
#include "dialog/Sub_DetectorUnStim.h"

#include "base/ResourceString.h"
#include "base/String.h"
#include "dialog/DetectorPreviewSetup.h"
#include "dialog/NXPreview_VY.h"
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

#include <limits>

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
    // Needs mPosition and mData, so it comes after both are set; the service is likewise fetched
    // before the combo that takes it.
    UpdateDetectionUnit();
    mThresholdPlace = new OWL::TStatic(this, kThresholdPlaceId);
    mDelete = new OWL::TButton(this, kDeleteId);
    mCombo = new PresetCombo(this, mService.Get(), GetSettings());
    if (hostDocument && settingsDlg)
        mPreview = std::make_unique<NX::NXPreview_VY>(hostDocument, mData, this, GetSettings());
}

// The controls are child objects of the window; the preview and the sub-page go first.
Sub_DetectorUnStim::~Sub_DetectorUnStim()
{
    // The class has no CleanupWindow of its own, so the preview lives until here and has to stop
    // sampling first.
    if (mPreview)
        mPreview->StopSampling();
    mPreview.reset();
}

int32_t Sub_DetectorUnStim::DetectionChannel() const
{
    IVYDetectionSettings* detection = GetSettings() ? GetSettings()->GetDetectionSet() : nullptr;
    double parameter = 0.0;
    if (detection)
        detection->GetParam(kVYParamChannel, &parameter);
    // The parameter is a double, and adding 0.5 before the cast rounds it: 2.9999 becomes 3, not
    // 2. Without a detection set the result is channel 0.
    return static_cast<int32_t>(parameter + 0.5);
}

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
    const int channel = DetectionChannel();
    const bool varies = GetChannelTitleOrName(channel, mData);
    KVT::PrefixedUnit unit;
    GetChannelUnitsText(mData, channel, mPosition.record, unit, false);
    // Both cases keep the prefix of the unit in the page's block: a milli unit that varies becomes
    // "Units" with the milli prefix code.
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
    // Connected after Create, so creating the sub-page cannot trigger a store or refresh through
    // it. The captured page owns the sub-page and so outlives the callback.
    mThreshold->SetChangeCallback([this] { OnThresholdChanged(); });
    if (mPreview) {
        ShowFirstPreview(*mPreview, *mSettingsDlg, DetectionChannel());
        mAxisChannel = DetectionChannel();
    }
    mThreshold->SetUnits(mDetectionUnit);
    mCombo->Refill();
    EnableDelete();
}

// Asks the combo, so it has to run after a Refill or a new selection.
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
    // Called directly because SchedulePreview tests the re-entry flag, which this method holds,
    // and would return without refreshing.
    RefreshPreview();
    // Another source channel (the dialog's source choice): its axis over its own values.
    if (DetectionChannel() != mAxisChannel)
        SetSourceAxis();
}

void Sub_DetectorUnStim::SchedulePreview(bool now)
{
    // Takes the flag itself, unlike the version in Sub_DetectorBase, so a call made from inside a
    // handler does nothing.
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

void Sub_DetectorUnStim::SetWholeChannel(bool whole)
{
    if (!mPreview)
        return;
    mPreview->UpdatePreview();
    mPreview->ShowOverlay(whole);
}

void Sub_DetectorUnStim::ApplyNow()
{
    SchedulePreview(true);
}

void Sub_DetectorUnStim::RefreshPreview()
{
    ++mRefreshes;
    if (mPreview)
        mPreview->UpdatePreview();
}

void Sub_DetectorUnStim::SetSourceAxis()
{
    if (mPreview && mSettingsDlg) {
        mAxisChannel = DetectionChannel();
        SetPreviewSourceAxis(*mPreview, mHostDocument, mAxisChannel, mPosition.record);
    }
}

VYViewRecord Sub_DetectorUnStim::PreviewViewRecord() const
{
    const NX::Doc::SettingsDialogContext& view = mSettingsDlg->GetViewRecord();
    // The values set first are the answer when there is no preview window: the dialog's range on
    // both axes and a span of 0.
    VYViewRecord record{};
    record.startTick = view.position.tick;
    record.span = 0.0;
    record.sourceLow = view.rangeMinimum;
    record.sourceHigh = view.rangeMaximum;
    record.detectionLow = view.rangeMinimum;
    record.detectionHigh = view.rangeMaximum;
    record.block = view.position.record;
    DrevikDraw::PreviewDataWinWButtons* window = mPreview ? mPreview->GetPreviewWindow() : nullptr;
    if (!window)
        return record;
    // The tick at the left edge of what the preview shows.
    const LONGLONG left = window->GetRightEdge() - (window->GetWidth() - 2 * window->GetBorderWidth());
    // With a right edge of 1000, a width of 420 and borders of 10, left is 1000 - (420 - 20) =
    // 600. Only if that pixel converts is the low half of startTick replaced; the high half stays,
    // and the block returned by PixelToTick is not used.
    LONG block = 0, tick = 0;
    if (IRecordDataPixMap* map = window->GetPixMap();
        map && SUCCEEDED(map->PixelToTick(0, left, &block, &tick)))
        record.startTick = (record.startTick & ~kVYStartTickLowHalf) | static_cast<ULONG>(tick);
    const KVTRationalImp::rational scale = window->GetScale();
    record.span = static_cast<double>(scale.GetNumerator()) / static_cast<double>(scale.GetDenominator());
    double extent[2][2];
    for (int axis = 1; axis <= 2; ++axis) {
        double& lowest = extent[axis - 1][0];
        double& highest = extent[axis - 1][1];
        // Starts as an inverted range, so that the first value found can replace both bounds. The
        // negated max is needed because min() of a double is the smallest positive normal number,
        // not the lowest.
        lowest = std::numeric_limits<double>::max();
        highest = -std::numeric_limits<double>::max();
        window->GetDataExtent(axis, &lowest, &highest);
    }
    record.sourceLow = extent[0][0];
    record.sourceHigh = extent[0][1];
    record.detectionLow = extent[1][0];
    record.detectionHigh = extent[1][1];
    return record;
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
    SetSourceAxis();
}

void Sub_DetectorUnStim::OnCustomize()
{
    // Lets the extension's dialog start from the threshold now on the page.
    StoreToSettings();
    // Sampling stops for the time of the warning or the extension's dialog, and goes on after
    // either.
    struct SamplingPause
    {
        // May be null, but then wasSampling is false, because the && skips StopSampling, and the
        // destructor leaves the pointer alone.
        NX::NXPreview_VY* preview;
        bool wasSampling;
        ~SamplingPause()
        {
            if (wasSampling)
                preview->RestartSampling();
        }
    } pause{mPreview.get(), mPreview && mPreview->StopSampling()};
    if (!IsValid()) {
        SettingsWarningDlg warning(this, GetModule());
        warning.Execute();
        return;
    }
    IVYDetectionSettings* detection = GetSettings()->GetDetectionSet();
    if (!mService || !detection)
        return;
    VYViewRecord record = PreviewViewRecord();
    const KVT::String caption = KVT::LoadResourceString(GetModule()->GetHandle(), kCaptionString, true);
    const KVT::String topic(kHelpTopic);
    const KVT::String file(kHelpFile);
    ComRef<IVYDetectionSettings> edited;
    // Any result but S_OK, even another success code, or a missing object leaves the detection set
    // unchanged.
    if (mService->EditDetectionSettings(GetHandle(), detection, &record, caption.GetInterface(),
                                        topic.GetInterface(), file.GetInterface(), edited.Out()) != S_OK ||
        !edited)
        return;
    // Copied into the existing object, so the settings keep the set they already hold.
    detection->CopyFrom(edited.Get(), kVYCopyWithPresetMark);
    mCombo->Refill();
    EnableDelete();
    if (mThreshold)
        mThreshold->SetUnits(mDetectionUnit);
    StoreToSettings();
    // The refresh comes before sampling restarts, which happens as pause is destroyed on return.
    RefreshPreview();
}

void Sub_DetectorUnStim::OnSave()
{
    // Stored first so that the preset is saved with the page's current threshold.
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
    // The name is taken before the deletion, while the preset is still the one selected in the
    // combo.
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
            // Stays set while a handler's modal dialog runs its own message loop, so commands
            // reaching the page meanwhile go to the base class.
            ReentryGuard guard(mSettingsDlg->ReentryFlag());
            (this->*handler)();
            return 0;
        }
    }
    return NXSubDlgDA::EvCommand(id, control, code);
}

} // namespace NX::Dlg
