/*
 * Checks the graph engine without a window: layout, domain and span rules, the drawer lists with
 * their ownership, painting through the back buffer, and the debug key sequence. Drawers that
 * count their draws or flag their destruction stand in for real ones, and message receivers that
 * filter by type record what the engine announces. Painting goes to a bitmap in memory, so pixels
 * can be read back. Stack drawers are added as not owned and taken off the list again, since they
 * are destroyed before the engine.
 */
#include "graph/tests/GraphTestDrawers.h"

#include "graph/GraphMessageBox.h"

#include "platform/owl/MemoryDC.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using GraphTests::CountingEngine;
using GraphTests::CountingPlotter;

// Messages of one kind that reach a list of the engine.
template <class M> class Catch : public MessSys::MessageReceiver
{
public:
    bool Receive(const MessSys::Message* message) override
    {
        // The cast gives null for a message of another type, so two of these can listen on one
        // list and each keeps only its own kind.
        if (const auto* m = dynamic_cast<const M*>(message))
            ids.push_back(m->mId);
        return false;
    }
    std::vector<int> ids;
};

// Global because the replacement box is a plain function pointer and has no object to keep its
// record in.
std::vector<std::wstring> gShownBoxes;

int RecordBox(HWND, const wchar_t* text, const wchar_t* caption, UINT style)
{
    gShownBoxes.push_back(std::wstring(caption) + L"|" + text +
                          (style == MB_ICONWARNING ? L"|warning" : L"|?"));
    // Answers as if the user had pressed OK, so no dialog opens and the test does not wait.
    return IDOK;
}

std::pair<double, double> DomainOf(const MGraph1::Graph2DDrawer& engine)
{
    std::pair<double, double> d;
    engine.GetDomain(d.first, d.second);
    return d;
}

} // namespace

TEST(GraphEngine, PlotRectangleKeepsAtLeastOnePixelOfATooSmallClient)
{
    struct Case
    {
        const char* label;
        OWL::TRect client;
        OWL::TRect plot;
    };
    const Case cases[] = {
        {"room for both axes", {0, 0, 400, 300}, {60, 0, 400, 240}},
        {"offset client", {10, 20, 410, 320}, {70, 20, 410, 260}},
        {"narrower than the left margin", {0, 0, 30, 300}, {60, 0, 61, 240}},
        {"exactly the left margin", {0, 0, 60, 300}, {60, 0, 61, 240}},
        {"lower than the bottom margin", {0, 0, 400, 40}, {60, -21, 400, -20}},
        {"one pixel each way", {0, 0, 1, 1}, {60, -60, 61, -59}},
    };
    MGraph1::Graph2DDrawer engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OWL::TRect plot;
        // The axes take 60 pixels at the left and at the bottom. In a client that is too small,
        // the plot's left and bottom edges stay where the margins put them and the opposite edge
        // gives way: width 30 gives 60 to 61, and height 40 gives a bottom of 40 - 60 = -20 and a
        // top of -21.
        engine.GetPlotRect(plot, c.client);
        EXPECT_EQ(c.plot, plot);
    }
}

TEST(GraphEngine, LayoutOfAnEmptyClientChangesNothing)
{
    MGraph1::Graph2DDrawer engine;
    engine.Layout(OWL::TRect(0, 0, 300, 200));
    CountingPlotter plotter;
    // The plotter joins after the one layout that counts, yet it must know that layout's plot size
    // below: 300 - 60 = 240 by 200 - 60 = 140.
    engine.AddPlotter(&plotter, false);
    engine.Layout(OWL::TRect(0, 0, 0, 200));
    engine.Layout(OWL::TRect(0, 0, 300, 0));
    EXPECT_EQ(OWL::TRect(0, 0, 300, 200), engine.GetRect());
    EXPECT_EQ(240, plotter.GetPlotWidth());
    EXPECT_EQ(140, plotter.GetPlotHeight());

    // Not empty, so this layout is taken, and the plot is held at one pixel each way.
    engine.Layout(OWL::TRect(0, 0, 1, 1));
    EXPECT_EQ(1, plotter.GetPlotWidth());
    EXPECT_EQ(1, plotter.GetPlotHeight());
    engine.RemoveAllPlotters();
}

TEST(GraphEngine, MinimumSpanWidensTheLimitsAndTheDomain)
{
    {
        MGraph1::Graph2DDrawer engine;
        engine.SetXLimits(-1, 1);
        engine.SetDomain(0, 1);
        // The limits -1 to 1 are only 2 wide, so the upper one moves to -1 + 10 = 9. The domain
        // needs 10 as well, and 0 to 10 would pass that new limit, which leaves -1 to 9 as the
        // only range wide enough.
        engine.SetXMinimumSpan(10);
        double lower = 0, upper = 0;
        engine.GetXLimits(lower, upper);
        EXPECT_EQ(-1, lower);
        EXPECT_EQ(9, upper);
        EXPECT_EQ(std::make_pair(-1.0, 9.0), DomainOf(engine)) << "0 + 10 passes the old upper limit 1";
        ASSERT_NE(nullptr, engine.GetXAxis());
        double shown[2] = {0, 0};
        engine.GetXAxis()->GetRange(shown);
        // The axis reports its upper end first.
        EXPECT_EQ(9, shown[0]);
        EXPECT_EQ(-1, shown[1]);
    }
    {
        MGraph1::Graph2DDrawer engine;
        engine.SetXLimits(-100, 100);
        engine.SetDomain(0, 1);
        // Limits 200 wide need no change, and there is room above the domain, so it keeps its
        // lower end and grows to 0 + 10.
        engine.SetXMinimumSpan(10);
        double lower = 0, upper = 0;
        engine.GetXLimits(lower, upper);
        EXPECT_EQ(-100, lower);
        EXPECT_EQ(100, upper);
        EXPECT_EQ(std::make_pair(0.0, 10.0), DomainOf(engine));
    }
    {
        MGraph1::Graph2DDrawer engine;
        engine.SetRange(0, 1);
        engine.SetYMinimumSpan(0.5);
        double lower = 0, upper = 0;
        engine.GetRange(lower, upper);
        EXPECT_EQ(0, lower) << "a span already wide enough stays";
        EXPECT_EQ(1, upper);
        // A span that is not a number is ignored and the range stays as it was.
        engine.SetYMinimumSpan(std::numeric_limits<double>::quiet_NaN());
        engine.GetRange(lower, upper);
        EXPECT_EQ(1, upper);
    }
}

TEST(GraphEngine, DomainIsIgnoredDuringAnXDragAndCheckedForNumbers)
{
    MGraph1::Graph2DDrawer engine;
    Catch<MGraph1::MsgGraph2DDrawerOnDomainChanged> changes;
    engine.AddViewReceiver(&changes);
    CountingPlotter plotter;
    engine.AddPlotter(&plotter, false);

    engine.SetDomain(2, 3);
    EXPECT_EQ(std::make_pair(2.0, 3.0), DomainOf(engine));
    double lower = 0, upper = 0;
    plotter.GetDomain(lower, upper);
    EXPECT_EQ(2, lower);
    EXPECT_EQ(3, upper);
    EXPECT_EQ(std::vector<int>{0}, changes.ids) << "no window: id 0";

    // While the depth is above 0 the user's drag decides the domain, and calls to SetDomain are
    // dropped, not kept for later: after the return to 0 the domain is still 2 to 3.
    engine.SetXDragDepth(1);
    engine.SetDomain(4, 5);
    EXPECT_EQ(std::make_pair(2.0, 3.0), DomainOf(engine));
    engine.SetXDragDepth(0);

    const double inf = std::numeric_limits<double>::infinity();
    engine.SetDomain(std::numeric_limits<double>::quiet_NaN(), 1);
    engine.SetDomain(-inf, inf);
    EXPECT_EQ(std::make_pair(2.0, 3.0), DomainOf(engine));
    engine.SetDomain(5, 2);
    EXPECT_EQ(std::make_pair(2.0, 5.0), DomainOf(engine)) << "a reversed pair is put in order";
    // Of the five calls only the first and the last took effect, and ignored calls announce
    // nothing.
    EXPECT_EQ(2u, changes.ids.size());
    engine.RemoveViewReceiver(&changes);
    engine.RemoveAllPlotters();
}

TEST(GraphEngine, RemovePlotterTakesTheLaterEntryOfADrawerAddedTwice)
{
    MGraph1::Graph2DDrawer engine;
    CountingPlotter a, b;
    EXPECT_FALSE(engine.AddPlotter(nullptr, true));
    ASSERT_TRUE(engine.AddPlotter(&a, false));
    ASSERT_TRUE(engine.AddPlotter(&b, false));
    ASSERT_TRUE(engine.AddPlotter(&a, false));
    // The list is a, b, a. Taking the later entry leaves a, b; taking the first would leave b, a
    // and change the drawing order of what remains.
    ASSERT_TRUE(engine.RemovePlotter(&a));
    ASSERT_EQ(2, engine.GetPlotterCount());
    EXPECT_EQ(&a, engine.GetPlotter(0));
    EXPECT_EQ(&b, engine.GetPlotter(1));
    // An index past either end gives null, so callers can probe without asking for the count
    // first.
    EXPECT_EQ(nullptr, engine.GetPlotter(2));
    EXPECT_EQ(nullptr, engine.GetPlotter(-1));
    ASSERT_TRUE(engine.RemovePlotter(&a));
    EXPECT_FALSE(engine.RemovePlotter(&a));
    EXPECT_EQ(&b, engine.GetPlotter(0));
    engine.RemoveAllPlotters();
}

TEST(GraphEngine, AnOwnedDrawerListedTwiceIsDeletedOnceWithItsLastEntry)
{
    bool destroyed = false;
    {
        MGraph1::Graph2DDrawer engine;
        auto* owned = new CountingPlotter(&destroyed);
        engine.AddPlotter(owned, true);
        engine.AddPlotter(owned, true);
        // The removed entry was added as owning, but the drawer is still listed. Deleting it now
        // would leave the other entry pointing to freed memory.
        ASSERT_TRUE(engine.RemovePlotter(owned));
        EXPECT_FALSE(destroyed) << "still listed once";
        EXPECT_EQ(owned, engine.GetPlotter(0));
    }
    EXPECT_TRUE(destroyed) << "the remaining entry took the ownership";

    destroyed = false;
    {
        MGraph1::Graph2DDrawer engine;
        auto* owned = new CountingPlotter(&destroyed);
        engine.AddAnnotation(owned, true);
        // Here both owning entries are still present when the engine is destroyed, so it has to
        // delete by drawer and not by entry.
        engine.AddAnnotation(owned, true);
    }
    EXPECT_TRUE(destroyed) << "and the engine deleted it only once";
}

TEST(GraphEngine, PaintReblitsACleanBackBufferWithoutDrawingAgain)
{
    const OWL::TRect client(0, 0, 200, 150);
    OWL::TMemoryDC target;
    OWL::TBitmap picture(::GetDC(nullptr), client.Width(), client.Height());
    target.SelectObject(picture);

    CountingEngine engine;
    Catch<MGraph1::MsgGraph2DDrawerNotifyBeginRedraw> begins;
    Catch<MGraph1::MsgGraph2DDrawerNotifyEndRedraw> ends;
    engine.AddRedrawReceiver(&begins);
    engine.AddRedrawReceiver(&ends);
    CountingPlotter plotter;
    engine.AddPlotter(&plotter, false);
    engine.Layout(client);

    engine.Paint(target, true, client);
    EXPECT_EQ(1, engine.mFullDraws);
    EXPECT_EQ(1, plotter.mDraws);
    EXPECT_FALSE(engine.IsBackBufferDirty());

    // The same picture again, from the buffer alone.
    target.FillSolidRect(client, OWL::TColor(RGB(255, 255, 255)));
    // The target was filled white just before, so the marks found below can only come from this
    // call, while the unchanged counters show that nothing was drawn anew.
    engine.Paint(target, true, client);
    EXPECT_EQ(1, engine.mFullDraws);
    EXPECT_EQ(1, plotter.mDraws);
    // 60 is the width of the left margin, so this is column 15 of the plot.
    EXPECT_EQ(RGB(255, 0, 0), target.GetPixel(60 + 15, 15).GetValue())
        << "the plotter's mark came from the buffer";
    EXPECT_EQ(RGB(0, 0, 0), target.GetPixel(60, 20).GetValue()) << "the frame too";

    plotter.mDirty = true;
    engine.Paint(target, true, client);
    EXPECT_EQ(2, engine.mFullDraws) << "a dirty plotter redraws";
    // Cleared by hand so that the next full draw has a single cause, the new domain.
    plotter.mDirty = false;
    engine.SetDomain(0, 2);
    engine.Paint(target, true, client);
    EXPECT_EQ(3, engine.mFullDraws) << "a new domain asks every plotter for a full redraw";
    engine.RemovePlotter(&plotter);
    engine.Paint(target, true, client);
    EXPECT_EQ(4, engine.mFullDraws) << "a list change dirties the buffer";
    engine.Paint(target, true, client);
    EXPECT_EQ(4, engine.mFullDraws) << "no plotters and a clean buffer: only the blit";
    // Six paints came before this one, two of them plain copies from the buffer. The count of six
    // shows that copies are announced with begin and end too, and that the empty rectangle sends
    // neither.
    engine.Paint(target, true, OWL::TRect(0, 0, 0, 10));
    EXPECT_EQ(6u, begins.ids.size()) << "an empty rectangle paints nothing";
    EXPECT_EQ(6u, ends.ids.size());
    // The bitmap is declared after the context and destroyed first; GDI does not delete a bitmap
    // that is still selected, so it is taken out here.
    target.RestoreBitmap();
}

TEST(GraphEngine, DebugKeySequenceShowsItsBoxWhenItsLastCharacterArrives)
{
    // The replacement holds beyond this engine, so the previous function is kept and put back at
    // the end for whatever runs next.
    const MGraph1::TGraphMessageBox previous = MGraph1::SetGraphMessageBox(&RecordBox);
    gShownBoxes.clear();
    MGraph1::Graph2DDrawer engine;
    for (const char c : std::string("xx58Quin"))
        engine.OnKey(c);
    EXPECT_TRUE(gShownBoxes.empty());
    engine.OnKey('x');
    ASSERT_EQ(1u, gShownBoxes.size());
    EXPECT_EQ(L"You typed the secret message for debugging|Secret Message caught|warning", gShownBoxes[0]);
    // Seven characters are enough this time, against nine before. The x that completed the first
    // sequence also counts towards the second, so the match must not start from nothing after a
    // hit.
    for (const char c : std::string("58Quinx"))
        engine.OnKey(c);
    EXPECT_EQ(2u, gShownBoxes.size()) << "typed twice in a row, shown twice";
    MGraph1::SetGraphMessageBox(previous);
}
