/*
 * Links an axis control to the graph window's messages. Create advises the control with this
 * object as observer; from then on the control's drag and scaling callbacks run through
 * ObserverCall into the Notify methods, which build a message on the stack and send it at once. A
 * receiver that needs the new bounds asks back through GetRange, which reads them from the
 * control.
 */
#include "graph/GraphDragScaleWindow.h"

#include <cfloat>
#include <iostream>

namespace MGraph1 {

namespace {

// No exception crosses the observer's face: a receiver's failure is logged and the call
// still answers S_OK, as the control expects.
template <class F> HRESULT ObserverCall(F f) noexcept
{
    try {
        f();
    } catch (const std::exception& e) {
        std::cerr << "Axis observer: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "Axis observer: unknown failure" << std::endl;
    }
    return S_OK;
}

} // namespace

GraphDragScaleWindow::GraphDragScaleWindow(OWL::TWindow* parent, int style, int id, int first, int second)
    : CDragScale(parent, style, id, first, second)
{
}

GraphDragScaleWindow::~GraphDragScaleWindow()
{
    // Must come first: it needs mControl, which is released below, and it ends the control's calls
    // before this object is taken apart.
    Unadvise();
    Destroy();
    mExtra.reset();
    mControl.Reset();
}

void GraphDragScaleWindow::Unadvise()
{
    if (mAdvised && mControl)
        mControl->Unadvise(this);
    mAdvised = false;
}

bool GraphDragScaleWindow::Create()
{
    const bool created = CDragScale::Create();
    // mAdvised keeps a repeated Create from advising twice; after a failed Advise it stays false,
    // so the next Create tries again.
    if (mControl && !mAdvised)
        mAdvised = SUCCEEDED(mControl->Advise(this, static_cast<GraphDragScale*>(this)));
    return created;
}

int GraphDragScaleWindow::NotifyScalingChanged(int id, int, const double* map)
{
    // Identity units, factor 1 and offset 0, stand when there is no control to ask.
    double conversion[2] = {1.0, 0.0};
    if (mControl)
        mControl->GetUnits(conversion, nullptr);
    const MsgScalingChanged message(map, conversion, id);
    Send(&message);
    return 0;
}

int GraphDragScaleWindow::NotifyAutoScale(int id)
{
    const MsgAutoScale message(id);
    Send(&message);
    return 0;
}

void GraphDragScaleWindow::GetRange(double& lower, double& upper)
{
    if (!mControl) {
        GraphDragScale::GetRange(lower, upper);
        return;
    }
    // The pair holds the upper bound first, hence the swap below: {5, 2} gives lower 2 and upper
    // 5. A pair left untouched gives -DBL_MAX to DBL_MAX, an unbounded range.
    double pair[2] = {DBL_MAX, -DBL_MAX};
    mControl->GetRange(pair);
    lower = pair[1];
    upper = pair[0];
}

HRESULT GraphDragScaleWindow::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDragScaleObserver) {
        *object = static_cast<IDragScaleObserver*>(this);
        // No AddRef is needed, since the count is constant.
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT GraphDragScaleWindow::OnBeginDrag(int id, int)
{
    return ObserverCall([&] { NotifyBeginDrag(id); });
}

HRESULT GraphDragScaleWindow::OnEndDrag(int id, int, int)
{
    return ObserverCall([&] { NotifyEndDrag(id); });
}

HRESULT GraphDragScaleWindow::OnScalingChanged(int id, int info, const double* map)
{
    return ObserverCall([&] { NotifyScalingChanged(id, info, map); });
}

HRESULT GraphDragScaleWindow::OnAutoScale(int id, int, int)
{
    return ObserverCall([&] { NotifyAutoScale(id); });
}

HRESULT GraphDragScaleWindow::GetDataRange(int, double*, short*)
{
    return S_OK;
}

void MakeGraphDragScaleWindow(GraphDragScaleWindow*& window, OWL::TWindow* parent, int style, int id,
                              int first, int second)
{
    window = new GraphDragScaleWindow(parent, style, id, first, second);
    window->Attr.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    window->EnableAutoCreate();
}

} // namespace MGraph1
