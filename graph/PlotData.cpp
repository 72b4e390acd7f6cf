/*
 * Records changes to plot data; passing false leaves the dirty and stale marks as they are.
 */
#include "graph/PlotData.h"

namespace MGraph1 {

void PlotDataBase::SetChanged(bool changed)
{
    mChanged = changed;
    if (changed) {
        mDirty = true;
        mHintsStale = true;
    }
}

} // namespace MGraph1
