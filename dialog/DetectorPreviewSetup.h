// What the Detector pages do with a new preview: show the block and time span of the settings
// dialog's view record, build it, and set its axes.
#pragma once

#include <objbase.h>

#include <cstdint>

namespace NX {
class NXPreviewBase;
}

namespace NX::Dlg {

class SettingsDlg;

// The view record's block and start, the span the host gives for previews; then the axes.
void ShowFirstPreview(NXPreviewBase& preview, SettingsDlg& dialog, int32_t rangeChannel);
// The source axis to the channel's value range in the block, then the detection axis scaled
// automatically.
void SetPreviewSourceAxis(NXPreviewBase& preview, IUnknown* hostDocument, int32_t channel, int32_t block);

} // namespace NX::Dlg
