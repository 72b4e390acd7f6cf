// The preview's control bar: three exclusive buttons that switch the preview between the
// document's recorded data, sampling into the preview, and paused sampling. The owner pane
// switches; the bar then tells the pane's observers which data the preview shows.
#pragma once

#include "controls/UxSizableButtonGadget.h"
#include "traceplot/FixedGadgetWindow.h"
#include "traceplot/UIElement.h"

#include <cstdint>

// Flags of the preview control bar: no document-view button (sampling starts Down).
inline constexpr uint32_t kPreviewBarNoDocumentView = 0x40000000u;

class PreviewControlWin : public FixedGadgetWindow, public DrevikDraw::PreviewControl
{
public:
    enum : int { kDocumentViewId = 100, kStartSamplingId = 101, kPauseSamplingId = 102 };

    PreviewControlWin(OWL::TWindow* parent, DrevikDraw::DataPane* owner, uint32_t flags);
    ~PreviewControlWin() override;

    // PreviewControl
    bool SetBounds(const OWL::TRect& bounds) override;
    bool IsEnabled() override;
    bool Enable(bool enable) override;
    void GetDesiredSize(OWL::TSize& size) override { FixedGadgetWindow::GetDesiredSize(size); }
    void SetAvailableButtons(uint32_t) override {}
    void SelectFirstMode() override;
    void NoSampler(ULONG flags, IUnknown* sampler) override;

    void SetupWindow() override;

    UxSizableButtonGadget& GetButton(int id);

protected:
    void OnDrevikView();
    void OnStartSampling();
    void OnPauseSampling();
    void CeDrevikView(OWL::TCommandEnabler& ce);
    void CeStartSampling(OWL::TCommandEnabler& ce);
    void CePauseSampling(OWL::TCommandEnabler& ce);
    void EvLButtonDown(UINT modKeys, const OWL::TPoint& point);
    void EvLButtonUp(UINT modKeys, const OWL::TPoint& point);

private:
    // The pane's switch, then the observers told which data the preview shows.
    void SwitchMode(LONG mode, int32_t which, IUnknown* data);

    UxSizableButtonGadget mDocumentView;
    UxSizableButtonGadget mStartSampling;
    UxSizableButtonGadget mPauseSampling;

    DECLARE_RESPONSE_TABLE(PreviewControlWin);
};
