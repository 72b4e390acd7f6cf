#pragma once
// A print preview: drawing goes to the target context (a window, a bitmap, a metafile) while
// device queries are answered by the printer's context, so that layouts come out as printed.
#include "platform/owl/PreviewDC.h"

namespace OWL {

class TPrintPreviewDC : public TPreviewDCBase
{
public:
    TPrintPreviewDC(TDC& target, TPrintDC& printer) : TPreviewDCBase(target.GetHDC(), printer.GetHDC()) {}

    int GetDeviceCaps(int index) const override { return ::GetDeviceCaps(GetAttributeHDC(), index); }
};

} // namespace OWL
