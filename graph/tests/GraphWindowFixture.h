// A top-level window holding one graph window, placed away from where the other window tests
// and the screen's centre (the pointer's resting place) are, and what the graph tests ask of it.
#pragma once

#include "graph/Graph2DWindow.h"
#include "graph/QueenMessages.h"

#include <string>
#include <vector>

namespace GraphTests {

class GraphHost : public OWL::TWindow
{
public:
    GraphHost() : OWL::TWindow(static_cast<OWL::TWindow*>(nullptr), L"Graph")
    {
        Attr.Style = WS_POPUP | WS_VISIBLE;
        Attr.X = 660;
        Attr.Y = 560;
        Attr.W = 580;
        Attr.H = 400;
        graph = new MGraph1::Graph2DWindow(this);
        graph->Attr.W = 580;
        graph->Attr.H = 400;
    }

    // The engine's plot rectangle in the graph's client coordinates.
    OWL::TRect Plot() const
    {
        OWL::TRect plot;
        graph->GetPlotRect(plot, graph->GetRect());
        return plot;
    }
    // The values of a pixel of the plot.
    MGraph1::QueenPoint ValueAt(int x, int y) const
    {
        return graph->GetCursorController().ValueAt(OWL::TPoint(x, y), Plot());
    }
    void Send(UINT msg, WPARAM keys, int x, int y) const
    {
        ::SendMessageW(graph->GetHandle(), msg, keys, MAKELPARAM(x, y));
    }

    MGraph1::Graph2DWindow* graph;
};

// What the controller and the cursors tell their receivers, in order.
class DragLog : public MessSys::MessageReceiver
{
public:
    bool Receive(const MessSys::Message* message) override
    {
        if (dynamic_cast<const MGraph1::MessageQueenControllerTrackBegin*>(message))
            events.push_back("begin");
        else if (dynamic_cast<const MGraph1::MessageQueenControllerTrackEnd*>(message))
            events.push_back("end");
        else if (const auto* m = dynamic_cast<const MGraph1::MessageQueenChanged*>(message))
            events.push_back("changed " + std::to_string(m->mId));
        else if (const auto* m = dynamic_cast<const MGraph1::MessageQueenTrackEnd*>(message))
            events.push_back("track end " + std::to_string(m->mId));
        return false;
    }
    std::vector<std::string> events;
};

} // namespace GraphTests
