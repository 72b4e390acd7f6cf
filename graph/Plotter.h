// A drawer of one series of one data object. The concrete plotters derive from it.
#pragma once

#include "graph/GraphDrawer.h"
#include "graph/PlotData.h"

namespace MGraph1 {

// Writes the drawer's domain and range into the data, each when it is proper (upper > lower)
// and differs there, marking the data changed.
void PushViewIntoData(const GraphDrawer& drawer, PlotDataBase* data);

// LOGPIXELSX or LOGPIXELSY of the device whose resolution governs sizes: the attribute dc, or
// dc without one.
int SizingDeviceCaps(OWL::TDC& dc, OWL::TDC* attributeDc, int index);

class Plotter : public GraphDrawer
{
public:
    Plotter() = default;
    // Deletes the data when it was handed over as owned.
    ~Plotter() override;

    void Draw(OWL::TDC&, OWL::TDC*, const OWL::TRect&, const OWL::TRect&) override {}

    virtual void SetColour(COLORREF colour) { mColour = colour; }
    virtual void SetSecondColour(int value) { mSecondColour = value; }
    virtual void SetLineWidth(float width) { mLineWidth = width; }
    // Answers the previous style.
    virtual int SetPenStyle(int style);
    virtual void SetData(PlotData* data, int series, bool owned);
    virtual bool GetHintText(MouseTrackHint* hint);
    virtual void OnDataChanged() {}
    virtual bool IsDirty() { return true; }
    virtual bool NeedsFullRedraw() { return mNeedsRedraw; }

    void SetNeedsRedraw(bool needs) { mNeedsRedraw = needs; }
    PlotData* GetData() const { return mData; }
    int GetSeries() const { return mSeries; }
    COLORREF GetColour() const { return mColour; }
    float GetLineWidth() const { return mLineWidth; }
    int GetPenStyle() const { return mPenStyle; }

protected:
    void PushViewInto(PlotDataBase* data) { PushViewIntoData(*this, data); }
    // Data value to pixel through the engine's maps (identity without one), relative to origin.
    double MapX(double value, double origin) const { return MapToPixel(GetXMap(), value, origin); }
    double MapY(double value, double origin) const { return MapToPixel(GetYMap(), value, origin); }

private:
    int mSeries = 0;
    COLORREF mColour = 255;
    int mSecondColour = 0xFFFF;
    float mLineWidth = 1.0f;
    int mPenStyle = PS_SOLID;
    bool mNeedsRedraw = true;
    bool mOwnsData = false;
    PlotData* mData = nullptr;
};

} // namespace MGraph1
