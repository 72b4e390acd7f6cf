// An axis window of a graph: a CDragScale whose control calls it as observer, turning every
// call into a message to its receivers (the graph window).
#pragma once

#include "graph/CDragScale.h"
#include "graph/GraphDragScale.h"

#include <memory>

namespace MGraph1 {

class GraphDragScaleWindow : public GraphDragScale, public CDragScale, public IDragScaleObserver
{
public:
    // Whatever a user hangs on the axis window to live and die with it.
    class Extra
    {
    public:
        virtual ~Extra() = default;
    };

    GraphDragScaleWindow(OWL::TWindow* parent, int style, int id, int first, int second);
    // Unadvises the control, lets go of its window and releases it.
    ~GraphDragScaleWindow() override;

    // CDragScale::Create, then advises the control (when there is one).
    bool Create() override;

    int NotifyScalingChanged(int id, int ignored, const double* map) override;
    int NotifyAutoScale(int id) override;
    // The control's shown range; (0, 1) without a control.
    void GetRange(double& lower, double& upper) override;
    bool DrivesView() override { return true; }
    IDragScale* GetControl() override { return mControl.Get(); }

    bool IsAdvised() const { return mAdvised; }
    // The window owns the extra object from here on (one set before is deleted); it is deleted
    // after the window is gone and before the control is released.
    void SetExtra(std::unique_ptr<Extra> extra) { mExtra = std::move(extra); }
    Extra* GetExtra() const { return mExtra.get(); }

    // IDragScaleObserver; the window owns its lifetime, so the count is always 1.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE OnBeginDrag(int id, int value) override;
    HRESULT STDMETHODCALLTYPE OnEndDrag(int id, int value, int extra) override;
    HRESULT STDMETHODCALLTYPE OnScalingChanged(int id, int info, const double* map) override;
    HRESULT STDMETHODCALLTYPE OnAutoScale(int id, int ignored, int value) override;
    HRESULT STDMETHODCALLTYPE GetDataRange(int id, double* range, short* unscaled) override;

private:
    void Unadvise();

    bool mAdvised = false;
    std::unique_ptr<Extra> mExtra;
};

// A new axis window, a child of parent made with it; WS_CLIPCHILDREN and WS_CLIPSIBLINGS are
// added to its style. The parent owns it.
void MakeGraphDragScaleWindow(GraphDragScaleWindow*& window, OWL::TWindow* parent, int style, int id,
                              int first, int second);

} // namespace MGraph1
