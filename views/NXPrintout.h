// The printout of a result view: one page, drawn by the view into the host's context.
#pragma once

#include "hostclient/HUXPrintout.h"

class NXViewBase;

class NXPrintout : public HUXPrintout
{
public:
    explicit NXPrintout(NXViewBase& view);

    void DrawPage(int page, OWL::TDC& dc, void* pageInfo) override;

private:
    // Not counted: the host prints while the view exists.
    NXViewBase& mView;
};
