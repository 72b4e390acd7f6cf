// The Baseline page (tab 1, "RMP" for the cardiac and action-potential types): how the baseline
// is found, its fixed value, and the start and end percentages of a peak. The whole page is
// greyed out for population spikes, which have no baseline.
#pragma once

#include "dialog/CtrlList.h"
#include "dialog/NXSubDlg.h"

namespace NX::Dlg {

class Sub_Baseline : public Base::NXSubDlg
{
public:
    static constexpr int kTemplateId = 131;
    static constexpr int kGroupId = 1092;
    static constexpr int kAutomaticId = 1081;
    static constexpr int kFixedId = 1082;
    static constexpr int kMinimumId = 1083;
    static constexpr int kValueEditId = 1084;
    static constexpr int kValueUnitId = 1085;
    static constexpr int kStartLabelId = 1086;
    static constexpr int kStartEditId = 1047;
    static constexpr int kStartGlyphId = 1075;
    static constexpr int kStartTextId = 1087;
    static constexpr int kEndLabelId = 1088;
    static constexpr int kEndEditId = 1090;
    static constexpr int kEndGlyphId = 1091;
    static constexpr int kEndTextId = 1089;
    static constexpr int kPercentTextLimit = 3;
    static constexpr int kValueTextLimit = 8;
    static constexpr UINT kRmpGroupString = 1093;
    static constexpr UINT kRmpTextString = 1094;
    static constexpr int kPopulationSpike = 4;
    static constexpr int kFixedMethod = 1;

    Sub_Baseline(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument);

    void StoreToSettings() override;
    bool IsValid() override;
    void Reload() override;
    void SchedulePreview(bool) override {}

    NX::tCtrlList& GetList() { return mList; }
    int GetType() const { return mType; }

protected:
    void SetupWindow() override;
    OWL::TResult EvCommand(UINT id, HWND control, UINT code) override;

private:
    // Edit 1084 only while the baseline is a fixed value.
    void UpdateFixedValue();

    NX::tCtrlList mList;
    int mType;
};

} // namespace NX::Dlg
