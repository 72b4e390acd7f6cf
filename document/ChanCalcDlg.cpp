/*
 * Lets the user choose the measured parameter, its decimals and its scale, editing the given
 * settings object in place. WriteControls carries the settings to the controls and ReadControls
 * carries them back, called by the notification handlers as the user works. Scale ends are stored
 * without a prefix and shown divided by the factor of mParamUnit, so reading and writing must use
 * the same unit. mBusy keeps the dialog's own writes from being taken for edits, and mReady keeps
 * unfilled controls from being read during setup.
 */
#include "document/ChanCalcDlg.h"

#include "base/FormatStream.h"
#include "base/ResourceString.h"
#include "base/WindowPlacement.h"
#include "controls/BmpTxtButton.h"
#include "document/AnalysisType.h"
#include "document/ChanCalcSettings.h"
#include "document/NXDoc.h"
#include "document/ParamUnits.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "hostclient/DocumentHelpers.h"
#include "platform/hostapi/IHostDocument.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/owl/Button.h"
#include "platform/owl/CheckBox.h"
#include "platform/owl/ComboBox.h"
#include "platform/owl/Edit.h"
#include "platform/owl/Static.h"
#include "platform/owl/UpDown.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace NX::ChanCalc {

namespace {

constexpr UINT kCaptionFormatString = 300; // "Norvex - %1"
constexpr UINT kHelpTooltipString = 127;   // "Get dialog help"
constexpr int kHelpGlyph = 2201;
// The edits' texts are read up to this many characters.
constexpr int kReadLimit = 99;

const Doc::ParamTable& TableOf(Doc::NXDoc* document)
{
    return document ? document->GetParams() : Doc::ParamTable::Shared();
}

int32_t TypeOf(Doc::NXDoc* document)
{
    return document ? document->GetSettings().GetAnalysisType() : 0;
}

// The count given to GetWindowTextW includes the terminator, so up to 99 characters arrive. The
// buffer starts zeroed: a failed read gives an empty string, which the number conversions turn
// into 0.
std::wstring ReadText(HWND control)
{
    wchar_t buffer[kReadLimit + 1] = {};
    ::GetWindowTextW(control, buffer, kReadLimit + 1);
    return buffer;
}

} // namespace

// clang-format off
DEFINE_RESPONSE_TABLE1(Dlg, KVT::DialogBase)
    EV_CHILD_NOTIFY(Dlg::kHelpButtonId, BN_CLICKED, BnHelpClicked),
    EV_CHILD_NOTIFY(Dlg::kSettingsButtonId, BN_CLICKED, BnSettingsClicked),
    EV_CHILD_NOTIFY(Dlg::kParamComboId, CBN_SELCHANGE, CbnParamChanged),
    EV_UDN_DELTAPOS(Dlg::kDecimalsSpinId, UdnDecimalsDelta),
    EV_CHILD_NOTIFY(Dlg::kDecimalsEditId, EN_CHANGE, EnDecimalsChanged),
    EV_CHILD_NOTIFY(Dlg::kAutoScaleId, BN_CLICKED, BnAutoScaleClicked),
END_RESPONSE_TABLE;
// clang-format on

Dlg::Dlg(OWL::TWindow* parent, IHostDrevikDocument* hostDocument, SettingsCOM* settings, OWL::TModule* module)
    : KVT::DialogBase(parent, L"NXCCDLG", module), mCalcSettings(settings), mParent(parent),
      mHostDocument(hostDocument), mDocument(Doc::FindNXDoc(hostDocument)),
      mExcluded(TableOf(mDocument.Get()), TypeOf(mDocument.Get()), mDocument.Get())
{
    // The dialog owns these objects, and the destructor deletes them in reverse order, so a
    // control added here needs its delete there.
    mTypeEdit = new OWL::TEdit(this, kTypeEditId);
    mParamCombo = new OWL::TComboBox(this, kParamComboId);
    mSettingsButton = new OWL::TButton(this, kSettingsButtonId);
    mTopLabel = new OWL::TStatic(this, kTopLabelId);
    mTopEdit = new OWL::TEdit(this, kTopEditId);
    mTopUnits = new OWL::TStatic(this, kTopUnitsId);
    mBottomLabel = new OWL::TStatic(this, kBottomLabelId);
    mBottomEdit = new OWL::TEdit(this, kBottomEditId);
    mBottomUnits = new OWL::TStatic(this, kBottomUnitsId);
    mDecimalsEdit = new OWL::TEdit(this, kDecimalsEditId);
    mDecimalsSpin = new OWL::TUpDown(this, kDecimalsSpinId);
    mAutoScale = new OWL::TCheckBox(this, kAutoScaleId);
    if (mDocument) {
        KVT::String unit;
        int32_t prefixCode = 0;
        mDocument->GetSourceUnits(unit, prefixCode);
        mSourceUnit = KVT::PrefixedUnit(unit.ToWString(), prefixCode);
    }
    mHelpButton = new KVTControls::TBmpTxtButton(this, kHelpButtonId, OWL::TGlyphButton::btHelp, GetModule(),
                                                 KVT::String());
}

Dlg::~Dlg()
{
    delete mHelpButton;
    delete mAutoScale;
    delete mDecimalsSpin;
    delete mDecimalsEdit;
    delete mBottomUnits;
    delete mBottomEdit;
    delete mBottomLabel;
    delete mTopUnits;
    delete mTopEdit;
    delete mTopLabel;
    delete mSettingsButton;
    delete mParamCombo;
    delete mTypeEdit;
}

void Dlg::SetupWindow()
{
    KVT::DialogBase::SetupWindow();
    if (mDocument)
        mDocument->GetPersist().mChannelCalcPlacement.Apply(GetHandle());
    // The unit is set before the controls are filled because WriteControls divides the scale ends
    // by its factor. mReady is still false, so UpdateUnits does not read the unfilled controls
    // over the settings.
    UpdateUnits();
    FillControls();
    UpdateSettingsButton();
    UpdateEnables();

    const KVT::String format = KVT::LoadResourceString(GetModule()->GetHandle(), kCaptionFormatString, true);
    KVT::OFormatStringStream caption(format);
    caption << GetChannelText(mHostDocument, MakeChannelReference(mCalcSettings->mChannel, kRefKindChannel),
                              0)
                   .ToWString();
    SetCaption(caption.GetString().CStr());

    mHelpButton->SetGlyphBitmap(kHelpGlyph);
    mHelpButton->SetHelpButtonTooltip(
        KVT::LoadResourceString(GetModule()->GetHandle(), kHelpTooltipString, true));
    mReady = true;
}

bool Dlg::CanClose()
{
    // Picks up the scale texts, whose edits have no change handler. Text that is not a number does
    // not keep the dialog open: it reads as 0.
    ReadControls();
    return true;
}

void Dlg::CleanupWindow()
{
    KVT::DialogBase::CleanupWindow();
    if (!mDocument || !GetHandle())
        return;
    RECT rect;
    ::GetWindowRect(GetHandle(), &rect);
    KVT::KeepRectOnMonitor(rect);
    KVT::WindowPlacement& placement = mDocument->GetPersist().mChannelCalcPlacement;
    placement.rect = rect;
    placement.hasRect = true;
}

void Dlg::BnHelpClicked()
{
    Doc::ShowNorvexHelp(nullptr, L"NX_ChannelCalc");
}

void Dlg::BnSettingsClicked()
{
    if (!mDocument)
        return;
    if (auto* page = mDocument->GetSettings().FindAs<Doc::TSettingInt>(Doc::Id::kDialogPage))
        page->mValue = 1;
    // Lock 2: the settings dialog opens with its setup group disabled.
    mDocument->ShowSettingsDialog(2, GetHandle());
    // The analysis type may have changed, and with it the rows to leave out.
    const int32_t type = AnalysisType();
    if (type != mExcluded.mAnalysisType)
        mExcluded = ExcludedRows(TableOf(mDocument.Get()), type, mDocument.Get());
    // Filling comes first: it selects the parameter's entry, or entry 0 when the new analysis type
    // lacks the parameter, and UpdateUnits then reads that selection back into the settings.
    FillControls();
    UpdateUnits();
    UpdateSettingsButton();
}

void Dlg::CbnParamChanged()
{
    if (mBusy)
        return;
    Doc::ScopedFlag busy(mBusy);
    UpdateUnits();
    UpdateSettingsButton();
}

bool Dlg::UdnDecimalsDelta(NMUPDOWN& change)
{
    if (mBusy)
        return false;
    Doc::ScopedFlag busy(mBusy);
    ReadControls();
    // The step is subtracted: 3 decimals with an iDelta of -1 become 4, with an iDelta of 1 they
    // become 2, before the limits below apply.
    int32_t decimals = mCalcSettings->mDecimals - change.iDelta;
    if (decimals <= 0)
        decimals = 0;
    if (decimals > kMaxDecimals)
        decimals = kMaxDecimals;
    mCalcSettings->mDecimals = decimals;
    WriteControls();
    return false;
}

void Dlg::EnDecimalsChanged()
{
    if (mBusy)
        return;
    Doc::ScopedFlag busy(mBusy);
    ReadControls();
    int32_t& decimals = mCalcSettings->mDecimals;
    // Written back only when out of range, so that ordinary typing is not replaced under the
    // cursor: -2 becomes 0, and a value above kMaxDecimals becomes kMaxDecimals. An emptied edit
    // reads as 0 and stays empty.
    if (decimals > kMaxDecimals || decimals < 0) {
        decimals = decimals <= 0 ? 0 : kMaxDecimals;
        WriteControls();
    }
}

void Dlg::BnAutoScaleClicked()
{
    ReadControls();
    UpdateEnables();
}

int32_t Dlg::AnalysisType() const
{
    return TypeOf(mDocument.Get());
}

void Dlg::FillControls()
{
    const int32_t type = AnalysisType();
    mTypeEdit->SetText(Doc::GetAnalysisTypeName(type).CStr());
    const Doc::ParamTable& table = TableOf(mDocument.Get());
    mParamCombo->ClearList();
    for (int32_t row = 0; row < table.GetCount(type); ++row)
        if (!mExcluded.IsExcluded(row))
            mParamCombo->AddString(table.GetDescriptor(type, row).mShortName.CStr());
    WriteControls();
}

void Dlg::WriteControls()
{
    // Setting an edit's text sends EN_CHANGE at once. Without the flag, EnDecimalsChanged would
    // read the old scale texts into the settings before the new ones are written below.
    Doc::ScopedFlag busy(mBusy);
    const int32_t row = TableOf(mDocument.Get()).FindRow(AnalysisType(), mCalcSettings->mParam);
    // Turns the table row into a list entry by taking off the excluded rows up to it: with rows 1
    // and 3 left out, row 4 is entry 2. A parameter without a row stays below 0 and selects entry
    // 0.
    int32_t entry = row;
    for (int32_t excluded : mExcluded.mRows)
        if (excluded <= row)
            --entry;
    mParamCombo->SetSelIndex(entry < 0 ? 0 : entry);
    mDecimalsEdit->SetText(FormatDouble(mCalcSettings->mDecimals, 1).c_str());
    mAutoScale->SetCheck(mCalcSettings->mAutoScale ? BST_CHECKED : BST_UNCHECKED);
    const double factor = UnitFactor();
    mTopEdit->SetText(FormatDouble(mCalcSettings->mTop / factor, 6).c_str());
    mBottomEdit->SetText(FormatDouble(mCalcSettings->mBottom / factor, 6).c_str());
}

void Dlg::ReadControls()
{
    const int32_t entry = mParamCombo->GetSelIndex();
    // An empty list leaves the parameter as it is.
    if (entry >= 0) {
        // The way back from entry to row, which needs mRows in ascending order: with rows 1 and 3
        // left out, entry 2 steps to 3 at the first and to 4 at the second.
        int32_t row = entry;
        for (int32_t excluded : mExcluded.mRows)
            if (row >= excluded)
                ++row;
        const int32_t id = TableOf(mDocument.Get()).GetDescriptor(AnalysisType(), row).mParamId;
        if (id >= 0)
            mCalcSettings->mParam = id;
    }
    mCalcSettings->mDecimals = _wtoi(ReadText(mDecimalsEdit->GetHandle()).c_str());
    mCalcSettings->mAutoScale = mAutoScale->IsChecked();
    const double factor = UnitFactor();
    mCalcSettings->mTop = static_cast<float>(_wtof(ReadText(mTopEdit->GetHandle()).c_str()) * factor);
    mCalcSettings->mBottom = static_cast<float>(_wtof(ReadText(mBottomEdit->GetHandle()).c_str()) * factor);
}

void Dlg::UpdateUnits()
{
    // Reads with the old unit's factor before mParamUnit changes. The numbers in the edits stay as
    // they are: a 5 stored as 0.005 under exponent -3 is stored as 0.000005 by the next read under
    // exponent -6.
    if (mReady)
        ReadControls();
    mParamUnit = Doc::GetParamUnits(mSourceUnit, mCalcSettings->mParam);
    const std::wstring text = mParamUnit.GetText();
    mTopUnits->SetText(text.c_str());
    mBottomUnits->SetText(text.c_str());
}

void Dlg::UpdateSettingsButton()
{
    const Doc::ParamTable& table = TableOf(mDocument.Get());
    const int32_t type = AnalysisType();
    const int32_t row = table.FindRow(type, mCalcSettings->mParam);
    mSettingsButton->EnableWindow(row >= 0 && table.GetDescriptor(type, row).mHasSettings);
}

void Dlg::UpdateEnables()
{
    // The ends are typed only in manual mode; with automatic scaling they are measured after OK.
    const bool manual = !mCalcSettings->mAutoScale;
    for (OWL::TWindow* control :
         {static_cast<OWL::TWindow*>(mTopEdit), static_cast<OWL::TWindow*>(mTopLabel),
          static_cast<OWL::TWindow*>(mTopUnits), static_cast<OWL::TWindow*>(mBottomEdit),
          static_cast<OWL::TWindow*>(mBottomLabel), static_cast<OWL::TWindow*>(mBottomUnits)})
        control->EnableWindow(manual);
}

double Dlg::UnitFactor() const
{
    // An exponent of -3 gives 0.001, so a stored 0.005 is shown as 5.
    return std::pow(10.0, KVT::PrefixExponent(mParamUnit.GetPrefix()));
}

} // namespace NX::ChanCalc
