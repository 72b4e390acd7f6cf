// The time scale below the lanes of a data pane: a child pane whose only drawer is the time
// label drawer, with the label font and the "(ms)" mark of millisecond labels.
#pragma once

#include "platform/hostapi/IBinInStream.h"
#include "platform/hostapi/IBinOutStream.h"
#include "platform/owl/Font.h"
#include "traceplot/ChildPaneBase.h"

#include <memory>

namespace DrevikDraw {

class TimeScale : public ChildPaneBase
{
public:
    static constexpr uint32_t kStreamVersion = 2;
    // What every label is measured by.
    static constexpr const wchar_t* kWidestLabel = L"10:00:00.0000 a.m.";

    TimeScale(ChildPaneOwner* owner, int paneIndex);
    ~TimeScale() override;

    void SetRect(int paneValue, const OWL::TPoint& origin, const OWL::TRect& rect) override;
    HRESULT RemoveDrawers(ULONG mask, LONGLONG key) override;
    HRESULT SetCurrentRecord(int offset, bool flag) override;
    // context is the pane's time-label state (a TimeTickPlan), or null.
    void PaintLayers(OWL::TDC& dc, LONGLONG first, LONGLONG last, const PixMapPosition& position, int xOrigin,
                     const OWL::TRect& clip, ULONG flags, void* context, const void* extra,
                     const KVT::Bitset& layerSet) override;
    void ComposeToScreen(OWL::TDC& dc, int cursorX, bool drawCursor) override;

    HRESULT Load(IBinInStream* stream);
    HRESULT Save(IBinOutStream* stream);

    void UpdateFont();
    void EnsureLabelDrawer();
    // Width and height of the widest label in the label font (on dc when given).
    void MeasureLabel(int* width, int* height, HDC dc);

    // Half the width and the height of a comment marker over the lanes.
    void MeasureCommentMark(int size[2]);

    int GetBandHeight() const { return mBandHeight; }
    // Holds until the label font is chosen again (UpdateFont).
    void SetBandHeight(int height) { mBandHeight = height; }
    int GetLabelWidth() const { return mLabelWidth; }
    void SetLabelWidth(int width) { mLabelWidth = width; }
    uint32_t GetLabelMode() const { return mLabelMode; }
    OWL::TFont* GetLabelFont() const { return mLabelFont.get(); }
    double VerticalScale() const;

private:
    int mBandHeight = 0;
    int mLabelWidth = 0;
    std::unique_ptr<OWL::TFont> mLabelFont;
    uint32_t mLabelMode = 0;
};

} // namespace DrevikDraw
