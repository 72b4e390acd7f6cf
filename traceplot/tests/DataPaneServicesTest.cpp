// What a data pane answers its drawers and the settings dialog: data rectangles, colours on a
// black background, lane 0's data extent and range in the units of its prefix, the axis
// ranges while the host samples, and the event of a changed axis.
#include "host/com/ComObject.h"
#include "hostclient/TypeIdClass.h"
#include "hostclient/TypeIds.h"
#include "traceplot/tests/DataPaneTestSupport.h"
#include "traceplot/tests/TraceplotTestSupport.h"

#include <gtest/gtest.h>

using DataPaneTest::RecordingDataPane;

namespace {

// A drawer that logs the records it is asked units for.
class UnitsLogDrawer : public TraceplotTest::TestDrawer
{
public:
    // The vector is borrowed, so it has to be alive whenever this drawer is asked for units.
    explicit UnitsLogDrawer(std::vector<LONG>* records) : TestDrawer(1, 513), mRecords(records) {}

    // Forwards to GetUnits, so a request lands in the log exactly once whichever of the two calls
    // the pane uses. The three doubles are left unwritten.
    HRESULT STDMETHODCALLTYPE GetUnitsEx(int axis, LONG record, IAutoKVTString** text, short* flag, double*,
                                         double*, double*) override
    {
        return GetUnits(axis, record, text, flag);
    }
    HRESULT STDMETHODCALLTYPE GetUnits(int axis, LONG record, IAutoKVTString** text, short* flag) override
    {
        // Requests for other axes are answered but not logged, so the expected lists hold the
        // records of axis 1 alone.
        if (axis == 1)
            mRecords->push_back(record);
        // Both outputs are optional. The string is handed over with a reference that the caller
        // must release.
        if (text)
            *text = KVT::String(L"V").GetInterfaceAddRef();
        if (flag)
            *flag = -1;
        return S_OK;
    }

private:
    std::vector<LONG>* mRecords;
};

// Keeps every notification with its id, in order of arrival, so a test can check the events after
// the call that raised them has returned.
class AxisEventObserver : public Host::ComObject<IObserver>
{
public:
    std::vector<std::pair<unsigned long, DrevikDraw::AxisChangedEvent>> events;

    HRESULT STDMETHODCALLTYPE RegisterWith(ISubject*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnNotify(ISubject*, unsigned long id, ULONG_PTR, void* payload) override
    {
        // The payload is cast without a look at the id, so attach this observer only while axis
        // changes are the only events raised. The event is copied because the pointer need not
        // outlive the notification.
        events.emplace_back(id, *static_cast<DrevikDraw::AxisChangedEvent*>(payload));
        return S_OK;
    }
};

// Each test starts with a pane that has no lanes and no window. Members are destroyed in reverse
// order, so the pane goes before the parent window, the source and the file it was built on; keep
// it declared last.
struct DataPaneServicesFixture : ::testing::Test
{
    ComRef<Host::DataFile> file = DataPaneTest::TwoRecordFile();
    ComRef<IPaneDataSource> source = file->CreatePaneDataSource();
    DataPaneTest::ControlParent parent;
    RecordingDataPane pane{source.Get()};

    // Needs lane 0 with its axis controls, so call it only after AttachWindow. A lane added by
    // SetLaneCount alone has no control yet.
    IDragScale* Lane0Control(int axis) { return pane.GetLane(0)->GetControl(axis); }
    // The pair keeps the control's own order, which in these tests is the top value first, such as
    // 2 and -2.
    std::pair<double, double> RangeOf(IDragScale* control)
    {
        double range[2] = {};
        control->GetRange(range);
        return {range[0], range[1]};
    }
};

} // namespace

TEST_F(DataPaneServicesFixture, DataRectOfAllLanesNeedsALaneTallerThanTwelvePixels)
{
    pane.SetLaneCount(3);
    pane.GetTimeScale()->SetBandHeight(20);
    pane.SetSize(OWL::TSize(100, 60)); // lanes of (60 - 6 - 22) / 3 = 10.7 pixels
    RECT rect{};
    EXPECT_EQ(pane.GetDataRect(-1, &rect), E_FAIL);
    EXPECT_EQ(pane.GetDataRect(1, &rect), S_OK);
    // A single lane is answered with the full pane height, 0 to 60, and the width less one pixel
    // at each side. Its own height does not matter here, unlike for -1.
    EXPECT_EQ(OWL::TRect(rect), OWL::TRect(1, 0, 99, 60));
    EXPECT_EQ(pane.GetDataRect(3, &rect), E_INVALIDARG);

    pane.SetLaneCount(2); // 13 pixels each
    pane.SetSize(OWL::TSize(100, 60));
    ASSERT_GT(pane.GetLane(1)->GetRect().Height(), 12);
    EXPECT_EQ(pane.GetDataRect(-1, &rect), S_OK);
    // For -1 the rectangle ends at the bottom of the last lane, so the time scale below it is left
    // out.
    EXPECT_EQ(OWL::TRect(rect), OWL::TRect(1, 0, 99, pane.GetLane(1)->GetRect().bottom));
}

TEST_F(DataPaneServicesFixture, ColoursAreSwappedForContrastOnBlackOnly)
{
    // Only pure black as background changes a colour: black and white trade places and red is
    // lightened to 255, 85, 85. A background of 10, 10, 10 already leaves colours as they are.
    const struct
    {
        COLORREF background, colour, adjusted;
    } cases[] = {
        {RGB(0, 0, 0), RGB(0, 0, 0), RGB(255, 255, 255)},
        {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0)},
        {RGB(0, 0, 0), RGB(255, 0, 0), RGB(255, 85, 85)},
        {RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0)},
        {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)},
        {RGB(10, 10, 10), RGB(0, 0, 0), RGB(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.background << " " << c.colour);
        pane.SetBackground(c.background);
        COLORREF adjusted = 0;
        EXPECT_EQ(pane.AdjustColour(c.colour, &adjusted), S_OK);
        EXPECT_EQ(adjusted, c.adjusted);
    }
    // A print pane shows a black background as white.
    pane.SetBackground(RGB(0, 0, 0));
    pane.SetStyleFlags(0x00800000u);
    COLORREF background = 0;
    pane.GetBackground(&background);
    EXPECT_EQ(background, RGB(255, 255, 255));
    short print = 0;
    // The answer comes twice, as S_OK or S_FALSE and through the optional short, where -1 is the
    // COM value for true. Callers may pass null and use the result alone.
    EXPECT_EQ(pane.IsPrintStyle(0, nullptr), S_OK);
    EXPECT_EQ(pane.IsPrintStyle(0, &print), S_OK);
    EXPECT_EQ(print, -1);
    pane.SetStyleFlags(0);
    EXPECT_EQ(pane.IsPrintStyle(0, nullptr), S_FALSE);
}

TEST_F(DataPaneServicesFixture, DataExtentIsShownInTheUnitsOfLaneZerosPrefix)
{
    double bottom = 0, top = 0;
    EXPECT_EQ(pane.GetDataExtent(1, &bottom, &top), E_FAIL) << "no lane";
    pane.SetLaneCount(1);
    EXPECT_EQ(pane.GetDataExtent(1, &bottom, &top), E_FAIL) << "a lane without its axis control";
    // Drops the lane that has no control, so that attaching the window supplies lane 0 complete
    // with its controls.
    pane.SetLaneCount(0);
    ASSERT_EQ(pane.AttachWindow(parent.handle, parent.handle), S_OK);
    const double range[2] = {3.0, -1.5};
    ASSERT_EQ(Lane0Control(1)->SetAutoScaleRange(range), S_OK); // what the control says of its data
    // The extent is divided by the prefix's factor: index 7 turns 3.0 into 0.003, while index 10
    // turns it into 3000000. Indices 1, 8 and 15 leave it unscaled.
    const struct
    {
        int index;
        double divisor;
    } cases[] = {{7, 1000.0}, {1, 1.0}, {8, 1.0}, {15, 1.0}, {6, 1e6}, {10, 1e-6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        ASSERT_EQ(pane.GetLane(0)->SetAxisUnitPrefix(1, c.index), S_OK);
        ASSERT_EQ(pane.GetDataExtent(1, &bottom, &top), S_OK);
        EXPECT_DOUBLE_EQ(top, 3.0 / c.divisor);
        EXPECT_DOUBLE_EQ(bottom, -1.5 / c.divisor);
    }
}

TEST_F(DataPaneServicesFixture, EmptyRangesAndPanesWithoutLanesLeaveTheControlAlone)
{
    const double range[2] = {2.0, -2.0};
    EXPECT_EQ(pane.SetAxisRange(1, range), E_FAIL) << "no lane";
    EXPECT_EQ(pane.SetAxisUnitPrefix(1, 7), E_FAIL);
    EXPECT_EQ(pane.SetAxisScaleOption(1, 1, 0), E_FAIL);

    ASSERT_EQ(pane.AttachWindow(parent.handle, parent.handle), S_OK);
    ASSERT_EQ(pane.SetAxisRange(1, range), S_OK);
    EXPECT_EQ(RangeOf(Lane0Control(1)), std::make_pair(2.0, -2.0));
    // A range whose ends are equal is refused, and the control must still hold 2 and -2
    // afterwards.
    const double empty[2] = {0.5, 0.5};
    EXPECT_EQ(pane.SetAxisRange(1, empty), E_FAIL);
    EXPECT_EQ(RangeOf(Lane0Control(1)), std::make_pair(2.0, -2.0));
    EXPECT_EQ(pane.SetAxisScaleOption(3, 1, 0), E_FAIL);

    // With a prefix the range comes in the prefix's units.
    ASSERT_EQ(pane.SetAxisUnitPrefix(1, 7), S_OK);
    // The reverse of GetDataExtent: the values are multiplied by the prefix's factor on the way
    // in, so 5 with index 7 reaches the control as 5 * 1000 = 5000.
    const double milli[2] = {5.0, -5.0};
    ASSERT_EQ(pane.SetAxisRange(1, milli), S_OK);
    EXPECT_EQ(RangeOf(Lane0Control(1)), std::make_pair(5000.0, -5000.0));
}

TEST_F(DataPaneServicesFixture, WhileSamplingWithoutRangesEveryLaneGetsTheRangeNone)
{
    pane.SetLaneCount(2);
    std::vector<LONG> records;
    // Both drawers write to the same vector, so a refresh that asks each lane once leaves two
    // entries.
    for (int lane = 0; lane < 2; ++lane)
        ASSERT_EQ(pane.AddDrawer(lane, 513, DrevikDraw::MakeDrawer<UnitsLogDrawer>(&records).Get()), S_OK);
    pane.SetSize(OWL::TSize(300, 100));
    const LONGLONG edge = 40; // both records in view
    ASSERT_EQ(pane.SetDataSource(0x80000000u, source.Get(), &edge), S_OK);

    // Setting up the pane may already have asked for units. Clearing the log before each refresh
    // leaves just the requests of that refresh.
    records.clear();
    pane.RefreshAxisRanges();
    EXPECT_EQ(records, (std::vector<LONG>{0, 0})) << "each lane's first record with units";

    pane.SetSampling(true);
    // With this flag set during sampling, the lanes are asked with 0x7FFFFFFE in place of a record
    // number.
    pane.SetStyleFlags(0x40000000u);
    records.clear();
    pane.RefreshAxisRanges();
    EXPECT_EQ(records, (std::vector<LONG>{0x7FFFFFFE, 0x7FFFFFFE}));

    // Sampling stays on and only the flag is cleared, so the return to record 0 is due to the flag
    // and not to the end of sampling.
    pane.SetStyleFlags(0);
    records.clear();
    pane.RefreshAxisRanges();
    EXPECT_EQ(records, (std::vector<LONG>{0, 0})) << "lanes that found units keep their records";
}

TEST_F(DataPaneServicesFixture, AChangedAxisIsTheDocumentEventFortySix)
{
    pane.SetLaneCount(3);
    auto observer = ComRef<AxisEventObserver>::Adopt(new AxisEventObserver);
    ASSERT_EQ(static_cast<ISubject*>(&pane)->Attach(observer.Get()), S_OK);
    pane.NotifyAxisChanged(2, 1, 17, nullptr);
    // Detached before the checks, so the count below covers the single NotifyAxisChanged call.
    static_cast<ISubject*>(&pane)->Detach(observer.Get());
    ASSERT_EQ(observer->events.size(), 1u);
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    EXPECT_EQ(observer->events[0].first, (TypeIdClass<&kHostDocEventGUID, 46>::GetTypeId()));
    EXPECT_EQ(observer->events[0].second.channel, 2);
    EXPECT_EQ(observer->events[0].second.axis, 1);
    EXPECT_EQ(observer->events[0].second.value, 17);
}

TEST_F(DataPaneServicesFixture, LayerServicesRefuseLanesOutOfRange)
{
    pane.SetLaneCount(1);
    const RECT clip{0, 0, 10, 10};
    // With one lane, index 0 is the last valid one and 1 the first refused. The layer calls take
    // the lane as their second argument, GetLaneChannel and GetLaneAxisMode as their first.
    EXPECT_EQ(pane.SetLayerClip(0, 0, 513, &clip), S_OK);
    EXPECT_EQ(pane.SetLayerClip(0, 1, 513, &clip), E_INVALIDARG);
    EXPECT_EQ(pane.SetLayerValue(0, 0, 513, 128), S_OK);
    // The value set under 513 arrives as the alpha of the lane's layer 2.
    EXPECT_EQ(pane.GetLane(0)->GetLayer(2).alpha, 128);
    EXPECT_EQ(pane.SetLayerValue(0, 4, 513, 128), E_INVALIDARG);
    LONGLONG key = 0;
    EXPECT_EQ(pane.GetLaneChannel(1, 0, &key), E_INVALIDARG);
    int mode = 0;
    EXPECT_EQ(pane.GetLaneAxisMode(1, &mode), E_INVALIDARG);
    double mm = 0;
    pane.BeginPrint(reinterpret_cast<void*>(1), 0, 0);
    EXPECT_EQ(pane.GetPixelsPerMmY(0, nullptr, &mm), S_OK);
    EXPECT_DOUBLE_EQ(mm, 3.7795276158179276) << "also while printing";
    pane.EndPrint();
}
