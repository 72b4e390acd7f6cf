// The preview of the Detector page of the General and Synaptic types: the source trace, the
// sibling extension's detection function on the second axis, and the events it detects.
#pragma once

#include "dialog/NXPreviewBase.h"

namespace NX {

class NXPreview_VY : public NXPreviewBase
{
public:
    static constexpr COLORREF kFunctionColour = RGB(0, 0, 0);

    using NXPreviewBase::NXPreviewBase;

    HRESULT UpdatePreview() override;
    // The detection axis: the source's data extent mapped to the detection function's range;
    // the source axis: an empty range.
    void GetDefaultAxisRange(bool detection, const double* range, double out[2]) override;
    void SetAxisUnits(bool source, bool detection) override;
    // The detector text goes in only when the function text went in.
    void InstallExpressions(IUnknown* dataFile) override;

private:
    int SourcePrefixCode() const;
};

} // namespace NX
