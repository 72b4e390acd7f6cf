// The Analysis View: one detected event at a time. The plot at the top, under it the event
// scroll bar whose thumb is the current event, and a gadget bar with a drop-down button that
// chooses a parameter and a status text with its value and the event's number. Scrolling,
// the navigation keys and the thumb make another event current in the document, which moves
// the Table View's selection too.
#pragma once

#include "document/NXDoc.h"
#include "views/AnalysisPlot.h"
#include "views/AnalysisScrollBar.h"
#include "views/NXViewBase.h"

#include "base/String.h"
#include "platform/owl/ControlGadget.h"
#include "platform/owl/GadgetWindow.h"
#include "platform/owl/TextGadget.h"

#include <string>

class PopupMenu;

namespace NX {

// The status line: the parameter's value text and ", Event k + 1 of n." while k is below n;
// "No Events" without events.
std::wstring AnalysisStatusText(const std::wstring& valueText, uint64_t k, uint64_t n);

class AnalysisView : public NXViewBase, public NX::Doc::NXDocView, public EventNavigator
{
public:
    static constexpr int kGadgetBarHeight = 20;
    static constexpr int kFirstParamCommand = 1001;

    // "Norvex View".
    static const KVT::String& TypeName();

    // document: the view's host document; null takes the view site's object.
    AnalysisView(OWL::TWindow* parent, IDocViewClass* viewClass, IDocView2* viewObject, IUnknown* viewSite,
                 OWL::TModule* module, int flags, IHostDocument* document = nullptr);
    ~AnalysisView() override;

    void GetCopyCommandText(KVT::String& text) override;
    void GetPrintCommandText(KVT::String& text) override;
    void UpdateView() override;
    KVT::String GetPrintTitle() override;
    void DrawForPrint(HDC target, HDC printer, const RECT* rect) override;

    // The document's view entry.
    bool HasWindow() const override { return GetHandle() != nullptr; }
    void InvalidateView() override { Invalidate(true); }
    void RefreshView() override { UpdateView(); }
    bool& SelectionGuard() override { return mSelectionGuard; }

    // The scroll bar's moves.
    uint64_t EventCount() override;
    uint64_t CurrentEvent() override;
    void MoveToEvent(uint64_t n) override;
    void ShowCurrentComment() override;

    void SetupWindow() override;
    void CleanupWindow() override;
    LPCWSTR GetClassName() override { return L"KVT::Norvex View"; }
    void GetWindowClass(WNDCLASSW& wc) override;
    // A navigation key becomes a scroll code sent to the scroll bar; true when consumed. The
    // application loop offers the view its children's keys too.
    bool PreProcessMsg(MSG& msg) override;
    OWL::TResult EvCommand(UINT id, HWND hWndCtl, UINT notifyCode) override;
    void Paint(OWL::TDC&, bool, OWL::TRect&) override {}

    // Host document event 8: the graph colours changed.
    void OnGraphColoursChanged();

    AnalysisPlot* GetPlot() const { return mPlot; }
    AnalysisScrollBar* GetScrollBar() const { return mScrollBar; }
    PopupMenu* GetParamButton() const { return mParamButton; }
    OWL::TGadgetWindow* GetGadgetBar() const { return mGadgetBar; }
    const std::wstring& GetStatusText() const { return mStatus->GetText(); }
    int GetParamIndex() const { return mParamIndex; }

    HUX_DECLARE_EVENT_TABLE();

protected:
    void EvSize(UINT sizeType, const OWL::TSize& size);
    bool EvEraseBkgnd(HDC) { return true; }
    OWL::TResult EvMouseWheel(OWL::TParam1, OWL::TParam2) { return 0; }
    // The keys that reach the view itself take the same way.
    OWL::TResult EvKeyDown(OWL::TParam1 p1, OWL::TParam2 p2) { return EvKey(WM_KEYDOWN, p1, p2); }
    OWL::TResult EvKeyUp(OWL::TParam1 p1, OWL::TParam2 p2) { return EvKey(WM_KEYUP, p1, p2); }
    OWL::TResult EvKey(UINT message, OWL::TParam1 p1, OWL::TParam2 p2);

private:
    void UpdateScrollBar();
    void RebuildParamMenu();
    void SelectParam(int index);
    void UpdateStatus();

    AnalysisScrollBar* mScrollBar = nullptr;
    PopupMenu* mParamButton = nullptr;
    OWL::TControlGadget* mButtonGadget = nullptr;
    OWL::TGadgetWindow* mGadgetBar = nullptr;
    OWL::TTextGadget* mStatus = nullptr;
    int mParamIndex = 0;
    int mScrollBarHeight = 0;
    AnalysisPlot* mPlot = nullptr;
    bool mSelectionGuard = false;

    DECLARE_RESPONSE_TABLE(AnalysisView);
};

} // namespace NX
