/*
 * Brings a new preview to the dialog's current view: it selects the block, builds the preview,
 * zooms to the position and then fits the source axis to a channel's values. The axis step is a
 * function of its own, so it can be repeated for another channel or block.
 */
#include "dialog/DetectorPreviewSetup.h"

#include "dialog/NXPreviewBase.h"
#include "dialog/SettingsDlg.h"
#include "hostclient/DocumentHelpers.h"

#include <limits>

namespace NX::Dlg {

void ShowFirstPreview(NXPreviewBase& preview, SettingsDlg& dialog, int32_t rangeChannel)
{
    const HostPosition position = dialog.GetViewRecord().position;
    preview.ShowRecord(position.record);
    preview.UpdatePreview();
    int32_t record = 0;
    LONGLONG start = 0, end = 0;
    double span = 1.0;
    // Only span is used from this call; block and start come from the view record.
    GetPreviewRange(dialog.GetHostDocument(), record, start, end, span);
    preview.ZoomTo(MakeHostPosition(position.record, position.tick), span);
    SetPreviewSourceAxis(preview, dialog.GetHostDocument(), rangeChannel, position.record);
}

void SetPreviewSourceAxis(NXPreviewBase& preview, IUnknown* hostDocument, int32_t channel, int32_t block)
{
    double lowest = std::numeric_limits<double>::max();
    double highest = -std::numeric_limits<double>::max();
    GetRecordTimeRange(hostDocument, channel, block, lowest, highest);
    // The axes take their top first.
    double range[2] = {highest, lowest};
    NXPreviewBase::AddAxisMargin(range);
    preview.SetAxisRange(1, range);
    preview.ApplyAxisRange(1, nullptr);
}

} // namespace NX::Dlg
