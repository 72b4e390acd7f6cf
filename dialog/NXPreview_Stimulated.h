// The preview of the Detector pages of the cardiac, action-potential, evoked-response and
// population-spike types: the source trace and, for evoked responses, the detected stimuli and
// responses. The analysis's objects hold what the page's settings detect meanwhile, so that the
// host's markers and computed channels show it: the detector (the stimuli and responses for
// evoked responses, with the measurement chain over them), which the preview draws for evoked
// responses alone.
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

private:
    bool EvokedResponse() const;

    // The detector the detector object holds for a type whose preview draws no events.
    KVT::String mObjectDetector;
};

} // namespace NX
