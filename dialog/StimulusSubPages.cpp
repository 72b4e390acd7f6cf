/*
 * Binds the edits of two stimulus sub-pages to document settings and hands the user's changes on
 * to the detector page that owns them. The constructors fill the binding list, and window set-up
 * then writes the texts and loads the controls. While that runs, the settings dialog's shared
 * reentry flag is held, so the notifications caused by loading are not taken for typing.
 */
#include "dialog/StimulusSubPages.h"

#include "controls/StaticTextErrorProvider.h"
#include "dialog/ButtonCtrl.h"
#include "dialog/EditCtrl.h"
#include "dialog/ReentryGuard.h"
#include "dialog/SettingsDlg.h"
#include "dialog/Sub_DetectorBase.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"

namespace NX::Dlg {

namespace Id = NX::Doc::Id;

StimulusSubPage::StimulusSubPage(OWL::TResId resId, SettingsDlg* settingsDlg, Sub_DetectorBase* page,
                                 IHostDrevikDocument* hostDocument)
    : NXSubSubDlg(resId, settingsDlg, page, hostDocument), mPage(page)
{
}

void StimulusSubPage::SetupWindow()
{
    NXSubSubDlg::SetupWindow();
    // Without a settings dialog there is no flag to hold, so the list stays unloaded.
    if (!mSettingsDlg)
        return;
    ReentryGuard guard(mSettingsDlg->ReentryFlag());
    SetupTexts();
    mList.LoadAll();
}

void StimulusSubPage::StoreToSettings()
{
    mList.StoreAll();
}

bool StimulusSubPage::IsValid()
{
    return mList.ValidateAll();
}

OWL::TResult StimulusSubPage::EvCommand(UINT id, HWND control, UINT code)
{
    // Ids without a binding, and changes made while the flag is held, go to the base class
    // instead.
    if (code == EN_CHANGE && control && mList.FindCtrl(static_cast<int>(id)) && mSettingsDlg &&
        !mSettingsDlg->IsReentered()) {
        ReentryGuard guard(mSettingsDlg->ReentryFlag());
        mList.OnControlChanged(static_cast<int>(id));
        // The store goes through the owning page and happens even when a value is invalid; only
        // the preview waits for the whole page to be valid.
        mPage->StoreToSettings();
        if (mPage->IsValid())
            mPage->SchedulePreview(false);
        return 0;
    }
    return NXSubSubDlg::EvCommand(id, control, code);
}

SubSub_FixedPosition::SubSub_FixedPosition(SettingsDlg* settingsDlg, Sub_DetectorBase* page,
                                           IHostDrevikDocument* hostDocument)
    : StimulusSubPage(kTemplateId, settingsDlg, page, hostDocument)
{
    const NX::tCtrlContext context{GetSettings(), this};
    mList.Add(new NX::tEdit(kPositionEditId, kPositionGlyphId, Id::kStimulusPosition, context, 8));
}

SubSub_MinHeightMaxWidthSkipTime::SubSub_MinHeightMaxWidthSkipTime(SettingsDlg* settingsDlg,
                                                                   Sub_DetectorBase* page,
                                                                   IHostDrevikDocument* hostDocument,
                                                                   bool onePerBlock)
    : StimulusSubPage(kTemplateId, settingsDlg, page, hostDocument), mOnePerBlock(onePerBlock)
{
    const NX::tCtrlContext context{GetSettings(), this};
    // Analysis type 3 keeps its height in a setting of its own; every other type shares the
    // population-spike one.
    const bool evoked = GetSettings()->GetAnalysisType() == 3;
    mList.Add(new NX::tEditLabelError(kWidthEditId, kWidthLabelId, Id::kStimulusMaxWidth, context, 5));
    mList.Add(new NX::tUnitsEdit(kHeightEditId, kHeightUnitsId,
                                 evoked ? Id::kStimulusHeightEvoked : Id::kStimulusHeightPopSpike, context, 8,
                                 settingsDlg->GetSourceUnit()));
    mList.Add(new NX::tStaticText(kIntervalLabelId, context));
    // One edit serves two settings: the search start when there is one stimulus per block, the
    // minimum interval otherwise.
    mList.Add(new NX::tEditLabelError(kIntervalEditId, kIntervalUnitsId,
                                      onePerBlock ? Id::kStimulusSearchStart : Id::kStimulusMinInterval,
                                      context, 5));
}

void SubSub_MinHeightMaxWidthSkipTime::SetupTexts()
{
    // The template's own texts already suit the minimum interval.
    if (!mOnePerBlock)
        return;
    ::SetDlgItemTextW(GetHandle(), kIntervalLabelId, L"S&tart:");
    // The label carries the edit's mark: its own setter moves the mark behind the new text.
    NX::tCtrl* interval = mList.FindCtrl(kIntervalEditId);
    if (interval && interval->GetLabelMark())
        interval->GetLabelMark()->SetText(L"ms into block");
    else
        ::SetDlgItemTextW(GetHandle(), kIntervalUnitsId, L"ms into block");
}

} // namespace NX::Dlg
