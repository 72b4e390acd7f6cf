// The Table Options page (tab 3): one check box per parameter that the analysis type measures,
// laid out in columns inside a hidden boundary frame, and the Table View's summary pane switch.
// Each parameter check box explains its parameter in a balloon.
#pragma once

#include "dialog/NXSubDlg.h"

#include <memory>
#include <vector>

namespace OWL {
class TCheckBox;
class TGroupBox;
} // namespace OWL
namespace KVTControls {
class TBalloonCheckBox;
}

namespace NX::Dlg {

// Where the parameter check boxes go in a boundary of width × height pixels: column i, row m
// holds parameter rows × i + m, at x0 + kColumnPitch × i, y0 + kRowPitch × m from the boundary's
// top-left corner.
struct ParameterGrid
{
    static constexpr int kColumnPitch = 140;
    static constexpr int kRowPitch = 24;
    static constexpr int kMinColumns = 3;
    static constexpr int kBoxWidth = 120;
    static constexpr int kBoxHeight = 16;

    int columns = 0;
    int rows = 0; // used; at most the rows that fit
    int x0 = 0;
    int y0 = 0;
};
ParameterGrid LayOutParameters(int count, int width, int height);

class Sub_TableOptions : public Base::NXSubDlg
{
public:
    static constexpr int kTemplateId = 119;
    static constexpr int kSummaryId = 1035;
    static constexpr int kGroupId = 1036;
    static constexpr int kCheckAllId = 1063;
    static constexpr int kUncheckAllId = 1064;
    static constexpr int kBoundaryId = 1079;
    static constexpr int kFirstParameterId = 5000;
    static constexpr int kHoverDelay = 500; // ms
    static constexpr int kMinBalloonWidth = 50;

    Sub_TableOptions(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument);
    ~Sub_TableOptions() override;

    void StoreToSettings() override;
    bool IsValid() override { return true; }
    // The check boxes stay those of the page's type; their states come from the current channel.
    void Reload() override;
    void SchedulePreview(bool) override {}

    int GetParameterCount() const { return mCount; }
    KVTControls::TBalloonCheckBox* GetParameterBox(int index) const { return mBoxes[index].get(); }
    OWL::TCheckBox* GetSummaryBox() const { return mSummary; }

    // "Tahoma", 13 high, normal weight: made once and kept while the module is loaded.
    static HFONT SharedFont();

protected:
    void SetupWindow() override;
    void CmCheckAll();
    void CmUncheckAll();

private:
    void LayOutAndLoad();
    void CheckAll(bool check);

    OWL::TCheckBox* mSummary;
    OWL::TGroupBox* mGroup;
    OWL::TGroupBox* mBoundary;
    // Go before the page's own children, which they remove themselves from.
    std::vector<std::unique_ptr<KVTControls::TBalloonCheckBox>> mBoxes;
    int mCount;
    int mType;

    DECLARE_RESPONSE_TABLE(Sub_TableOptions);
};

} // namespace NX::Dlg
