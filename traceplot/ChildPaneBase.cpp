/*
 * Keeps one pane's drawers sorted by type code and paints them as a stack of layers; a layer draws
 * into its own bitmap, into layer 0's, or straight onto the window. Resizes, scrolls and new data
 * widen the layers' invalid ranges and mark what must be redrawn. PaintRange settles the columns
 * needed, PaintLayers draws a record's run and composes cached layers onto layer 0, and
 * ComposeToScreen copies layer 0's bitmap to the window. These steps share mLayers and
 * mLayerTemplate, the rectangle last given to ResizeLayers.
 */
#include "traceplot/ChildPaneBase.h"

#include "base/XKVT.h"
#include "platform/owl/SavedDC.h"
#include "traceplot/LaneFrame.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <climits>

namespace DrevikDraw {

namespace {

// Where a run of layer-0 pixels goes in the ring of the sweep display: the part that fits
// right of the pane's left edge moves left by (width - sweepX), the rest wraps around to the
// right of the write head.
struct RingPiece
{
    OWL::TRect dest; // where the piece is drawn
    int delta;       // dest x = source x + delta
};

// Fills up to two pieces and returns their count. With a pane from 0 to 100, sweepX 30 and a range
// of 60 to 90, the shift is 70: source columns 70 to 90 go to 0 to 20 with delta -70, and columns
// 60 to 70 wrap to 90 to 100 with delta 30.
int RingPieces(const OWL::TRect& pane, int sweepX, const OWL::TRect& range, RingPiece pieces[2])
{
    const int width = pane.Width();
    const int shift = width - sweepX;
    const int a = range.left - shift;
    const int b = range.right - shift;
    int count = 0;
    if (b > pane.left) {
        pieces[count++] = {OWL::TRect(std::max<int>(a, pane.left), range.top, b, range.bottom), -shift};
    }
    if (a < pane.left) {
        const int left = a + width;
        // The inner min leaves out the part already placed by the first piece; the outer one keeps
        // the wrapped piece inside the pane.
        const int right = std::min<int>(std::min<int>(b, pane.left) + width, pane.right);
        if (left < right)
            pieces[count++] = {OWL::TRect(left, range.top, right, range.bottom), sweepX};
    }
    return count;
}

// The columns of [left, right) that belong to a run drawn from xOrigin over the pixels first to
// last: from its record's first column (the room before its data included; the first record
// also owns what lies left of the recording) to where the next run begins.
struct RunColumns
{
    int left;
    int right;
};

// One record position takes one pixel column, so a run from 1000 to 1060 drawn from x 40 ends at x
// 100. Asked for 10 to 200, a later record gets 40 to 100 and record 0 gets 10 to 100. The result
// can have left at or beyond right, which callers must treat as nothing to draw.
RunColumns OwnColumnsOfRun(int left, int right, const PixMapPosition& position, int xOrigin, LONGLONG first,
                           LONGLONG last)
{
    return {position.record != 0 ? std::max(left, xOrigin) : left,
            static_cast<int>(std::min<LONGLONG>(right, xOrigin + (last - first)))};
}

// Codes are grouped in blocks of kTypeCodesPerLayer, so drawers sorted by code are sorted by layer
// as well.
int LayerOfTypeCode(int typeCode)
{
    return typeCode / ChildPaneBase::kTypeCodesPerLayer;
}

} // namespace

ChildPaneBase::ChildPaneBase(ChildPaneOwner* owner, int paneIndex) : mPaneIndex(paneIndex), mOwner(owner) {}

// The copy has no owner, so its drawers are given a null data pane and AddDrawer creates no
// bitmaps for it. The layers are not copied either: AddDrawer rebuilds their drawer ranges as the
// clones come in.
ChildPaneBase::ChildPaneBase(const ChildPaneBase& other)
    : SimpleUnknownImp1(other), ChildPaneBaseInit(), mPaneValue(other.mPaneValue),
      mLeftMargin(other.mLeftMargin), mRightMargin(other.mRightMargin), mPaneIndex(other.mPaneIndex),
      mLayersTouched(other.mLayersTouched), mOrigin(other.mOrigin), mRect(other.mRect),
      mAxis2Found(other.mAxis2Found), mAxis1Found(other.mAxis1Found), mMarginsStale(other.mMarginsStale),
      mOwner(nullptr)
{
    // Adding in stored order keeps drawers of equal type code in their order. A drawer that fails
    // to clone, or hands back null, is left out of the copy.
    for (const HeldDrawer& held : other.mDrawers) {
        ComRef<IDrevikRecordDrawer> clone;
        if (SUCCEEDED(held.drawer->Clone(kDrawerCloneForMetafile, clone.Out())) && clone)
            AddDrawer(0, clone.Get(), 255);
    }
}

ChildPaneBase::~ChildPaneBase() = default;

HRESULT ChildPaneBase::OnBeginDrag(int, int)
{
    return E_NOTIMPL;
}

HRESULT ChildPaneBase::OnEndDrag(int, int, int)
{
    return E_NOTIMPL;
}

HRESULT ChildPaneBase::OnScalingChanged(int, int, const double*)
{
    return E_NOTIMPL;
}

HRESULT ChildPaneBase::OnAutoScale(int, int, int)
{
    return E_NOTIMPL;
}

HRESULT ChildPaneBase::GetDataRange(int, double*, short*)
{
    return E_NOTIMPL;
}

void ChildPaneBase::DrawFrame(OWL::TDC& dc)
{
    DrawLaneFrame(dc, mRect, mOwner, mPaneIndex);
}

// The order matters: layer 0's flags decide whether ResizeLayers creates or frees its bitmap, and
// ResizeLayers sets the mLayerTemplate that InvalidateAllLayers then copies into the layers. A
// fresh bitmap has no content yet, so the layers have to be marked afterwards.
void ChildPaneBase::SetRect(int paneValue, const OWL::TPoint& origin, const OWL::TRect& rect)
{
    mPaneValue = paneValue;
    mOrigin = origin;
    Layer& base = mLayers[0];
    base.flags &= ~kLayerWhiteTransparent;
    if (mOwner && mOwner->UseOffscreen())
        base.flags = (base.flags | kLayerOwnBitmap | kLayerMarked) & ~kLayerDrawn;
    else
        base.flags &= ~kLayerOwnBitmap;
    mRect = rect;
    ResizeLayers(rect);
    InvalidateAllLayers();
    if (mOwner)
        mOwner->InvalidateRect(rect, false);
}

HRESULT ChildPaneBase::ApplySettings(IUnknown* settings, IUnknown* document, LONG filter)
{
    for (const HeldDrawer& held : mDrawers)
        held.drawer->ApplySettings(settings, document, filter);
    return S_OK;
}

HRESULT ChildPaneBase::AddDrawer(ULONG flags, IDrevikRecordDrawer* drawer, int alpha)
{
    if (!drawer)
        return E_POINTER;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        // The range check comes before any change, because the code later picks an element of
        // mLayers. A drawer that gives no code keeps -1 and is refused.
        int typeCode = -1;
        if (FAILED(drawer->GetTypeCode(&typeCode)) || typeCode < 0 || typeCode >= kTypeCodeLimit)
            return E_INVALIDARG;
        drawer->SetDataPane(mOwner ? mOwner->GetDrawerDataPane() : nullptr);
        drawer->SetPaneIndex(0, mPaneIndex);
        drawer->SetPaneRect(mPaneValue, &mRect);

        // After every drawer of the same type code: equal codes keep the order they came in.
        const auto at =
            std::upper_bound(mDrawers.begin(), mDrawers.end(), typeCode,
                             [](int code, const HeldDrawer& held) { return code < held.typeCode; });
        // The sorted order is what lets a layer describe its drawers by a first and an end index;
        // appending at the back instead would break RecomputeLayerDrawers.
        mDrawers.insert(at, HeldDrawer{ComRef<IDrevikRecordDrawer>(drawer), typeCode});

        Layer& layer = mLayers[LayerOfTypeCode(typeCode)];
        if ((flags & kAddOwnBitmap) && mOwner && mOwner->UseOffscreen()) {
            layer.flags = (layer.flags | kLayerOwnBitmap | kLayerMarked) & ~kLayerDrawn;
            layer.alpha = alpha;
            // A layer with another alpha is not keyed on white: it is copied opaquely onto layer
            // 0, or blended by ComposeToScreen when it is kept apart.
            if (alpha != 255)
                layer.flags &= ~kLayerWhiteTransparent;
            if (flags & kAddApart)
                layer.flags |= kLayerApart;
            // A pane already laid out gets the layer's bitmap now, not at its next resize.
            if (!layer.dc && !mRect.IsEmpty()) {
                layer.dc = boost::make_shared<ScreenBitMapDC>(mRect.Width(), mRect.Height());
                // Shifts window x so that the pane's left edge lands on bitmap column 0: in a pane
                // starting at 200, x 250 is column 50. Rows need no shift here, as PaintLayers
                // sets a window origin at the pane's top while it draws.
                layer.dc->SetViewportOrg(OWL::TPoint(-mRect.left, 0));
            }
        }
        RecomputeLayerDrawers();
        mMarginsStale = true;
        return S_OK;
    });
}

// A drawer goes when it passes both tests: its draw flags share a bit with mask, and its second
// channel equals key. A mask of 0 or a key of kDrawerAllChannels switches that test off, and both
// together empty the list without asking the drawers.
HRESULT ChildPaneBase::RemoveDrawers(ULONG mask, LONGLONG key)
{
    if (mask == 0 && key == kDrawerAllChannels) {
        mDrawers.clear();
    } else {
        // Runs from the back, so that an erase does not move the drawers still to be looked at.
        for (size_t i = mDrawers.size(); i-- > 0;) {
            IDrevikRecordDrawer* drawer = mDrawers[i].drawer.Get();
            ULONG drawFlags = 0;
            int left = 0;
            int right = 0;
            drawer->GetDrawExtent(0, &drawFlags, &left, &right);
            LONGLONG second = 0;
            drawer->GetSecondChannel(&second);
            if ((mask == 0 || (drawFlags & mask)) && (key == kDrawerAllChannels || key == second))
                mDrawers.erase(mDrawers.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // The stored indices would point at the wrong drawers, or past the end, if they were not
    // rebuilt after a removal.
    RecomputeLayerDrawers();
    mMarginsStale = true;
    return S_OK;
}

HRESULT ChildPaneBase::InvalidateDrawers(ULONG what)
{
    for (const HeldDrawer& held : mDrawers)
        held.drawer->InvalidateDrawer(what);
    return S_OK;
}

HRESULT ChildPaneBase::CreateBackgrounds(ULONG, LONG, LONG)
{
    if (mOwner && mOwner->IsSampling())
        mOwner->InvalidateRect(mRect, false);
    for (const HeldDrawer& held : mDrawers)
        held.drawer->CreateBackground();
    return S_OK;
}

HRESULT ChildPaneBase::SetCurrentRecord(int offset, bool flag)
{
    for (const HeldDrawer& held : mDrawers)
        held.drawer->SetCurrentRecord(offset, static_cast<short>(flag ? -1 : 0));
    return S_OK;
}

HRESULT ChildPaneBase::ClearCurrentRecord()
{
    for (const HeldDrawer& held : mDrawers)
        held.drawer->ClearCurrentRecord();
    return S_OK;
}

HRESULT ChildPaneBase::ForwardNotify1(LONG value)
{
    for (const HeldDrawer& held : mDrawers)
        held.drawer->PaneNotify1(value);
    return S_OK;
}

HRESULT ChildPaneBase::ForwardNotify2(LONG a, LONG b)
{
    for (const HeldDrawer& held : mDrawers)
        held.drawer->PaneNotify2(a, b);
    return S_OK;
}

HRESULT ChildPaneBase::ForwardReserved28(LONG value)
{
    for (const HeldDrawer& held : mDrawers)
        held.drawer->Reserved28(value);
    return S_OK;
}

// The base pane has no axis controls: it clears the caller's pointer and answers S_FALSE, which
// still passes SUCCEEDED, so callers have to look at the pointer.
HRESULT ChildPaneBase::GetAxisControl(int, IUnknown** control)
{
    if (control)
        *control = nullptr;
    return S_FALSE;
}

// The right and bottom edges are outside, so a point on the border of two adjoining panes hits
// just one of them.
bool ChildPaneBase::HitTest(const OWL::TPoint& p) const
{
    return mRect.left <= p.x && p.x < mRect.right && mRect.top <= p.y && p.y < mRect.bottom;
}

// Gives a layer the half-open index range of its drawers in mDrawers, or -1 for both ends when it
// has none. Drawers of layers 0, 0 and 2 give layer 0 the range 0 to 2 and layer 2 the range 2 to
// 3. This is right only while mDrawers is sorted by type code.
void ChildPaneBase::RecomputeLayerDrawers()
{
    for (Layer& layer : mLayers) {
        layer.firstDrawer = -1;
        layer.endDrawer = -1;
    }
    for (size_t i = 0; i < mDrawers.size(); ++i) {
        Layer& layer = mLayers[LayerOfTypeCode(mDrawers[i].typeCode)];
        if (layer.firstDrawer < 0)
            layer.firstDrawer = static_cast<int>(i);
        layer.endDrawer = static_cast<int>(i) + 1;
    }
}

// Takes the widest margin on either side, so one range serves all drawers of the pane. Unless
// final is set the margins stay stale, and the next PaintRange measures them again.
void ChildPaneBase::MeasureMargins(bool final)
{
    mLeftMargin = 0;
    mRightMargin = 0;
    for (const HeldDrawer& held : mDrawers) {
        ULONG drawFlags = 0;
        int left = 0;
        int right = 0;
        if (SUCCEEDED(held.drawer->GetDrawExtent(0, &drawFlags, &left, &right))) {
            mLeftMargin = std::max(mLeftMargin, left);
            mRightMargin = std::max(mRightMargin, right);
        }
    }
    if (final)
        mMarginsStale = false;
}

// A layer holds a single range, so two separate ones also take in the gap: 10 to 20 and then 50 to
// 60 becomes 10 to 60. An empty range starts with the pane's full height, after which only the
// sides move.
void ChildPaneBase::MergeInvalid(Layer& layer, int a, int b) const
{
    if (layer.invalid.IsEmpty()) {
        layer.invalid = OWL::TRect(a, mLayerTemplate.top, b, mLayerTemplate.bottom);
    } else {
        layer.invalid.left = std::min(static_cast<int>(layer.invalid.left), a);
        layer.invalid.right = std::max(static_cast<int>(layer.invalid.right), b);
    }
}

// Clearing kLayerDrawn keeps PaintLayers from closing the layer's range until it has been drawn
// again.
void ChildPaneBase::Mark(Layer& layer)
{
    layer.flags = (layer.flags | kLayerMarked) & ~kLayerDrawn;
}

bool ChildPaneBase::IsSweepDisplay() const
{
    return mOwner && mOwner->IsAutoShowLatest() && mOwner->IsFollowingLatest();
}

// Widens the range of the layers from first upwards but marks only those below end: the layers
// above keep their cached pixels and are merely composed again over what changed beneath. With
// force, layer 0 is widened and marked too. First 2, end 4 and force mark layers 0, 2 and 3, while
// layer 1 and those from 4 up are just widened.
void ChildPaneBase::InvalidateLayers(int a, int b, int first, int end, bool force)
{
    int start = first;
    if (force || first >= kLayerCount) {
        MergeInvalid(mLayers[0], a, b);
        Mark(mLayers[0]);
        start = 1;
    }
    for (int i = std::max(start, 0); i < kLayerCount; ++i) {
        if (a != b)
            MergeInvalid(mLayers[i], a, b);
        if (first <= i && i < end)
            Mark(mLayers[i]);
    }
}

void ChildPaneBase::InvalidateAllLayers()
{
    for (Layer& layer : mLayers) {
        layer.invalid = mLayerTemplate;
        Mark(layer);
    }
}

void ChildPaneBase::InvalidateOverlay(int a, int b)
{
    if (mOwner)
        mOwner->InvalidateRect(OWL::TRect(a, mRect.top, b, mRect.bottom), false);
    // Layer 0 holds what the overlay is composed onto, so it is redrawn beneath it.
    InvalidateLayers(a, b, 5, 6, true);
}

// Without mark, a cached layer is composed again over the whole pane from the pixels it already
// has; with mark it is redrawn first. A layer number out of range is ignored.
void ChildPaneBase::CoverLayer(int layer, bool mark)
{
    if (layer < 0 || layer >= kLayerCount)
        return;
    mLayers[layer].invalid = mLayerTemplate;
    if (mark)
        Mark(mLayers[layer]);
}

bool ChildPaneBase::FillLayer0(COLORREF colour)
{
    Layer& base = mLayers[0];
    if (!base.HasOwnBitmap())
        return false;
    // The bitmap holds the pane's columns in window x and its rows from 0.
    base.dc->FillSolidRect(OWL::TRect(mRect.left, 0, mRect.right, mRect.Height()), colour);
    // Drops the pending ranges of all layers, so that earlier invalidations do not paint over the
    // fill.
    ResetLayers(kResetForce);
    return true;
}

bool ChildPaneBase::HasInvalidLayer() const
{
    for (const Layer& layer : mLayers)
        if (!layer.invalid.IsEmpty())
            return true;
    return false;
}

// Frees the bitmaps of layers that no longer want one and replaces those of another size. It sets
// the invalid ranges but marks nothing, which is left to the caller.
void ChildPaneBase::ResizeLayers(const OWL::TRect& rect)
{
    for (Layer& layer : mLayers) {
        layer.invalid = rect;
        if (!(layer.flags & kLayerOwnBitmap)) {
            layer.dc.reset();
        } else if (!layer.dc || layer.dc->GetWidth() != rect.Width() ||
                   layer.dc->GetHeight() != rect.Height()) {
            layer.dc.reset();
            layer.dc = boost::make_shared<ScreenBitMapDC>(rect.Width(), rect.Height());
            layer.dc->SetViewportOrg(OWL::TPoint(-rect.left, 0));
        }
    }
    mLayerTemplate = rect;
}

// Without kResetForce the ranges are dropped only if PaintLayers has drawn since the last reset,
// so invalidations that were never painted survive. Resetting the drawers' cursors does not depend
// on that.
void ChildPaneBase::ResetLayers(ULONG flags)
{
    if (mLayersTouched || (flags & kResetForce)) {
        for (Layer& layer : mLayers) {
            layer.invalid.SetNull();
            layer.flags &= ~kLayerMarked;
        }
        mLayersTouched = 0;
    }
    if (flags & kResetCursors) {
        for (const HeldDrawer& held : mDrawers)
            held.drawer->ResetCursor();
    }
}

// The layer keeps its own copy of the rectangle, in window coordinates; null removes it, and
// ComposeToScreen then does not blend the layer.
void ChildPaneBase::SetLayerClip(int layer, const OWL::TRect* clip)
{
    if (layer < 0 || layer >= kLayerCount)
        return;
    mLayers[layer].alphaRect = clip ? std::make_unique<OWL::TRect>(*clip) : nullptr;
}

void ChildPaneBase::SetLayerValue(int layer, int value)
{
    if (layer < 0 || layer >= kLayerCount)
        return;
    mLayers[layer].alpha = value;
    // The flag is not set again when the value returns to 255.
    if (value != 255)
        mLayers[layer].flags &= ~kLayerWhiteTransparent;
}

// Finds the columns a paint has to cover: the whole pane, the union of the layers' invalid ranges
// for an off-screen paint, or the window region within the pane. The result is widened by the
// margins, because drawers reach beyond their own data: 100 to 180 with margins of 5 and 12 gives
// 95 to 192. Either out pointer may be null.
void ChildPaneBase::PaintRange(HRGN region, ULONG flags, int* left, int* right, HDC dc)
{
    OWL::TRect range = mRect;
    if (!(flags & kPaintWholePane)) {
        if (flags & kPaintOffscreen) {
            range = OWL::TRect();
            for (const Layer& layer : mLayers)
                range |= layer.invalid;
        } else {
            if (region) {
                // The box stays empty when the region cannot be built or combined, and the range
                // is then empty too.
                RECT box{};
                OWL::TGdiHandle<HRGN> part(::CreateRectRgnIndirect(&mRect));
                if (part && ::CombineRgn(part.Get(), part.Get(), region, RGN_AND) != ERROR)
                    ::GetRgnBox(part.Get(), &box);
                range = box;
            }
            // An end beyond the last layer marks every layer: the window lost these pixels, so no
            // layer may count as up to date there.
            InvalidateLayers(range.left, range.right, 0, kLayerCount + 1, false);
        }
    }
    if (mMarginsStale)
        MeasureMargins(dc != nullptr);
    if (left)
        *left = range.left - mLeftMargin;
    if (right)
        *right = range.right + mRightMargin;
}

// Draws one layer's drawers for one run, turning columns back into record positions. With first
// 1000 at x 40, last 1060, a clip of 60 to 80 and margins of 5 and 10, a drawer gets columns 55 to
// 90 and positions 1015 to 1050. The device's clip region, set by the caller, still limits the
// pixels that change.
void ChildPaneBase::DrawLayer(OWL::TDC& dc, const Layer& layer, LONGLONG first, LONGLONG last,
                              const PixMapPosition& position, int xOrigin, const OWL::TRect& clip,
                              ULONG flags, void* context, const void* extra)
{
    if (flags & kPaintFillWhite) {
        // The white fill leaves the drawers' margins out, so it clears no more than this run's
        // share of the clip.
        const RunColumns fill = OwnColumnsOfRun(clip.left, clip.right, position, xOrigin, first, last);
        if (fill.left < fill.right)
            dc.FillSolidRect(OWL::TRect(fill.left, mRect.top, fill.right, mRect.bottom), RGB(255, 255, 255));
    }
    for (int i = layer.firstDrawer; i >= 0 && i < layer.endDrawer; ++i) {
        IDrevikRecordDrawer* drawer = mDrawers[static_cast<size_t>(i)].drawer.Get();
        ULONG drawFlags = 0;
        int leftMargin = 0;
        int rightMargin = 0;
        if (FAILED(drawer->GetDrawExtent(0, &drawFlags, &leftMargin, &rightMargin)))
            continue;
        if ((flags & kPaintOverlay) && (drawFlags & kDrawerSkippedInOverlay))
            continue;
        if ((drawFlags & kDrawerNeedsClip) && clip.IsEmpty())
            continue;
        // A record's run is drawn over its own columns only: a drawer that fills its stretch
        // would otherwise paint over the records left and right of its own.
        const RunColumns own =
            OwnColumnsOfRun(clip.left - leftMargin, clip.right + rightMargin, position, xOrigin, first, last);
        if (own.left >= own.right)
            continue;
        OWL::TRect wide = clip;
        wide.left = own.left;
        wide.right = own.right;
        const LONGLONG from = first + (wide.left - xOrigin);
        const LONGLONG to = first + (wide.right - xOrigin);
        // The offset moves along with the start position. It is changed in a copy, since the next
        // drawer may have another margin and starts again from the run's own position.
        PixMapPosition at = position;
        at.offset += from - first;
        drawer->Draw(dc, from, to, &at, wide.left, &wide, flags, context, extra);
    }
}

// Needs an owner, which IsSweepDisplay has already made sure of. Moving xOrigin by the piece's
// delta makes the same record positions come out at the ring's columns.
void ChildPaneBase::DrawIntoLayer0Ring(OWL::TDC& dc, const Layer& layer, const OWL::TRect& range,
                                       LONGLONG first, LONGLONG last, const PixMapPosition& position,
                                       int xOrigin, ULONG flags, void* context, const void* extra)
{
    RingPiece pieces[2];
    const int count = RingPieces(mRect, mOwner->GetSweepX(), range, pieces);
    for (int i = 0; i < count; ++i) {
        // Saved anew for each piece: clip rectangles intersect, so the second piece would
        // otherwise be cut down to the first one's columns.
        OWL::TSavedDC saved(dc);
        dc.SetWindowOrg(OWL::TPoint(0, mRect.top));
        dc.IntersectClipRect(pieces[i].dest);
        DrawLayer(dc, layer, first, last, position, xOrigin + pieces[i].delta, pieces[i].dest, flags, context,
                  extra);
    }
}

// Copies columns left to right of a cached layer onto layer 0, with white as the see-through
// colour if the layer is flagged so, else opaquely. An opaque copy is left out when layer 0 has an
// alpha of its own.
void ChildPaneBase::ComposeIntoLayer0(const Layer& layer, int left, int right)
{
    Layer& base = mLayers[0];
    if (!base.HasOwnBitmap() || !layer.HasOwnBitmap() || left >= right)
        return;
    const bool transparent = (layer.flags & kLayerWhiteTransparent) != 0;
    if (!transparent && base.alpha != 255)
        return;
    const int height = mRect.Height();
    const OWL::TRect span(left, 0, right, height);
    RingPiece pieces[2] = {{span, 0}, {}};
    int count = 1;
    if (IsSweepDisplay())
        count = RingPieces(mRect, mOwner->GetSweepX(), span, pieces);
    for (int i = 0; i < count; ++i) {
        const OWL::TRect& dest = pieces[i].dest;
        // Only layer 0 is laid out as a ring; the cached layer holds its pixels at their plain
        // window x, so the source is the destination with the delta taken back.
        const OWL::TRect source = dest.OffsetBy(-pieces[i].delta, 0);
        if (transparent) {
            if (!base.dc->TransparentBlt(dest, *layer.dc, source, OWL::TColor(255, 255, 255)))
                throw XKVT(L"TransparentBlt", KVT::ResultFromWin32(::GetLastError()));
        } else {
            base.dc->BitBlt(dest, *layer.dc, source.TopLeft(), SRCCOPY);
        }
    }
}

// Draws one record's run through the chosen layers from the bottom up. A pane spanning several
// records takes one call per run, and a layer's invalid range stays open between them until a run
// reaches its right end.
void ChildPaneBase::PaintLayers(OWL::TDC& dc, LONGLONG first, LONGLONG last, const PixMapPosition& position,
                                int xOrigin, const OWL::TRect& clip, ULONG flags, void* context,
                                const void* extra, const KVT::Bitset& layerSet)
{
    if (mRect.Height() < 1 || !dc.RectVisible(mRect))
        return;
    const bool sweep = IsSweepDisplay();
    Layer& base = mLayers[0];
    const bool intoLayer0Bitmap = base.HasOwnBitmap() && (flags & kPaintOffscreen);
    // The x span of this run: the record's pixels, and for the first record what lies left of it.
    const RunColumns run = OwnColumnsOfRun(INT_MIN, INT_MAX, position, xOrigin, first, last);

    // What layer 0 redrew into its bitmap in this call: a layer without a bitmap of its own is
    // drawn there too, or layer 0 would have covered it.
    OWL::TRect baseDrawn;

    const int lowest = std::max(layerSet.LowestSetBit(), 0);
    const int highest =
        layerSet.HighestSetBit() < 0 ? kLayerCount : std::min(layerSet.HighestSetBit(), kLayerCount);
    for (int index = lowest; index < highest; ++index) {
        if (!layerSet.TestBit(static_cast<uint32_t>(index)))
            continue;
        Layer& layer = mLayers[index];
        // A layer with no drawers or no invalid range is closed at once, so that a leftover mark
        // does not hold up ComposeToScreen.
        if (!layer.HasDrawers() || layer.invalid.IsEmpty()) {
            layer.invalid.SetNull();
            layer.flags &= ~kLayerMarked;
            continue;
        }
        const bool own = index > 0 && layer.HasOwnBitmap();
        ULONG layerFlags = flags & ~kPaintFillWhite;
        // White is the see-through colour when this layer is composed, so filling with it first
        // wipes the old drawing from the bitmap.
        if (own && (layer.flags & kLayerWhiteTransparent) && !(flags & kPaintNoWhiteFill))
            layerFlags |= kPaintFillWhite;

        // Into an off-screen paint a layer without its own bitmap is drawn into layer 0's: what
        // it drew on the window would be covered when layer 0's bitmap is copied there.
        const bool withLayer0 = index > 0 && !own && intoLayer0Bitmap;
        OWL::TRect range = layer.invalid & clip;
        // Layer 0 has just painted over these columns, so the layer is drawn there again even if
        // it was not marked itself.
        if (withLayer0)
            range = (range | baseDrawn) & clip;
        if (layer.IsMarked() || (withLayer0 && !range.IsEmpty())) {
            if (!range.IsEmpty()) {
                if ((index == 0 || withLayer0) && intoLayer0Bitmap) {
                    if (sweep) {
                        DrawIntoLayer0Ring(*base.dc, layer, range, first, last, position, xOrigin, layerFlags,
                                           context, extra);
                    } else {
                        OWL::TSavedDC saved(*base.dc);
                        base.dc->SetWindowOrg(OWL::TPoint(0, mRect.top));
                        base.dc->IntersectClipRect(range);
                        DrawLayer(*base.dc, layer, first, last, position, xOrigin, range, layerFlags, context,
                                  extra);
                    }
                    // Works because layer 0 comes first in the loop; the layers after it read this
                    // range.
                    if (index == 0)
                        baseDrawn = range;
                } else if (own) {
                    OWL::TSavedDC saved(*layer.dc);
                    layer.dc->SetWindowOrg(OWL::TPoint(0, mRect.top));
                    if (!(mPaneIndex < 0 && mOwner && mOwner->IsPrintStyle()))
                        layer.dc->IntersectClipRect(range);
                    DrawLayer(*layer.dc, layer, first, last, position, xOrigin, range, layerFlags, context,
                              extra);
                } else {
                    OWL::TSavedDC saved(dc);
                    dc.IntersectClipRect(range);
                    DrawLayer(dc, layer, first, last, position, xOrigin, range, layerFlags, context, extra);
                }
            }
            // Set even when the clip missed the layer's range, since the check at the end of the
            // loop closes only layers that carry this flag.
            layer.flags |= kLayerDrawn;
            mLayersTouched = 1;
        }

        // A cached layer goes onto layer 0 over what this run covers: drawn now, or still
        // valid over a layer 0 drawn afresh beneath it.
        if (own && !(flags & kPaintNoCompose) && !(layer.flags & kLayerApart)) {
            const int left = std::max(static_cast<int>(layer.invalid.left), run.left);
            const int right = std::min(static_cast<int>(layer.invalid.right), run.right);
            ComposeIntoLayer0(layer, left, right);
        }
        // The run that reaches the right end of the range completes the layer, unless the
        // caller asked for it to stay open.
        if (!(flags & kPaintIncomplete) && run.right >= layer.invalid.right && (layer.flags & kLayerDrawn)) {
            layer.invalid.SetNull();
            layer.flags &= ~kLayerMarked;
        }
    }
}

// Puts layer 0's bitmap on the window, with the cursor line and at most one blended layer on top.
// It does nothing while layer 0 still has marked columns to draw, as its bitmap is then
// incomplete.
void ChildPaneBase::ComposeToScreen(OWL::TDC& dc, int cursorX, bool drawCursor)
{
    Layer& base = mLayers[0];
    if (base.IsMarked() && !base.invalid.IsEmpty())
        return;
    if (mRect.IsEmpty() || !dc.RectVisible(mRect) || !base.HasOwnBitmap())
        return;
    const int width = mRect.Width();
    const int height = mRect.Height();

    const Layer* blended = nullptr;
    for (const Layer& layer : mLayers) {
        if ((layer.flags & kLayerApart) && layer.alpha != 255 && layer.alphaRect &&
            !layer.alphaRect->IsEmpty() && layer.HasOwnBitmap()) {
            // The loop goes on after a match, so the topmost such layer is the one blended.
            blended = &layer;
        }
    }
    std::unique_ptr<ScreenBitMapDC> temporary;
    if (blended)
        temporary = std::make_unique<ScreenBitMapDC>(width, height);

    // The layer's bitmap keeps its origin at the pane's left edge for every later drawing.
    const OWL::TSavedDC saved(*base.dc);
    base.dc->SetViewportOrg(OWL::TPoint(0, 0));
    if (drawCursor) {
        const COLORREF colour = mOwner ? mOwner->AdjustColour(RGB(0, 0, 0)) : RGB(0, 0, 0);
        // With the origin at zero, cursorX counts from the pane's left edge and not in window x.
        // The line goes into layer 0's bitmap itself.
        base.dc->FillSolidRect(OWL::TRect(cursorX, 0, cursorX + 1, height), colour);
    }
    HDC result = *base.dc;
    if (temporary) {
        // Blending is done on a copy, or the layer would be blended into layer 0's bitmap again
        // with each call and grow denser.
        temporary->BitBlt(OWL::TRect(0, 0, width, height), *base.dc, OWL::TPoint(0, 0));
        const OWL::TRect part = *blended->alphaRect & mRect;
        if (!part.IsEmpty()) {
            BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(std::clamp(blended->alpha, 0, 255)), 0};
            // The layer's bitmap keeps its origin at the pane's left edge; the temporary one has
            // none: the same pixels, one in window x, one from the pane's left.
            const OWL::TRect dest = part.OffsetBy(-mRect.left, -mRect.top);
            // In a pane starting at x 200, a part from 250 is read at 250 here and written at 50
            // in the temporary bitmap.
            const OWL::TRect source(part.left, part.top - mRect.top, part.right, part.bottom - mRect.top);
            temporary->AlphaBlend(dest, *blended->dc, source, blend);
        }
        result = *temporary;
    }
    // Copied while the origin is still zero, so the source point 0, 0 is the bitmap's first
    // column; the saved state comes back on return.
    dc.BitBlt(mRect, result, OWL::TPoint(0, 0), SRCCOPY);
}

// Moves the layers' content right for positive pixels and left for negative, and invalidates the
// strip uncovered. With a width of 100 and -30, columns 30 to 100 move to 0 to 70 and 70 to 100
// become invalid. A shift of the full width or more copies nothing and invalidates the whole pane.
void ChildPaneBase::ScrollLayers(int pixels, bool scrollBitmaps)
{
    if (pixels == 0)
        return;
    for (Layer& layer : mLayers) {
        if (!layer.HasDrawers())
            continue;
        if (scrollBitmaps && layer.alpha == 255 && layer.HasOwnBitmap()) {
            const int width = mRect.Width();
            const int height = mRect.Height();
            const int moved = width - std::abs(pixels);
            if (moved > 0) {
                const OWL::TSavedDC saved(*layer.dc);
                layer.dc->SetViewportOrg(OWL::TPoint(0, 0));
                const int from = pixels > 0 ? 0 : -pixels;
                const int to = pixels > 0 ? pixels : 0;
                ::BitBlt(*layer.dc, to, 0, moved, height, *layer.dc, from, 0, SRCCOPY);
            }
        }
        if (!layer.invalid.IsEmpty()) {
            // What was still to be drawn has moved with the pixels, so its range moves too and is
            // cut to the pane.
            layer.invalid.Offset(pixels, 0);
            layer.invalid &= mLayerTemplate;
        }
        if (layer.alpha != 255 && layer.alphaRect) {
            layer.alphaRect->Offset(pixels, 0);
            *layer.alphaRect &= mLayerTemplate;
        }
        if (pixels > 0)
            MergeInvalid(layer, mLayerTemplate.left,
                         std::min<int>(mLayerTemplate.left + pixels, mLayerTemplate.right));
        else
            MergeInvalid(layer, std::max<int>(mLayerTemplate.right + pixels, mLayerTemplate.left),
                         mLayerTemplate.right);
        if (layer.HasOwnBitmap())
            Mark(layer);
    }
}

// Asks the drawers how far their drawing still holds after count new positions from first, and
// invalidates what lies right of that. On return, furthest is the greatest extent reported, or the
// value passed in if that was greater.
HRESULT ChildPaneBase::ExtendDrawn(LONGLONG first, LONGLONG count, LONGLONG* furthest)
{
    if (!mOwner)
        return E_UNEXPECTED;
    LONGLONG p0 = 0;
    if (IRecordDataPixMap* map = mOwner->GetPixMap())
        map->GetCurrentRecordPosition(0, &p0);
    LONGLONG d = first + count;
    LONGLONG furthestDrawn = furthest ? *furthest : 0;
    for (const HeldDrawer& held : mDrawers) {
        LONGLONG e = 0;
        // S_FALSE is passed over too: such a drawer has no say in the extent.
        if (held.drawer->GetDrawnExtent(first, count, &e) != S_OK)
            continue;
        furthestDrawn = std::max(furthestDrawn, e);
        if (e < d) {
            d = e;
            if (e < p0) {
                ULONG drawFlags = 0;
                int leftMargin = 0;
                int rightMargin = 0;
                held.drawer->GetDrawExtent(0, &drawFlags, &leftMargin, &rightMargin);
                // A drawer valid only to a point before the current record is redrawn from that
                // record's left margin on, not further back: with the record at 500 and a margin
                // of 20, an extent of 300 gives 480, while one of 490 stays 490.
                d = std::max(e, p0 - leftMargin);
            }
        }
    }
    if (furthest)
        *furthest = furthestDrawn;
    // Turns the position into window x, with the right edge lying one border width inside the
    // window. For a right edge at 1000, a width of 800 and a border of 10, position 950 comes to x
    // 740.
    const LONGLONG redraw = d - mOwner->GetRightEdge() + mOwner->GetWidth() - mOwner->GetBorderWidth();
    const int c = static_cast<int>(std::clamp<LONGLONG>(redraw, INT_MIN / 2, INT_MAX / 2));
    if (c < mRect.right)
        InvalidateLayers(c, mRect.right, 2, 4, true);
    // A count of 0 scrolls nothing: off-screen the whole pane is repainted, and when drawing
    // directly ScrollFrom just invalidates the columns from c on.
    if (mOwner->IsFollowingLatest() && count != 0)
        ScrollFrom(count, c);
    else if (mOwner->UseOffscreen())
        mOwner->InvalidateRect(mRect, false);
    else if (mOwner->IsFollowingLatest())
        ScrollFrom(count, c);
    return S_OK;
}

// Scrolls if some of the pane left of c still holds, else repaints all of it. It uses mOwner
// unchecked, so the caller must have tested it, as ExtendDrawn does.
void ChildPaneBase::ScrollFrom(LONGLONG count, int c)
{
    // Half the int range leaves ScrollLayers room to add pane coordinates to the shift without
    // overflow.
    const int shift = static_cast<int>(std::clamp<LONGLONG>(count, INT_MIN / 2, INT_MAX / 2));
    if (mOwner->UseOffscreen()) {
        if (mRect.left < c) {
            if (shift == 0)
                return;
            // In the sweep display the bitmaps stay where they are, because the ring places new
            // columns at the write head; only the ranges move.
            ScrollLayers(shift, !IsSweepDisplay());
            mOwner->InvalidateRect(mRect, false);
        } else {
            InvalidateAllLayers();
            mOwner->InvalidateRect(mRect, false);
        }
        return;
    }
    if (mRect.left < c) {
        if (shift != 0)
            mOwner->ScrollWindow(shift, mRect);
        // What lies right of the drawn extent is new.
        mOwner->InvalidateRect(
            OWL::TRect(std::min<int>(c, mRect.right), mRect.top, mRect.right, mRect.bottom), false);
    } else {
        mOwner->InvalidateRect(mRect, false);
    }
}

} // namespace DrevikDraw
