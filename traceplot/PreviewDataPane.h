// The pane of a detection preview: the document's data, or data that the host samples live
// into a scratch data object, so that settings can be tried on fresh data without touching
// the data file. It owns the preview control bar and, on request, the trace control bar.
#pragma once

#include "platform/hostapi/IPreviewSampler.h"
#include "traceplot/SimpleDataPane.h"

#include <functional>
#include <memory>

namespace DrevikDraw {

class PreviewDataPane : public SimpleDataPane
{
public:
    enum : LONG { kDocumentData = 100, kSampling = 101, kPaused = 102, kReapply = 103 };
    // previewFlags: the window creates the trace control bar.
    static constexpr ULONG kWithTraceControl = 1;

    explicit PreviewDataPane(IUnknown* documentSource = nullptr);
    ~PreviewDataPane() override;

    HRESULT AttachWindow(HWND parent, HWND window) override;
    void SetBounds(const OWL::TRect& bounds) override;
    // With a trace bar wider than the axis column the window starts after the bar.
    int WindowIndent() const override;
    HRESULT SetDataSource(ULONG flags, IUnknown* source, const LONGLONG* rightEdge) override;
    void SetSize(const OWL::TSize& size) override;
    void SetPreviewMode(LONG mode, LONG a, LONG b) override;
    void OnPreviewCommand(int command, ULONG flags, LONG value) override;
    IUnknown* GetPreviewDataProvider() override { return mDocumentSource.Get(); }
    IUnknown* GetSampledData() override { return mScratchData.Get(); }
    IUnknown* GetSampler() override { return mSampler.Get(); }
    // Stops sampling before the window goes.
    virtual HRESULT DetachWindow(LONG a, LONG b);
    using SimpleDataPane::DetachWindow;
    virtual void NotifyTraceToggle(bool show, LONG a, LONG b);
    // The window makes the bars.
    virtual void CreatePreviewControl(std::unique_ptr<PreviewControl>& bar, DataPane* pane, LONG options) = 0;
    virtual void CreateTraceControl(std::unique_ptr<PreviewControl>& bar, DataPane* pane, ULONG flags) = 0;

    // sampler: null detaches.
    HRESULT AttachSource(ULONG flags, IUnknown* sampler);
    HRESULT UpdateWhileSampling();
    HRESULT UpdateWhenStopped();

    LONG GetPreviewMode() const { return mPreviewMode; }
    void SetPreviewFlags(ULONG flags) { mPreviewFlags = flags; }
    LONGLONG GetSavedRightEdge() const { return mSavedRightEdge; }
    PreviewControl* GetPreviewControl() const { return mPreviewControl.get(); }
    PreviewControl* GetTraceControl() const { return mTraceControl.get(); }
    void SetTraceToggleHook(std::function<void(bool, LONG, LONG)> hook)
    {
        mTraceToggleHook = std::move(hook);
    }
    void SetScratchDataHook(std::function<void(IUnknown*)> hook) { mScratchDataHook = std::move(hook); }
    // The document's display mode: the kind of the time labels, also told to the objects.
    void SetTimeDisplayMode(ULONG mode);
    // The scroll bar's and zoom control's row below the data window.
    int ControlRowTop() const;

protected:
    // Deletes the bars before the window's children go.
    void DestroyControls();

private:
    void ShowDocumentData(LONG a, LONG b);
    // Creates the scratch object when needed and shows it; prepares and starts the sampler.
    HRESULT StartSampling(bool message);
    void DropScratchData();
    void PlaceBars();

    LONGLONG mSavedRightEdge = 0;
    std::unique_ptr<PreviewControl> mPreviewControl;
    std::unique_ptr<PreviewControl> mTraceControl;
    ComRef<IUnknown> mDocumentSource;
    ComRef<IUnknown> mScratchData;
    ComRef<IHostPreviewSampler> mSampler;
    LONG mPreviewMode = kDocumentData;
    ULONG mPreviewFlags = 0;
    std::function<void(bool, LONG, LONG)> mTraceToggleHook;
    std::function<void(IUnknown*)> mScratchDataHook;
};

} // namespace DrevikDraw
