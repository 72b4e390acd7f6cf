// The trace control bar of a preview: auto-scale and stack the traces, auto-scale and overlay
// them, and a toggle at the right end that shows the source trace only. The owner pane does
// the work; the bar keeps which layout came last, to restore it when the toggle goes off.
#pragma once

#include "controls/UxSizableButtonGadget.h"
#include "traceplot/FixedGadgetWindow.h"
#include "traceplot/UIElement.h"

#include <cstdint>

namespace DrevikDraw {

class TraceControlWin : public FixedGadgetWindow, public PreviewControl
{
public:
    // The command ids are also the bits of the available-buttons mask.
    enum : int { kStackId = 2, kOverlayId = 4, kSourceOnlyId = 8, kSpacerId = 30000 };
    // The flags of OnPreviewCommand for the source-only toggle.
    enum : ULONG { kHideFlagged = 1, kShowFlagged = 2 };

    TraceControlWin(OWL::TWindow* parent, DataPane* owner, uint32_t mask);
    ~TraceControlWin() override;

    // PreviewControl
    bool SetBounds(const OWL::TRect& bounds) override;
    bool IsEnabled() override;
    bool Enable(bool enable) override;
    void GetDesiredSize(OWL::TSize& size) override { FixedGadgetWindow::GetDesiredSize(size); }
    void SetAvailableButtons(uint32_t mask) override;
    void SelectFirstMode() override {}
    void NoSampler(ULONG, IUnknown*) override {}

    void SetupWindow() override;

    UxSizableButtonGadget& GetButton(int id);
    bool IsStacked() const { return mStacked != 0; }

protected:
    void OnStackTraces();
    void OnOverlayTraces();
    void OnSourceOnly();
    void CeStackTraces(OWL::TCommandEnabler& ce);
    void CeOverlayTraces(OWL::TCommandEnabler& ce);
    void CeSourceOnly(OWL::TCommandEnabler& ce);
    void EvLButtonDown(UINT modKeys, const OWL::TPoint& point);
    void EvLButtonUp(UINT modKeys, const OWL::TPoint& point);

private:
    bool SourceOnlyDown() const { return mSourceOnly.GetButtonState() == OWL::TButtonGadget::Down; }

    UxSizableButtonGadget mStack;
    UxSizableButtonGadget mOverlay;
    UxSizableButtonGadget mSourceOnly;
    int32_t mStacked = 0;
    uint32_t mMask;

    DECLARE_RESPONSE_TABLE(TraceControlWin);
};

} // namespace DrevikDraw
