#include "graph/Plotter.h"

#include <utility>

namespace MGraph1 {

Plotter::~Plotter()
{
    if (mOwnsData)
        delete mData;
}

int Plotter::SetPenStyle(int style)
{
    return std::exchange(mPenStyle, style);
}

void Plotter::SetData(PlotData* data, int series, bool owned)
{
    if (mOwnsData && mData != data)
        delete mData;
    mData = data;
    mSeries = series;
    mOwnsData = owned;
    OnDataChanged();
}

bool Plotter::GetHintText(MouseTrackHint* hint)
{
    if (!hint)
        return false;
    hint->text = L"Dummy hint";
    return true;
}

} // namespace MGraph1
