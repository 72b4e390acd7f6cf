/*
 * Keeps a plotter's data pointer together with the flag that says who deletes it, and carries a
 * drawer's visible intervals back into a data object.
 */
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
    // Passing the object already held keeps it alive, so such a call can just change the series or
    // give ownership up.
    if (mOwnsData && mData != data)
        delete mData;
    mData = data;
    mSeries = series;
    mOwnsData = owned;
    OnDataChanged();
}

void PushViewIntoData(const GraphDrawer& drawer, PlotDataBase* data)
{
    if (!data)
        return;
    double lower = 0, upper = 0, dataLower = 0, dataUpper = 0;
    drawer.GetDomain(lower, upper);
    data->GetDomain(dataLower, dataUpper);
    // A NaN bound fails upper > lower too and stays out of the data; [0, 5] against a stored [0,
    // 4] is written.
    if (upper > lower && (lower != dataLower || upper != dataUpper)) {
        data->StoreDomain(lower, upper);
        data->SetChanged(true);
    }
    drawer.GetRange(lower, upper);
    data->GetRange(dataLower, dataUpper);
    if (upper > lower && (lower != dataLower || upper != dataUpper)) {
        data->StoreRange(lower, upper);
        data->SetChanged(true);
    }
}

int SizingDeviceCaps(OWL::TDC& dc, OWL::TDC* attributeDc, int index)
{
    return (attributeDc ? *attributeDc : dc).GetDeviceCaps(index);
}

bool Plotter::GetHintText(MouseTrackHint* hint)
{
    if (!hint)
        return false;
    hint->text = L"Dummy hint";
    return true;
}

} // namespace MGraph1
