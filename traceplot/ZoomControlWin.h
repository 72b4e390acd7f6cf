// The zoom control at the right end of the row below a data window: compress and expand
// buttons around a drop-down button that shows the horizontal compression (ticks per pixel)
// and offers the usual ratios, optionally led by a show-latest button that pulses while the
// host samples and the view does not follow, and a horizontal auto-scale button. Every action
// goes to the owner pane.
#pragma once

#include "controls/UxButtonMenuGadget.h"
#include "controls/UxNoEraseGadgetWindow.h"
#include "controls/UxSizableButtonGadget.h"
#include "traceplot/UIElement.h"

#include <cstdint>

namespace DrevikDraw {

// Flags of the zoom control.
inline constexpr uint32_t kZoomShowLatest = 0x80000000u;
inline constexpr uint32_t kZoomAutoScale = 0x20000000u;
inline constexpr uint32_t kZoomClipSiblings = 0x10000000u;

class ZoomControlWin : public KVTControls::UxNoEraseGadgetWindow, public ZoomControl
{
public:
    enum : int {
        kExpandId = 103,
        kCompressId = 109,
        kAutoScaleId = 213,
        kRatioId = 214,
        kShowLatestId = 2149,
        kToggleScrollId = 102,
        // The ratio menu's commands, end exclusive.
        kFirstRatioCommand = 1130,
        kEndRatioCommand = 1151,
    };
    // The ratio button is measured with this text, the widest ratio it shows.
    static constexpr const wchar_t* kWidestRatioText = L" 5000:1 ";

    ZoomControlWin(OWL::TWindow* parent, DataPane* owner, LONG ignored, uint32_t flags);
    ~ZoomControlWin() override;

    // ControlBase
    bool SetBounds(const OWL::TRect& bounds) override;
    bool IsEnabled() override;
    bool Enable(bool enable) override;

    // ZoomControl
    KVT::String FormatRatio(const KVTRationalImp::rational& ratio) override;
    void SetRatio(const KVTRationalImp::rational& ratio) override;
    void GetDesiredSize(OWL::TSize& size) override;
    void SetRatioText(const KVT::String& text) override;
    void SetAutoScaleTooltip(const KVT::String& text) override { mAutoScaleTooltip = text; }
    void SetSamplingIndicator(bool following) override;
    KVTRationalImp::rational RatioForCommand(int command) override;
    void Invalidate() override;

    // The window's part.
    void SetupWindow() override;
    bool EnableWindow(bool enable) override;
    OWL::TResult EvCommand(UINT id, HWND hWndCtl, UINT notifyCode) override;
    void EvCommandEnable(OWL::TCommandEnabler& ce) override;

    KVT::UxButtonMenuGadget* GetRatioButton() const { return mRatio; }
    UxSizableButtonGadget* GetShowLatestButton() const { return mShowLatest; }
    UxSizableButtonGadget* GetCompressButton() const { return mCompress; }
    UxSizableButtonGadget* GetExpandButton() const { return mExpand; }
    UxSizableButtonGadget* GetAutoScaleButton() const { return mAutoScale; }

protected:
    void OnExpand();
    void OnCompress();
    void OnShowLatest();
    void OnToggleScroll();
    void OnHorizontalAutoScale();
    void CeExpand(OWL::TCommandEnabler& ce);
    void CeCompress(OWL::TCommandEnabler& ce);
    void CeSetRatio(OWL::TCommandEnabler& ce);
    void CeHorizontalAutoScale(OWL::TCommandEnabler& ce);
    void CeShowLatest(OWL::TCommandEnabler& ce);
    void CeToggleScroll(OWL::TCommandEnabler& ce);
    void EvInitMenuPopup(HMENU popup, UINT index, bool sysMenu);
    void EvLButtonDown(UINT modKeys, const OWL::TPoint& point);
    void EvLButtonUp(UINT modKeys, const OWL::TPoint& point);

private:
    // The image buttons: the command's own glyph, a command button.
    UxSizableButtonGadget* MakeButton(int id, OWL::TSize designSize);
    // Sets the tooltip and the enabled state from the pane's window for the action.
    bool EnableFromPane(OWL::TCommandEnabler& ce, int action, const KVT::String& tip);

    KVT::UxButtonMenuGadget* mRatio = nullptr; // the gadget list owns the buttons
    UxSizableButtonGadget* mShowLatest = nullptr;
    UxSizableButtonGadget* mCompress = nullptr;
    UxSizableButtonGadget* mExpand = nullptr;
    UxSizableButtonGadget* mAutoScale = nullptr;
    KVT::String mAutoScaleTooltip;

    DECLARE_RESPONSE_TABLE(ZoomControlWin);
};

} // namespace DrevikDraw
