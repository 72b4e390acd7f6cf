// The background of a channel pane, record by record: the background colour (the current
// record highlighted, a neutral colour where the channel has no data), shading outside the
// channel's valid range, the pre-trigger hatch, the reference levels, the grid (rows at the
// value axis's ticks, columns at the time scale's) and, at record starts, the value axis or a
// separator line. The first layer of a pane.
#pragma once

#include "base/String.h"
#include "graph/InterfaceHolder.h"
#include "platform/hostapi/IDragScale.h"
#include "platform/hostapi/IHostPropertyValues.h"
#include "platform/owl/DC.h"
#include "platform/owl/UniqueHandle.h"
#include "traceplot/DrawPreTriggerBackground.h"
#include "traceplot/DrawerBase.h"
#include "traceplot/TimeGrid.h"

#include <cmath>
#include <memory>
#include <vector>

namespace DrevikDraw {

// graticuleFlags
inline constexpr ULONG kGraticuleNoDataQuery = 0x00800000u; // do not ask whether the channel has data
inline constexpr ULONG kGraticuleMetafile = 0x20000000u;    // no background fill
inline constexpr ULONG kGraticuleNoColumns = 0x40000000u;   // no vertical lines, no range shading
inline constexpr ULONG kGraticuleNoRows = 0x80000000u;      // no horizontal lines

// levelFlags of the reference levels.
inline constexpr ULONG kLevel1Line = 0x01;
inline constexpr ULONG kLevel2Line = 0x02;
inline constexpr ULONG kLevelFillAbove = 0x04;
inline constexpr ULONG kLevelFillBelow = 0x08;
inline constexpr ULONG kLevelFillBetween = 0x10;
inline constexpr ULONG kLevel1On = 0x20;
inline constexpr ULONG kLevel2On = 0x40;

// A channel's reference levels (what GetPreferences hands out).
struct GraticulePreferences
{
    GraticulePreferences();

    double level1;
    double level2;
    KVT::String level1Text;
    KVT::String level1Prefix; // its first character is the SI prefix letter
    KVT::String level2Text;
    KVT::String level2Prefix;
    COLORREF level1Colour = RGB(137, 137, 137);
    COLORREF level2Colour = RGB(137, 137, 137);
    COLORREF aboveColour = RGB(254, 194, 194);
    COLORREF betweenColour = RGB(177, 254, 197);
    COLORREF belowColour = RGB(254, 194, 194);
    ULONG levelFlags = 0;
};

class GraticuleDrawer : public DrawerBase
{
public:
    static constexpr int kTypeCode = 1;
    static constexpr COLORREF kCurrentRecordColour = RGB(235, 235, 220);
    static constexpr COLORREF kOutOfRangeColour = RGB(245, 242, 230);
    static constexpr COLORREF kSeparatorColour = RGB(0, 0, 128);
    // Reference-level rows stay within this many pixels of the pane.
    static constexpr int kLevelRowLimit = 16000;
    // Clone flag: a copy for metafile output.
    static constexpr ULONG kCloneForMetafile = kDrawerCloneForMetafile;

    GraticuleDrawer(int ignored, LONGLONG channel, int ignored2, ULONG graticuleFlags,
                    const COLORREF* gridColour);
    ~GraticuleDrawer() override;

    HRESULT STDMETHODCALLTYPE SetRecordDataPixMap(LONG ignored, IRecordDataPixMap* map) override;
    HRESULT STDMETHODCALLTYPE SetPaneRect(int paneValue, const RECT* rect) override;
    HRESULT STDMETHODCALLTYPE GetDrawExtent(LONG ignored, ULONG* flags, int* left, int* right) override;
    HRESULT STDMETHODCALLTYPE SetAxisScale(int axis, int info, const double* pair,
                                           IUnknown* control) override;
    HRESULT STDMETHODCALLTYPE InvalidateDrawer(ULONG what) override;
    HRESULT STDMETHODCALLTYPE Draw(HDC dc, LONGLONG first, LONGLONG last, const PixMapPosition* position,
                                   int xOrigin, const RECT* clip, ULONG flags, void* context,
                                   const void* extra) override;
    HRESULT STDMETHODCALLTYPE CreateBackground() override;
    HRESULT STDMETHODCALLTYPE ApplySettings(IUnknown* settings, IUnknown* document, LONG filter) override;
    HRESULT STDMETHODCALLTYPE SetDataPane(IDrawerDataPane* pane) override;
    HRESULT STDMETHODCALLTYPE Clone(ULONG flags, IDrevikRecordDrawer** clone) override;
    void* STDMETHODCALLTYPE GetPreferences() override;

    GraticulePreferences& Preferences() { return mPreferences; }
    ULONG GetGraticuleFlags() const { return mGraticuleFlags; }
    void SetGridStyle(int style, bool shown)
    {
        mGridStyle = style;
        mGridShown = shown;
    }
    void SetRecordSeparators(bool on) { mRecordSeparators = on; }
    int GetLabelWidth() const { return mLabelWidth; }
    bool GetRecordSeparators() const { return mRecordSeparators; }

protected:
    // A copy for Clone: the settings, none of the drawing state.
    GraticuleDrawer(const GraticuleDrawer& other);

    virtual void CreateColumnBitmaps();
    virtual void DrawRowLines(OWL::TDC& dc, int left, int right, COLORREF colour, bool major);
    virtual void DrawColumnLines(OWL::TDC& dc, int left, int right, LONGLONG shift, double first, double step,
                                 COLORREF colour, bool major, bool* drawn);

    // Calls draw(column) for the columns of the positions first + k x step that lie in
    // [left, right) once shifted; whether any did.
    template <class F>
    static bool ForEachGridColumn(int left, int right, LONGLONG shift, double first, double step, F draw)
    {
        bool any = false;
        for (double p = first; step > 0.0; p += step) {
            const LONGLONG column = static_cast<LONGLONG>(std::floor(p + 0.5)) - shift;
            if (column >= right)
                break;
            if (column >= left) {
                draw(static_cast<int>(column));
                any = true;
            }
        }
        return any;
    }

    int PaneHeight() const { return GetPaneRect().Height(); }
    int PaneTop() const { return GetPaneRect().top; }
    const std::vector<DragScaleTick>& TickRows() const { return mTickRows; }

private:
    void Reconfigure();
    void ApplyDisplaySettings(IUnknown* settings);
    // Reads the channel's reference levels; the result of the last read.
    HRESULT ReadLevels(IHostPropertyValues* values);
    void RecomputeTicks(IUnknown* control);
    IDragScale* AxisControl();
    void ConfigureValueAxis(LONG record);
    void DrawGrid(OWL::TDC& dc, int left, int right, LONGLONG leftTick, const TimeGrid* grid, bool noData);
    void FillLevels(OWL::TDC& dc, int left, int right);
    void DrawLevelLines(OWL::TDC& dc, int left, int right);
    bool LevelRows(int& upper, int& lower, int& higherValueRow, int& lowerValueRow) const;
    int LevelRow(double value, const KVT::String& prefix) const;
    void DrawRecordStart(OWL::TDC& dc, LONGLONG first, LONGLONG last, const PixMapPosition& position, int x,
                         ULONG flags);
    COLORREF Adjust(COLORREF colour) const;
    bool IsPrintStyle() const;

    LONGLONG mTickBase = 0;
    int mAxis = 1;
    COLORREF mSeparatorColour = kSeparatorColour;
    COLORREF mGridColour;

protected:
    OWL::TGdiHandle<HBITMAP> mMinorRowBitmap;
    OWL::TGdiHandle<HBITMAP> mMajorRowBitmap;
    OWL::TGdiHandle<HBITMAP> mLineColumnBitmap;
    OWL::TCreatedDCHandle mColumnDC;
    int mBitmapHeight = 0;
    int mGridStyle = 0;

private:
    double mAxisScale = 1.0;
    double mAxisOffset = 0.0;
    double mDisplayScale = 1.0;
    double mDisplayOffset = 0.0;
    InterfaceHolderPtr<IDragScale> mAxisControl;
    std::unique_ptr<DrawPreTriggerBackground> mBackground;
    int mLabelWidth = 0;
    GraticulePreferences mPreferences;
    LONG mLastRecord = -1;
    std::vector<DragScaleTick> mTickRows;
    ULONG mGraticuleFlags;
    // The value axis gives no ticks: no grid, and the record counts as one without data. Kept
    // apart from mGraticuleFlags, whose top bits are the caller's row and column switches.
    bool mNoTicks = false;
    int mTopLimitRow = 0;
    int mBottomLimitRow = 0;
    short mTopShaded = 0;
    short mBottomShaded = 0;
    bool mGridShown = true;
    bool mRecordSeparators = true;
};

} // namespace DrevikDraw
