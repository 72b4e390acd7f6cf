/*
 * Drives a real graph window with mouse messages and checks how cursors are picked, dragged,
 * constrained and committed. A test places line cursors by pixel, sends a press, moves and a
 * release through the host, and compares the cursors' current and committed positions with the
 * values the host computes for the same pixels. Two logs record the messages of the controller and
 * of the cursors, so the order of events is checked as well. The window is shared by the suite, so
 * cursors and annotations have to be cleared around each test. The last test needs no window and
 * checks hover shapes and pick distances on their own.
 */
#include "graph/tests/GraphWindowFixture.h"

#include "graph/BasicAnnotation.h"
#include "graph/QueenBox.h"
#include "graph/QueenLine.h"

#include <gtest/gtest.h>

namespace {

using GraphTests::DragLog;
using GraphTests::GraphHost;

// An annotation that takes every click.
class ClickRecorder : public MGraph1::BasicAnnotation
{
public:
    bool OnClick(const OWL::TRect&, unsigned, const OWL::TPoint& down, const OWL::TPoint& up) override
    {
        clicks.emplace_back(down, up);
        return true;
    }
    // One pair for each click, the press point first and the release point second.
    std::vector<std::pair<OWL::TPoint, OWL::TPoint>> clicks;
};

// A graph with its domain and range set, and cursors placed by pixel. One window serves the
// whole suite (making a top-level window costs seconds here); each test starts with no cursors.
class CursorDrag : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sHost = new GraphHost;
        sHost->Create();
        // Set once for all tests of the suite. A test that changes the domain or range has to put
        // it back, or the later ones run with other values.
        sHost->graph->SetDomain(0, 100);
        sHost->graph->SetRange(-1, 1);
    }
    static void TearDownTestSuite()
    {
        delete sHost;
        sHost = nullptr;
    }
    void SetUp() override
    {
        host.graph->ResetCursors();
        host.graph->RemoveAllAnnotations();
        host.graph->AddCursorReceiver(&controllerLog);
        plot = host.Plot();
        y = (plot.top + plot.bottom) / 2;
    }
    void TearDown() override
    {
        // The cursors hold the address of cursorLog, which is destroyed with the fixture. Clearing
        // them here keeps the shared graph from sending to a log that is gone.
        host.graph->ResetCursors();
        host.graph->RemoveAllAnnotations();
    }

    // A vertical line cursor at pixel x of the plot, owned by the graph.
    MGraph1::QueenLineV* LineAt(int id, int x)
    {
        auto* cursor = new MGraph1::QueenLineV(id);
        const MGraph1::QueenPoint at = host.ValueAt(x, y);
        // Placed before the log is attached, so that the placement itself cannot appear among the
        // events a test expects.
        cursor->SetPosition(at.x, at.y);
        cursor->AddReceiver(&cursorLog);
        host.graph->AddCursor(cursor, true);
        return cursor;
    }
    HWND Capture() const { return ::GetCapture(); }

    static GraphHost* sHost;
    // Bound when the fixture object is constructed, which happens once per test and after
    // SetUpTestSuite, so sHost already points to the window.
    GraphHost& host = *sHost;
    DragLog controllerLog;
    DragLog cursorLog;
    OWL::TRect plot;
    int y = 0;
};

GraphHost* CursorDrag::sHost = nullptr;

} // namespace

TEST_F(CursorDrag, APressOutsideThePlotDragsNothingButItsClickStillReachesTheAnnotations)
{
    // The press below is 5 pixels from this cursor, within the reach of 8 that the distance test
    // at the end shows. Only its place outside the plot keeps it from starting a drag.
    MGraph1::QueenLineV* line = LineAt(1, plot.left + 1);
    auto* recorder = new ClickRecorder;
    host.graph->AddAnnotation(recorder, true);
    const int x = plot.left - 4; // in the y axis, beside the cursor

    host.Send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    EXPECT_NE(host.graph->GetHandle(), Capture());
    EXPECT_TRUE(controllerLog.events.empty()) << "no drag begun";
    EXPECT_EQ(nullptr, host.graph->GetCursorController().GetDragged());
    host.Send(WM_MOUSEMOVE, MK_LBUTTON, x + 1, y);
    host.Send(WM_LBUTTONUP, 0, x + 1, y);
    ASSERT_EQ(1u, recorder->clicks.size()) << "1 pixel away is still a click";
    EXPECT_EQ(OWL::TPoint(x, y), recorder->clicks[0].first);
    EXPECT_EQ(OWL::TPoint(x + 1, y), recorder->clicks[0].second);
    EXPECT_TRUE(cursorLog.events.empty());
    EXPECT_FALSE(line->mDragging);

    host.Send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    // The other axis is used here: a distance of 2 in y alone is enough to make it no click, so
    // the count stays at 1.
    host.Send(WM_LBUTTONUP, 0, x, y + 2);
    EXPECT_EQ(1u, recorder->clicks.size()) << "2 pixels away is no click";
}

TEST_F(CursorDrag, EqualDistancesPickTheEarlierInPickOrder)
{
    const int x = (plot.left + plot.right) / 2;
    MGraph1::QueenLineV* first = LineAt(1, x);
    MGraph1::QueenLineV* later = LineAt(2, x);
    const MGraph1::QueenPoint at = first->mCommitted;
    auto press = [&](int px) {
        host.Send(WM_LBUTTONDOWN, MK_LBUTTON, px, y);
        // Read between press and release, because the release ends the drag.
        MGraph1::Queen* dragged = host.graph->GetCursorController().GetDragged();
        host.Send(WM_LBUTTONUP, 0, px, y);
        // Back to one value exactly, so that the next press meets a true tie.
        first->SetPosition(at.x, at.y);
        later->SetPosition(at.x, at.y);
        return dragged;
    };
    // The presses build on each other. The cursor added last is first in pick order; with that one
    // unpickable the press drags the other, and this drag moves it to the front. It therefore wins
    // the third tie although both can be picked again.
    EXPECT_EQ(later, press(x + 2)) << "added later";
    later->SetPickable(false);
    EXPECT_EQ(first, press(x + 2)) << "the only one that can be picked";
    later->SetPickable(true);
    EXPECT_EQ(first, press(x + 2)) << "dragged more recently";
    EXPECT_EQ(first, host.graph->GetCursorController().GetCursors().front());
    // 30 pixels is beyond the pick tolerance, so being first in the order does not help.
    EXPECT_EQ(nullptr, press(x + 30)) << "out of reach of both";
}

TEST_F(CursorDrag, DraggingPastTheEdgesHoldsThePointerAtTheLastPixelInside)
{
    const int x = (plot.left + plot.right) / 2;
    MGraph1::QueenLineV* line = LineAt(7, x);

    // Pressed on the cursor's own pixel, so that pointer and cursor start without a gap and the
    // positions below can be compared exactly.
    host.Send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    EXPECT_EQ(host.graph->GetHandle(), Capture()) << "the drag holds the mouse";
    EXPECT_EQ(line, host.graph->GetCursorController().GetDragged());
    EXPECT_TRUE(line->mDragging);
    host.Send(WM_MOUSEMOVE, MK_LBUTTON, 5000, y);
    // The plot's right and bottom are exclusive, so the last pixel inside is one less. The pointer
    // at 5000 counts as right - 1, and the one at (-300, -300) as the top left pixel.
    EXPECT_EQ(host.ValueAt(plot.right - 1, y).x, line->mCurrent.x);
    host.Send(WM_MOUSEMOVE, MK_LBUTTON, -300, -300);
    EXPECT_EQ(host.ValueAt(plot.left, plot.top).x, line->mCurrent.x);
    EXPECT_EQ(host.ValueAt(plot.left, plot.top).y, line->mCurrent.y);
    host.Send(WM_LBUTTONUP, 0, 5000, plot.bottom + 50);
    // The release point is limited the same way in both directions, and it is this point that is
    // committed, not that of the last move.
    EXPECT_EQ(host.ValueAt(plot.right - 1, plot.bottom - 1), line->mCommitted);
    EXPECT_EQ(line->mCommitted, line->mCurrent);
    EXPECT_FALSE(line->mDragging);
    EXPECT_NE(host.graph->GetHandle(), Capture()) << "given back at the end";
    // Two moves give two change events. The release moves the cursor once more, from one corner to
    // the opposite one, but reports only the end of the track.
    const std::vector<std::string> cursorEvents{"changed 7", "changed 7", "track end 7"};
    EXPECT_EQ(cursorEvents, cursorLog.events);
    const std::vector<std::string> controllerEvents{"begin", "end"};
    EXPECT_EQ(controllerEvents, controllerLog.events);
}

TEST_F(CursorDrag, BoundsHoldTheCommittedPositionButNotTheShownOneDuringTheDrag)
{
    const int x = plot.left + 20;
    MGraph1::QueenLineV* line = LineAt(3, x);
    const double bound = host.ValueAt(plot.left + 60, y).x;
    // Without a leader the constraint is a fixed limit. The cursor starts at pixel 20, the limit
    // is at 60 and the pointer goes to 100: the cursor is shown at 100 while dragged and falls
    // back to 60 on release.
    line->AddConstraint(nullptr, bound, MGraph1::kQueenMaxX);

    host.Send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    host.Send(WM_MOUSEMOVE, MK_LBUTTON, plot.left + 100, y);
    EXPECT_EQ(host.ValueAt(plot.left + 100, y).x, line->mCurrent.x) << "shown where the pointer is";
    host.Send(WM_LBUTTONUP, 0, plot.left + 100, y);
    EXPECT_EQ(bound, line->mCommitted.x);
    EXPECT_EQ(bound, line->mCurrent.x);
}

TEST_F(CursorDrag, AFollowerOfTheLeadersXMovesWithItAndCommitsTheSameX)
{
    MGraph1::QueenLineV* leader = LineAt(1, plot.left + 40);
    MGraph1::QueenLineV* follower = LineAt(2, plot.left + 200);
    MGraph1::QueenLineV* bystander = LineAt(3, plot.left + 300);
    // Offset 0 means the same x as the leader, not the distance they started with. The 160 pixels
    // between the two vanish with the first move.
    follower->AddConstraint(leader, 0, MGraph1::kQueenXFromX);
    const MGraph1::QueenPoint still = bystander->mCommitted;

    host.Send(WM_LBUTTONDOWN, MK_LBUTTON, plot.left + 40, y);
    ASSERT_EQ(leader, host.graph->GetCursorController().GetDragged());
    host.Send(WM_MOUSEMOVE, MK_LBUTTON, plot.left + 120, y);
    EXPECT_EQ(host.ValueAt(plot.left + 120, y).x, leader->mCurrent.x);
    EXPECT_EQ(leader->mCurrent.x, follower->mCurrent.x);
    // The flag marks a cursor carried along by the current drag; it is cleared once the release
    // has committed the position.
    EXPECT_TRUE(follower->mMoved);
    EXPECT_EQ(0.0, follower->mGrabOffset.x);
    // Released 30 pixels beyond the last move, so both cursors must take their committed x from
    // the release and not from what was last shown.
    host.Send(WM_LBUTTONUP, 0, plot.left + 150, y);
    EXPECT_EQ(host.ValueAt(plot.left + 150, y).x, leader->mCommitted.x);
    EXPECT_EQ(leader->mCommitted.x, follower->mCommitted.x);
    EXPECT_FALSE(follower->mMoved);
    EXPECT_EQ(still, bystander->mCommitted);
    // All three cursors report to the same log, which makes the order across them visible: the
    // leader comes before its follower, for changes and for track ends alike.
    const std::vector<std::string> events{"changed 1", "changed 2", "track end 1", "track end 2"};
    EXPECT_EQ(events, cursorLog.events) << "the bystander hears nothing";
}

TEST_F(CursorDrag, ADragThatMovesNothingStillEndsWithBothTrackEnds)
{
    const int x = plot.left + 80;
    MGraph1::QueenLineV* line = LineAt(5, x);
    const MGraph1::QueenPoint before = line->mCommitted;
    host.Send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    host.Send(WM_LBUTTONUP, 0, x, y);
    EXPECT_EQ(before, line->mCommitted);
    // No change is reported as the position stayed the same, but listeners that prepare at the
    // begin can rely on the end.
    EXPECT_EQ(std::vector<std::string>{"track end 5"}, cursorLog.events);
    const std::vector<std::string> controllerEvents{"begin", "end"};
    EXPECT_EQ(controllerEvents, controllerLog.events);
    EXPECT_NE(host.graph->GetHandle(), Capture());
}

TEST(CursorKinds, HoverShapesAndDistances)
{
    MGraph1::QueenLineV vertical;
    MGraph1::QueenLineH horizontal;
    MGraph1::QueenLine line;
    MGraph1::QueenBox box;
    MGraph1::Queen plain;
    EXPECT_EQ(IDC_SIZEWE, MGraph1::QueenHoverShape(&vertical));
    EXPECT_EQ(IDC_SIZENS, MGraph1::QueenHoverShape(&horizontal));
    EXPECT_EQ(IDC_SIZENS, MGraph1::QueenHoverShape(&line));
    EXPECT_EQ(IDC_SIZEALL, MGraph1::QueenHoverShape(&box));
    EXPECT_EQ(IDC_ARROW, MGraph1::QueenHoverShape(&plain));

    // The expected pixel follows from scale * (value + offset): x gives 2 * (10 + 0) = 20 and y
    // gives -4 * (5 - 10) = 20.
    MGraph1::GraphTransform xMap{2, 0}, yMap{-4, -10};
    for (MGraph1::Queen* q : {static_cast<MGraph1::Queen*>(&vertical), static_cast<MGraph1::Queen*>(&box)}) {
        // Without maps a cursor has no pixel position, and the largest double keeps it from being
        // the nearest.
        EXPECT_EQ(DBL_MAX, q->Distance(0, 0)) << "no maps";
        q->SetXMap(&xMap, false);
        q->SetYMap(&yMap, false);
        q->SetPosition(10, 5); // pixel (20, 20)
    }
    // Only x counts for a vertical line: 23 is 3 away from 20 however far off y is. A distance of
    // 8 still counts, while 9 is out of reach.
    EXPECT_EQ(3, vertical.Distance(23, 200));
    EXPECT_EQ(8, vertical.Distance(12, 0));
    EXPECT_EQ(DBL_MAX, vertical.Distance(11, 0)) << "beyond the pick tolerance";
    // The box measures in a straight line from its position: 3 across and 4 down give 5.
    EXPECT_EQ(5, box.Distance(23, 24));
    EXPECT_EQ(DBL_MAX, box.Distance(29, 20));
}
