/*
 * Answers a page request by having the view draw itself, whatever the page number, with a null
 * printer context when there is none.
 */
#include "views/NXPrintout.h"

#include "views/NXViewBase.h"

NXPrintout::NXPrintout(NXViewBase& view)
    : HUXPrintout(view.GetHostDocument(), view.GetPrintTitle(), KVT::Bitset()), mView(view)
{
    AddRef(); // the maker's
}

void NXPrintout::DrawPage(int, OWL::TDC& dc, void* pageInfo)
{
    OWL::TPrintDC* printer = GetPrinterDC();
    mView.DrawForPrint(dc.GetHDC(), printer ? printer->GetHDC() : nullptr,
                       static_cast<const RECT*>(pageInfo));
}
