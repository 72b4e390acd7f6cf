#include "host/data/DataFile.h"
#include "host/data/RecordPixMap.h"
#include "traceplot/ChildPaneBase.h"
#include "traceplot/tests/TraceplotTestSupport.h"

#include <gtest/gtest.h>

using DrevikDraw::ChildPaneBase;
using TraceplotTest::Canvas;
using TraceplotTest::DrawCall;
using TraceplotTest::FakeOwner;
using TraceplotTest::Picture;
using TraceplotTest::TestDrawer;

namespace {

// A child pane as the channel pane and the time scale make it, without their own parts.
class TestPane : public ChildPaneBase
{
public:
    using ChildPaneBase::ChildPaneBase;
};

struct ChildPaneTest : ::testing::Test
{
    FakeOwner owner;
    ComRef<TestPane> pane = ComRef<TestPane>::Adopt(new TestPane(&owner, 0));
    std::vector<DrawCall> log;
    const OWL::TRect rect{10, 20, 210, 80};

    TestDrawer* Add(int id, int typeCode, ULONG addFlags = 0, Picture picture = Picture::None,
                    LONGLONG secondChannel = kDrawerNoChannel)
    {
        const auto drawer = DrevikDraw::MakeDrawer<TestDrawer>(id, typeCode, &log, picture, 0, secondChannel);
        EXPECT_EQ(pane->AddDrawer(addFlags, drawer.Get(), 255), S_OK);
        return drawer.Get();
    }
    std::vector<int> Order() const
    {
        std::vector<int> ids;
        for (size_t i = 0; i < pane->GetDrawerCount(); ++i)
            ids.push_back(static_cast<TestDrawer*>(pane->GetDrawer(i))->GetId());
        return ids;
    }
    static KVT::Bitset AllLayers()
    {
        KVT::Bitset layers;
        layers.SetFirst(ChildPaneBase::kLayerCount);
        return layers;
    }
    // Layer 0 draws over what its bitmap held: the background the data pane gives it, from y 0.
    void ClearLayer0()
    {
        pane->GetLayer(0).dc->FillSolidRect(OWL::TRect(rect.left, 0, rect.right, rect.Height()),
                                            RGB(255, 255, 255));
    }
    // Paints one record's run over the whole pane: pixel positions from 0 at the left edge.
    void PaintAll(OWL::TDC& dc, ULONG flags)
    {
        pane->PaintLayers(dc, 0, rect.Width(), PixMapPosition{0, 0}, rect.left, rect, flags, nullptr, nullptr,
                          AllLayers());
    }
};

} // namespace

// A new pane and a new drawer hold their maker's reference and no other; a pane holds one of
// each drawer it was given, and lets it go when it goes.
TEST(ChildPaneReferencesTest, PanesAndDrawersStartWithTheirMakersReference)
{
    FakeOwner owner;
    auto pane = ComRef<TestPane>::Adopt(new TestPane(&owner, 0));
    const auto drawer = DrevikDraw::MakeDrawer<TestDrawer>(1, 513);
    EXPECT_EQ(pane->AddRef(), 2u);
    EXPECT_EQ(pane->Release(), 1u);
    EXPECT_EQ(drawer->AddRef(), 2u);
    EXPECT_EQ(drawer->Release(), 1u);

    ASSERT_EQ(pane->AddDrawer(0, drawer.Get(), 255), S_OK);
    EXPECT_EQ(drawer->AddRef(), 3u); // the maker's, the pane's and this one
    drawer->Release();
    pane.Reset();
    EXPECT_EQ(drawer->AddRef(), 2u) << "the pane let its reference go";
    drawer->Release();
}

TEST_F(ChildPaneTest, DrawersAreSortedStablyByTypeCodeIntoTheirLayers)
{
    pane->SetRect(0, OWL::TPoint(0, 0), rect);
    Add(1, 513);
    Add(2, 1);
    Add(3, 513);
    Add(4, 1026);
    TestDrawer* last = Add(5, 1);
    EXPECT_EQ(Order(), (std::vector<int>{2, 5, 1, 3, 4}));

    const std::pair<int, int> expected[ChildPaneBase::kLayerCount] = {{0, 2}, {-1, -1}, {2, 4},   {-1, -1},
                                                                      {4, 5}, {-1, -1}, {-1, -1}, {-1, -1}};
    for (int i = 0; i < ChildPaneBase::kLayerCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pane->GetLayer(i).firstDrawer, expected[i].first);
        EXPECT_EQ(pane->GetLayer(i).endDrawer, expected[i].second);
    }
    // Every drawer learns its pane.
    EXPECT_EQ(last->GetPaneIndex(), 0);
    EXPECT_EQ(last->GetPaneRect(), rect);

    // Type codes have layers up to 2047 only.
    ComRef<TestDrawer> beyond = DrevikDraw::MakeDrawer<TestDrawer>(6, 2048);
    EXPECT_EQ(pane->AddDrawer(0, beyond.Get(), 255), E_INVALIDARG);
    EXPECT_EQ(pane->AddDrawer(0, nullptr, 255), E_POINTER);
    Add(7, 2047);
    EXPECT_EQ(pane->GetLayer(7).firstDrawer, 5);
    EXPECT_EQ(pane->GetDrawerCount(), 6u);
}

TEST_F(ChildPaneTest, RemoveDrawersByMaskAndChannelKey)
{
    const LONGLONG five = MakeDrawerChannel(5, 0);
    struct Case
    {
        const char* name;
        ULONG mask;
        LONGLONG key;
        std::vector<int> left;
    };
    const Case cases[] = {
        {"mask 0 with the wildcard removes all", 0, kDrawerAllChannels, {}},
        {"a mask removes the drawers sharing a bit", 0x40000000u, kDrawerAllChannels, {1, 3}},
        {"a key removes the drawers of that second channel", 0, five, {1, 2}},
        {"mask and key together", 0x40000000u, five, {1, 2, 3}},
        {"a mask nobody has removes nothing", 0x01000000u, kDrawerAllChannels, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pane->RemoveDrawers(0, kDrawerAllChannels);
        Add(1, 1)->drawFlags = 0x80000000u;
        Add(2, 513)->drawFlags = 0x60000000u;
        Add(3, 513, 0, Picture::None, five)->drawFlags = 0x20000000u;
        Add(4, 1026, 0, Picture::None, five)->drawFlags = 0x40000000u;
        EXPECT_EQ(pane->RemoveDrawers(c.mask, c.key), S_OK);
        EXPECT_EQ(Order(), c.left);
    }
}

TEST_F(ChildPaneTest, APaneWithoutHeightPaintsNothing)
{
    Canvas canvas(220, 100);
    pane->SetRect(0, OWL::TPoint(0, 0), OWL::TRect(10, 20, 210, 20));
    Add(1, 1);
    Add(2, 513);
    pane->InvalidateAllLayers();
    PaintAll(canvas.dc, 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(ChildPaneTest, ALayerLeftWithoutDrawersLosesItsRangeAtTheNextPaint)
{
    Canvas canvas(220, 100);
    pane->SetRect(0, OWL::TPoint(0, 0), rect);
    Add(1, 1);
    Add(2, 513)->drawFlags = 0x40000000u;
    pane->InvalidateAllLayers();
    pane->RemoveDrawers(0x40000000u, kDrawerAllChannels);
    EXPECT_FALSE(pane->GetLayer(2).invalid.IsEmpty());
    EXPECT_TRUE(pane->GetLayer(2).IsMarked());

    // A paint of the first half only: the layer with drawers keeps the rest of its range.
    const OWL::TRect half(rect.left, rect.top, rect.left + 100, rect.bottom);
    pane->PaintLayers(canvas.dc, 0, 100, PixMapPosition{0, 0}, rect.left, half, 0, nullptr, nullptr,
                      AllLayers());
    EXPECT_TRUE(pane->GetLayer(2).invalid.IsEmpty());
    EXPECT_FALSE(pane->GetLayer(2).IsMarked());
    EXPECT_FALSE(pane->GetLayer(0).invalid.IsEmpty());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].id, 1);
    EXPECT_EQ(log[0].clip, half);
}

TEST_F(ChildPaneTest, ScrollingInvalidatesTheUncoveredStripInEveryLayerWithDrawers)
{
    owner.offscreen = true;
    pane->SetRect(0, OWL::TPoint(0, 0), rect);
    Add(1, 1);
    Add(2, 513, ChildPaneBase::kAddOwnBitmap);
    pane->ResetLayers(ChildPaneBase::kResetForce);

    pane->ScrollLayers(7, true);
    for (int layer : {0, 2}) {
        SCOPED_TRACE(layer);
        EXPECT_EQ(pane->GetLayer(layer).invalid, OWL::TRect(rect.left, rect.top, rect.left + 7, rect.bottom));
        EXPECT_TRUE(pane->GetLayer(layer).IsMarked());
    }
    EXPECT_TRUE(pane->GetLayer(4).invalid.IsEmpty());

    // The range moves with the data; scrolling left uncovers the right edge and drops what
    // left the pane.
    pane->ScrollLayers(5, true);
    EXPECT_EQ(pane->GetLayer(2).invalid, OWL::TRect(rect.left, rect.top, rect.left + 12, rect.bottom));
    pane->ScrollLayers(-30, true);
    EXPECT_EQ(pane->GetLayer(2).invalid, OWL::TRect(rect.right - 30, rect.top, rect.right, rect.bottom));
}

TEST_F(ChildPaneTest, CachedLayersAreComposedOverLayerZeroWithWhiteTransparent)
{
    owner.offscreen = true;
    pane->SetRect(0, OWL::TPoint(0, 0), rect);
    Add(1, 1, 0, Picture::Grid);
    Add(2, 513, ChildPaneBase::kAddOwnBitmap, Picture::Trace);
    Add(3, 1026, ChildPaneBase::kAddOwnBitmap, Picture::Events);
    ASSERT_TRUE(pane->GetLayer(0).HasOwnBitmap());
    ASSERT_TRUE(pane->GetLayer(2).HasOwnBitmap());
    ASSERT_TRUE(pane->GetLayer(4).HasOwnBitmap());
    EXPECT_TRUE(pane->GetLayer(2).flags & ChildPaneBase::kLayerWhiteTransparent);
    EXPECT_FALSE(pane->GetLayer(0).flags & ChildPaneBase::kLayerWhiteTransparent);

    Canvas canvas(rect.right + 10, rect.bottom + 10, RGB(255, 255, 160));
    pane->InvalidateAllLayers();
    ClearLayer0();
    PaintAll(canvas.dc, ChildPaneBase::kPaintOffscreen);
    // Nothing reaches the screen before the composition.
    EXPECT_EQ(canvas.Pixel(rect.left + 50, rect.top + 30), RGB(255, 255, 160));
    pane->DrawFrame(canvas.dc);
    pane->ComposeToScreen(canvas.dc, 0, false);
    TestSupport::SaveShot(canvas.picture, L"traceplot-composed-layers");

    // Grid lines at pixel positions 0, 25, 50, ... show through the white of the trace layer.
    const int mid = (rect.top + rect.bottom) / 2;
    EXPECT_EQ(canvas.Pixel(rect.left + 25, rect.top + 2), RGB(200, 200, 200));
    EXPECT_EQ(canvas.Pixel(rect.left + 26, rect.top + 2), RGB(255, 255, 255));
    // The trace crosses the middle at position 0 and lies over the grid there.
    EXPECT_EQ(canvas.Pixel(rect.left, mid), RGB(0, 0, 255));
    // Event markers at 30 and 90 lie over everything.
    EXPECT_EQ(canvas.Pixel(rect.left + 30, rect.top + 8), RGB(255, 0, 0));
    EXPECT_EQ(canvas.Pixel(rect.left + 90, rect.top + 8), RGB(255, 0, 0));
    // The lane frame around the pane, and outside it what was there.
    EXPECT_EQ(canvas.Pixel(rect.left - 1, mid), RGB(195, 195, 195));
    EXPECT_EQ(canvas.Pixel(rect.left - 3, mid), RGB(255, 255, 160));

    // Every layer was drawn once, each into its own bitmap, and is complete now.
    EXPECT_EQ(log.size(), 3u);
    for (int layer : {0, 2, 4})
        EXPECT_TRUE(pane->GetLayer(layer).invalid.IsEmpty());
}

TEST_F(ChildPaneTest, OffscreenLayersWithoutABitmapOfTheirOwnAreDrawnIntoLayerZero)
{
    owner.offscreen = true;
    pane->SetRect(0, OWL::TPoint(0, 0), rect);
    Add(1, 1, 0, Picture::Grid);
    Add(2, 513, 0, Picture::Trace);
    Add(3, 1026, 0, Picture::Events);
    ASSERT_FALSE(pane->GetLayer(2).HasOwnBitmap());
    const int mid = (rect.top + rect.bottom) / 2;
    const auto shows = [&](const char* when) {
        SCOPED_TRACE(when);
        Canvas canvas(rect.right + 10, rect.bottom + 10, RGB(255, 255, 160));
        pane->ComposeToScreen(canvas.dc, 0, false);
        EXPECT_EQ(canvas.Pixel(rect.left + 25, rect.top + 2), RGB(200, 200, 200)) << "grid";
        EXPECT_EQ(canvas.Pixel(rect.left, mid), RGB(0, 0, 255)) << "trace over the grid";
        EXPECT_EQ(canvas.Pixel(rect.left + 30, rect.top + 8), RGB(255, 0, 0)) << "events over both";
        EXPECT_EQ(canvas.Pixel(rect.left + 90, rect.top + 8), RGB(255, 0, 0));
    };

    Canvas window(rect.right + 10, rect.bottom + 10, RGB(255, 255, 160));
    pane->InvalidateAllLayers();
    ClearLayer0();
    PaintAll(window.dc, ChildPaneBase::kPaintOffscreen);
    EXPECT_EQ(window.Pixel(rect.left, mid), RGB(255, 255, 160)) << "nothing drawn on the window";
    shows("all layers drawn");

    // Layer 0 redrawn alone around an event (as for a changed comment): the layers above it
    // are drawn there again, or the grid would cover them.
    pane->ResetLayers(ChildPaneBase::kResetForce);
    log.clear();
    pane->InvalidateOverlay(rect.left + 20, rect.left + 40);
    // What the real grid does: its background over the columns it draws.
    pane->GetLayer(0).dc->FillSolidRect(OWL::TRect(rect.left + 20, 0, rect.left + 40, rect.Height()),
                                        RGB(255, 255, 255));
    PaintAll(window.dc, ChildPaneBase::kPaintOffscreen);
    ASSERT_EQ(log.size(), 3u);
    for (const DrawCall& call : log)
        EXPECT_EQ(call.clip, OWL::TRect(rect.left + 20, rect.top, rect.left + 40, rect.bottom)) << call.id;
    shows("layer 0 redrawn");
    Canvas after(rect.right + 10, rect.bottom + 10, RGB(255, 255, 160));
    pane->ComposeToScreen(after.dc, 0, false);
    // Pixel position 24: the trace at sin(2) of a third of the height below the middle.
    EXPECT_EQ(after.Pixel(rect.left + 24, mid + 18), RGB(0, 0, 255))
        << "the trace inside the redrawn columns";
}

TEST_F(ChildPaneTest, TheSweepDisplayDrawsLayerZeroAsARingSplitAtTheWriteHead)
{
    owner.offscreen = true;
    owner.autoShowLatest = true;
    owner.following = true;
    owner.sweepX = 60;
    pane->SetRect(0, OWL::TPoint(0, 0), rect);
    Add(1, 1, 0, Picture::Grid);
    Canvas canvas(rect.right, rect.bottom);
    ClearLayer0();
    pane->InvalidateAllLayers();
    PaintAll(canvas.dc, ChildPaneBase::kPaintOffscreen);

    // The newest column (the right edge of the view) lies just left of the write head, and
    // what is left of it in the view wraps round to the right of the head.
    const int width = rect.Width();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].clip, OWL::TRect(rect.left, rect.top, rect.left + 60, rect.bottom));
    EXPECT_EQ(log[0].xOrigin, rect.left);
    EXPECT_EQ(log[0].first, width - 60);
    EXPECT_EQ(log[1].clip, OWL::TRect(rect.left + 60, rect.top, rect.right, rect.bottom));
    EXPECT_EQ(log[1].xOrigin, rect.left + 60);
    EXPECT_EQ(log[1].first, 0);

    pane->ComposeToScreen(canvas.dc, 60, true);
    // Pixel position 150 (a grid line) is drawn at x = left + 150 - 140.
    EXPECT_EQ(canvas.Pixel(rect.left + 10, rect.top + 2), RGB(200, 200, 200));
    EXPECT_EQ(canvas.Pixel(rect.left + 11, rect.top + 2), RGB(255, 255, 255));
    // The write head's cursor line.
    EXPECT_EQ(canvas.Pixel(rect.left + 60, rect.top + 3), RGB(0, 0, 0));
}

TEST_F(ChildPaneTest, ExtendDrawnInvalidatesFromTheLeastExtentTheDrawersHaveDrawn)
{
    // One record of 3000 ticks at 10 ticks per pixel: pixels 0 to 300, the current record from 0.
    Host::Recording recording;
    recording.channels = {{L"Vm", Host::SplitUnit(L"mV")}};
    recording.AddRecord(0.001, 0.0).samples[0].assign(3000, 0.0f);
    const auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)));
    const auto map =
        ComRef<Host::RecordPixMap>::Adopt(new Host::RecordPixMap(static_cast<IHostDataFile*>(file.Get())));

    owner.offscreen = true;
    owner.pixMap = map.Get();
    owner.width = 202; // the view shows 200 pixels
    owner.rightEdge = 300;
    pane->SetRect(0, OWL::TPoint(0, 0), rect);
    TestDrawer* trace = Add(1, 513);
    trace->drawnResult = S_OK;
    trace->drawnExtent = 260;
    TestDrawer* events = Add(2, 1026);
    events->drawnResult = S_OK;
    events->drawnExtent = 240;
    Add(3, 1); // draws no extent of its own
    pane->ResetLayers(ChildPaneBase::kResetForce);
    owner.invalidated.clear();

    LONGLONG furthest = 0;
    ASSERT_EQ(pane->ExtendDrawn(300, -20, &furthest), S_OK);
    EXPECT_EQ(furthest, 260);
    // Position 240 lies at x = 240 - 300 + 202 - 1 = 141.
    const int c = 141;
    for (int layer = 0; layer < ChildPaneBase::kLayerCount; ++layer) {
        SCOPED_TRACE(layer);
        EXPECT_EQ(pane->GetLayer(layer).invalid, OWL::TRect(c, rect.top, rect.right, rect.bottom));
        EXPECT_EQ(pane->GetLayer(layer).IsMarked(), layer == 0 || layer == 2 || layer == 3);
    }
    // Not following: the pane is only repainted.
    ASSERT_EQ(owner.invalidated.size(), 1u);
    EXPECT_EQ(owner.invalidated[0], rect);

    // Following with new data: the layers with drawers scroll by the count.
    owner.following = true;
    pane->ResetLayers(ChildPaneBase::kResetForce);
    ASSERT_EQ(pane->ExtendDrawn(300, -20, &furthest), S_OK);
    EXPECT_EQ(pane->GetLayer(2).invalid, OWL::TRect(c - 20, rect.top, rect.right, rect.bottom));
}
