// A two-dimensional graph window: the engine with the two axis windows of the host's
// drag-scale controls, whose drag, scaling and auto-scale messages it turns into the engine's
// domain and range. While an axis is dragged, the engine's domain (or range) is frozen: each
// begun drag holds one unit of the engine's drag depth until its end.
#pragma once

#include "graph/GraphDragScaleWindow.h"
#include "graph/GraphWindow.h"
#include "graph/GraphGraticule.h"
#include "graph/GraphDrawer.h"

#include <deque>
#include <memory>

namespace MGraph1 {

// One unit of a drag depth, given back when the guard goes.
class GraphDragGuard
{
public:
    explicit GraphDragGuard(int& depth) : mDepth(depth) { ++mDepth; }
    ~GraphDragGuard() { --mDepth; }
    GraphDragGuard(const GraphDragGuard&) = delete;
    GraphDragGuard& operator=(const GraphDragGuard&) = delete;

private:
    int& mDepth;
};

template <class TEngine> class Graph2DWindowBase : public GraphWindow<TEngine>
{
public:
    static constexpr int kXAxisId = 100;
    static constexpr int kYAxisId = 101;
    static constexpr int kXAxisWindowStyle = 110035;
    static constexpr int kYAxisWindowStyle = 110032;

    Graph2DWindowBase(OWL::TWindow* parent, OWL::TModule* module)
        // The title is the window's own text; nothing shows it.
        : GraphWindow<TEngine>(parent, L"YC Plot of the Pressure waveform", module)
    {
        this->Attr.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
        MakeGraphDragScaleWindow(mXAxisWindow, this, kXAxisWindowStyle, kXAxisId, 0, -1);
        MakeGraphDragScaleWindow(mYAxisWindow, this, kYAxisWindowStyle, kYAxisId, 0, -1);
        mXAxisWindow->AddReceiver(this);
        mYAxisWindow->AddReceiver(this);
        auto graticule = std::make_unique<GraphGraticule>(this->mGraticuleInfo.mColour);
        graticule->SetInfo(this->mGraticuleInfo);
        graticule->SetAxes(mXAxisWindow->GetControl(), mYAxisWindow->GetControl());
        this->mGraticule = std::move(graticule);
    }

    ~Graph2DWindowBase() override
    {
        mXAxisWindow->RemoveReceiver(this);
        mYAxisWindow->RemoveReceiver(this);
        mXDragGuards.clear();
        mYDragGuards.clear();
        delete mXAxisWindow;
        delete mYAxisWindow;
        mXAxisWindow = mYAxisWindow = nullptr;
        // The window goes before the engine part, so that no message reaches a half-gone engine.
        this->Destroy();
    }

    void SetupWindow() override
    {
        GraphWindow<TEngine>::SetupWindow();
        OnResizeClient();
        this->AttachAxes(mXAxisWindow->GetControl(), mYAxisWindow->GetControl(), mXAxisWindow->DrivesView(),
                         mYAxisWindow->DrivesView());
        // The new axes take their bounds and maps from the engine's rectangle.
        this->Layout(this->mRect);
        if (!this->IsInitialised()) {
            this->OnFirstDraw();
            this->mInitialised = true;
        }
    }

    // The messages of the two axis windows; true when handled.
    bool Receive(const MessSys::Message* message) override
    {
        if (const auto* m = dynamic_cast<const MsgBeginDrag*>(message))
            return BeginDrag(m->mId);
        if (const auto* m = dynamic_cast<const MsgEndDrag*>(message))
            return EndDrag(m->mId);
        if (const auto* m = dynamic_cast<const MsgScalingChanged*>(message))
            return ScalingChanged(*m);
        if (const auto* m = dynamic_cast<const MsgAutoScale*>(message))
            return AutoScale(m->mId);
        return false;
    }

    GraphDragScaleWindow* GetXAxisWindow() const { return mXAxisWindow; }
    GraphDragScaleWindow* GetYAxisWindow() const { return mYAxisWindow; }

protected:
    void OnResizeClient() { this->OnResize(this->GraphWindowBase::GetClientRect(), false); }

private:
    bool BeginDrag(int id)
    {
        if (id != kXAxisId && id != kYAxisId)
            return false;
        const bool x = id == kXAxisId;
        ComRef<IDragScale>& scaling = x ? this->mXDragScaling : this->mYDragScaling;
        const ComRef<IDragScale>& control = x ? this->mXAxis : this->mYAxis;
        scaling.Reset();
        if (control)
            control->CloneScaling(0, scaling.Out());
        (x ? mXDragGuards : mYDragGuards)
            .push_back(std::make_unique<GraphDragGuard>(x ? this->mXDragDepth : this->mYDragDepth));
        return true;
    }

    bool EndDrag(int id)
    {
        if (id != kXAxisId && id != kYAxisId)
            return false;
        const bool x = id == kXAxisId;
        GraphDragScaleWindow* axis = x ? mXAxisWindow : mYAxisWindow;
        if (!axis)
            return true;
        auto& guards = x ? mXDragGuards : mYDragGuards;
        if (!guards.empty())
            guards.pop_back();
        ApplyAxisRange(x, *axis);
        return true;
    }

    bool ScalingChanged(const MsgScalingChanged& m)
    {
        if (m.mId != kXAxisId && m.mId != kYAxisId)
            return false;
        const bool x = m.mId == kXAxisId;
        GraphDragScaleWindow* axis = x ? mXAxisWindow : mYAxisWindow;
        if (!axis)
            return true;
        if (m.mMap) {
            const GraphTransform map{m.mMap[0], m.mMap[1]};
            x ? this->SetXMap(map) : this->SetYMap(map);
        }
        if (m.mConversion) {
            const GraphTransform conversion{m.mConversion[0], m.mConversion[1]};
            x ? this->SetXConversion(conversion) : this->SetYConversion(conversion);
        }
        ApplyAxisRange(x, *axis);
        return true;
    }

    // The axis window's range becomes the engine's domain (x) or range (y).
    void ApplyAxisRange(bool x, GraphDragScaleWindow& axis)
    {
        double lower = 0, upper = 0;
        axis.GetRange(lower, upper);
        if (x)
            this->ApplyDomain(lower, upper);
        else
            this->ApplyRange(lower, upper);
    }

    bool AutoScale(int id)
    {
        double lower = 0, upper = 0;
        if (id == kXAxisId) {
            if (mXAxisWindow) {
                this->GetXAutoScaleRange(lower, upper);
                this->SetDomain(lower, upper);
            }
            return true;
        }
        if (id == kYAxisId) {
            if (mYAxisWindow) {
                this->GetYAutoScaleRange(lower, upper);
                this->SetRange(lower, upper);
            }
            return true;
        }
        return false;
    }

    GraphDragScaleWindow* mXAxisWindow = nullptr;
    GraphDragScaleWindow* mYAxisWindow = nullptr;
    std::deque<std::unique_ptr<GraphDragGuard>> mXDragGuards;
    std::deque<std::unique_ptr<GraphDragGuard>> mYDragGuards;
};

} // namespace MGraph1
