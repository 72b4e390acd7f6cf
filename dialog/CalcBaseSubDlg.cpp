/*
 * Builds the calculation pages of the settings dialog and keeps their controls in step with the
 * settings. Each page's constructor only fills mList with bindings; the values are loaded in
 * SetupWindow, once the windows exist, and the base class passes loading, storing and validation
 * on to the list. Changes in edits reach the list through EvCommand. Sub_CalcGen adds an edit that
 * depends on the chosen tau button, and therefore stores a click on these buttons at once.
 * CreateCalcPage chooses the page for a type number.
 */
#include "dialog/CalcBaseSubDlg.h"

#include "dialog/ButtonCtrl.h"
#include "dialog/EditCtrl.h"
#include "dialog/PageRouting.h"
#include "dialog/SettingsDlg.h"
#include "document/SettingIds.h"

namespace NX::Dlg {

namespace Id = NX::Doc::Id;

namespace {

// The relations of the ordered pairs.
constexpr int kLess = 0;
// Used by the tau pairs, whose start percentage has to be above the end: 80 and 20 fit, 20 and 80
// do not.
constexpr int kGreater = 1;
// Used by the slope pairs, where start and end may be equal.
constexpr int kLessOrEqual = 2;
// Text limits.
constexpr int kWide = 8;
// The limit belongs to the edit and not to the setting: the area edits are wide in Sub_CalcER and
// narrow in Sub_CalcGen, over the same setting ids.
constexpr int kNarrow = 5;

} // namespace

CalcBaseSubDlg::CalcBaseSubDlg(OWL::TResId resId, SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument)
    : NXSubDlg(resId, settingsDlg, hostDocument)
{
}

// The new binding is in no list yet, so the caller has to add it to mList or to a pair, or it is
// neither loaded nor stored.
NX::tCtrl* CalcBaseSubDlg::MakeEdit(const EditBinding& edit)
{
    if (edit.whole)
        return new NX::tIntEdit(edit.editId, edit.glyphId, edit.settingId, Context(), edit.textLimit);
    return new NX::tEdit(edit.editId, edit.glyphId, edit.settingId, Context(), edit.textLimit);
}

// The order of the two edits matters, as the relation is that of the first to the second. The pair
// goes into mList as a list of its own, so both edits are loaded and stored with the rest of the
// page.
void CalcBaseSubDlg::AddPair(int relation, const EditBinding& first, const EditBinding& second)
{
    auto* pair = new NX::tOrderedPair(relation);
    mList.AddList(pair);
    pair->Add(MakeEdit(first));
    pair->Add(MakeEdit(second));
}

// Both buttons share the setting kTauMode: fitted stands for 0, baseline for 1. Any other value
// leaves both unchecked, and storing then keeps it, since an unchecked button writes nothing.
void CalcBaseSubDlg::AddTauButtons(int fittedId, int baselineId)
{
    mList.Add(new NX::tEnumBtn(fittedId, Id::kTauMode, Context(), 0));
    mList.Add(new NX::tEnumBtn(baselineId, Id::kTauMode, Context(), 1));
}

void CalcBaseSubDlg::SetupWindow()
{
    // The base class must come first: it sets up the windows of the controls, which loading then
    // fills.
    NXSubDlg::SetupWindow();
    mList.LoadAll();
}

// Stores without checking anything; IsValid is a call of its own.
void CalcBaseSubDlg::StoreToSettings()
{
    mList.StoreAll();
}

bool CalcBaseSubDlg::IsValid()
{
    return mList.ValidateAll();
}

// Loads the settings into the controls again, replacing what was entered and not yet stored.
void CalcBaseSubDlg::Reload()
{
    mList.LoadAll();
}

OWL::TResult CalcBaseSubDlg::EvCommand(UINT id, HWND control, UINT code)
{
    // The list hears of the change first, but the command is not used up: the base class still
    // gets it and gives the result.
    RouteEditChange(mList, id, code);
    return NXSubDlg::EvCommand(id, control, code);
}

Sub_CalcER::Sub_CalcER(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument)
    : CalcBaseSubDlg(kTemplateId, settingsDlg, hostDocument)
{
    // The last value of each binding chooses the kind of edit: on this page the percentages take
    // whole numbers, while areas, slopes and the value time use the general edit.
    AddPair(kLess, {kRiseStartEditId, kRiseStartGlyphId, Id::kRiseStartPercent, kWide, true},
            {kRiseEndEditId, kRiseEndGlyphId, Id::kRiseEndPercent, kWide, true});
    AddPair(kLess, {kAreaStartEditId, kAreaStartGlyphId, Id::kAreaStart, kWide, false},
            {kAreaEndEditId, kAreaEndGlyphId, Id::kAreaEnd, kWide, false});
    AddPair(kLessOrEqual, {kSlopeStartEditId, kSlopeStartGlyphId, Id::kSlopeStart, kWide, false},
            {kSlopeEndEditId, kSlopeEndGlyphId, Id::kSlopeEnd, kWide, false});
    AddPair(kGreater, {kTauStartEditId, kTauStartGlyphId, Id::kTauStartPercent, kWide, true},
            {kTauEndEditId, kTauEndGlyphId, Id::kTauEndPercent, kWide, true});
    AddTauButtons(kFittedBId, kBaselineBId);
    AddEdit({kValueTimeEditId, kValueTimeGlyphId, Id::kValueTime, kWide, false});
}

Sub_CalcPS::Sub_CalcPS(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument)
    : CalcBaseSubDlg(kTemplateId, settingsDlg, hostDocument)
{
    // This page has no tau buttons and so leaves kTauMode alone.
    AddEdit({kValueTimeEditId, kValueTimeGlyphId, Id::kValueTime, kWide, false});
    AddPair(kLessOrEqual, {kSlopeStartEditId, kSlopeStartGlyphId, Id::kSlopeStart, kWide, false},
            {kSlopeEndEditId, kSlopeEndGlyphId, Id::kSlopeEnd, kWide, false});
}

Sub_CalcGen::Sub_CalcGen(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument)
    : CalcBaseSubDlg(kTemplateId, settingsDlg, hostDocument)
{
    AddPair(kLessOrEqual, {kSlopeStartEditId, kSlopeStartGlyphId, Id::kSlopeStart, kNarrow, false},
            {kSlopeEndEditId, kSlopeEndGlyphId, Id::kSlopeEnd, kNarrow, false});
    AddPair(kLess, {kAreaStartEditId, kAreaStartGlyphId, Id::kAreaStart, kNarrow, false},
            {kAreaEndEditId, kAreaEndGlyphId, Id::kAreaEnd, kNarrow, false});
    AddPair(kLess, {kRiseStartEditId, kRiseStartGlyphId, Id::kRiseStartPercent, kWide, true},
            {kRiseEndEditId, kRiseEndGlyphId, Id::kRiseEndPercent, kWide, true});
    AddPair(kGreater, {kTauStartEditId, kTauStartGlyphId, Id::kTauStartPercent, kWide, true},
            {kTauEndEditId, kTauEndGlyphId, Id::kTauEndPercent, kWide, true});
    AddTauButtons(kFittedBId, kBaselineBId);
    // The third button over kTauMode, next to the two from AddTauButtons. Its value is the one
    // UpdateB compares with, so both places must use kFixedB.
    mList.Add(new NX::tEnumBtn(kFixedBId, Id::kTauMode, Context(), kFixedB));
    // The unit is taken from the dialog once, while the page is built. This is the one page
    // constructor here that uses settingsDlg itself, so it must not be null.
    mList.Add(new NX::tUnitsEdit(kFixedBEditId, kFixedBUnitId, Id::kTauFixedValue, Context(), kWide,
                                 settingsDlg->GetSourceUnit()));
}

void Sub_CalcGen::SetupWindow()
{
    // The dependent edit is updated after the loading, when its control has its value and window.
    CalcBaseSubDlg::SetupWindow();
    UpdateB();
}

void Sub_CalcGen::Reload()
{
    // The mode may have changed with the settings, so the dependent edit has to follow after each
    // reload as well.
    CalcBaseSubDlg::Reload();
    UpdateB();
}

// Asks the setting and not the buttons for the mode, so a click must be stored before this is
// called. The settings must exist, as the pointer is used unchecked.
void Sub_CalcGen::UpdateB()
{
    UpdateDependentEdit(mList, kFixedBEditId, SettingAsInt(*GetSettings(), Id::kTauMode) == kFixedB);
}

OWL::TResult Sub_CalcGen::EvCommand(UINT id, HWND control, UINT code)
{
    static constexpr int kTauButtons[] = {kFittedBId, kBaselineBId, kFixedBId};
    // The clicked button is written to the setting right away, without waiting for
    // StoreToSettings, because UpdateB reads the mode from there. A button added to the group must
    // also be listed in kTauButtons, or its click would not update the edit.
    if (StoreClickedButton(mList, id, code, kTauButtons))
        UpdateB();
    return CalcBaseSubDlg::EvCommand(id, control, code);
}

Sub_CalcSynap::Sub_CalcSynap(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument)
    : CalcBaseSubDlg(kTemplateId, settingsDlg, hostDocument)
{
    AddPair(kLess, {kAreaStartEditId, kAreaStartGlyphId, Id::kAreaStart, kNarrow, false},
            {kAreaEndEditId, kAreaEndGlyphId, Id::kAreaEnd, kNarrow, false});
    AddPair(kGreater, {kTauStartEditId, kTauStartGlyphId, Id::kTauStartPercent, kWide, true},
            {kTauEndEditId, kTauEndGlyphId, Id::kTauEndPercent, kWide, true});
    AddPair(kLessOrEqual, {kSlopeStartEditId, kSlopeStartGlyphId, Id::kSlopeStart, kNarrow, false},
            {kSlopeEndEditId, kSlopeEndGlyphId, Id::kSlopeEnd, kNarrow, false});
    // Only the two common tau buttons: there is no fixed value on this page and so no dependent
    // edit to update.
    AddTauButtons(kFittedBId, kBaselineBId);
}

Sub_CalcCAP::Sub_CalcCAP(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument)
    : CalcBaseSubDlg(kTemplateId, settingsDlg, hostDocument)
{
    AddPair(kLess, {kRiseStartEditId, kRiseStartGlyphId, Id::kRiseStartPercent, kWide, true},
            {kRiseEndEditId, kRiseEndGlyphId, Id::kRiseEndPercent, kWide, true});
    AddEdit({kMidPlateauEditId, kMidPlateauGlyphId, Id::kMidPlateauPercent, kWide, true});
    AddEdit({kPlateauLineWidthEditId, kPlateauLineWidthGlyphId, Id::kPlateauLineWidth, kNarrow, false});
    AddEdit({kPlateauCenterEditId, kPlateauCenterGlyphId, Id::kPlateauCenterPercent, kWide, true});
    AddEdit({kPlateauWidthEditId, kPlateauWidthGlyphId, Id::kPlateauWidth, kNarrow, false});
    // The two APDs are not checked against each other.
    mList.Add(new NX::tAPDDropList(kFirstApdId, Id::kTriangulationEnd, Context()));
    // The first list is bound to the end of the triangulation and this one to its start, so the
    // two ids are easily swapped by mistake.
    mList.Add(new NX::tAPDDropList(kSecondApdId, Id::kTriangulationStart, Context()));
    AddEdit({kMaxNegSlopeStartEditId, kMaxNegSlopeStartGlyphId, Id::kMaxNegSlopeStart, kNarrow, true});
    AddEdit({kMaxNegSlopeSmoothEditId, kMaxNegSlopeSmoothGlyphId, Id::kMaxNegSlopeSmooth, kNarrow, false});
}

Sub_CalcNAP::Sub_CalcNAP(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument)
    : CalcBaseSubDlg(kTemplateId, settingsDlg, hostDocument)
{
    // These four settings also appear in Sub_CalcCAP, with the same limits and kinds of edit; a
    // change to one page usually belongs in the other too.
    AddEdit({kMaxNegSlopeStartEditId, kMaxNegSlopeStartGlyphId, Id::kMaxNegSlopeStart, kNarrow, true});
    AddEdit({kMaxNegSlopeSmoothEditId, kMaxNegSlopeSmoothGlyphId, Id::kMaxNegSlopeSmooth, kNarrow, false});
    AddPair(kLess, {kRiseStartEditId, kRiseStartGlyphId, Id::kRiseStartPercent, kWide, true},
            {kRiseEndEditId, kRiseEndGlyphId, Id::kRiseEndPercent, kWide, true});
}

// The numbers follow neither the order of the classes above nor their names, so a caller must use
// exactly this mapping. An unknown type gives null, which the caller has to check. The dialog
// comes as a reference, so the pages always get a pointer they can use.
CalcBaseSubDlg* CreateCalcPage(int type, SettingsDlg& dialog, IHostDrevikDocument* hostDocument)
{
    switch (type) {
    case 0:
        return new Sub_CalcGen(&dialog, hostDocument);
    case 1:
        return new Sub_CalcCAP(&dialog, hostDocument);
    case 2:
        return new Sub_CalcSynap(&dialog, hostDocument);
    case 3:
        return new Sub_CalcER(&dialog, hostDocument);
    case 4:
        return new Sub_CalcPS(&dialog, hostDocument);
    case 5:
        return new Sub_CalcNAP(&dialog, hostDocument);
    default:
        return nullptr;
    }
}

} // namespace NX::Dlg
