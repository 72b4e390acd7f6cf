/*
 * Builds a check box for each parameter of the analysis type, places the boxes in a grid inside
 * the boundary frame and moves their states to and from the settings. The constructor fixes the
 * type and count and makes the boxes; SetupWindow and Reload both go through LayOutAndLoad, which
 * needs the windows to exist. The two check-all buttons change the boxes alone, and
 * StoreToSettings writes them back. Box j and descriptor j are matched by index throughout.
 */
#include "dialog/Sub_TableOptions.h"

#include "controls/BalloonCheckBox.h"
#include "dialog/SettingsDlg.h"
#include "document/ParamTable.h"
#include "document/SettingIds.h"
#include "platform/owl/CheckBox.h"
#include "platform/owl/Font.h"
#include "platform/owl/GroupBox.h"

#include <algorithm>

namespace NX::Dlg {

// Fills columns top to bottom and adds columns beyond the minimum when the height is too small.
// For 20 parameters in 600 × 136: 6 rows fit, so 4 columns of 5 rows, with x0 = 40 and y0 = 8. A
// count of 0 gives 0 rows.
ParameterGrid LayOutParameters(int count, int width, int height)
{
    ParameterGrid grid;
    // The last row needs no gap below it, hence the 8 (pitch 24 less box height 16). At least one
    // row is assumed, which also keeps the next division from dividing by zero.
    const int fit = std::max(1, (height + 8) / ParameterGrid::kRowPitch);
    grid.columns = std::max(ParameterGrid::kMinColumns, (count + fit - 1) / fit);
    grid.rows = (count + grid.columns - 1) / grid.columns;
    grid.x0 = (width - ParameterGrid::kColumnPitch * grid.columns + 20) / 2 + 10;
    grid.y0 = (height - ParameterGrid::kRowPitch * grid.rows + 8) / 3;
    return grid;
}

// clang-format off
DEFINE_RESPONSE_TABLE1(Sub_TableOptions, Base::NXSubDlg)
    EV_CHILD_NOTIFY(Sub_TableOptions::kCheckAllId, BN_CLICKED, CmCheckAll),
    EV_CHILD_NOTIFY(Sub_TableOptions::kUncheckAllId, BN_CLICKED, CmUncheckAll),
END_RESPONSE_TABLE;
// clang-format on

HFONT Sub_TableOptions::SharedFont()
{
    static const OWL::TFont font(L"Tahoma", 13, 0, 0, 0, FW_NORMAL);
    return font;
}

Sub_TableOptions::Sub_TableOptions(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument)
    : NXSubDlg(kTemplateId, settingsDlg, hostDocument), mSummary(new OWL::TCheckBox(this, kSummaryId)),
      mGroup(new OWL::TGroupBox(this, kGroupId)), mBoundary(new OWL::TGroupBox(this, kBoundaryId)),
      mType(GetSettings()->GetAnalysisType())
{
    const NX::Doc::ParamTable& table = GetSettings()->GetParamTable();
    mCount = table.GetCount(mType);
    mBoxes.reserve(static_cast<size_t>(mCount));
    for (int j = 0; j < mCount; ++j) {
        const NX::Doc::ParamDescriptor& parameter = table.GetDescriptor(mType, j);
        // The position is provisional: LayOutAndLoad moves the box to its grid cell.
        auto box = std::make_unique<KVTControls::TBalloonCheckBox>(
            this, kFirstParameterId + j, parameter.mShortName.CStr(), 0, 10 * j, 100, 16);
        box->mHoverDelay = kHoverDelay;
        mBoxes.push_back(std::move(box));
    }
}

// Defined here because the header only forward-declares TBalloonCheckBox, and destroying the
// unique_ptrs needs the complete type.
Sub_TableOptions::~Sub_TableOptions() = default;

void Sub_TableOptions::SetupWindow()
{
    NXSubDlg::SetupWindow();
    LayOutAndLoad();
}

void Sub_TableOptions::Reload()
{
    LayOutAndLoad();
}

void Sub_TableOptions::LayOutAndLoad()
{
    NX::Doc::SettingsCollection& settings = *GetSettings();
    mSummary->SetCheck(settings.GetBool(NX::Doc::Id::kShowSummary) ? BST_CHECKED : BST_UNCHECKED);

    // The boundary is measured in screen coordinates, while SetWindowPos places a child in its
    // parent's client coordinates, hence the conversion of the corner.
    const OWL::TRect bounds = mBoundary->GetWindowRect();
    OWL::TPoint origin(bounds.left, bounds.top);
    ScreenToClient(origin);
    const ParameterGrid grid = LayOutParameters(mCount, bounds.Width(), bounds.Height());

    const NX::Doc::ParamTable& table = settings.GetParamTable();
    for (int i = 0; i < grid.columns; ++i) {
        for (int m = 0; m < grid.rows; ++m) {
            // The last columns can be short or empty: 4 parameters in 3 columns make 2 rows, and
            // column 2 would start at index 4 and ends at once.
            const int j = grid.rows * i + m;
            if (j >= mCount)
                break;
            const NX::Doc::ParamDescriptor& parameter = table.GetDescriptor(mType, j);
            KVTControls::TBalloonCheckBox& box = *mBoxes[static_cast<size_t>(j)];
            // A missing switch reads false.
            box.SetCheck(settings.GetBool(parameter.mParamId) ? BST_CHECKED : BST_UNCHECKED);
            ::SetWindowPos(box.GetHandle(), nullptr, origin.x + grid.x0 + ParameterGrid::kColumnPitch * i,
                           origin.y + grid.y0 + ParameterGrid::kRowPitch * m, ParameterGrid::kBoxWidth,
                           ParameterGrid::kBoxHeight, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            // The width grows with the title: 60 characters give 90, while 20 would give 30 and
            // are raised to 50.
            const int width =
                std::max(static_cast<int>(1.5 * parameter.mLongName.Length()), kMinBalloonWidth);
            box.SetBalloonText(parameter.mLongName.CStr(), parameter.mDescription.CStr(), width);
            box.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(SharedFont()), TRUE);
        }
    }
}

void Sub_TableOptions::StoreToSettings()
{
    NX::Doc::SettingsCollection& settings = *GetSettings();
    settings.SetBool(NX::Doc::Id::kShowSummary, mSummary->IsChecked());
    const NX::Doc::ParamTable& table = settings.GetParamTable();
    for (int j = 0; j < mCount; ++j)
        settings.SetBool(table.GetDescriptor(mType, j).mParamId, mBoxes[static_cast<size_t>(j)]->IsChecked());
}

void Sub_TableOptions::CheckAll(bool check)
{
    for (auto& box : mBoxes)
        box->SetCheck(check ? BST_CHECKED : BST_UNCHECKED);
}

void Sub_TableOptions::CmCheckAll()
{
    CheckAll(true);
}

void Sub_TableOptions::CmUncheckAll()
{
    CheckAll(false);
}

} // namespace NX::Dlg
