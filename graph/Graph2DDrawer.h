// The engine of a two-dimensional graph: the graph's state (rectangle, domain and range with
// their limits, auto-scale ranges and minimum spans, axis texts, transforms), its plotters,
// annotations, cursors, graticule and the two axis controls of the host. It lays out the plot
// and the axes, paints through a back buffer, keeps domain and range in step with the axes,
// hands changes to every drawer and announces them. Embedded in a graph window it is fed
// paint, size and mouse input; free-standing it renders a copy onto another device.
#pragma once

#include "graph/GraphBase.h"
#include "graph/GraphDisplayInfo.h"
#include "graph/GraphDrawer.h"
#include "graph/GraphGraticule.h"
#include "graph/GraphMessages.h"
#include "graph/QueenController.h"

#include "base/MessageReceiver.h"
#include "base/MessageSender.h"
#include "base/String.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IDragScale.h"
#include "platform/owl/UniqueHandle.h"
#include "platform/owl/Window.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace MGraph1 {

class Graph2DDrawer : public GraphBase, public MessSys::MessageReceiver
{
public:
    // Debug key sequence of OnKey.
    static constexpr char kDebugKeys[] = "58Quinx";
    // The axis controls' style values.
    static constexpr int kXAxisStyle = 67;
    static constexpr int kYAxisStyle = 64;

    // window: the graph window (null for a free-standing engine).
    explicit Graph2DDrawer(OWL::TWindow* window = nullptr);
    ~Graph2DDrawer() override;
    Graph2DDrawer(const Graph2DDrawer&) = delete;
    Graph2DDrawer& operator=(const Graph2DDrawer&) = delete;

    void Layout(const OWL::TRect& client) override;
    void OnFirstDraw() override {}
    virtual void Paint(OWL::TDC& dc, bool erase, const OWL::TRect& rect);
    virtual void Render(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& rect);
    virtual void DrawPlotters(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot,
                              const OWL::TRect& client);
    virtual void DrawAnnotations(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot,
                                 const OWL::TRect& client);
    virtual void DrawAll(OWL::TDC& dc, OWL::TDC* attributeDc, bool erase, const OWL::TRect& rect);
    virtual void OnKey(char character);
    virtual bool SetGraticuleInfo(const GraphDisplayInfo& info);
    virtual GraphDisplayInfo GetGraticuleInfo() const { return mGraticuleInfo; }
    virtual void Invalidate();
    virtual void SetDomain(double lower, double upper);
    virtual void SetRange(double lower, double upper);
    virtual void GetDomain(double& lower, double& upper) const { Get(mDomain, lower, upper); }
    virtual void GetRange(double& lower, double& upper) const { Get(mRange, lower, upper); }
    virtual void GetXAutoScaleRange(double& lower, double& upper) const { Get(mXAutoScale, lower, upper); }
    virtual void GetYAutoScaleRange(double& lower, double& upper) const { Get(mYAutoScale, lower, upper); }
    virtual void GetXLimits(double& lower, double& upper) const { Get(mXLimits, lower, upper); }
    virtual void GetYLimits(double& lower, double& upper) const { Get(mYLimits, lower, upper); }
    virtual KVT::String GetXAxisUnit() const { return mXUnit; }
    virtual KVT::String GetYAxisUnit() const { return mYUnit; }
    virtual KVT::String GetXAxisTitle() const { return mXTitle; }
    virtual KVT::String GetYAxisTitle() const { return mYTitle; }
    virtual void SetXAxisOption(bool on, int value);
    virtual void SetYAxisOption(bool on, int value);
    virtual void SetXMinimumSpan(double span);
    virtual void SetYMinimumSpan(double span);
    virtual void OnMouseLeave();
    virtual void GetPlotRect(OWL::TRect& plot, const OWL::TRect& client) const;
    virtual void GetClientRect(OWL::TRect& out, const OWL::TRect& rect) const { out = rect; }
    virtual void AddHintReceiver(MessSys::MessageReceiver* receiver) { mHintReceivers.AddReceiver(receiver); }
    virtual void RemoveHintReceiver(MessSys::MessageReceiver* receiver)
    {
        mHintReceivers.RemoveReceiver(receiver);
    }
    virtual bool OnMouseMove(int x, int y);
    virtual void RequestHints(int x, int y, std::vector<MouseTrackHint>& hints) { CollectHints(x, y, hints); }
    virtual void AddCursorReceiver(MessSys::MessageReceiver* receiver) { mCursors->AddReceiver(receiver); }
    virtual void RemoveCursorReceiver(MessSys::MessageReceiver* receiver)
    {
        mCursors->RemoveReceiver(receiver);
    }
    virtual void AddRedrawReceiver(MessSys::MessageReceiver* receiver)
    {
        mRedrawReceivers.AddReceiver(receiver);
    }
    virtual void RemoveRedrawReceiver(MessSys::MessageReceiver* receiver)
    {
        mRedrawReceivers.RemoveReceiver(receiver);
    }
    virtual void AddViewReceiver(MessSys::MessageReceiver* receiver) { mViewReceivers.AddReceiver(receiver); }
    virtual void RemoveViewReceiver(MessSys::MessageReceiver* receiver)
    {
        mViewReceivers.RemoveReceiver(receiver);
    }
    virtual void CollectHints(int x, int y, std::vector<MouseTrackHint>& hints);
    virtual void ApplyXUnitConversion(GraphTransform* conversion);
    virtual void ApplyYUnitConversion(GraphTransform* conversion);
    virtual void SetYConversion(const GraphTransform& conversion);
    virtual void SetXConversion(const GraphTransform& conversion);
    virtual void SetXMap(const GraphTransform& map);
    virtual void SetYMap(const GraphTransform& map);
    virtual bool AddPlotter(GraphDrawer* drawer, bool owned);
    virtual bool RemovePlotter(GraphDrawer* drawer);
    virtual void RemoveAllPlotters();
    virtual int GetPlotterCount() const { return static_cast<int>(mPlotters.size()); }
    virtual GraphDrawer* GetPlotter(int index) const { return At(mPlotters, index); }
    virtual GraphDrawer* GetPlotterAt(int index) const { return At(mPlotters, index); }
    virtual void OnClick(unsigned keys, const OWL::TPoint& down, const OWL::TPoint& up);
    virtual bool AddAnnotation(GraphDrawer* drawer, bool owned);
    virtual bool RemoveAnnotation(GraphDrawer* drawer);
    virtual bool RemoveAllAnnotations();
    virtual int GetAnnotationCount() const { return static_cast<int>(mAnnotations.size()); }
    virtual GraphDrawer* GetAnnotation(int index) const { return At(mAnnotations, index); }
    virtual GraphDrawer* GetAnnotationAt(int index) const { return At(mAnnotations, index); }
    // Called after a new domain was stored, before it is handed on; may change the stored pair.
    virtual void OnApplyDomain(double, double) {}
    virtual void OnApplyRange(double, double) {}
    virtual bool AddCursor(Queen* cursor, bool owned) { return mCursors->AddCursor(cursor, owned); }
    virtual void RemoveCursor(Queen* cursor) { mCursors->RemoveCursor(cursor); }
    // A new, empty cursor controller in place of the old one (which deletes its owned cursors).
    virtual bool ResetCursors();
    virtual void SetCursorOption(int value) { mCursors->ApplyOption(value); }

    void SetXAutoScaleRange(double lower, double upper);
    void SetYAutoScaleRange(double lower, double upper);
    void SetXLimits(double lower, double upper);
    void SetYLimits(double lower, double upper);
    void SetXAxisUnit(const KVT::String& unit);
    void SetYAxisUnit(const KVT::String& unit);
    void SetXAxisTitle(const KVT::String& title);
    void SetYAxisTitle(const KVT::String& title);
    // Takes a reference on each new control (releasing the old ones), gives each its
    // conversion and pushes the engine's axis settings.
    void AttachAxes(IDragScale* x, IDragScale* y, bool xDrivesDomain, bool yDrivesRange);
    void ApplyAxisSettings();
    void ApplyDomain(double lower, double upper);
    void ApplyRange(double lower, double upper);
    // The margins the axes need on device, then Layout with the engine's rectangle.
    void MeasureAxesOnDevice(HDC device);
    // Plotters, annotations, the cursor controller and every cursor, in that order.
    void ForEachDrawer(const std::function<void(GraphDrawer&)>& operation);

    // The left mouse button, in window client coordinates: a press inside the plot picks a
    // cursor and drags it (the window holding the mouse capture) until the button goes up; a
    // press and release less than 2 pixels apart is a click for the annotations.
    void OnButtonDown(unsigned keys, const OWL::TPoint& point);
    // Moves the dragged cursor, or without a drag tracks the annotations (OnMouseMove).
    void OnDragMove(unsigned keys, const OWL::TPoint& point);
    void OnButtonUp(unsigned keys, const OWL::TPoint& point);

    int GetMessageId() const;
    IDragScale* GetXAxis() const { return mXAxis.Get(); }
    IDragScale* GetYAxis() const { return mYAxis.Get(); }
    const OWL::TRect& GetRect() const { return mRect; }
    GraphGraticule& GetGraticule() { return *mGraticule; }
    QueenController& GetCursorController() { return *mCursors; }
    bool IsBackBufferDirty() const { return mBackBufferDirty; }
    int GetLeftMargin() const { return mLeftMargin; }
    int GetBottomMargin() const { return mBottomMargin; }
    void SetAnnotationsShown(bool shown) { mAnnotationsShown = shown; }
    void SetCursorsShown(bool shown) { mCursorsShown = shown; }
    void SetGraticuleOn(bool on) { mGraticuleOn = on; }
    void SetAxesOn(bool on) { mAxesOn = on; }
    void SetPlottersOn(bool on) { mPlottersOn = on; }
    // Drags in progress; the graph window counts them from its axes' messages.
    void SetXDragDepth(int depth) { mXDragDepth = depth; }
    void SetYDragDepth(int depth) { mYDragDepth = depth; }
    int GetXDragDepth() const { return mXDragDepth; }
    int GetYDragDepth() const { return mYDragDepth; }

protected:
    using DrawerList = std::vector<std::pair<GraphDrawer*, bool>>;

    static void Get(const std::pair<double, double>& p, double& lower, double& upper)
    {
        lower = p.first;
        upper = p.second;
    }
    static GraphDrawer* At(const DrawerList& list, int index)
    {
        return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)].first
                                                                   : nullptr;
    }
    // Removes the last entry of drawer; false when it is not listed.
    static bool RemoveEntry(DrawerList& list, GraphDrawer* drawer);
    static void DeleteOwned(DrawerList& list);
    void HandOver(GraphDrawer& drawer);
    bool BothAxesDragging() const;
    // The pointer kept on the last pixel inside the plot, as values.
    QueenPoint DragValue(const OWL::TPoint& point) const;
    // Each axis control draws itself with the viewport moved to the engine's origin.
    void DrawAxesInPlace(OWL::TDC& dc, bool onlyDragged);
    template <class M> void SendTo(MessSys::MessageSender& receivers, const M& message)
    {
        receivers.Send(&message);
    }

    OWL::TWindow* mWindow;
    OWL::TRect mRect{0, 0, 100, 100};
    bool mAnnotationsShown = true;
    bool mCursorsShown = true;
    bool mCursorHoverFeedback = false;
    int mCursorPickTolerance = 8;
    bool mXAxisDrivesDomain = false;
    bool mYAxisDrivesRange = false;
    ComRef<IDragScale> mXAxis;
    ComRef<IDragScale> mYAxis;
    std::unique_ptr<GraphGraticule> mGraticule;
    std::unique_ptr<GraphTransform> mXMap, mYMap, mXConversion, mYConversion;
    GraphDisplayInfo mGraticuleInfo{1, 175, kGraticuleColour, 0, 1};
    int mLeftMargin = 60;
    int mBottomMargin = 60;
    int mRightMargin = 60;
    int mTopMargin = 60;
    OWL::TPoint mButtonDown;
    int mClickTolerance = 4;
    bool mClickPending = false;
    OWL::TCaptureHandle mCapture; // the window's, while a cursor is dragged
    DrawerList mPlotters;
    DrawerList mAnnotations;
    std::unique_ptr<QueenController> mCursors;
    std::pair<double, double> mDomain{0.0, 1.0};
    std::pair<double, double> mRange{0.0, 1.0};
    std::pair<double, double> mXAutoScale{0.0, 1.0};
    std::pair<double, double> mYAutoScale{-1.0, 1.0};
    std::pair<double, double> mXLimits{-1.0, 1.0};
    std::pair<double, double> mYLimits{-1.0, 1.0};
    bool mXMinimumSpanEnabled = false;
    bool mYMinimumSpanEnabled = false;
    std::pair<double, double> mXMinimumSpanPair{1.0, 0.0};
    std::pair<double, double> mYMinimumSpanPair{1.0, 0.0};
    KVT::String mXUnit{L"Units"};
    KVT::String mYUnit{L"Units"};
    KVT::String mXTitle;
    KVT::String mYTitle;
    bool mXAxisOption = false;
    bool mYAxisOption = false;
    MessSys::MessageSender mRedrawReceivers;
    MessSys::MessageSender mHintReceivers;
    MessSys::MessageSender mViewReceivers;
    OWL::TGdiHandle<HBITMAP> mBackBuffer;
    SIZE mBackBufferSize{0, 0};
    bool mBackBufferDirty = true;
    std::string mTypedKeys;
    bool mGraticuleOn = true;
    bool mAxesOn = true;
    bool mPlottersOn = true;
    double mXMinimumSpan = 0.0;
    double mYMinimumSpan = 0.0;
    double mXConversionFactor = 1.0;
    double mYConversionFactor = 1.0;
    int mYDragDepth = 0;
    int mXDragDepth = 0;
    ComRef<IDragScale> mXDragScaling;
    ComRef<IDragScale> mYDragScaling;
};

} // namespace MGraph1
