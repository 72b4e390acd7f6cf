// The data pane's horizontal place and scale: the scroll bar's units, page and line, scrolling
// by codes and the wheel, following the newest data, the 1-2-5 zoom steps, zooming around an
// anchor and the zoom menu.
#include "traceplot/tests/DataPaneTestSupport.h"
#include "traceplot/tests/TraceplotTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using DataPaneTest::FakeScrollBar;
using DataPaneTest::FakeZoomControl;
using DataPaneTest::FixedExtentPixMap;
using DataPaneTest::RecordingDataPane;

namespace {

// One record of 100000 ticks: 10000 pixels at 10 ticks a pixel.
ComRef<Host::DataFile> LongRecordFile()
{
    Host::Recording recording;
    recording.channels = {{L"Vm", Host::SplitUnit(L"mV")}};
    recording.AddRecord(0.001, 0.0).samples[0].assign(100000, 0.0f);
    return ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)));
}

struct ScrollFixture : ::testing::Test
{
    ComRef<Host::DataFile> file = LongRecordFile();
    FixedExtentPixMap* fixedMap = nullptr;
    ComRef<DataPaneTest::MapSource> fixedSource = ComRef<DataPaneTest::MapSource>::Adopt(
        new DataPaneTest::MapSource(file.Get(), [this](IUnknown* data) {
            fixedMap = new FixedExtentPixMap(data);
            return fixedMap;
        }));
    ComRef<IPaneDataSource> source = file->CreatePaneDataSource();
    DataPaneTest::ControlParent parent;
    std::vector<std::string> log;
    DWORD now = 1000;

    // A pane 800 pixels wide in view, with its controls and one logging object.
    std::unique_ptr<RecordingDataPane> MakePane(IUnknown* from)
    {
        auto pane = std::make_unique<RecordingDataPane>(from);
        pane->SetTickCountFunction([this] { return now; });
        EXPECT_EQ(pane->AttachWindow(parent.handle, parent.handle), S_OK);
        pane->SetSize(OWL::TSize(802, 100));
        IInteractiveObject* object = new DataPaneTest::LoggingObject(&log, 1);
        pane->AddObjectTake(&object, 0, 0);
        return pane;
    }
    static FakeScrollBar& Bar(RecordingDataPane& pane)
    {
        return *static_cast<FakeScrollBar*>(pane.GetScrollBar());
    }
    static FakeZoomControl& Zoom(RecordingDataPane& pane)
    {
        return *static_cast<FakeZoomControl*>(pane.GetZoomControl());
    }
    static double Ratio(RecordingDataPane& pane)
    {
        const KVTRationalImp::rational scale = pane.GetScale();
        return static_cast<double>(scale.GetNumerator()) / static_cast<double>(scale.GetDenominator());
    }
};

// A command enabler that keeps the check state it is given.
struct CheckRecorder : OWL::TCommandEnabler
{
    using TCommandEnabler::TCommandEnabler;
    int check = -1;
    void SetCheck(int state) override { check = state; }
};

} // namespace

TEST_F(ScrollFixture, ScrollUnitsFitTheExtentIntoA32BitRangeAndPagesAreFiveEighthsOfTheView)
{
    auto pane = MakePane(fixedSource.Get());
    ASSERT_NE(fixedMap, nullptr);
    const struct
    {
        LONGLONG extent;
        int unit;
    } cases[] = {{(1LL << 31) - 2, 1}, {(1LL << 31) - 1, 2}, {1LL << 32, 3}, {5000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extent);
        fixedMap->extent = c.extent;
        pane->SetRightEdge(c.extent - 1000);
        pane->UpdateScrollBar();
        FakeScrollBar& bar = Bar(*pane);
        EXPECT_TRUE(bar.enabled);
        EXPECT_EQ(pane->GetScrollUnit(), c.unit);
        EXPECT_EQ(bar.info.nMin, 0);
        EXPECT_EQ(bar.info.nMax, c.extent / c.unit);
        EXPECT_EQ(bar.info.nPage, static_cast<UINT>(800 / c.unit));
        EXPECT_EQ(bar.info.nPos, (c.extent - 1000 - 800) / c.unit);
        if (c.unit == 1) {
            EXPECT_EQ(bar.page, 500);
            EXPECT_EQ(bar.line, 31);
        }
    }

    // Nothing to scroll, or no drawer on the time scale: the bar is disabled and kept.
    const SCROLLINFO kept = Bar(*pane).info;
    const int sets = Bar(*pane).infoSets;
    fixedMap->extent = 800;
    pane->UpdateScrollBar();
    EXPECT_FALSE(Bar(*pane).enabled);
    fixedMap->extent = 5000;
    pane->GetTimeScale()->ChildPaneBase::RemoveDrawers(0, kDrawerAllChannels);
    ASSERT_EQ(pane->GetTimeScale()->GetDrawerCount(), 0u);
    pane->UpdateScrollBar();
    EXPECT_FALSE(Bar(*pane).enabled);
    EXPECT_EQ(Bar(*pane).infoSets, sets);
    EXPECT_EQ(Bar(*pane).info.nMax, kept.nMax);
}

TEST_F(ScrollFixture, ScrollCodesMoveTheViewAndFollowTheNewestDataAtTheEnd)
{
    auto pane = MakePane(source.Get());
    pane->SetRightEdge(900);
    pane->UpdateScrollBar();
    FakeScrollBar& bar = Bar(*pane);
    ASSERT_EQ(bar.info.nMax, 10000);
    ASSERT_EQ(bar.line, 31);
    const int maxPos = 10000 - 800;

    // 100 - 2.5 * 31 = 22.5, truncated.
    bar.info.nPos = 100;
    pane->ScrollBy(SB_LINELEFT, 2.5);
    EXPECT_EQ(bar.positions.back(), std::make_pair(22, true));
    EXPECT_EQ(pane->GetRightEdge(), 822);
    EXPECT_FALSE(pane->IsScrolling());

    // A thumb track leaves the bar alone and keeps scrolling on until the gesture ends.
    log.clear();
    bar.info.nTrackPos = 4000;
    pane->Scroll(SB_THUMBTRACK);
    EXPECT_EQ(bar.positions.back(), std::make_pair(4000, false));
    EXPECT_EQ(pane->GetRightEdge(), 4800);
    EXPECT_TRUE(pane->IsScrolling());
    EXPECT_EQ(DataPaneTest::EntriesOf(log, "scrolled"), std::vector<std::string>{"scrolled:1/8"})
        << "a jump wider than the view redraws everything";
    pane->Scroll(SB_ENDSCROLL);
    EXPECT_FALSE(pane->IsScrolling());

    // Past the end lands on maxPos and turns following on; a step left while the host samples
    // and the view follows turns it off.
    pane->SetFollowLatest(false, false, 0);
    pane->SetSampling(true);
    pane->Scroll(SB_PAGERIGHT);
    pane->Scroll(SB_RIGHT);
    EXPECT_EQ(bar.info.nPos, maxPos);
    EXPECT_EQ(pane->GetRightEdge(), 10000);
    EXPECT_TRUE(pane->IsFollowingLatest());
    pane->Scroll(SB_LINELEFT);
    EXPECT_EQ(bar.info.nPos, maxPos - 31);
    EXPECT_FALSE(pane->IsFollowLatestSet());
    pane->Scroll(SB_LEFT);
    EXPECT_EQ(pane->GetRightEdge(), 800);
    pane->SetSampling(false);
}

TEST_F(ScrollFixture, TheWheelScrollsFasterTheFasterItTurnsAndZoomsOneStepWithCtrl)
{
    auto pane = MakePane(source.Get());
    pane->SetRightEdge(5800);
    pane->UpdateScrollBar();
    FakeScrollBar& bar = Bar(*pane);
    const POINT at{400, 50};

    EXPECT_FALSE(pane->OnMouseWheel(0, 60, at));
    EXPECT_TRUE(bar.positions.empty()) << "a delta below one notch does nothing";
    EXPECT_FALSE(pane->OnMouseWheel(MK_CONTROL, -60, at));
    EXPECT_EQ(Ratio(*pane), 10.0);

    // A notch scrolls rate / 32 lines of 31 pixels: rate 100 gives 96.875, rate 1 0.96875 (the
    // new position truncated).
    const struct
    {
        DWORD after;
        int delta;
        int moved;
    } notches[] = {{2000, 120, -1}, {5, 120, -97}, {0, 120, -97}, {2000, -120, 0}, {2000, -240, 1}};
    for (const auto& notch : notches) {
        SCOPED_TRACE(notch.after);
        now += notch.after;
        const int before = bar.info.nPos;
        pane->OnMouseWheel(0, notch.delta, at);
        EXPECT_EQ(bar.info.nPos - before, notch.moved);
    }

    // Ctrl: one step per message, whatever the delta; down expands, up compresses.
    pane->OnMouseWheel(MK_CONTROL, -360, at);
    EXPECT_EQ(Ratio(*pane), 20.0);
    pane->OnMouseWheel(MK_CONTROL, 240, at);
    pane->OnMouseWheel(MK_CONTROL, 120, at);
    EXPECT_EQ(Ratio(*pane), 5.0);

    // Without a scroll bar the wheel does not scroll.
    bar.enabled = false;
    const size_t moves = bar.positions.size();
    pane->OnMouseWheel(0, 120, at);
    EXPECT_EQ(bar.positions.size(), moves);
}

TEST_F(ScrollFixture, ZoomStepsFollowTheOneTwoFiveSeriesWithinTheirLimits)
{
    auto pane = MakePane(source.Get());
    for (const double expected : {20.0, 50.0, 100.0}) {
        pane->ZoomStep(false);
        EXPECT_EQ(Ratio(*pane), expected);
    }
    pane->SetScale({10, 1}, nullptr, true);
    for (const double expected : {5.0, 2.0, 1.0, 0.5, 0.2, 0.1, 0.1}) {
        pane->ZoomStep(true);
        EXPECT_DOUBLE_EQ(Ratio(*pane), expected);
    }
    EXPECT_EQ(pane->GetScale(), KVTRationalImp::rational(1, 10));
    EXPECT_EQ(Zoom(*pane).shown.back(), KVTRationalImp::rational(1, 10)) << "the zoom control shows it";
    pane->SetScale({200000, 1}, nullptr, true);
    pane->ZoomStep(false);
    EXPECT_EQ(Ratio(*pane), 500000.0);
    pane->ZoomStep(false);
    EXPECT_EQ(Ratio(*pane), 500000.0) << "nothing above 500000";

    // The same scale again returns before anything is updated.
    log.clear();
    pane->SetScale({500000, 1}, nullptr, true);
    EXPECT_TRUE(DataPaneTest::EntriesOf(log, "update").empty());
    pane->SetScale({10, 1}, nullptr, true);
    EXPECT_FALSE(DataPaneTest::EntriesOf(log, "update").empty());
}

TEST_F(ScrollFixture, ZoomingAroundAnAnchorKeepsItsSampleInPlace)
{
    auto pane = MakePane(source.Get());
    IRecordDataPixMap* map = pane->GetPixMap();
    // The tick under x, and where that tick stands now.
    const auto tickAt = [&](int x) {
        LONG record = 0, tick = 0;
        double exact = 0;
        map->PixelToTickFraction(0, pane->GetRightEdge() + 1 - 802 + x, &record, &tick, &exact);
        return exact;
    };
    const auto xOf = [&](double tick) {
        double pixel = 0;
        map->TickToPixel(0, 0, tick, &pixel);
        return pixel + 802 - 1 - static_cast<double>(pane->GetRightEdge());
    };
    const struct
    {
        int x;
        KVTRationalImp::rational scale;
    } cases[] = {{100, {2, 1}}, {700, {50, 1}}, {401, {1, 3}}, {250, {20, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        pane->SetRightEdge(6000);
        const double tick = tickAt(c.x);
        const POINT anchor{c.x, 40};
        pane->SetScale(c.scale, &anchor, true);
        ASSERT_EQ(pane->GetScale(), c.scale);
        EXPECT_NEAR(xOf(tick), c.x, 1.0);
        pane->SetScale({10, 1}, nullptr, false);
    }

    // An expansion at the start keeps the start at the left edge, one at the end the end.
    pane->SetRightEdge(800);
    pane->SetScale({2, 1}, nullptr, true);
    EXPECT_EQ(pane->GetRightEdge(), 800);
    pane->SetScale({10, 1}, nullptr, true);
    pane->SetRightEdge(10000);
    pane->SetScale({5, 1}, nullptr, true);
    EXPECT_EQ(pane->GetRightEdge(), 20000);
}

TEST_F(ScrollFixture, TheZoomMenuChecksTheItemOfTheCurrentRatio)
{
    auto pane = MakePane(source.Get());
    OWL::TGdiHandle<HMENU> menu(::CreatePopupMenu());
    ::AppendMenuW(menu.Get(), MF_STRING, 1, L"stale");
    pane->SetScale({20, 1}, nullptr, true);
    pane->FillZoomMenu(menu.Get(), FakeZoomControl::kFirstItem, FakeZoomControl::kEndItem);
    ASSERT_EQ(::GetMenuItemCount(menu.Get()), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const UINT state = ::GetMenuState(menu.Get(), static_cast<UINT>(i), MF_BYPOSITION);
        EXPECT_EQ((state & MF_CHECKED) != 0, i == 4);
        EXPECT_EQ(::GetMenuItemID(menu.Get(), i), static_cast<UINT>(FakeZoomControl::kFirstItem + i));
    }
    wchar_t text[16] = {};
    ::GetMenuStringW(menu.Get(), 4, text, 16, MF_BYPOSITION);
    EXPECT_STREQ(text, L"20:1");

    pane->OnZoomCommand(1, FakeZoomControl::kFirstItem + 2, 0);
    EXPECT_EQ(pane->GetScale(), KVTRationalImp::rational(5, 1));
    for (int item = FakeZoomControl::kFirstItem; item < FakeZoomControl::kEndItem; ++item) {
        CheckRecorder enabler(static_cast<UINT>(item));
        pane->EnableZoomCommand(1, enabler, 0);
        EXPECT_EQ(enabler.check, item == FakeZoomControl::kFirstItem + 2 ? 1 : 0);
    }
    pane->OnZoomCommand(2, FakeZoomControl::kFirstItem, 0);
    EXPECT_EQ(pane->GetScale(), KVTRationalImp::rational(5, 1)) << "only kind 1 is the zoom menu";
}

TEST_F(ScrollFixture, ScrollToPositionPlacesThePositionByItsMode)
{
    auto pane = MakePane(source.Get());
    // Tick 30000 is pixel 3000.
    const LONGLONG position = MakeHostPosition(0, 30000);
    const struct
    {
        int mode;
        LONGLONG edgeBefore;
        LONGLONG edgeAfter;
    } cases[] = {
        {0, 3500, 3500}, // in view: nothing moves
        {0, 9000, 3401}, // out of view: centred
        {1, 3500, 3401}, // centred
        {2, 5000, 3801}, // at the left edge
        {3, 5000, 3001}, // at the right edge
        {7, 5000, 5000}, // other modes leave the view
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        pane->SetRightEdge(c.edgeBefore);
        pane->ScrollToPosition(position, c.mode);
        EXPECT_EQ(pane->GetRightEdge(), c.edgeAfter);
    }
}
