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
    // Edit 1011 only while B is set to a value.
    void UpdateB();
};

// Type 1 "Cardiac Action Potential".
class Sub_CalcCAP : public CalcBaseSubDlg
{
public:
    static constexpr int kTemplateId = 123;
    static constexpr int kFirstApdId = 1005;
    static constexpr int kSecondApdId = 1049;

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
