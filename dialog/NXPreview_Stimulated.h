// The preview of the Detector pages of the cardiac, action-potential, evoked-response and
// population-spike types: the source trace and, for evoked responses, the detected stimuli and
// responses.
#pragma once

#include "dialog/NXPreviewBase.h"

namespace NX {

class NXPreview_Stimulated : public NXPreviewBase
{
public:
    using NXPreviewBase::NXPreviewBase;

    HRESULT UpdatePreview() override;
    void SetAxisUnits(bool source, bool detection) override;
    void InstallExpressions(IUnknown* dataFile) override;
};

} // namespace NX
