// The Analysis View's event scroll bar: page sizes, steps, keys and thumb positions beyond
// the 16 bits of a scroll message, on a real scroll bar over scripted events.
#include "views/AnalysisScrollBar.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using NX::EventStep;

TEST(AnalysisScrollArithmetic, PageSizeIsOneEventOfTheWidth)
{
    struct Case
    {
        int width;
        uint64_t n;
        int page;
    } const cases[] = {
        {100, 3, 100},
        {2, 49, 1},
        {1, 49, 0},
        {0, 5, 0},
        {500, 0, 0},
        {1000, 100, 1000},
        // n pages must stay scroll bar positions.
        {100000, 100000, 21474},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.page, NX::EventPageSize(c.width, c.n)) << c.width << " " << c.n;
}

TEST(AnalysisScrollArithmetic, StepsStayInsideTheEvents)
{
    struct Case
    {
        EventStep step;
        uint64_t k, n, expected;
    } const cases[] = {
        {EventStep::LineDown, 9, 10, 9}, {EventStep::PageDown, 9, 10, 9}, {EventStep::Top, 9, 10, 0},
        {EventStep::PageUp, 1, 10, 0},   {EventStep::LineUp, 0, 10, 0},   {EventStep::LineUp, 4, 10, 3},
        {EventStep::PageDown, 4, 10, 6}, {EventStep::PageUp, 4, 10, 2},   {EventStep::Bottom, 2, 10, 9},
        {EventStep::LineDown, 0, 1, 0},  {EventStep::LineUp, 12, 10, 9}, // a stale index past the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, NX::SteppedEvent(c.step, c.k, c.n)) << static_cast<int>(c.step) << " " << c.k;

    // A page of 1 lets the thumb reach n: the last event it is.
    EXPECT_EQ(48, NX::ThumbEvent(49, 1, 49));
    EXPECT_EQ(70, NX::ThumbEvent(70500, 1000, 100));
    EXPECT_EQ(-1, NX::ThumbEvent(5, 0, 49));

    const struct
    {
        UINT key;
        int code;
    } keys[] = {{VK_PRIOR, SB_PAGEUP},   {VK_NEXT, SB_PAGEDOWN},
                {VK_END, SB_BOTTOM},     {VK_HOME, SB_TOP},
                {VK_LEFT, SB_LINEUP},    {VK_UP, SB_LINEUP},
                {VK_RIGHT, SB_LINEDOWN}, {VK_DOWN, SB_LINEDOWN},
                {VK_RETURN, -1},         {'A', -1}};
    for (const auto& k : keys)
        EXPECT_EQ(k.code, NX::NavigationScrollCode(k.key)) << k.key;
}

class ScriptedEvents : public NX::EventNavigator
{
public:
    uint64_t EventCount() override { return count; }
    uint64_t CurrentEvent() override { return current; }
    void MoveToEvent(uint64_t n) override
    {
        current = n;
        moves.push_back(n);
    }
    void ShowCurrentComment() override { comments.push_back(current); }

    uint64_t count = 100;
    uint64_t current = 0;
    std::vector<uint64_t> moves;
    std::vector<uint64_t> comments;
};

TEST(AnalysisScrollBarWindow, ThumbPositionsBeyondSixteenBitsPickTheirEvent)
{
    ScriptedEvents events;
    OWL::TWindow parent(static_cast<OWL::TWindow*>(nullptr), L"Events");
    parent.Attr.Style = WS_POPUP | WS_VISIBLE;
    parent.Attr.W = 1000;
    parent.Attr.H = 40;
    auto* bar = new NX::AnalysisScrollBar(&parent, events);
    bar->Attr.W = 1000;
    ASSERT_TRUE(parent.Create());
    // 100 events in 1000 pixels: a range of 100,000.
    bar->SetRange(0, 100 * 1000);
    bar->SetPageSize(1000);

    bar->SetPosition(70500);
    bar->SendMessage(WM_HSCROLL, SB_THUMBPOSITION, 0);
    EXPECT_EQ((std::vector<uint64_t>{70}), events.moves);
    EXPECT_EQ(70000, bar->GetPosition());

    // A drag: each page boundary is a new event, the thumb stays with the mouse.
    bar->SBThumbTrack(80500);
    bar->SBThumbTrack(80900);
    bar->SBThumbTrack(81100);
    EXPECT_TRUE(bar->IsTracking());
    EXPECT_EQ((std::vector<uint64_t>{70, 80, 81}), events.moves);
    bar->SendMessage(WM_HSCROLL, SB_ENDSCROLL, 0);
    EXPECT_FALSE(bar->IsTracking());
    EXPECT_EQ((std::vector<uint64_t>{81}), events.comments);

    // Keys come as scroll codes sent to the bar itself.
    bar->SendMessage(WM_HSCROLL, SB_LINEDOWN, 0);
    bar->SendMessage(WM_HSCROLL, SB_PAGEUP, 0);
    bar->SendMessage(WM_HSCROLL, SB_BOTTOM, 0);
    bar->SendMessage(WM_HSCROLL, SB_BOTTOM, 0); // no change, no move
    EXPECT_EQ((std::vector<uint64_t>{70, 80, 81, 82, 80, 99}), events.moves);

    // No events: nothing moves, no comment.
    events.count = 0;
    events.moves.clear();
    events.comments.clear();
    bar->SendMessage(WM_HSCROLL, SB_TOP, 0);
    bar->SBThumbTrack(500);
    bar->SendMessage(WM_HSCROLL, SB_ENDSCROLL, 0);
    EXPECT_TRUE(events.moves.empty());
    EXPECT_TRUE(events.comments.empty());
}

} // namespace
