/*
 * Answers the redraw questions from the marks on the data; without point data IsDirty says yes,
 * while NeedsFullRedraw follows the base plotter alone.
 */
#include "graph/XYCPlotterBase.h"

namespace MGraph1 {

bool XYCPlotterBase::IsDirty()
{
    const XYCPlotDataBase* data = GetTypedData();
    return !data || data->IsDirty();
}

bool XYCPlotterBase::NeedsFullRedraw()
{
    if (Plotter::NeedsFullRedraw())
        return true;
    const XYCPlotDataBase* data = GetTypedData();
    return data && (data->IsDirty() || data->IsSeriesUnchanged());
}

} // namespace MGraph1
