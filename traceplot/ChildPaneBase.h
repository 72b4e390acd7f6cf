// The common base of the child panes of a data pane (the channel lanes and the time scale):
// the pane's record drawers sorted by type code, grouped into eight drawing layers, each with
// an invalid range and optionally an off-screen bitmap; painting the layers in order,
// composing cached layers over layer 0, scrolling them, and forwarding the drawer operations.
#pragma once

#include "base/Bitset.h"
#include "hostclient/SimpleUnknownImp1.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IDragScale.h"
#include "platform/hostapi/IDrevikRecordDrawer.h"
#include "platform/owl/DC.h"
#include "traceplot/ChildPaneOwner.h"
#include "traceplot/ScreenBitMapDC.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <vector>

namespace DrevikDraw {

class ChildPaneBaseInit
{
};

class ChildPaneBase : public SimpleUnknownImp1<IDragScaleObserver, 1>, public ChildPaneBaseInit
{
public:
    static constexpr int kLayerCount = 8;
    // A drawer's layer is its type code / 256; type codes lie in [0, kTypeCodeLimit).
    static constexpr int kTypeCodeLimit = 2048;
    static constexpr int kTypeCodesPerLayer = 256;

    // Layer flags.
    static constexpr ULONG kLayerOwnBitmap = 0x80000000u;
    static constexpr ULONG kLayerMarked = 0x40000000u;
    static constexpr ULONG kLayerWhiteTransparent = 0x20000000u;
    static constexpr ULONG kLayerDrawn = 0x10000000u;
    static constexpr ULONG kLayerApart = 0x08000000u;

    // AddDrawer flags.
    static constexpr ULONG kAddOwnBitmap = 0x80000000u;
    static constexpr ULONG kAddApart = 0x08000000u;

    // Paint flags.
    static constexpr ULONG kPaintForgetCursor = 0x08000000u;
    static constexpr ULONG kPaintOffscreen = 0x04000000u;
    static constexpr ULONG kPaintWholePane = 0x01000000u;
    static constexpr ULONG kPaintIncomplete = 0x00400000u;
    static constexpr ULONG kPaintOverlay = 0x00200000u;
    static constexpr ULONG kPaintNoCompose = 0x00100000u;
    static constexpr ULONG kPaintFillWhite = 0x00080000u;
    static constexpr ULONG kPaintNoWhiteFill = 0x10000000u;

    // ResetLayers flags.
    static constexpr ULONG kResetForce = 0x40000000u;
    static constexpr ULONG kResetCursors = 0x80000000u;

    struct Layer
    {
        std::unique_ptr<OWL::TRect> alphaRect; // where the layer is blended, when set
        OWL::TRect invalid;                    // x range to draw, over the pane's rows
        int firstDrawer = -1;
        int endDrawer = -1;
        ULONG flags = kLayerWhiteTransparent;
        int alpha = 255;
        boost::shared_ptr<ScreenBitMapDC> dc;

        bool HasDrawers() const { return firstDrawer >= 0; }
        bool IsMarked() const { return (flags & kLayerMarked) != 0; }
        bool HasOwnBitmap() const { return (flags & kLayerOwnBitmap) && dc && dc->GetBitmap(); }
    };

    ChildPaneBase(ChildPaneOwner* owner, int paneIndex);
    ~ChildPaneBase() override;

    // IDragScaleObserver: only the channel pane answers.
    HRESULT STDMETHODCALLTYPE OnBeginDrag(int id, int value) override;
    HRESULT STDMETHODCALLTYPE OnEndDrag(int id, int value, int extra) override;
    HRESULT STDMETHODCALLTYPE OnScalingChanged(int id, int info, const double* map) override;
    HRESULT STDMETHODCALLTYPE OnAutoScale(int id, int ignored, int value) override;
    HRESULT STDMETHODCALLTYPE GetDataRange(int id, double* range, short* unscaled) override;

    virtual void DrawFrame(OWL::TDC& dc);
    virtual void SetRect(int paneValue, const OWL::TPoint& origin, const OWL::TRect& rect);
    virtual HRESULT ApplySettings(IUnknown* settings, IUnknown* document, LONG filter);
    // Type codes of 2048 or more are refused with E_INVALIDARG: they have no layer.
    virtual HRESULT AddDrawer(ULONG flags, IDrevikRecordDrawer* drawer, int alpha);
    // Mask 0 with kDrawerAllChannels removes every drawer; otherwise the drawers whose draw
    // flags share a bit with the mask (any, for 0) and whose second channel is the key (any,
    // for the wildcard).
    virtual HRESULT RemoveDrawers(ULONG mask, LONGLONG key);
    virtual HRESULT InvalidateDrawers(ULONG what);
    virtual HRESULT CreateBackgrounds(ULONG what, LONG ignored, LONG extra);
    virtual HRESULT SetCurrentRecord(int offset, bool flag);
    // Online growth: invalidates from the least extent that any drawer has drawn and scrolls.
    virtual HRESULT ExtendDrawn(LONGLONG first, LONGLONG count, LONGLONG* furthest);
    virtual HRESULT ClearCurrentRecord();
    virtual HRESULT ForwardNotify1(LONG value);
    virtual HRESULT ForwardNotify2(LONG a, LONG b);
    // Paints the layers of layerSet for the run of pixels first to last, whose place is
    // position and which starts at x = xOrigin of dc.
    virtual void PaintLayers(OWL::TDC& dc, LONGLONG first, LONGLONG last, const PixMapPosition& position,
                             int xOrigin, const OWL::TRect& clip, ULONG flags, void* context,
                             const void* extra, const KVT::Bitset& layerSet);
    bool HasUnits() const { return mAxis1Found || mAxis2Found; }
    virtual HRESULT GetAxisControl(int axis, IUnknown** control);
    virtual HRESULT ForwardReserved28(LONG value);
    // Copies layer 0 (and a blended layer) to the pane's rectangle of dc.
    virtual void ComposeToScreen(OWL::TDC& dc, int cursorX, bool drawCursor);
    bool HitTest(const OWL::TPoint& p) const;

    void InvalidateLayers(int a, int b, int first, int end, bool force);
    void InvalidateAllLayers();
    void InvalidateOverlay(int a, int b);
    // The layer's range becomes the whole pane; marked for drawing when mark is set.
    void CoverLayer(int layer, bool mark);
    // Fills layer 0's bitmap with colour and forgets every layer's range: what a pane with
    // nothing to draw shows. False when layer 0 has no bitmap of its own.
    bool FillLayer0(COLORREF colour);
    // True when a layer has a range to draw.
    bool HasInvalidLayer() const;
    // The x range to redraw for a paint (region may be null: the whole pane).
    void PaintRange(HRGN region, ULONG flags, int* left, int* right, HDC dc);
    void ScrollLayers(int pixels, bool scrollBitmaps);
    void ResetLayers(ULONG flags);
    void ResizeLayers(const OWL::TRect& rect);
    // The owner's layer clip and value (layer 0 to 7; others are ignored).
    void SetLayerClip(int layer, const OWL::TRect* clip);
    void SetLayerValue(int layer, int value);

    const Layer& GetLayer(int layer) const { return mLayers[layer]; }
    const OWL::TRect& GetRect() const { return mRect; }
    const OWL::TPoint& GetOrigin() const { return mOrigin; }
    int GetPaneIndex() const { return mPaneIndex; }
    size_t GetDrawerCount() const { return mDrawers.size(); }
    IDrevikRecordDrawer* GetDrawer(size_t i) const { return mDrawers[i].drawer.Get(); }
    int GetLeftMargin() const { return mLeftMargin; }
    int GetRightMargin() const { return mRightMargin; }
    ULONG GetPendingRanges() const { return mPendingRanges; }
    void SetPendingRanges(ULONG ranges) { mPendingRanges = ranges; }
    ChildPaneOwner* GetOwner() const { return mOwner; }

protected:
    // A copy of the pane's place and margins with fresh layers, no owner, and a clone (flags
    // 0x40000000) of every drawer.
    ChildPaneBase(const ChildPaneBase& other);

    struct HeldDrawer
    {
        ComRef<IDrevikRecordDrawer> drawer;
        int typeCode;
    };

    void RecomputeLayerDrawers();
    void MeasureMargins(bool final);
    void MergeInvalid(Layer& layer, int a, int b) const;
    static void Mark(Layer& layer);
    bool IsSweepDisplay() const;
    void DrawLayer(OWL::TDC& dc, const Layer& layer, LONGLONG first, LONGLONG last,
                   const PixMapPosition& position, int xOrigin, const OWL::TRect& clip, ULONG flags,
                   void* context, const void* extra);
    void DrawIntoLayer0Ring(OWL::TDC& dc, const Layer& layer, const OWL::TRect& range, LONGLONG first,
                            LONGLONG last, const PixMapPosition& position, int xOrigin, ULONG flags,
                            void* context, const void* extra);
    void ComposeIntoLayer0(const Layer& layer, int left, int right);
    void ScrollFrom(LONGLONG count, int c);

    int mPaneValue = 0;
    int mLeftMargin = 0;
    int mRightMargin = 0;
    ULONG mPendingRanges = 0;
    int mPaneIndex;
    short mLayersTouched = 0;
    OWL::TPoint mOrigin{0, 0};
    OWL::TRect mRect;
    bool mAxis2Found = false;
    bool mAxis1Found = false;
    bool mMarginsStale = true;
    ChildPaneOwner* mOwner;
    std::vector<HeldDrawer> mDrawers; // stably sorted by type code
    Layer mLayers[kLayerCount];
    OWL::TRect mLayerTemplate;
};

} // namespace DrevikDraw
