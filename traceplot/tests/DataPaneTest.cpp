// The data pane over the stand-in's pane data source: its window set-up, data source and
// drawers, the lanes' layout and hit tests, the lane count and its stored preferences.
#include "base/BinIStream.h"
#include "base/BinOStream.h"
#include "base/XKVT.h"
#include "host/data/PaneDataSource.h"
#include "host/data/RecordPixMap.h"
#include "traceplot/tests/DataPaneTestSupport.h"
#include "traceplot/tests/TraceplotTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using DataPaneTest::LoggingObject;
using DataPaneTest::RecordingDataPane;

namespace {

// Each test gets a fresh two-record file, its pane data source, a hidden parent window and an
// empty log. The panes are locals of the test bodies, so they and the objects they hold go before
// these members do. That order matters because every LoggingObject made by AddObject keeps a bare
// pointer to log, and the attached panes use parent's window.
struct DataPaneFixture : ::testing::Test
{
    ComRef<Host::DataFile> file = DataPaneTest::TwoRecordFile();
    ComRef<IPaneDataSource> source = file->CreatePaneDataSource();
    DataPaneTest::ControlParent parent;
    std::vector<std::string> log;

    // The downcast gives the tests the source's own counters, PixMapsMade and AttachedCount, which
    // the interface pointer used elsewhere is not asked for.
    Host::PaneDataSource* Source() const { return static_cast<Host::PaneDataSource*>(source.Get()); }
    // An object the pane holds alone.
    LoggingObject* AddObject(RecordingDataPane& pane, int id, int key)
    {
        // The returned pointer carries no reference of its own. It is good for as long as the pane
        // keeps the object, so tests read lastMap and pixMapsGiven through it while the pane
        // lives.
        auto* object = new LoggingObject(&log, id);
        IInteractiveObject* taken = object;
        EXPECT_EQ(pane.AddObjectTake(&taken, key, 0), S_OK);
        return object;
    }
};

// Builds the expected or the fed stream from 32-bit values in the machine's own byte order, four
// bytes each with nothing between them. {1, 99} therefore makes 8 bytes, which is what the unread
// byte counts in the preferences test are reckoned from.
std::string PaneStreamBytes(std::initializer_list<int32_t> values)
{
    std::string bytes;
    for (int32_t v : values)
        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    return bytes;
}

} // namespace

TEST_F(DataPaneFixture, AttachWindowMakesOneLaneAndTheControlsTheStyleAllows)
{
    // The style flags decide whether attaching makes the pane's scroll bar and zoom control. Both
    // are made for 0x80000000 and neither for the other two styles, so one expected number, 0 or
    // 1, serves for both counters.
    const struct
    {
        ULONG style;
        int controls;
    } cases[] = {{0x80000000u, 1}, {0x00080000u, 0}, {0x00800000u, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        // The log belongs to the fixture and outlives the pane of each round, so entries of the
        // round before would otherwise count against the exact comparison below.
        log.clear();
        RecordingDataPane pane(source.Get());
        pane.SetStyleFlags(c.style);
        // The object joins before there is a window or a lane. Attaching must then tell it once
        // that it is attached, and by that time it must know the pane's pixel map.
        LoggingObject* object = AddObject(pane, 1, 0);
        ASSERT_EQ(pane.GetLaneCount(), 0);
        ASSERT_EQ(pane.AttachWindow(parent.handle, parent.handle), S_OK);
        EXPECT_EQ(pane.GetLaneCount(), 1);
        EXPECT_EQ(pane.scrollBarsMade, c.controls);
        EXPECT_EQ(pane.zoomControlsMade, c.controls);
        EXPECT_EQ(pane.GetScrollBar() != nullptr, c.controls == 1);
        EXPECT_EQ(pane.GetTimeScale()->GetDrawerCount(), 1u) << "the time labels";
        EXPECT_NE(pane.GetLane(0)->GetControl(1), nullptr) << "the lane got its axis controls";
        EXPECT_EQ(object->lastMap, pane.GetPixMap());
        EXPECT_EQ(DataPaneTest::EntriesOf(log, "attached"), std::vector<std::string>{"attached:1"});
        log.clear();
        // A second attach keeps the one lane.
        pane.AttachWindow(parent.handle, parent.handle);
        EXPECT_EQ(pane.GetLaneCount(), 1);
        // Each round lets go of the shared parent window before its pane is destroyed and the next
        // pane attaches to the same handle.
        pane.DetachWindow();
    }
}

// Three calls on one pane, each starting from the state the last one left: a first source with the
// drawers kept, the same source with the drawers dropped, then no source. The attach counts of the
// source and the sink count of the file must follow each step.
TEST_F(DataPaneFixture, SetDataSourceAttachesThePaneAndHandsOrRemovesTheDrawers)
{
    RecordingDataPane pane;
    pane.SetLaneCount(1);
    LoggingObject* object = AddObject(pane, 1, 0);
    const auto drawer = DrevikDraw::MakeDrawer<TraceplotTest::TestDrawer>(1, 513);
    ASSERT_EQ(pane.AddDrawer(0, 0, drawer.Get()), S_OK);
    // Well past the end on purpose. The recording has 200 + 100 ticks, which at 10 ticks a pixel
    // is 20 + 10 = 30 pixels, so 250 comes back as 30.
    const LONGLONG edge = 250;

    // Bit 31 keeps the drawers and gives them the new map.
    ASSERT_EQ(pane.SetDataSource(0x80000000u, source.Get(), &edge), S_OK);
    ASSERT_NE(pane.GetPixMap(), nullptr);
    EXPECT_EQ(Source()->PixMapsMade(), 1u);
    EXPECT_EQ(Source()->AttachedCount(), 1u);
    EXPECT_EQ(file->SinkCount(), 1u) << "attached as the file's online sink";
    EXPECT_EQ(pane.GetRightEdge(), 30) << "the given edge, kept inside the 30 pixels of the recording";
    ASSERT_EQ(pane.GetLane(0)->GetDrawerCount(), 1u);
    EXPECT_EQ(drawer->GetPixMap(), pane.GetPixMap());
    EXPECT_EQ(object->lastMap, pane.GetPixMap());
    LONG sampled = 0;
    // With no sampling under way the call still succeeds in the COM sense: S_FALSE, with -1
    // written over the 0 that sampled began with.
    EXPECT_EQ(source->GetSampledRecord(&sampled), S_FALSE);
    EXPECT_EQ(sampled, -1);

    // Without it every drawer goes; the time scale makes its label drawer again.
    ASSERT_EQ(pane.SetDataSource(0, source.Get(), nullptr), S_OK);
    EXPECT_EQ(pane.GetLane(0)->GetDrawerCount(), 0u);
    EXPECT_EQ(pane.GetTimeScale()->GetDrawerCount(), 1u);
    EXPECT_EQ(Source()->AttachedCount(), 1u) << "detached, then attached again";
    EXPECT_EQ(file->SinkCount(), 1u);
    EXPECT_EQ(pane.GetRightEdge(), 0);

    // A null source: the old one lets the pane go, the view starts at 0, objects get the map.
    const int given = object->pixMapsGiven;
    // The edge of 250 is passed again but has nothing to be measured against without a source, so
    // the right edge ends at 0.
    ASSERT_EQ(pane.SetDataSource(0x80000000u, nullptr, &edge), S_OK);
    EXPECT_EQ(Source()->AttachedCount(), 0u);
    EXPECT_EQ(file->SinkCount(), 0u);
    EXPECT_EQ(pane.GetDataSource(), nullptr);
    EXPECT_EQ(pane.GetRightEdge(), 0);
    EXPECT_EQ(object->pixMapsGiven, given + 1);
    EXPECT_EQ(object->lastMap, pane.GetPixMap());
}

// The file already holds records 0 and 1, so the one begun here is number 2. The source reports it
// while it is being sampled and goes back to S_FALSE once sampling has ended. The pane has no
// window and gains no lane from any of this.
TEST_F(DataPaneFixture, TheSourceNamesTheRecordBeingSampledToItsPanes)
{
    RecordingDataPane pane(source.Get());
    file->BeginSampling();
    file->BeginRecord(0.001, 20.0);
    LONG sampled = -1;
    EXPECT_EQ(source->GetSampledRecord(&sampled), S_OK);
    EXPECT_EQ(sampled, 2);
    file->AppendSamples({{0.1f, 0.2f}});
    file->EndRecord();
    file->EndSampling();
    EXPECT_EQ(source->GetSampledRecord(&sampled), S_FALSE);
    EXPECT_EQ(pane.GetLaneCount(), 0);
}

// Inside a border of one pixel the width runs from 1 to 299. The band of 20 puts the time scale at
// 179 to 199, leaving 178 pixels above it. Two gaps of 2, one below each lane, take 4, and the
// remaining 174 give each lane 87: 1 to 88 and 90 to 177.
TEST_F(DataPaneFixture, TwoLanesShareTheHeightAboveTheTimeScale)
{
    RecordingDataPane pane;
    ASSERT_EQ(pane.SetLaneCount(2), S_OK);
    pane.GetTimeScale()->SetBandHeight(20);
    pane.SetSize(OWL::TSize(300, 200));
    EXPECT_EQ(pane.GetLane(0)->GetRect(), OWL::TRect(1, 1, 299, 88));
    EXPECT_EQ(pane.GetLane(1)->GetRect(), OWL::TRect(1, 90, 299, 177));
    EXPECT_EQ(pane.GetTimeScale()->GetRect(), OWL::TRect(1, 179, 299, 199));
    EXPECT_EQ(pane.GetDataAreaHeight(), 178);

    // Right and bottom edges are outside, as usual for rectangles: y 87 is still lane 0 though its
    // rectangle ends at 88, and x 299 hits nothing. The gaps at 89 and 178 belong to no lane,
    // which is a different answer from the -1 that stands for the time scale.
    const struct
    {
        POINT point;
        int lane;
    } hits[] = {
        {{0, 50}, DrevikDraw::kPaneNoLane},
        {{299, 50}, DrevikDraw::kPaneNoLane},
        {{150, -1}, DrevikDraw::kPaneNoLane},
        {{150, 200}, DrevikDraw::kPaneNoLane},
        {{150, 1}, 0},
        {{150, 87}, 0},
        {{150, 89}, DrevikDraw::kPaneNoLane},
        {{150, 90}, 1},
        {{150, 176}, 1},
        {{150, 178}, DrevikDraw::kPaneNoLane},
        {{150, 179}, -1},
        {{1, 198}, -1},
    };
    for (const auto& hit : hits) {
        SCOPED_TRACE(testing::Message() << hit.point.x << ", " << hit.point.y);
        EXPECT_EQ(pane.HitTestLane(hit.point), hit.lane);
    }
}

// The caller's tops and heights replace the even split. Lane 0 takes its 5 + 50 = 55 as given, but
// the last lane's height of 10 is overruled: it runs from 60 down to 177 instead of 70. The time
// scale then starts at 178, one pixel higher than in the even layout.
TEST_F(DataPaneFixture, ExplicitLaneRectanglesEndTheLastLaneAboveTheTimeScale)
{
    RecordingDataPane pane;
    pane.SetLaneCount(2);
    AddObject(pane, 1, 0);
    pane.GetTimeScale()->SetBandHeight(20);
    pane.SetSize(OWL::TSize(300, 200));
    // Adding the object and sizing the pane may already have logged entries. Clearing here leaves
    // only those that SetLaneRects causes, one for each lane in order.
    log.clear();
    AssignableArrayInit<int, 1> tops, heights;
    tops.Append(5);
    tops.Append(60);
    heights.Append(50);
    heights.Append(10);
    ASSERT_EQ(pane.SetLaneRects(tops, heights, 0), S_OK);
    EXPECT_EQ(pane.GetLane(0)->GetRect(), OWL::TRect(1, 5, 299, 55));
    EXPECT_EQ(pane.GetLane(1)->GetRect(), OWL::TRect(1, 60, 299, 177)) << "the last lane reaches the reserve";
    EXPECT_EQ(pane.GetTimeScale()->GetRect(), OWL::TRect(1, 178, 299, 199));
    EXPECT_EQ(DataPaneTest::EntriesOf(log, "rect"), (std::vector<std::string>{"rect:1/0", "rect:1/1"}));
    // One reference is the test's and one the pane's, so the arrays are not copied and later
    // changes to them need care.
    EXPECT_EQ(tops.GetReferences(), 2) << "the pane shares the arrays";
    // Layouts from now on keep the given rectangles.
    pane.SetSize(OWL::TSize(300, 200));
    EXPECT_EQ(pane.GetLane(0)->GetRect(), OWL::TRect(1, 5, 299, 55));
}

// Growing sends the object a single count and no word for each new lane. Shrinking from 4 to 2
// names the lanes removed, highest first (3, then 2), and sends the new count last, so the numbers
// of the lanes that stay are valid throughout.
TEST_F(DataPaneFixture, SetLaneCountRemovesFromTheEndAndTellsTheObjects)
{
    RecordingDataPane pane;
    AddObject(pane, 1, 0);
    ASSERT_EQ(pane.SetLaneCount(4), S_OK);
    EXPECT_EQ(pane.GetLaneCount(), 4);
    // A bare pointer kept for comparison: lane 1 must be the same object after the shrink, not one
    // made anew in its place.
    DrevikDraw::ChannelPane* kept = pane.GetLane(1);
    EXPECT_EQ(log, std::vector<std::string>{"count:1/4"});
    log.clear();
    ASSERT_EQ(pane.SetLaneCount(4), S_OK);
    EXPECT_TRUE(log.empty()) << "the same count does nothing";
    ASSERT_EQ(pane.SetLaneCount(2), S_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"removed:1/3", "removed:1/2", "count:1/2"}));
    EXPECT_EQ(pane.GetLane(1), kept);
    // All eight top bits must be pending after a change of the lane count. The lower bits are
    // masked off, so the test says nothing about them.
    EXPECT_EQ(pane.GetPendingUpdates() & 0xFF000000u, 0xFF000000u);
    EXPECT_EQ(pane.SetLaneCount(-1), E_INVALIDARG);
}

// Lane -1 means the time scale, the same number that HitTestLane answers for it. With two lanes
// the valid range is -1 to 1, so both 2 and -2 are refused.
TEST_F(DataPaneFixture, AddDrawerReachesTheTimeScaleOrALaneAndNothingBeyond)
{
    RecordingDataPane pane(source.Get());
    pane.SetLaneCount(2);
    // The pane holds one reference of its time scale and of each lane, and no other is held.
    for (DrevikDraw::ChildPaneBase* child : {static_cast<DrevikDraw::ChildPaneBase*>(pane.GetTimeScale()),
                                             static_cast<DrevikDraw::ChildPaneBase*>(pane.GetLane(0)),
                                             static_cast<DrevikDraw::ChildPaneBase*>(pane.GetLane(1))}) {
        // AddRef returns the count after adding, so 2 here means exactly one holder before the
        // call. The Release that follows puts the count back and must stay paired with it.
        EXPECT_EQ(child->AddRef(), 2u);
        child->Release();
    }
    // The time scale has drawers of its own, so the test compares with the count before the call
    // instead of with a fixed number.
    const size_t labels = pane.GetTimeScale()->GetDrawerCount();
    ComRef<TraceplotTest::TestDrawer> onScale(DrevikDraw::MakeDrawer<TraceplotTest::TestDrawer>(1, 1));
    ASSERT_EQ(pane.AddDrawer(-1, 1, onScale.Get()), S_OK);
    EXPECT_EQ(pane.GetTimeScale()->GetDrawerCount(), labels + 1);
    EXPECT_EQ(onScale->GetPixMap(), pane.GetPixMap());

    ComRef<TraceplotTest::TestDrawer> beyond(DrevikDraw::MakeDrawer<TraceplotTest::TestDrawer>(2, 513));
    EXPECT_EQ(pane.AddDrawer(2, 513, beyond.Get()), E_INVALIDARG);
    EXPECT_EQ(pane.AddDrawer(-2, 513, beyond.Get()), E_INVALIDARG);
    EXPECT_EQ(pane.GetLane(0)->GetDrawerCount() + pane.GetLane(1)->GetDrawerCount(), 0u);
    // A refused drawer must be left untouched, without a pixel map. The same drawer can then be
    // added to lane 1 below.
    EXPECT_EQ(beyond->GetPixMap(), nullptr);

    ASSERT_EQ(pane.AddDrawer(1, 513, beyond.Get()), S_OK);
    EXPECT_EQ(pane.GetLane(1)->GetDrawerCount(), 1u);
    EXPECT_EQ(pane.GetPendingUpdates() & 0xFF000000u, 0xFF000000u);
}

TEST_F(DataPaneFixture, PreferencesAreVersionedAndHoldTheObjectsThenTheLanes)
{
    RecordingDataPane pane;
    pane.SetLaneCount(2);
    // The objects are added in the wrong order for their keys: id 2 with key 5 comes first, then
    // id 1 with key 0. The saved stream must still hold id 1 before id 2, so the key decides the
    // order and not the order of adding.
    AddObject(pane, 2, 5);
    AddObject(pane, 1, 0);
    std::stringbuf saved;
    {
        // The output stream ends with this block, before saved is read, so the comparison does not
        // depend on when it passes on its bytes.
        KVT::BinOStream out(&saved);
        ASSERT_EQ(pane.SavePreferences(&out), S_OK);
    }
    // Version 2, then the number of objects, then one marker for each object, made of 0x0B0B0000
    // plus its id, and last the two values for the two lanes.
    EXPECT_EQ(saved.str(), PaneStreamBytes({2, 2, 0x0B0B0001, 0x0B0B0002, 3, 3}));

    // Version 1 is accepted but nothing after it is read: 4 of 8 bytes stay. Version 3 throws
    // right after the version, with 8 of 12 left. A count of 3 against the pane's two objects
    // throws after the count, with 4 left. The pane's own stream is read to its end.
    const struct
    {
        std::string stream;
        HRESULT thrown;
        size_t left;
    } cases[] = {
        {PaneStreamBytes({1, 99}), S_OK, 4},
        {PaneStreamBytes({3, 2, 0x0B0B0001}), static_cast<HRESULT>(0xA0048205), 8},
        {PaneStreamBytes({2, 3, 0x0B0B0001}), static_cast<HRESULT>(0xA0048205), 4},
        {saved.str(), S_OK, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stream.size());
        log.clear();
        std::stringbuf buffer(c.stream);
        KVT::BinIStream in(&buffer);
        HRESULT thrown = S_OK;
        // Unfit data is reported by an exception and not by the returned HRESULT. Each case
        // therefore catches it and compares its code, and thrown stays S_OK when nothing is
        // thrown.
        try {
            EXPECT_EQ(pane.LoadPreferences(&in), S_OK);
        } catch (const XKVT& error) {
            thrown = error.GetCode();
        }
        EXPECT_EQ(thrown, c.thrown);
        EXPECT_EQ(buffer.in_avail(), static_cast<std::streamsize>(c.left));
        if (c.left == 0)
            EXPECT_EQ(log, (std::vector<std::string>{"load:1/1", "load:2/2"}));
        else
            EXPECT_TRUE(DataPaneTest::EntriesOf(log, "load").empty()) << "nothing read before the check";
    }
}

// The bounds cover the whole area of 400 by 300, and the pane takes the axis columns and the
// control row out of it before moving its window. The column widths are asked from the pane
// instead of being written down, as only their effect on the window matters here.
TEST_F(DataPaneFixture, BoundsPlaceTheWindowBetweenTheAxisColumnsAndTheControlsBelowIt)
{
    RecordingDataPane pane(source.Get());
    pane.SetBounds(OWL::TRect(10, 20, 410, 320));
    EXPECT_TRUE(pane.moves.empty()) << "nothing to place without lanes";
    ASSERT_EQ(pane.AttachWindow(parent.handle, parent.handle), S_OK);
    pane.SetBounds(OWL::TRect(10, 20, 410, 320));
    const int left = pane.GetLeftAxisWidth(), right = pane.GetRightAxisWidth();
    ASSERT_GT(left, 0);
    ASSERT_GT(right, 0);
    // One move in all: the bounds set before there were lanes and the attaching itself placed
    // nothing.
    ASSERT_EQ(pane.moves.size(), 1u);
    EXPECT_EQ(pane.moves[0].left, 10 + left);
    EXPECT_EQ(pane.moves[0].top, 20);
    EXPECT_EQ(pane.moves[0].right - pane.moves[0].left, 400 - left - right);
    EXPECT_EQ(pane.moves[0].bottom, 320 - 18) << "the zoom control's row below";

    // A wider minimum column narrows the window but does not move it.
    pane.SetMinAxisWidths(left + 30, 0);
    pane.SetBounds(OWL::TRect(10, 20, 410, 320));
    EXPECT_EQ(pane.moves[1].left, 10 + left);
    // With the minimum of left + 30 the room lost is 30 more than before, and all of it comes off
    // the width, since the left side stays at 10 + left.
    EXPECT_EQ(pane.moves[1].right - pane.moves[1].left, 400 - left - 30 - right);

    // The controls sit just below a window of 300 by 150, from 151 to 169, which is the zoom
    // control's height of 18. That control takes its 60 pixels at the right, 239 to 299, and the
    // scroll bar fills the rest from 1 to 239.
    pane.SetSize(OWL::TSize(300, 150));
    // The casts hold because RecordingPaneT makes these two types whenever the pane asks for its
    // controls.
    auto* bar = static_cast<DataPaneTest::FakeScrollBar*>(pane.GetScrollBar());
    auto* zoom = static_cast<DataPaneTest::FakeZoomControl*>(pane.GetZoomControl());
    ASSERT_FALSE(bar->bounds.empty());
    EXPECT_EQ(bar->bounds.back(), OWL::TRect(1, 151, 1 + 298 - 60, 169));
    EXPECT_EQ(zoom->bounds.back(), OWL::TRect(239, 151, 299, 169));
}

// One call must reach three places: the pane's background, the setting kept for each lane, and the
// interactive objects, which are told once. The lane setting is asked by a drawer channel, and
// with two lanes the channel made from 2 is out of range.
TEST_F(DataPaneFixture, DisplaySettingsGiveTheBackgroundAndEachLanesSetting)
{
    RecordingDataPane pane(source.Get());
    pane.SetLaneCount(2);
    AddObject(pane, 1, 0);
    auto settings = ComRef<TraceplotTest::FakeDisplaySettings>::Adopt(new TraceplotTest::FakeDisplaySettings);
    settings->traceColour = RGB(0, 0, 0);
    settings->traceStyle = 3;
    ASSERT_EQ(pane.ApplyDisplaySettings(settings.Get(), nullptr, -1), S_OK);
    EXPECT_EQ(pane.GetBackgroundColour(), RGB(0, 0, 0));
    int value = 0;
    EXPECT_EQ(pane.GetLaneSetting(MakeDrawerChannel(1, 0), &value), S_OK);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(pane.GetLaneSetting(MakeDrawerChannel(2, 0), &value), E_INVALIDARG);
    // The question is searched for in the list, so other questions and their order are left open.
    EXPECT_NE(std::find(settings->asked.begin(), settings->asked.end(), "value 1 1"), settings->asked.end());
    EXPECT_EQ(DataPaneTest::EntriesOf(log, "settings"), std::vector<std::string>{"settings:1"});
}

// A lane whose range is pending gets the range of raw values from -32000 to 32000, turned into
// axis units with the channel's scale. The scale is read from the file, so the expected numbers
// follow the test recording.
TEST_F(DataPaneFixture, AutoScaleGivesAPendingLaneTheChannelsFullRawRange)
{
    RecordingDataPane pane(source.Get());
    ASSERT_EQ(pane.AttachWindow(parent.handle, parent.handle), S_OK);
    DrevikDraw::ChannelPane* lane = pane.GetLane(0);
    lane->SetAxisChannels(MakeDrawerChannel(0, 0), kDrawerNoChannel);
    ComRef<IHostRecordData> data;
    file->QueryInterface(IID_IHostRecordData, data.OutVoid());
    double factor = 0, offset = 0;
    ASSERT_EQ(data->GetChannelScale(0x2000, 1, 0, &factor, &offset), S_OK);

    // Attaching made only lane 0, and the file has only records 0 and 1. Both calls answer false
    // before any range is set pending.
    EXPECT_FALSE(pane.AutoScaleLane(data.Get(), 0, 1)) << "no such lane";
    EXPECT_FALSE(pane.AutoScaleLane(data.Get(), 7, 0)) << "no such record";
    // Both pending bits are set to show that only the scaled axis loses its own: 0x3 becomes 0x2.
    lane->SetPendingRanges(0x3);
    lane->SetAxisUnitPrefix(1, 7);
    ASSERT_TRUE(pane.AutoScaleLane(data.Get(), 1, 0));
    double range[2] = {};
    lane->GetControl(1)->GetRange(range);
    EXPECT_DOUBLE_EQ(range[0], (offset + 32000) * factor * 1000);
    EXPECT_DOUBLE_EQ(range[1], (offset - 32000) * factor * 1000);
    EXPECT_EQ(lane->GetPendingRanges(), 0x2u) << "axis 1's range is no longer pending";

    // A lane that does not scale by itself is left as it is.
    lane->SetPendingRanges(0x1);
    lane->SetAxisOptions(0);
    // True does not mean that the axis was scaled. With its options cleared the lane is skipped,
    // the call still succeeds, and the pending bit stays for later.
    EXPECT_TRUE(pane.AutoScaleLane(data.Get(), 1, 0));
    EXPECT_EQ(lane->GetPendingRanges(), 0x1u);
}

namespace {

// A pixel map that logs what the pane's online sink hands it.
class OnlineLogPixMap : public Host::RecordPixMap
{
public:
    OnlineLogPixMap(IUnknown* source, std::vector<std::string>* log) : RecordPixMap(source), mLog(log) {}

    HRESULT STDMETHODCALLTYPE OnSamplingStarted(LONG, LONG, LONG) override { return Note("started"); }
    HRESULT STDMETHODCALLTYPE OnRecordStarted(LONG record, double, LONGLONG position, LONGLONG, LONG,
                                              LONG continues) override
    {
        // A position holds the record number in its upper 32 bits and the tick in the lower, so
        // the shift leaves the record: a start in record 2 logs "at 2".
        return Note("record " + std::to_string(record) + " at " + std::to_string(position >> 32) + " " +
                    std::to_string(continues));
    }
    HRESULT STDMETHODCALLTYPE OnDataAdded(LONG, LONG count, LONGLONG* extent) override
    {
        *extent = 0;
        return Note("added " + std::to_string(count));
    }
    HRESULT STDMETHODCALLTYPE OnRecordEnded(LONG record, LONG ticks, LONG) override
    {
        return Note("ended " + std::to_string(record) + " " + std::to_string(ticks));
    }
    HRESULT STDMETHODCALLTYPE OnSamplingStopped(short flag, LONG, LONG) override
    {
        return Note("stopped " + std::to_string(flag));
    }

private:
    HRESULT Note(const std::string& what)
    {
        mLog->push_back(what);
        return S_OK;
    }
    std::vector<std::string>* mLog;
};

} // namespace

TEST_F(DataPaneFixture, TheAttachedPaneHandsTheFilesSamplingToItsPixelMap)
{
    // The stand-in's pane source, with a logging pixel map.
    auto logging = ComRef<DataPaneTest::MapSource>::Adopt(new DataPaneTest::MapSource(
        file.Get(), [this](IUnknown* data) { return new OnlineLogPixMap(data, &log); }));
    // The constructor attaches the pane. The map comes from the test, but MapSource passes the
    // attaching on to the file's own source, which is how the file's sampling calls find this
    // pane.
    RecordingDataPane pane(logging.Get());
    file->BeginSampling();
    file->BeginRecord(0.001, 20.0, true);
    file->AppendSamples({{0.1f, 0.2f, 0.3f}});
    file->EndRecord();
    file->EndSampling();
    EXPECT_EQ(log,
              (std::vector<std::string>{"started", "record 2 at 2 -1", "added 3", "ended 2 3", "stopped 0"}));
    EXPECT_FALSE(pane.IsSampling()) << "drawing the new data comes with the pane's drawing";

    // Let go, the pane hears nothing more.
    ASSERT_EQ(pane.SetDataSource(0, nullptr, nullptr), S_OK);
    log.clear();
    file->BeginSampling();
    file->EndSampling();
    EXPECT_TRUE(log.empty());
}

// A width of 22 leaves 20 pixels inside the border. With the right edge at 25 the view starts at
// pixel 5, which is tick 50 of record 0. Record 1 begins at pixel 20, so pixel 25 is 5 pixels into
// it, again tick 50.
TEST_F(DataPaneFixture, TheVisiblePositionsRunFromTheLeftEdgeToTheRightEdge)
{
    RecordingDataPane pane;
    LONGLONG first = 0, last = 0;
    EXPECT_EQ(pane.GetVisiblePositionRange(0, &first, &last), E_POINTER) << "no pixel map";
    // Records of 20 and 10 pixels at 10 ticks a pixel; 20 pixels in view.
    pane.SetSize(OWL::TSize(22, 50));
    const LONGLONG edge = 25;
    ASSERT_EQ(pane.SetDataSource(0x80000000u, source.Get(), &edge), S_OK);
    ASSERT_EQ(pane.GetVisiblePositionRange(0, &first, &last), S_OK);
    EXPECT_EQ(first, 50) << "record 0, tick 50";
    EXPECT_EQ(last, (1LL << 32) | 50) << "record 1, tick 50";

    // At the end of the recording the right edge lies past its last pixel: the data in view
    // still ends with the last tick; a view wider than the recording starts at its start.
    struct Case
    {
        int width;
        LONGLONG first;
    } const atEnd[] = {{22, 100}, {42, 0}};
    // With the edge at 30, a view of 20 pixels starts at pixel 10, tick 100. A view of 40 would
    // start at -10 and is held at 0. Pixel 30 would be tick 100 of record 1, which has only 0 to
    // 99, so the range ends at 99.
    for (const Case& c : atEnd) {
        SCOPED_TRACE(c.width);
        pane.SetSize(OWL::TSize(c.width, 50));
        const LONGLONG end = 30;
        ASSERT_EQ(pane.SetDataSource(0x80000000u, source.Get(), &end), S_OK);
        ASSERT_EQ(pane.GetRightEdge(), 30);
        ASSERT_EQ(pane.GetVisiblePositionRange(0, &first, &last), S_OK);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, (1LL << 32) | 99) << "record 1, its last tick";
    }

    // The border uses up both pixels. An empty view is an answer of its own, S_FALSE, unlike the
    // E_POINTER given when there is no pixel map.
    pane.SetSize(OWL::TSize(2, 50)); // nothing in view
    EXPECT_EQ(pane.GetVisiblePositionRange(0, &first, &last), S_FALSE);
}
