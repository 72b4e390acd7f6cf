/*
 * Runs the settings dialog on a private copy of the settings, which RunSettingsDialog hands back
 * to the caller unless the dialog was cancelled or could not be made. A tab or type change goes
 * through ChangePage, which checks the page, stores it and has ShowCurrentPage build the next one
 * through the page factory. The current tab, type and source channel live in the settings copy,
 * which is also what a refused choice is restored from. mReentry is held while the code itself
 * changes controls, so that the resulting notifications are not handled as the user's.
 */
#include "dialog/SettingsDlg.h"

#include "base/ResourceString.h"
#include "base/WindowPlacement.h"
#include "controls/BmpTxtButton.h"
#include "controls/ErrorProvider.h"
#include "dialog/CalcBaseSubDlg.h"
#include "dialog/NXSubDlg.h"
#include "dialog/SettingsWarningDlg.h"
#include "dialog/Sub_DetectorBase.h"
#include "dialog/Sub_DetectorUnStim.h"
#include "dialog/Sub_Baseline.h"
#include "dialog/Sub_TableOptions.h"
#include "document/AnalysisType.h"
#include "document/ChanCalcSettings.h"
#include "document/NXSettingIO.h"
#include "document/SettingIds.h"
#include "hostclient/DocumentHelpers.h"
#include "platform/hostapi/HostDataTypes.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IHostSelection.h"
#include "platform/hostapi/IVYDetectionSettings.h"
#include "platform/owl/ComboBox.h"
#include "platform/owl/GroupBox.h"
#include "platform/owl/RadioButton.h"
#include "platform/owl/Static.h"
#include "platform/owl/TabControl.h"

#include <climits>
#include <initializer_list>
#include <utility>

namespace NX::Dlg {

namespace Id = NX::Doc::Id;

namespace {

// The index is the tab number that CreateSettingsPage switches on and that is stored as
// kDialogPage. ShowCurrentPage rewrites label 1 to suit the analysis type.
const wchar_t* const kTabLabels[SettingsDlg::kTabCount] = {L"Detector", L"Baseline", L"Calculations",
                                                           L"Table Options"};
constexpr int kRegionIds[] = {Id::kRegionStartRecord, Id::kRegionStartTick, Id::kRegionEndRecord,
                              Id::kRegionEndTick};
// Types 0 to 5, matching the cases of CreateDetectorPage. A new type needs both changed, since
// ShowCurrentPage makes no page for a type outside this count.
constexpr int kTypeCount = 6;

bool UsesRestingPotential(int32_t type)
{
    return type == 1 || type == 5;
}

} // namespace

// Points at the dialog's live copy, not at a snapshot, so it must not be used after the dialog is
// gone.
NX::Doc::SettingsCollection* SettingsCopyOf(SettingsDlg* dialog)
{
    return dialog ? &dialog->GetSettings() : nullptr;
}

namespace {

// The Detector tab's page for the analysis type.
Base::NXSubDlg* CreateDetectorPage(int type, SettingsDlg& dialog, IHostDrevikDocument* hostDocument)
{
    switch (type) {
    case 0:
    case 2:
        return new Sub_DetectorUnStim(&dialog, hostDocument);
    case 1:
    case 5:
        return new Sub_DetectorCAP(&dialog, hostDocument);
    case 3:
        return new Sub_DetectorER(&dialog, hostDocument);
    case 4:
        return new Sub_DetectorPS(&dialog, hostDocument);
    default:
        return nullptr;
    }
}

} // namespace

Base::NXSubDlg* CreateSettingsPage(int tab, int type, SettingsDlg& dialog, IHostDrevikDocument* hostDocument)
{
    switch (tab) {
    case 1:
        return new Sub_Baseline(&dialog, hostDocument);
    case 2:
        return CreateCalcPage(type, dialog, hostDocument);
    case 3:
        return new Sub_TableOptions(&dialog, hostDocument);
    case 0:
        return CreateDetectorPage(type, dialog, hostDocument);
    default:
        return nullptr;
    }
}

namespace {

PageFactory& DefaultPageFactory()
{
    // Each dialog copies this factory when it is constructed, so a replacement does not reach
    // dialogs that already exist.
    static PageFactory factory = &CreateSettingsPage;
    return factory;
}

} // namespace

PageFactory SetDefaultPageFactory(PageFactory factory)
{
    // Replaced before the exchange, so that the stored default is never empty.
    if (!factory)
        factory = &CreateSettingsPage;
    return std::exchange(DefaultPageFactory(), std::move(factory));
}

// clang-format off
DEFINE_RESPONSE_TABLE1(SettingsDlg, KVT::DialogBase)
    EV_TCN_SELCHANGE(SettingsDlg::kTabsId, EvTabChange),
    EV_CHILD_NOTIFY(SettingsDlg::kTypeComboId, CBN_SELCHANGE, EvTypeChange),
    EV_CHILD_NOTIFY(SettingsDlg::kSourceComboId, CBN_SELCHANGE, EvSourceChange),
    EV_CHILD_NOTIFY(SettingsDlg::kSelectionId, BN_CLICKED, EvRegionChoice),
    EV_CHILD_NOTIFY(SettingsDlg::kChannelId, BN_CLICKED, EvRegionChoice),
    EV_CHILD_NOTIFY(IDHELP, BN_CLICKED, CmHelp),
END_RESPONSE_TABLE;
// clang-format on

namespace {

// Looks the document up itself because it runs in the constructor's initializer list, before
// mAnalysisDocument is set.
const NX::Doc::ParamTable& TableOf(IHostDrevikDocument* hostDocument)
{
    // The dialog's reference (taken next) keeps the analysis document, and the table in it, for
    // the dialog's life.
    const ComRef<NX::Doc::NXDoc> document = NX::Doc::FindNXDoc(hostDocument);
    return document ? document->GetParams() : NX::Doc::ParamTable::Shared();
}

} // namespace

SettingsDlg::SettingsDlg(OWL::TWindow* parent, IHostDrevikDocument* hostDocument,
                         const NX::Doc::SettingsDialogContext& view, int lockSetup,
                         const NX::Doc::SettingsCollection* initial, OWL::TModule* module)
    : KVT::DialogBase(parent, kTemplateId, module), mSettings(TableOf(hostDocument)), mView(view),
      mHostDocument(hostDocument), mLockSetup(lockSetup), mPageFactory(DefaultPageFactory())
{
    // While the flag is set, ChangePage and EvSourceChange return at once.
    NX::Doc::ScopedFlag busy(mReentry);
    mAnalysisDocument = NX::Doc::FindNXDoc(hostDocument);
    // The caller's settings win over the analysis document's. With neither, the copy stays as the
    // parameter table made it.
    const NX::Doc::SettingsCollection* source =
        initial ? initial : (mAnalysisDocument ? &mAnalysisDocument->GetSettings() : nullptr);
    if (source) {
        mSettings.Assign(*source);
        // Makes sure that the source channel has its settings in the copy. The -1 names no channel
        // to start from, unlike in EvSourceChange, which passes the old channel.
        mSettings.AddChannel(GetInt(Id::kSourceChannel), -1, hostDocument);
    }
    mSettings.SetBool(Id::kNoAnalysis, false);

    mTypeCombo = new OWL::TComboBox(this, kTypeComboId);
    mSourceCombo = new OWL::TComboBox(this, kSourceComboId);
    mSelectionRadio = new OWL::TRadioButton(this, kSelectionId);
    mChannelRadio = new OWL::TRadioButton(this, kChannelId);
    mTabs = new OWL::TTabControl(this, kTabsId);
    mTypeLabel = new OWL::TStatic(this, kTypeLabelId);
    mSourceLabel = new OWL::TStatic(this, kSourceLabelId);
    mSetupGroup = new OWL::TGroupBox(this, kSetupGroupId);
    mHelpButton =
        new KVTControls::TBmpTxtButton(this, IDHELP, OWL::TGlyphButton::btHelp, GetModule(), KVT::String());
    mSourceGlyph = new KVTControls::ErrorProvider(this, kSourceGlyphId);
    ReadSourceUnit();
}

SettingsDlg::~SettingsDlg()
{
    // The page goes while the settings copy and the document reference still exist, as members are
    // destroyed only after this body.
    delete mPage;
}

int32_t SettingsDlg::GetInt(int32_t id) const
{
    // An integer setting may be held as either of two types, so both are tried. A missing id or a
    // setting of another type reads as 0.
    const NX::Doc::NXSetting* setting = mSettings.Find(id);
    if (const auto* i = dynamic_cast<const NX::Doc::TSettingInt*>(setting))
        return i->mValue;
    if (const auto* l = dynamic_cast<const NX::Doc::TSettingLong*>(setting))
        return static_cast<int32_t>(l->mValue);
    return 0;
}

void SettingsDlg::SetInt(int32_t id, int32_t value)
{
    // A missing id or a setting of another type is silently left alone, so a value written here is
    // not certain to be read back by GetInt.
    NX::Doc::NXSetting* setting = mSettings.Find(id);
    if (auto* i = dynamic_cast<NX::Doc::TSettingInt*>(setting))
        i->mValue = value;
    else if (auto* l = dynamic_cast<NX::Doc::TSettingLong*>(setting))
        l->mValue = value;
}

void SettingsDlg::SetupWindow()
{
    // Held for the whole setup, as filling the combos and selecting in them must not count as a
    // choice by the user.
    NX::Doc::ScopedFlag busy(mReentry);
    KVT::DialogBase::SetupWindow();
    if (mAnalysisDocument)
        mAnalysisDocument->GetPersist().mSettingsDialogPlacement.Apply(GetHandle());

    for (const wchar_t* label : kTabLabels)
        mTabs->Add(label);
    mTabs->SetSel(GetInt(Id::kDialogPage));

    for (int position = 0; position < kTypeCount; ++position)
        mTypeCombo->AddString(
            NX::Doc::GetAnalysisTypeName(NX::Doc::ComboIndexToAnalysisType(position)).CStr());
    // A stored type outside 0 to 5 is replaced by 0 and written back, so that the combo and the
    // settings agree: 6 becomes 0. The combo has its own order, hence the conversion between type
    // and position.
    int32_t type = GetInt(Id::kAnalysisType);
    if (type < 0 || type >= kTypeCount)
        type = 0;
    mTypeCombo->SetSelIndex(NX::Doc::AnalysisTypeToComboIndex(type));
    SetInt(Id::kAnalysisType, type);

    if (mLockSetup != 0) {
        // Only the type, source and region controls are locked. The tabs and the page can still be
        // used.
        for (OWL::TWindow* control :
             std::initializer_list<OWL::TWindow*>{mTypeCombo, mTypeLabel, mSourceCombo, mSelectionRadio,
                                                  mChannelRadio, mSourceLabel, mSetupGroup})
            control->EnableWindow(false);
    }

    const int32_t channels = mHostDocument ? GetMaxChannelCount(mHostDocument) : kChannelsWithoutHost;
    for (int32_t channel = 0; channel < channels; ++channel) {
        const KVT::String text = GetChannelText(mHostDocument, MakeChannelReference(channel, kRefKindChannel),
                                                static_cast<int32_t>(kRefKindChannel));
        mSourceCombo->AddString(text.CStr());
    }
    int32_t source = GetInt(Id::kSourceChannel);
    if (source < 0 || source >= channels) {
        source = 0;
        SetInt(Id::kSourceChannel, 0);
        // The unit read at construction was that of a channel the list does not have.
        ReadSourceUnit();
    }
    mSourceCombo->SetSelIndex(source);
    // Done after the range check, so that the channel selected in the list is the one that has
    // settings, also when it was just reset to 0.
    mSettings.AddChannel(source, -1, mHostDocument);

    (mSettings.GetBool(Id::kAnalyseSelection) ? mSelectionRadio : mChannelRadio)->Check();
    ShowCurrentPage();

    mHelpButton->SetGlyphBitmap(kHelpGlyph);
    mHelpButton->SetHelpButtonTooltip(
        KVT::LoadResourceString(GetModule()->GetHandle(), kHelpTooltipString, true));
    // Comes after the source combo is filled, because ReadsChannelCalc goes through the combo's
    // entries to find indirect sources.
    CheckSource();
}

void SettingsDlg::CleanupWindow()
{
    // The window still has its handle after the base class's cleanup, and its last position is
    // read from it. SetupWindow applies the stored placement the next time; without an analysis
    // document nothing is kept.
    KVT::DialogBase::CleanupWindow();
    if (!mAnalysisDocument || !GetHandle())
        return;
    RECT rect;
    ::GetWindowRect(GetHandle(), &rect);
    KVT::KeepRectOnMonitor(rect);
    KVT::WindowPlacement& placement = mAnalysisDocument->GetPersist().mSettingsDialogPlacement;
    placement.rect = rect;
    placement.hasRect = true;
}

void SettingsDlg::ShowCurrentPage()
{
    // The tab control is the source here and the setting follows it. ChangePage relies on this
    // being the only place that moves kDialogPage, as it restores a refused tab from that setting.
    SetInt(Id::kDialogPage, mTabs->GetSel());
    const int32_t tab = GetInt(Id::kDialogPage);
    const int32_t type = GetInt(Id::kAnalysisType);
    mTabs->SetItemText(1, UsesRestingPotential(type) ? L"RMP" : L"Baseline");

    // mPage is null while the factory runs and stays null when there is no page for this tab and
    // type. PageIsValid then reports false.
    Base::NXSubDlg* old = std::exchange(mPage, nullptr);
    if (type >= 0 && type < kTypeCount && tab >= 0 && tab < kTabCount && mPageFactory)
        mPage = mPageFactory(tab, type, *this, mHostDocument);
    if (mPage) {
        mPage->Create();
        OWL::TRect area;
        ::GetWindowRect(mTabs->GetHandle(), &area);
        // Shrinks the tab control's window rectangle to the area inside it, below the tab labels.
        mTabs->AdjustRect(false, area);
        // The new page shows before the old one goes: the tab is never empty in between.
        mPage->PositionAt(area);
    }
    if (old) {
        old->Destroy(2);
        delete old;
    }
    // A new page does not know the region choice yet, so it is told here.
    ApplyRegionChoice();
}

void SettingsDlg::StoreToSettings()
{
    // The source channel is not stored here, because EvSourceChange writes it as soon as it is
    // chosen. The type must be in the settings before ShowCurrentPage reads it.
    if (mPage)
        mPage->StoreToSettings();
    mSettings.SetBool(Id::kAnalyseSelection, mSelectionRadio->IsChecked());
    SetInt(Id::kAnalysisType, NX::Doc::ComboIndexToAnalysisType(mTypeCombo->GetSelIndex()));
}

bool SettingsDlg::PageIsValid()
{
    return mPage && mPage->IsValid();
}

void SettingsDlg::ShowInvalidWarning()
{
    SettingsWarningDlg warning(this, GetModule());
    warning.Execute();
}

void SettingsDlg::CmOk()
{
    // The copy is written even when the dialog then refuses to close. The caller's settings are
    // not touched by this, as they are assigned only after the dialog has ended.
    StoreToSettings();
    // Both are asked: the source glyph shows its state whatever the page says.
    const bool pageValid = PageIsValid();
    const bool sourceValid = CheckSource();
    if (pageValid && sourceValid)
        KVT::DialogBase::CmOk();
    else
        ShowInvalidWarning();
}

bool SettingsDlg::CanClose()
{
    StoreToSettings();
    // Asks only for the page. An invalid source channel is refused in CmOk.
    return PageIsValid() && KVT::DialogBase::CanClose();
}

void SettingsDlg::EvTabChange()
{
    // The stored page number is still the old one when this undo runs, since only ShowCurrentPage
    // updates it.
    ChangePage([this] { mTabs->SetSel(GetInt(Id::kDialogPage)); });
}

void SettingsDlg::EvTypeChange()
{
    ChangePage(
        [this] { mTypeCombo->SetSelIndex(NX::Doc::AnalysisTypeToComboIndex(GetInt(Id::kAnalysisType))); });
}

void SettingsDlg::ChangePage(const std::function<void()>& undoChoice)
{
    if (mReentry)
        return;
    bool refused = false;
    {
        NX::Doc::ScopedFlag busy(mReentry);
        // Validity is asked before anything is stored. On refusal the settings therefore still
        // hold the old tab and type, and undoChoice can put the control back from them.
        if (PageIsValid()) {
            StoreToSettings();
            ShowCurrentPage();
        } else {
            undoChoice();
            refused = true;
        }
    }
    // Outside the flag: the warning's own notifications are no change of the user's.
    if (refused)
        ShowInvalidWarning();
}

void SettingsDlg::EvSourceChange()
{
    if (mReentry)
        return;
    // Only shows or hides the glyph. An invalid channel is still taken into the copy, and CmOk is
    // what refuses it.
    CheckSource();
    // Into the old channel's group.
    if (mPage)
        mPage->StoreToSettings();
    {
        NX::Doc::ScopedFlag busy(mReentry);
        // The order matters: the old channel is read before it is overwritten, AddChannel can then
        // copy from it, and ReadSourceUnit needs the new channel already in the settings.
        const int32_t old = GetInt(Id::kSourceChannel);
        const int32_t chosen = mSourceCombo->GetSelIndex();
        // A channel seen for the first time starts from the old channel's settings.
        mSettings.AddChannel(chosen, old, mHostDocument);
        SetInt(Id::kSourceChannel, chosen);
        ReadSourceUnit();
        if (IVYDetectionSettings* detection = mSettings.GetDetectionSet()) {
            const BYTE zero[32] = {};
            detection->SourceChanged(0, zero);
        }
    }
    // The page's controls still show the old channel's values, which were stored above, so they
    // are read again from the new channel's group.
    if (mPage)
        mPage->Reload();
}

void SettingsDlg::EvRegionChoice()
{
    ApplyRegionChoice();
}

void SettingsDlg::ApplyRegionChoice()
{
    // Without a page the region settings stay as they are.
    if (!mPage)
        return;
    const bool wholeChannel = mChannelRadio->IsChecked();
    if (wholeChannel) {
        for (int id : kRegionIds)
            SetInt(id, -1);
    } else {
        // These values remain when there is no host document, no selection object or no selection
        // interface, and all four region settings then become INT_MAX.
        HostPosition start{INT_MAX, INT_MAX};
        HostPosition end{INT_MAX, INT_MAX};
        ComRef<IHostSelection> selection;
        if (IUnknown* object = mHostDocument ? mHostDocument->GetSelectionObject() : nullptr)
            object->QueryInterface(IID_IHostSelection, selection.OutVoid());
        if (selection)
            selection->GetSelection(0, &start, &end);
        SetInt(Id::kRegionStartRecord, start.record);
        SetInt(Id::kRegionStartTick, start.tick);
        SetInt(Id::kRegionEndRecord, end.record);
        SetInt(Id::kRegionEndTick, end.tick);
    }
    mPage->SetWholeChannel(wholeChannel);
}

bool SettingsDlg::CheckSource()
{
    // Before the combo has a window, the stored channel is checked instead of the selection.
    const int32_t chosen =
        mSourceCombo->GetHandle() ? mSourceCombo->GetSelIndex() : GetInt(Id::kSourceChannel);
    // No selection or no host document counts as valid. These tests come first, so
    // ReadsChannelCalc is called only with a channel of 0 or more and a host document.
    const bool valid = chosen < 0 || !mHostDocument || !ReadsChannelCalc(chosen);
    mSourceGlyph->SetTitle(KVT::String(L"Invalid Source Channel"));
    mSourceGlyph->SetMessage(
        KVT::String(L"The source channel can not be set to a Norvex channel calculation"));
    if (mSourceGlyph->GetHandle())
        ::ShowWindow(mSourceGlyph->GetHandle(), valid ? SW_HIDE : SW_SHOW);
    return valid;
}

bool SettingsDlg::ReadsChannelCalc(int32_t channel) const
{
    const unsigned long calcType = NX::ChanCalc::SettingsCOM::GetTypeId();
    // The direct case needs no list. Without the combo's window the count below is 0, and this is
    // then the only test.
    if (FindChannelCalc(mHostDocument, MakeChannelReference(channel, kRefKindChannel), calcType))
        return true;
    // A channel the host computes from one of ours: its analysis would read itself as well.
    const int32_t count = mSourceCombo->GetHandle() ? mSourceCombo->GetCount() : 0;
    // For example, if channel 2 is one of our calculations and the host computes channel 3 from
    // it, channel 3 is refused too.
    for (int32_t other = 0; other < count; ++other)
        if (other != channel &&
            FindChannelCalc(mHostDocument, MakeChannelReference(other, kRefKindChannel), calcType) &&
            IsComputedFrom(mHostDocument, channel, other))
            return true;
    return false;
}

void SettingsDlg::ReadSourceUnit()
{
    // Millivolts hold only when there is no host document. The unit follows the stored source
    // channel, so this must run again after each change of that setting.
    mSourceUnit = KVT::PrefixedUnit::FromLetter(L"V", L'm');
    if (!mHostDocument)
        return;
    // The unit of the source channel in the block of the caller's view (all blocks when the
    // host refuses that one); the host's answer stands even when it is empty.
    KVT::PrefixedUnit unit;
    GetChannelUnitsText(mHostDocument->GetDataFile(), GetInt(Id::kSourceChannel), mView.position.record, unit,
                        false);
    mSourceUnit = unit;
}

void SettingsDlg::CmHelp()
{
    NX::Doc::ShowNorvexHelp(nullptr, L"nx_settingsdialog");
}

INT_PTR RunSettingsDialog(NX::Doc::SettingsDialogRequest& request)
{
    // The dialog edits its own copy of the request's settings, so a cancelled run needs nothing
    // undone.
    SettingsDlg dialog(nullptr, request.dataDocument, request.context, request.initialPage,
                       &request.settings);
    dialog.SetOwner(request.parent);
    const int result = dialog.Execute();
    // A dialog that could not be made (-1, or 0 for a bad owner) changed nothing: nothing is
    // taken over.
    if (result == -1 || result == 0)
        return IDCANCEL;
    // Any result left here other than IDCANCEL takes over the whole copy at once.
    if (result != IDCANCEL)
        request.settings.Assign(dialog.GetSettings());
    return result;
}

void InstallSettingsDialogRun()
{
    NX::Doc::SetDefaultSettingsDialogRun(&RunSettingsDialog);
}

} // namespace NX::Dlg
