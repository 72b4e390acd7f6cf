/*
 * Binds the baseline method, its fixed value and the start and end percentages to document
 * settings. The constructor chooses the bindings by analysis type, and SetupWindow loads them,
 * then adjusts enabling and texts. Later clicks and edits go through the routing helpers, and the
 * value edit's state is worked out again whenever the method may have changed.
 */
#include "dialog/Sub_Baseline.h"

#include "base/ResourceString.h"
#include "dialog/ButtonCtrl.h"
#include "dialog/EditCtrl.h"
#include "dialog/PageRouting.h"
#include "dialog/SettingsDlg.h"
#include "document/SettingIds.h"

namespace NX::Dlg {

namespace {

// These two types replace the group and percentage texts with their own resource strings.
bool UsesRmp(int type)
{
    return type == 1 || type == 5;
}

} // namespace

// The analysis type is read once here, so the settings must already exist, and a later change of
// type does not alter this page.
Sub_Baseline::Sub_Baseline(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument)
    : NXSubDlg(kTemplateId, settingsDlg, hostDocument), mType(GetSettings()->GetAnalysisType())
{
    namespace Id = NX::Doc::Id;
    const NX::tCtrlContext context{GetSettings(), this};
    mList.Add(new NX::tGroup(kGroupId, context));
    // The three buttons share one setting, each standing for one value: 0, kFixedMethod or 2.
    mList.Add(new NX::tEnumBtn(kAutomaticId, Id::kBaselineMode, context, 0));
    mList.Add(new NX::tEnumBtn(kFixedId, Id::kBaselineMode, context, kFixedMethod));
    mList.Add(new NX::tEnumBtn(kMinimumId, Id::kBaselineMode, context, 2));
    mList.Add(new NX::tUnitsEdit(kValueEditId, kValueUnitId, Id::kBaselineValue, context, kValueTextLimit,
                                 settingsDlg->GetSourceUnit()));
    mList.Add(new NX::tStaticText(kStartLabelId, context));
    // The action-potential type keeps a start percentage of its own.
    mList.Add(new NX::tIntEdit(kStartEditId, kStartGlyphId,
                               mType == 5 ? Id::kStartHeightPercentAP : Id::kStartHeightPercent, context,
                               kPercentTextLimit));
    mList.Add(new NX::tStaticText(kStartTextId, context));
    mList.Add(new NX::tStaticText(kEndLabelId, context));
    mList.Add(new NX::tIntEdit(kEndEditId, kEndGlyphId, Id::kEndHeightPercent, context, kPercentTextLimit));
    mList.Add(new NX::tStaticText(kEndTextId, context));
}

void Sub_Baseline::SetupWindow()
{
    NXSubDlg::SetupWindow();
    mList.LoadAll();
    mList.EnableAll(mType != kPopulationSpike);
    // The list reaches only bound controls, so this walks every direct child window.
    if (mType == kPopulationSpike) {
        // The unbound group boxes as well.
        for (HWND child = ::GetWindow(GetHandle(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            ::EnableWindow(child, FALSE);
    }
    if (UsesRmp(mType)) {
        const HINSTANCE module = GetModule()->GetHandle();
        ::SetDlgItemTextW(GetHandle(), kGroupId,
                          KVT::LoadResourceString(module, kRmpGroupString, true).CStr());
        const KVT::String text = KVT::LoadResourceString(module, kRmpTextString, true);
        ::SetDlgItemTextW(GetHandle(), kStartTextId, text.CStr());
        ::SetDlgItemTextW(GetHandle(), kEndTextId, text.CStr());
    }
    // Skipped for population spikes, since it could enable the value edit on a page that is wholly
    // disabled.
    if (mType != kPopulationSpike)
        UpdateFixedValue();
}

void Sub_Baseline::StoreToSettings()
{
    mList.StoreAll();
}

bool Sub_Baseline::IsValid()
{
    return mList.ValidateAll();
}

void Sub_Baseline::Reload()
{
    mList.LoadAll();
    // The same exception as in SetupWindow keeps the page disabled after a reload.
    if (mType != kPopulationSpike)
        UpdateFixedValue();
}

void Sub_Baseline::UpdateFixedValue()
{
    // Reads the stored setting rather than the buttons, so a click must be stored before this is
    // called.
    UpdateDependentEdit(mList, kValueEditId,
                        SettingAsInt(*GetSettings(), NX::Doc::Id::kBaselineMode) == kFixedMethod);
}

OWL::TResult Sub_Baseline::EvCommand(UINT id, HWND control, UINT code)
{
    static constexpr int kMethodButtons[] = {kAutomaticId, kFixedId, kMinimumId};
    // A command that is not a method click is tried as an edit change; both kinds still reach the
    // base class.
    if (StoreClickedButton(mList, id, code, kMethodButtons))
        UpdateFixedValue();
    else
        RouteEditChange(mList, id, code);
    return NXSubDlg::EvCommand(id, control, code);
}

} // namespace NX::Dlg
