// The Calculations pages (tab 2): one per analysis type, each a list of bindings over its own
// template. Pairs of edits that must keep an order are held by an ordered pair.
#pragma once

#include "dialog/CtrlList.h"
#include "dialog/NXSubDlg.h"

namespace NX::Dlg {

class CalcBaseSubDlg : public Base::NXSubDlg
{
public:
    CalcBaseSubDlg(OWL::TResId resId, SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument);

    void StoreToSettings() override;
    bool IsValid() override;
    void Reload() override;
    void SchedulePreview(bool) override {}

    NX::tCtrlList& GetList() { return mList; }

protected:
    void SetupWindow() override;
    OWL::TResult EvCommand(UINT id, HWND control, UINT code) override;

    // The controls of the calculation templates (resources/SettingsDialogs.rc): an edit, and
    // the glyph beside it that marks an invalid value. These ids are the same on every page
    // that has the field; a page whose template places a field elsewhere names its own.
    static constexpr int kAreaStartEditId = 1037;
    static constexpr int kAreaStartGlyphId = 1068;
    static constexpr int kAreaEndEditId = 1038;
    static constexpr int kAreaEndGlyphId = 1069;
    static constexpr int kRiseStartEditId = 1095;
    static constexpr int kRiseStartGlyphId = 1097;
    static constexpr int kRiseEndEditId = 1096;
    static constexpr int kRiseEndGlyphId = 1098;
    static constexpr int kSlopeStartEditId = 1043;
    static constexpr int kSlopeStartGlyphId = 1070;
    static constexpr int kSlopeEndEditId = 1044;
    static constexpr int kSlopeEndGlyphId = 1073;
    static constexpr int kTauStartEditId = 1039;
    static constexpr int kTauStartGlyphId = 1071;
    static constexpr int kTauEndEditId = 1040;
    static constexpr int kTauEndGlyphId = 1074;
    static constexpr int kValueTimeEditId = 1045;
    static constexpr int kValueTimeGlyphId = 1072;
    static constexpr int kMaxNegSlopeStartEditId = 1050;
    static constexpr int kMaxNegSlopeStartGlyphId = 1074;
    static constexpr int kMaxNegSlopeSmoothEditId = 1051;
    static constexpr int kMaxNegSlopeSmoothGlyphId = 1076;
    // The Tau fit's radio buttons: B fitted, B at the baseline.
    static constexpr int kFittedBId = 1041;
    static constexpr int kBaselineBId = 1042;

    NX::tCtrlContext Context() { return {GetSettings(), this}; }
    // An edit of that kind, its glyph, its setting and text limit.
    struct EditBinding
    {
        int editId;
        int glyphId;
        int settingId;
        int textLimit;
        bool whole; // tIntEdit, else tEdit
    };
    NX::tCtrl* MakeEdit(const EditBinding& edit);
    void AddEdit(const EditBinding& edit) { mList.Add(MakeEdit(edit)); }
    void AddPair(int relation, const EditBinding& first, const EditBinding& second);
    void AddTauButtons(int fittedId, int baselineId);

    NX::tCtrlList mList;
};

// Type 0 "General - Unstimulated".
class Sub_CalcGen : public CalcBaseSubDlg
{
public:
    static constexpr int kTemplateId = 121;
    // Slope and Tau sit elsewhere on this template.
    static constexpr int kSlopeStartGlyphId = 1072;
    static constexpr int kTauStartEditId = 1045;
    static constexpr int kTauStartGlyphId = 1074;
    static constexpr int kTauEndEditId = 1046;
    static constexpr int kTauEndGlyphId = 1075;
    static constexpr int kFixedBId = 1048;
    static constexpr int kFixedBEditId = 1011;
    static constexpr int kFixedBUnitId = 1080;
    static constexpr int kFixedB = 2;

    Sub_CalcGen(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument);

    void Reload() override;

protected:
    void SetupWindow() override;
    OWL::TResult EvCommand(UINT id, HWND control, UINT code) override;

private:
    // The B edit only while B is set to a value.
    void UpdateB();
};

// Type 1 "Cardiac Action Potential".
class Sub_CalcCAP : public CalcBaseSubDlg
{
public:
    static constexpr int kTemplateId = 123;
    static constexpr int kFirstApdId = 1005;
    static constexpr int kSecondApdId = 1049;
    static constexpr int kMidPlateauEditId = 1048;
    static constexpr int kMidPlateauGlyphId = 1070;
    static constexpr int kPlateauLineWidthEditId = 1012;
    static constexpr int kPlateauLineWidthGlyphId = 1071;
    static constexpr int kPlateauCenterEditId = 1015;
    static constexpr int kPlateauCenterGlyphId = 1072;
    static constexpr int kPlateauWidthEditId = 1013;
    static constexpr int kPlateauWidthGlyphId = 1073;

    Sub_CalcCAP(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument);
};

// Type 2 "Synaptic".
class Sub_CalcSynap : public CalcBaseSubDlg
{
public:
    static constexpr int kTemplateId = 122;

    Sub_CalcSynap(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument);
};

// Type 3 "Evoked Response".
class Sub_CalcER : public CalcBaseSubDlg
{
public:
    static constexpr int kTemplateId = 120;

    Sub_CalcER(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument);
};

// Type 4 "Population Spike".
class Sub_CalcPS : public CalcBaseSubDlg
{
public:
    static constexpr int kTemplateId = 129;
    // Slope sits elsewhere on this template.
    static constexpr int kSlopeStartGlyphId = 1073;
    static constexpr int kSlopeEndGlyphId = 1074;

    Sub_CalcPS(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument);
};

// Type 5 "Action Potential".
class Sub_CalcNAP : public CalcBaseSubDlg
{
public:
    static constexpr int kTemplateId = 130;

    Sub_CalcNAP(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument);
};

// The Calculations page of an analysis type; null outside 0 to 5.
CalcBaseSubDlg* CreateCalcPage(int type, SettingsDlg& dialog, IHostDrevikDocument* hostDocument);

} // namespace NX::Dlg
