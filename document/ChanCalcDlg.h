// The settings dialog of the "Norvex" channel calculation (template "NXCCDLG"): the parameter
// the channel shows, its scale in the parameter's display unit, the decimal places and
// automatic scaling. It edits the caller's settings object in place.
#pragma once

#include "base/PrefixedUnit.h"
#include "document/ExcludedRows.h"
#include "hostclient/DialogBase.h"
#include "platform/hostapi/ComRef.h"

#include <commctrl.h>

#include <cstdint>

struct IHostDrevikDocument;

namespace OWL {
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TStatic;
class TUpDown;
} // namespace OWL
namespace KVTControls {
class TBmpTxtButton;
}
namespace NX::Doc {
class NXDoc;
}

namespace NX::ChanCalc {

class SettingsCOM;

class Dlg : public KVT::DialogBase
{
public:
    static constexpr int kTypeEditId = 111;
    static constexpr int kParamComboId = 1001;
    static constexpr int kSettingsButtonId = 1062;
    static constexpr int kTopLabelId = 108;
    static constexpr int kTopEditId = 110;
    static constexpr int kTopUnitsId = 112;
    static constexpr int kBottomLabelId = 113;
    static constexpr int kBottomEditId = 114;
    static constexpr int kBottomUnitsId = 116;
    static constexpr int kDecimalsEditId = 126;
    static constexpr int kDecimalsSpinId = 128;
    static constexpr int kAutoScaleId = 129;
    static constexpr int kHelpButtonId = 9;
    static constexpr int32_t kMaxDecimals = 6;

    // settings: edited in place, held with a reference while the dialog lives. module null:
    // this module's own resources.
    Dlg(OWL::TWindow* parent, IHostDrevikDocument* hostDocument, SettingsCOM* settings,
        OWL::TModule* module = nullptr);
    ~Dlg() override;

    bool CanClose() override;

protected:
    void SetupWindow() override;
    void CleanupWindow() override;

private:
    void BnHelpClicked();
    void BnSettingsClicked();
    void CbnParamChanged();
    bool UdnDecimalsDelta(NMUPDOWN& change);
    void EnDecimalsChanged();
    void BnAutoScaleClicked();

    // The analysis type the dialog lists (setting 2000; 0 without a document).
    int32_t AnalysisType() const;
    void FillControls();
    void WriteControls();
    void ReadControls();
    void UpdateUnits();
    void UpdateSettingsButton();
    void UpdateEnables();
    // 10 to the power of the parameter unit's prefix exponent.
    double UnitFactor() const;

    bool mBusy = false;
    bool mReady = false;
    ComRef<SettingsCOM> mCalcSettings;
    OWL::TWindow* mParent;
    IHostDrevikDocument* mHostDocument;
    ComRef<Doc::NXDoc> mDocument; // held while the dialog lives, whatever the host closes meanwhile
    ExcludedRows mExcluded;
    OWL::TEdit* mTypeEdit;
    OWL::TComboBox* mParamCombo;
    OWL::TButton* mSettingsButton;
    OWL::TStatic* mTopLabel;
    OWL::TEdit* mTopEdit;
    OWL::TStatic* mTopUnits;
    OWL::TStatic* mBottomLabel;
    OWL::TEdit* mBottomEdit;
    OWL::TStatic* mBottomUnits;
    OWL::TEdit* mDecimalsEdit;
    OWL::TUpDown* mDecimalsSpin;
    OWL::TCheckBox* mAutoScale;
    KVTControls::TBmpTxtButton* mHelpButton;
    KVT::PrefixedUnit mSourceUnit;
    KVT::PrefixedUnit mParamUnit;

    DECLARE_RESPONSE_TABLE(Dlg);
};

} // namespace NX::ChanCalc
