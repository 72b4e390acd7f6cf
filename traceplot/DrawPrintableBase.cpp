/*
 * Holds the print context as the only sign of printing, so a BeginPrint with a null context still
 * counts as not printing.
 */
#include "traceplot/DrawPrintableBase.h"

namespace DrevikDraw {

HRESULT DrawPrintableBase::BeginPrint(void* context, LONG, LONG)
{
    mPrintContext = context;
    return S_OK;
}

HRESULT DrawPrintableBase::EndPrint()
{
    mPrintContext = nullptr;
    return S_OK;
}

HRESULT DrawPrintableBase::IsPrinting(short* printing)
{
    if (printing)
        *printing = mPrintContext ? -1 : 0;
    return mPrintContext ? S_OK : S_FALSE;
}

} // namespace DrevikDraw
