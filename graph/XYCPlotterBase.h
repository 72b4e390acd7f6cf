// Base of the point plotters: keeps the data's domain and range in step with the plotter's and
// tells the engine when the point data needs drawing again.
#pragma once

#include "graph/Plotter.h"
#include "graph/XYCPlotData.h"

namespace MGraph1 {

// Bits of point-data flags beyond markers (bit 0), lines (bit 1) and the marker shapes.
enum XYCSeriesFlags : int {
    kSeriesMarkers = 0x1,
    kSeriesLines = 0x2,
    kSeriesLegend = 0x4,
    kSeriesNoHints = 0x1000,
};

class XYCPlotterBase : public Plotter
{
public:
    void OnDomainChanged() override { PushViewInto(GetTypedData()); }
    void OnRangeChanged() override { PushViewInto(GetTypedData()); }
    void OnDataChanged() override { PushViewInto(GetTypedData()); }
    // Dirty without data or while the data is.
    bool IsDirty() override;
    // Also while the data is dirty or its owner marked the series unchanged.
    bool NeedsFullRedraw() override;

    // The data as point data, or null.
    virtual XYCPlotDataBase* GetTypedData() { return dynamic_cast<XYCPlotDataBase*>(GetData()); }
    virtual const XYCPlotDataBase* GetTypedData() const
    {
        return dynamic_cast<const XYCPlotDataBase*>(GetData());
    }
};

} // namespace MGraph1
