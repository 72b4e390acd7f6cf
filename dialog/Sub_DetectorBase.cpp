/*
 * Turns changes on the detector pages into stored settings and a fresh preview. A command or
 * up-down step goes to the page's control list, then StoreAndSchedule writes the values to the
 * settings and asks for a refresh if they are valid. The base class owns the preview and decides
 * when it refreshes, while the derived pages supply loading, storing and validation. Loading and
 * command handling hold the dialog's re-entry flag, so that notifications caused by their own
 * writes to the controls are not taken for user input.
 */
#include "dialog/Sub_DetectorBase.h"

#include "controls/BitmapGroupBox.h"
#include "dialog/ButtonCtrl.h"
#include "dialog/DetectorPreviewSetup.h"
#include "dialog/EditCtrl.h"
#include "dialog/NXPreview_Stimulated.h"
#include "dialog/PageRouting.h"
#include "dialog/ReentryGuard.h"
#include "dialog/SettingsDlg.h"
#include "dialog/StimulusSubPages.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "platform/owl/ComboBox.h"
#include "platform/owl/GroupBox.h"

#include <commctrl.h>

namespace NX::Dlg {

namespace Id = NX::Doc::Id;

namespace {

// Writes through whichever type the setting has, int first and then long. An id that is neither
// leaves the collection unchanged, with no report to the caller.
void SetSettingAsInt(NX::Doc::SettingsCollection& settings, int id, int value)
{
    if (auto* i = settings.FindAs<NX::Doc::TSettingInt>(id))
        i->mValue = value;
    else if (auto* l = settings.FindAs<NX::Doc::TSettingLong>(id))
        l->mValue = value;
}

} // namespace

const wchar_t* StimulusMethodText(int method)
{
    switch (method) {
    case 2:
        return L"Time from start of block";
    case 3:
        return L"Height and width";
    case 4:
        return L"Height and width (one per block)";
    default:
        return L"";
    }
}

// The base ---------------------------------------------------------------------------------

Sub_DetectorBase::Sub_DetectorBase(OWL::TResId resId, SettingsDlg* settingsDlg,
                                   IHostDrevikDocument* hostDocument)
    : NXSubDlgDA(resId, settingsDlg, hostDocument, kApplyTimerId)
{
    if (hostDocument && settingsDlg)
        mPreview = std::make_unique<NX::NXPreview_Stimulated>(hostDocument, hostDocument->GetDataFile(), this,
                                                              GetSettings());
}

// Defined here because the header only forward-declares NXPreview_Stimulated, and unique_ptr needs
// the complete type to delete it.
Sub_DetectorBase::~Sub_DetectorBase() = default;

// To be asked before a ReentryGuard is made: once the guard holds the flag, this answers false.
bool Sub_DetectorBase::CanReact() const
{
    return mSettingsDlg && !mSettingsDlg->IsReentered();
}

void Sub_DetectorBase::SetupWindow()
{
    NXSubDlgDA::SetupWindow();
    if (!mSettingsDlg)
        return;
    // Held while the controls are filled, because setting an edit's text sends EN_CHANGE straight
    // back to the page. CanReact is then false, so half-loaded values are not stored over the
    // settings.
    ReentryGuard guard(mSettingsDlg->ReentryFlag());
    LoadControls();
    if (mPreview) {
        ShowFirstPreview(*mPreview, *mSettingsDlg, GetSettings()->GetCurrentChannel());
        mAxisChannel = GetSettings()->GetCurrentChannel();
    }
}

void Sub_DetectorBase::CleanupWindow()
{
    NXSubDlgDA::CleanupWindow();
    if (mPreview)
        mPreview->StopSampling();
    mPreview.reset();
}

void Sub_DetectorBase::Reload()
{
    if (!CanReact())
        return;
    ReentryGuard guard(mSettingsDlg->ReentryFlag());
    LoadControls();
    // The order matters: the controls take the settings' values, what they then hold is written
    // back, and validity is judged last. Invalid values are still stored; they only hold back the
    // refresh.
    StoreToSettings();
    if (IsValid())
        SchedulePreview(true);
    // Outside the validity test, so the axis follows a new channel even when a value on the page
    // is invalid.
    FollowSourceChannel();
}

void Sub_DetectorBase::FollowSourceChannel()
{
    // Another source (the dialog's source choice) has other values, maybe another unit: the
    // old channel's axis would flatten or lose its trace.
    const int32_t channel = GetSettings() ? GetSettings()->GetCurrentChannel() : -1;
    // Example: with the axis set for channel 2, a change to 5 passes this test, records 5 and sets
    // the axis; the next Reload on channel 5 returns here.
    if (!mPreview || !mSettingsDlg || channel == mAxisChannel)
        return;
    mAxisChannel = channel;
    SetPreviewSourceAxis(*mPreview, mSettingsDlg->GetHostDocument(), channel,
                         mSettingsDlg->GetViewRecord().position.record);
}

// Does not test the re-entry flag, since Reload and the command handlers call it while they hold
// that flag.
void Sub_DetectorBase::SchedulePreview(bool now)
{
    if (now) {
        // Drops a delay still running from an earlier keystroke, which would otherwise refresh the
        // preview a second time.
        StopApplyTimer();
        RefreshPreview();
    } else {
        // A further keystroke starts the delay again, so a quick run of typing ends in one
        // refresh.
        RestartApplyTimer();
    }
}

void Sub_DetectorBase::SetWholeChannel(bool whole)
{
    if (!mPreview)
        return;
    mPreview->UpdatePreview();
    mPreview->ShowOverlay(whole);
}

void Sub_DetectorBase::ApplyNow()
{
    StoreToSettings();
    if (IsValid())
        SchedulePreview(true);
}

// Storing comes first and is unconditional; an invalid value leaves the preview, and a delay
// already running, as they were.
void Sub_DetectorBase::StoreAndSchedule(bool now)
{
    StoreToSettings();
    if (IsValid())
        SchedulePreview(now);
}

void Sub_DetectorBase::RefreshPreview()
{
    ++mRefreshes;
    if (mPreview)
        mPreview->UpdatePreview();
}

// Cardiac and action potential --------------------------------------------------------------

Sub_DetectorCAP::Sub_DetectorCAP(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument)
    : Sub_DetectorBase(kTemplateId, settingsDlg, hostDocument),
      mGroup(new KVTControls::TBitmapGroupBox(this, kGroupId, kGroupBitmap))
{
    const NX::tCtrlContext context{GetSettings(), this};
    // Type 1 keeps its width in a setting of its own; otherwise kMinPeakWidthAP is used, so the
    // two analyses do not overwrite each other's width.
    const bool cardiac = GetSettings()->GetAnalysisType() == 1;
    mList.Add(new NX::tUnitsEditUpDown(kHeightEditId, kHeightUnitsId, kHeightUpDownId, Id::kMinPeakHeight,
                                       settingsDlg->GetSourceUnit(), context));
    // The width setting holds milliseconds: the unit text carries the prefix, so none scales it.
    mList.Add(new NX::tUnitsEditUpDown(kWidthEditId, kWidthUnitsId, kWidthUpDownId,
                                       cardiac ? Id::kMinPeakWidth : Id::kMinPeakWidthAP,
                                       KVT::PrefixedUnit::FromLetter(L"ms", 0), context));
    mList.Add(new NX::tButton(kHalfHeightId, Id::kWidthFilter, context, kHalfHeightBalloonTitle,
                              kHalfHeightBalloonText));
    mList.Add(new NX::tButInv(kMinHeightId, Id::kWidthFilter, context, kMinHeightBalloonTitle,
                              kMinHeightBalloonText));
}

void Sub_DetectorCAP::StoreToSettings()
{
    mList.StoreAll();
}

bool Sub_DetectorCAP::IsValid()
{
    return mList.ValidateAll();
}

void Sub_DetectorCAP::LoadControls()
{
    mList.LoadAll();
}

OWL::TResult Sub_DetectorCAP::EvCommand(UINT id, HWND control, UINT code)
{
    const bool edit = (id == kHeightEditId || id == kWidthEditId) && code == EN_CHANGE;
    const bool radio = (id == kHalfHeightId || id == kMinHeightId) && code == BN_CLICKED;
    if ((edit || radio) && control && CanReact()) {
        ReentryGuard guard(mSettingsDlg->ReentryFlag());
        // Both radio buttons are bound to kWidthFilter, so a click on either is reported under
        // kHalfHeightId. A click on 1017 is passed on as 1016 and refreshes at once, while
        // EN_CHANGE from edit 1008 is passed on as 1008 and waits for the delay.
        mList.OnControlChanged(edit ? static_cast<int>(id) : kHalfHeightId);
        StoreAndSchedule(radio);
        return 0;
    }
    return Sub_DetectorBase::EvCommand(id, control, code);
}

OWL::TResult Sub_DetectorCAP::WindowProc(OWL::TMsgId msg, OWL::TParam1 p1, OWL::TParam2 p2)
{
    if (msg == WM_NOTIFY && p2) {
        const auto& header = *reinterpret_cast<const NMHDR*>(p2);
        if (header.code == UDN_DELTAPOS &&
            (header.idFrom == kHeightUpDownId || header.idFrom == kWidthUpDownId)) {
            // Not under the flag: the step's edit change goes through its own handler first.
            const int edit = header.idFrom == kHeightUpDownId ? kHeightEditId : kWidthEditId;
            // The answer is kept for Windows, which cancels the up-down control's own position
            // change when UDN_DELTAPOS returns nonzero.
            const LRESULT answer = mList.Notify(edit, p1, p2);
            // A step is a finished change, so it refreshes now; when the values are valid this
            // also stops the delay that the edit's change began.
            StoreAndSchedule(true);
            return answer;
        }
    }
    return Sub_DetectorBase::WindowProc(msg, p1, p2);
}

// Evoked response and population spike -------------------------------------------------------

Sub_DetectorStimulus::Sub_DetectorStimulus(OWL::TResId resId, SettingsDlg* settingsDlg,
                                           IHostDrevikDocument* hostDocument)
    : Sub_DetectorBase(resId, settingsDlg, hostDocument),
      mMethodCombo(new OWL::TComboBox(this, kMethodComboId)),
      mSubPageBox(new OWL::TGroupBox(this, kSubPageBoxId)),
      mStimulusGroup(new KVTControls::TBitmapGroupBox(this, kStimulusGroupId, kStimulusBitmap)),
      mResponseGroup(new KVTControls::TBitmapGroupBox(this, kResponseGroupId, kResponseBitmap))
{
}

Sub_DetectorStimulus::~Sub_DetectorStimulus() = default;

void Sub_DetectorStimulus::StoreToSettings()
{
    if (mSubPage)
        mSubPage->StoreToSettings();
    mList.StoreAll();
}

bool Sub_DetectorStimulus::IsValid()
{
    const bool subPageValid = !mSubPage || mSubPage->IsValid();
    return subPageValid && mList.ValidateAll();
}

void Sub_DetectorStimulus::LoadControls()
{
    NX::Doc::SettingsCollection& settings = *GetSettings();
    // Reload comes through here again, and without clearing, the entries would be added twice.
    mMethodCombo->ClearList();
    int method = SettingAsInt(settings, Id::kStimulusMethod);
    const int type = settings.GetAnalysisType();
    if (type == 3 || type == 4) {
        for (int candidate = kFirstMethod; candidate <= kLastMethod; ++candidate) {
            // Repairs a stored method outside 2 to 4 on the first pass. A stored 7, say, becomes 2
            // in both the setting and the local copy, so the later passes leave it alone.
            if (method < kFirstMethod || method > kLastMethod) {
                SetSettingAsInt(settings, Id::kStimulusMethod, candidate);
                method = candidate;
            }
            mMethodCombo->AddString(StimulusMethodText(candidate));
        }
        // The entries stand in method order from 2, so method 3 is index 1. OnMethodChosen relies
        // on the same offset.
        mMethodCombo->SetSelIndex(method - kFirstMethod);
    }
    // Must follow the repair above, because it reads the method from the settings again.
    RebuildSubPage();
    mList.LoadAll();
}

void Sub_DetectorStimulus::RebuildSubPage()
{
    const int method = SettingAsInt(*GetSettings(), Id::kStimulusMethod);
    if (mSubPage) {
        mSubPage->Destroy();
        mSubPage.reset();
    }
    switch (method) {
    case 2:
        mSubPage = std::make_unique<SubSub_FixedPosition>(mSettingsDlg, this, mHostDocument);
        break;
    case 3:
    case 4:
        mSubPage = std::make_unique<SubSub_MinHeightMaxWidthSkipTime>(mSettingsDlg, this, mHostDocument,
                                                                      method == 4);
        break;
    // Leaves mSubPage null, which the store and validity methods accept.
    default:
        return;
    }
    if (!GetHandle() || !mSubPage->Create())
        return;
    RECT box{};
    ::GetWindowRect(::GetDlgItem(GetHandle(), kSubPageBoxId), &box);
    mSubPage->PositionAt(OWL::TRect(box));
}

void Sub_DetectorStimulus::OnMethodChosen()
{
    const int index = mMethodCombo->GetSelIndex();
    if (index < 0)
        return;
    // The reverse of the load: index 2 stores method 4. The setting has to be written before
    // RebuildSubPage, which picks the page from it.
    SetSettingAsInt(*GetSettings(), Id::kStimulusMethod, index + kFirstMethod);
    RebuildSubPage();
    // Runs after the swap, so it stores and validates the new sub-page, not the old one.
    StoreAndSchedule(true);
}

OWL::TResult Sub_DetectorStimulus::EvCommand(UINT id, HWND control, UINT code)
{
    if (control && CanReact()) {
        if (id == kMethodComboId && code == CBN_SELCHANGE) {
            ReentryGuard guard(mSettingsDlg->ReentryFlag());
            OnMethodChosen();
            return 0;
        }
        if (code == EN_CHANGE && IsDelayedEdit(id)) {
            ReentryGuard guard(mSettingsDlg->ReentryFlag());
            mList.OnControlChanged(static_cast<int>(id));
            StoreAndSchedule(false);
            return 0;
        }
    }
    return Sub_DetectorBase::EvCommand(id, control, code);
}

Sub_DetectorER::Sub_DetectorER(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument)
    : Sub_DetectorStimulus(kTemplateId, settingsDlg, hostDocument)
{
    const NX::tCtrlContext context{GetSettings(), this};
    // These controls go into a group headed by a check box, whose click this class handles itself
    // in EvCommand.
    auto* group = new NX::tCheckedGroup(context);
    group->Add(new NX::tEdit(kWindowStartEditId, kWindowStartGlyphId, Id::kDetectionStart, context, 5));
    group->Add(new NX::tEdit(kWindowEndEditId, kWindowEndGlyphId, Id::kDetectionEnd, context, 5));
    group->Add(new NX::tStaticText(kWindowToTextId, context));
    group->Add(new NX::tStaticText(kWindowAfterTextId, context));
    group->Add(new NX::tStaticText(kMinHeightLabelId, context));
    group->Add(new NX::tUnitsEditUpDown(kMinHeightEditId, kMinHeightUnitsId, kMinHeightUpDownId,
                                        Id::kMinPeakHeight, settingsDlg->GetSourceUnit(), context));
    mList.AddList(group);
}

bool Sub_DetectorER::IsDelayedEdit(UINT id) const
{
    return id == kMinHeightEditId || id == kWindowStartEditId || id == kWindowEndEditId;
}

OWL::TResult Sub_DetectorER::EvCommand(UINT id, HWND control, UINT code)
{
    if (id == NX::tCheckedGroup::kHeadId && code == BN_CLICKED && control && CanReact()) {
        ReentryGuard guard(mSettingsDlg->ReentryFlag());
        mList.OnControlChanged(NX::tCheckedGroup::kHeadId);
        StoreAndSchedule(true);
        return 0;
    }
    return Sub_DetectorStimulus::EvCommand(id, control, code);
}

OWL::TResult Sub_DetectorER::WindowProc(OWL::TMsgId msg, OWL::TParam1 p1, OWL::TParam2 p2)
{
    if (msg == WM_NOTIFY && p2) {
        const auto& header = *reinterpret_cast<const NMHDR*>(p2);
        if (header.code == UDN_DELTAPOS && header.idFrom == kMinHeightUpDownId) {
            const LRESULT answer = mList.Notify(kMinHeightEditId, p1, p2);
            StoreAndSchedule(true);
            return answer;
        }
    }
    return Sub_DetectorStimulus::WindowProc(msg, p1, p2);
}

Sub_DetectorPS::Sub_DetectorPS(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument)
    : Sub_DetectorStimulus(kTemplateId, settingsDlg, hostDocument)
{
    const NX::tCtrlContext context{GetSettings(), this};
    // Here the window edits go straight into the list, with no check box to switch them as on the
    // evoked-response page.
    mList.Add(new NX::tEdit(kWindowStartEditId, kWindowStartGlyphId, Id::kDetectionStart, context, 5));
    mList.Add(new NX::tEdit(kWindowEndEditId, kWindowEndGlyphId, Id::kDetectionEnd, context, 5));
}

bool Sub_DetectorPS::IsDelayedEdit(UINT id) const
{
    return id == kWindowStartEditId || id == kWindowEndEditId;
}

} // namespace NX::Dlg
