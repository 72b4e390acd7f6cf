// The channel pane's value axes: units found in the records, SI prefixes, ranges, scale
// changes handed to the drawers, axis commands, its stored version and its copies.
#include "base/BinIStream.h"
#include "base/BinOStream.h"
#include "host/dragscale/DragScaleControl.h"
#include "hostclient/TypeIdClass.h"
#include "hostclient/TypeIds.h"
#include "traceplot/ChannelPane.h"
#include "traceplot/tests/TraceplotTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using DrevikDraw::ChannelPane;

namespace {

// A drawer that has data in some records only, with units named after the record, and that
// takes a scale change when told to.
class UnitsDrawer : public TraceplotTest::TestDrawer
{
public:
    explicit UnitsDrawer(int id) : TestDrawer(id, 256) {}

    std::map<LONG, std::wstring> unitsOfRecord; // records with data
    // Records without data still answer with a text, so a test can tell whether the pane goes by
    // the flag or by the text.
    std::wstring unitsWithoutData = L"none";
    // Refuses scale changes unless a test sets S_OK.
    HRESULT scaleAnswer = S_FALSE;
    std::vector<int> scaledAxes;

    HRESULT STDMETHODCALLTYPE GetUnitsEx(int, LONG record, IAutoKVTString** text, short* flag, double* pair,
                                         double*, double*) override
    {
        // The flag is -1 for a record with data and 0 for one without; the call succeeds in both
        // cases. The text carries a reference that the caller has to release.
        const auto found = unitsOfRecord.find(record);
        *flag = found != unitsOfRecord.end() ? -1 : 0;
        *text =
            KVT::String(found != unitsOfRecord.end() ? found->second : unitsWithoutData).GetInterfaceAddRef();
        // The caller may pass null when it does not want the pair.
        if (pair) {
            pair[0] = 1.0;
            pair[1] = 0.0;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetAxisScale(int axis, int, const double*, IUnknown*) override
    {
        // Noted before answering, so refused changes are counted too.
        scaledAxes.push_back(axis);
        return scaleAnswer;
    }
};

// Stands in for the document and sorts what it is told: axis commands are kept with their full id
// and a copy of the payload, other notifications are merely counted. Attaching succeeds without
// keeping the observer.
class RecordingSubject : public Host::ComObject<ISubject>
{
public:
    std::vector<std::pair<unsigned long, DrevikDraw::AxisCommandEvent>> commands;
    int unitEvents = 0;
    HRESULT STDMETHODCALLTYPE Notify(unsigned long id, void* payload) override
    {
        // Only the low 16 bits tell the kind of event, so the payload is cast to an axis command
        // after this test and not before.
        if ((id & 0xFFFF) == DrevikDraw::kHostDocEventAxisCommand)
            commands.emplace_back(id, *static_cast<DrevikDraw::AxisCommandEvent*>(payload));
        else
            ++unitEvents;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Attach(IObserver*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Detach(IObserver*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AttachForEvent(IObserver*, unsigned long, ULONG_PTR) override { return S_OK; }
};

class LaneOwner : public TraceplotTest::FakeOwner
{
public:
    ULONG styleFlags = 0;
    // Channel 3 is the number the axis command test expects to find in the event.
    LONGLONG laneKey = MakeDrawerChannel(3, 0);
    // Not owned; null means that the pane has no document to notify.
    ISubject* subject = nullptr;

    ULONG GetStyleFlags() override { return styleFlags; }
    LONGLONG GetLaneChannelKey(int) override { return laneKey; }
    ISubject* GetSubject() override { return subject; }
};

// A hidden parent for the windowed axis controls.
struct ParentWindow
{
    // STATIC is a system class, so no class has to be registered. Without WS_VISIBLE the popup
    // never appears on the screen.
    HWND handle =
        ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
    // Destroying the parent also destroys child windows still in it.
    ~ParentWindow() { ::DestroyWindow(handle); }
};

struct ChannelPaneTest : ::testing::Test
{
    // The order of these members matters: the pane is built with a pointer to the owner and is
    // destroyed first, before the parent window and the owner.
    LaneOwner owner;
    ParentWindow parent;
    ComRef<ChannelPane> pane = MakePane(owner);

    static ComRef<ChannelPane> MakePane(LaneOwner& owner)
    {
        // Adopt takes over the reference the new object starts with. The options 0x26F30 include
        // the bit 0x4000, on which the expected heights in the placement test rest.
        auto pane = ComRef<ChannelPane>::Adopt(
            new ChannelPane(&owner, 2, ChannelPane::kLaneAxis1 | ChannelPane::kLaneAxis2, 0x26F30));
        return pane;
    }
    UnitsDrawer* AddUnitsDrawer(ChannelPane& target)
    {
        const auto drawer = DrevikDraw::MakeDrawer<UnitsDrawer>(1);
        // A fatal assertion cannot be used in a function that returns a value, hence EXPECT.
        EXPECT_EQ(target.AddDrawer(0, drawer.Get(), 255), S_OK);
        return drawer.Get(); // the pane holds it
    }
    static std::wstring UnitsOf(IDragScale* control)
    {
        ComRef<IAutoKVTString> text;
        control->GetUnits(nullptr, text.Out());
        return KVT::String(text.Get()).ToWString();
    }
    static std::pair<double, double> RangeOf(IDragScale* control)
    {
        double range[2] = {};
        control->GetRange(range);
        // The control reports its upper end first, while SetAxisRange takes the lower end first.
        // The swap lets the tests compare (low, high): a range set as {0, 2} comes back as (0, 2).
        return {range[1], range[0]};
    }
};

} // namespace

TEST_F(ChannelPaneTest, WindowedControlsAtTheLeftAndRightOfTheLane)
{
    ASSERT_EQ(pane->CreateAxisControls(parent.handle, 0), S_OK);
    for (int axis : {1, 2}) {
        SCOPED_TRACE(axis);
        IDragScale* window = pane->GetAxisWindow(axis);
        ASSERT_NE(window, nullptr);
        // For windowed controls both getters give the same object; the print pane in the clone
        // test has a control but no axis window.
        EXPECT_EQ(pane->GetControl(axis), window);
        EXPECT_EQ(::GetParent(Host::AsStandInDragScale(window)->Window()), parent.handle);
    }
    // The data starts at (50, 10) and is 200 by 80 pixels. The left control, 40 wide, ends at 50
    // and so begins at 10; the right one, 30 wide, runs from 252 to 282, beginning 2 pixels past
    // the data's edge at 250.
    pane->SetRect(0, OWL::TPoint(50, 10), OWL::TRect(0, 0, 200, 80), 40, 30, 1);
    // GetWindowRect gives screen coordinates; mapping them into the parent makes the expected
    // numbers independent of where the parent stands.
    RECT left{}, right{};
    ::GetWindowRect(Host::AsStandInDragScale(pane->GetAxisWindow(1))->Window(), &left);
    ::GetWindowRect(Host::AsStandInDragScale(pane->GetAxisWindow(2))->Window(), &right);
    ::MapWindowPoints(nullptr, parent.handle, reinterpret_cast<POINT*>(&left), 2);
    ::MapWindowPoints(nullptr, parent.handle, reinterpret_cast<POINT*>(&right), 2);
    EXPECT_EQ(left.left, 10);
    EXPECT_EQ(left.right, 50);
    EXPECT_EQ(left.top, 8) << "options 0x4000 raise the controls by 2 pixels";
    // The data ends at 10 + 80 = 90, and the control reaches 2 pixels below that, as it does
    // above.
    EXPECT_EQ(left.bottom, 92);
    EXPECT_EQ(right.left, 252);
    EXPECT_EQ(right.right, 282);
}

TEST_F(ChannelPaneTest, RangesOfEqualEndsAreRefusedAndPrefixesScaleTheOthers)
{
    ASSERT_EQ(pane->CreateAxisControls(parent.handle, 0), S_OK);
    IDragScale* control = pane->GetControl(1);
    const double start[2] = {-1.0, 1.0};
    // The last argument forces the range, giving the control a known start that the refusals below
    // can be compared with.
    ASSERT_TRUE(pane->SetAxisRange(1, start, false, true));
    const auto before = RangeOf(control);

    const double flat[2] = {0.5, 0.5};
    // Equal ends are refused even with both flags set, so force does not override this check.
    EXPECT_FALSE(pane->SetAxisRange(1, flat, true, true));
    EXPECT_EQ(RangeOf(control), before);

    // Without force or a pending range the control keeps its range.
    const double other[2] = {0.0, 2.0};
    EXPECT_FALSE(pane->SetAxisRange(1, other, false, false));
    EXPECT_EQ(RangeOf(control), before);
    // Bit 0 belongs to axis 1. The pending bit lets one unforced range through and is cleared by
    // it.
    pane->SetPendingRanges(0x1);
    EXPECT_TRUE(pane->SetAxisRange(1, other, false, false));
    EXPECT_EQ(pane->GetPendingRanges(), 0u);
    EXPECT_EQ(RangeOf(control), std::make_pair(0.0, 2.0));

    ASSERT_EQ(pane->SetAxisUnitPrefix(1, 7), S_OK); // milli
    const double milli[2] = {0.001, 0.004};
    EXPECT_TRUE(pane->SetAxisRange(1, milli, false, true));
    // Index 7 multiplies by 1e3, so 0.001 to 0.004 in base units is shown as 1 to 4.
    EXPECT_DOUBLE_EQ(RangeOf(control).first, 1.0);
    EXPECT_DOUBLE_EQ(RangeOf(control).second, 4.0);
    ASSERT_EQ(pane->SetAxisUnitPrefix(1, 8), S_OK);
    EXPECT_TRUE(pane->SetAxisRange(1, milli, false, true));
    EXPECT_DOUBLE_EQ(RangeOf(control).second, 0.004) << "index 8 is no prefix";
}

TEST_F(ChannelPaneTest, PrefixTable)
{
    // The factor converts base units for display, so it is the inverse of the prefix: k has 1e-3.
    // Letter 0 means no letter. The rows cover both ends of the table and the indices just
    // outside, where the factor falls back to 1.0; index 0 has a question mark but the same
    // factor.
    struct Case
    {
        int index;
        int16_t letter;
        double factor;
    } cases[] = {{0, L'?', 1.0}, {1, 0, 1.0},     {2, L'a', 1e18},   {6, 0xB5, 1e6}, {7, L'm', 1e3},
                 {8, 0, 1.0},    {9, L'k', 1e-3}, {14, L'E', 1e-18}, {15, 0, 1.0},   {-1, 0, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const DrevikDraw::AxisUnitPrefix prefix = DrevikDraw::UnitPrefixOfIndex(c.index);
        EXPECT_EQ(prefix.letter, c.letter);
        EXPECT_DOUBLE_EQ(prefix.factor, c.factor);
    }
    EXPECT_EQ(pane->SetAxisUnitPrefix(1, 7), E_FAIL) << "no control yet";
    // Axis 3 fails with the same code as an axis whose control has not been created.
    EXPECT_EQ(pane->SetAxisUnitPrefix(3, 7), E_FAIL);
}

TEST_F(ChannelPaneTest, AxisOneTakesTheFirstRecordWithDataAxisTwoTheLast)
{
    RecordingSubject subject;
    owner.subject = &subject;
    ASSERT_EQ(pane->CreateAxisControls(parent.handle, 0), S_OK);
    UnitsDrawer* drawer = AddUnitsDrawer(*pane.Get());
    // Records 0 and 4 of the range asked for have no data and answer "none". Axis 1 must skip
    // record 0 and take "A" from record 1; axis 2 must skip record 4 and take "C" from record 3.
    drawer->unitsOfRecord = {{1, L"A"}, {2, L"B"}, {3, L"C"}};

    // The return value is the first record with data.
    EXPECT_EQ(pane->UpdateAxisUnits(0, 4), 1);
    EXPECT_TRUE(pane->AxisFound(1));
    EXPECT_TRUE(pane->AxisFound(2));
    EXPECT_EQ(UnitsOf(pane->GetControl(1)), L"A");
    EXPECT_EQ(UnitsOf(pane->GetControl(2)), L"C");
    // Two notifications for the two axes; axis commands would be counted elsewhere.
    EXPECT_EQ(subject.unitEvents, 2);

    // With no data in the range, the result is kAllRecords instead of a record number, the axes no
    // longer count as found and the control's window is disabled.
    drawer->unitsOfRecord.clear();
    EXPECT_EQ(pane->UpdateAxisUnits(0, 4), ChannelPane::kAllRecords);
    EXPECT_FALSE(pane->AxisFound(1));
    EXPECT_FALSE(::IsWindowEnabled(Host::AsStandInDragScale(pane->GetAxisWindow(1))->Window()));
}

TEST_F(ChannelPaneTest, PrefixLetterGoesBeforeUnitsButNotBeforeASingleBlank)
{
    // Indices 1 and 8 add no letter. A unit of one blank is shown as empty text, without the
    // letter that index 7 would otherwise put before it.
    ASSERT_EQ(pane->CreateAxisControls(parent.handle, 0), S_OK);
    UnitsDrawer* drawer = AddUnitsDrawer(*pane.Get());
    struct Case
    {
        const wchar_t* units;
        int prefix;
        const wchar_t* shown;
    } cases[] = {{L"V", 7, L"mV"}, {L"V", 8, L"V"}, {L"V", 1, L"V"}, {L" ", 7, L""}, {L"A", 6, L"\u00B5A"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        SCOPED_TRACE(c.prefix);
        drawer->unitsOfRecord = {{0, c.units}};
        // The prefix is set first, because the update that follows builds the shown text from it.
        ASSERT_EQ(pane->SetAxisUnitPrefix(1, c.prefix), S_OK);
        pane->UpdateAxisUnits(0, 0);
        EXPECT_EQ(UnitsOf(pane->GetControl(1)), c.shown);
    }
}

TEST_F(ChannelPaneTest, StoresVersionThreeAndSkipsWhatVersionTwoKept)
{
    std::stringbuf written;
    KVT::BinOStream out(&written);
    ASSERT_EQ(pane->Save(&out), S_OK);
    // Without the flush, bytes could still wait in the stream and be missing from the buffer.
    out.Flush();
    // A pane saves its version number and nothing else. The explicit length is needed because the
    // text contains zero bytes, at which a plain literal would end.
    EXPECT_EQ(written.str(), std::string("\x03\x00\x00\x00", 4));

    auto bytes = [](std::initializer_list<uint32_t> words, std::string tail) {
        std::string s;
        // Words are appended as they lie in memory, low byte first, which is the order in which
        // Save writes the version.
        for (uint32_t w : words)
            s.append(reinterpret_cast<const char*>(&w), 4);
        return s + tail;
    };
    // Version 2 kept two entries, each a flag byte followed by 16 bytes when the flag is 1. The
    // cases cover both entries present, then the first or the second one absent.
    const std::string pair(16, '\x7F');
    struct Case
    {
        std::string stream;
        HRESULT result;
        size_t left; // bytes after the pane's
    } cases[] = {
        {bytes({2}, std::string("\x01") + pair + std::string("\x01") + pair + "Z"), S_OK, 1},
        {bytes({2}, std::string("\x00", 1) + std::string("\x01") + pair + "Z"), S_OK, 1},
        {bytes({2}, std::string("\x01") + pair + std::string("\x00", 1) + "Z"), S_OK, 1},
        {bytes({3}, "Z"), S_OK, 1},
        {bytes({1}, "Z"), S_OK, 1},
        {bytes({4}, "Z"), static_cast<HRESULT>(0xA0048205), 1},
    };
    // The trailing Z stands for the data of the next reader: one byte left shows that Load
    // consumed exactly the pane's part. Versions 1 and 3 have nothing after the number, and
    // version 4 is refused with just the number read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream.size());
        std::stringbuf buffer(c.stream);
        KVT::BinIStream in(&buffer);
        EXPECT_EQ(pane->Load(&in), c.result);
        EXPECT_EQ(buffer.in_avail(), static_cast<std::streamsize>(c.left));
    }
    // The flag announces 16 bytes but three follow. Which failure code comes back is left open.
    std::stringbuf cut(bytes({2}, std::string("\x01") + "abc"));
    KVT::BinIStream in(&cut);
    EXPECT_TRUE(FAILED(pane->Load(&in))) << "a stream cut short fails";
}

TEST_F(ChannelPaneTest, ScaleChangesInvalidateThePaneOnlyWhenADrawerTakesThem)
{
    pane->SetRect(0, OWL::TPoint(0, 0), OWL::TRect(0, 0, 100, 50));
    UnitsDrawer* drawer = AddUnitsDrawer(*pane.Get());
    const double pair[2] = {2.0, 0.0};
    // S_FALSE is a success code too, so a SUCCEEDED test in the pane would wrongly repaint;
    // exactly S_OK counts as taken.
    for (HRESULT answer : {S_FALSE, E_FAIL, S_OK}) {
        SCOPED_TRACE(answer);
        owner.invalidated.clear();
        drawer->scaleAnswer = answer;
        // The pane returns S_OK even when its drawer fails.
        EXPECT_EQ(pane->OnScalingChanged(1, 0, pair), S_OK);
        EXPECT_EQ(owner.invalidated.size(), answer == S_OK ? 1u : 0u);
    }
    // The drawer is asked once per round, whatever it answered before.
    EXPECT_EQ(drawer->scaledAxes, std::vector<int>({1, 1, 1}));
}

TEST_F(ChannelPaneTest, AxisCommandTellsTheDocumentTheChannelAndAxis)
{
    RecordingSubject subject;
    owner.subject = &subject;
    // The call fails because there is no control yet, but the document is still told: this is the
    // first of the three commands counted below.
    EXPECT_EQ(pane->OnAutoScale(2, 0, 0), E_FAIL) << "no control to refresh";
    ASSERT_EQ(pane->CreateAxisControls(parent.handle, 0), S_OK);
    EXPECT_EQ(pane->OnAutoScale(1, 0, 0), S_OK);
    // Axis 3 has no control, so this call fails as well and is still reported.
    EXPECT_EQ(pane->OnAutoScale(3, 0, 0), E_FAIL);
    ASSERT_EQ(subject.commands.size(), 3u);
    const unsigned long id = TypeIdClass<&kHostDocEventGUID, 47>::GetTypeId();
    // The whole id is compared here, not just the low 16 bits by which the subject sorted it.
    EXPECT_EQ(subject.commands[0].first, id);
    EXPECT_EQ(subject.commands[0].second.channel, 3);
    EXPECT_EQ(subject.commands[0].second.axis, 2);
    EXPECT_EQ(subject.commands[1].second.axis, 1);
}

TEST_F(ChannelPaneTest, CloneCopiesWindowedControlsAndSharesWindowLessOnes)
{
    ASSERT_EQ(pane->CreateAxisControls(parent.handle, 0), S_OK);
    const double range[2] = {-3.0, 5.0};
    ASSERT_TRUE(pane->SetAxisRange(1, range, false, true));
    // Index 9 is the k prefix, looked for in the copy below.
    ASSERT_EQ(pane->SetAxisUnitPrefix(2, 9), S_OK);
    ComRef<ChannelPane> copy;
    ASSERT_EQ(pane->Clone(copy.Out()), S_OK);
    for (int axis : {1, 2}) {
        SCOPED_TRACE(axis);
        IDragScale* control = copy->GetControl(axis);
        ASSERT_NE(control, nullptr);
        EXPECT_NE(control, pane->GetControl(axis));
        // The copied control is a separate object without a window, though its source has one.
        EXPECT_EQ(Host::AsStandInDragScale(control)->Window(), nullptr);
    }
    EXPECT_EQ(RangeOf(copy->GetControl(1)), std::make_pair(-3.0, 5.0));
    EXPECT_EQ(copy->GetPrefix(2).letter, L'k');

    // The print style gives the pane controls without windows. The owner is declared before the
    // panes, so it outlives them.
    LaneOwner printOwner;
    printOwner.styleFlags = DrevikDraw::kOwnerStylePrintPane;
    ComRef<ChannelPane> printed = MakePane(printOwner);
    ASSERT_EQ(printed->CreateAxisControls(parent.handle, 0), S_OK);
    EXPECT_EQ(printed->GetAxisWindow(1), nullptr);
    ASSERT_NE(printed->GetControl(1), nullptr);
    ComRef<ChannelPane> printedCopy;
    ASSERT_EQ(printed->Clone(printedCopy.Out()), S_OK);
    // Controls without windows are shared: the copy holds the same objects, so a change made
    // through one pane shows in the other.
    EXPECT_EQ(printedCopy->GetControl(1), printed->GetControl(1));
    EXPECT_EQ(printedCopy->GetControl(2), printed->GetControl(2));
}
