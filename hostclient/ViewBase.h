// The window from which the module's view windows derive: an OWL window whose event
// handler receives the commands, observer events and messages that reach its view object.
// It answers the host's Copy and Print command states, draws and hit-tests a size grip in
// its bottom-right corner and reads the view's identity from its view object.
#pragma once

#include "base/CComObjectRoot.h"
#include "base/String.h"
#include "hostclient/HUXCppEventHandler.h"
#include "platform/hostapi/IDocView.h"
#include "platform/owl/BufferedWindow.h"

#include <cstdint>

class ViewBase : public OWL::TBufferedWindow, public HUXCppEventHandler, public KVT::CComObjectRoot
{
public:
    // Fixed framework command and message ids.
    static constexpr unsigned long kPrintCommandId = 0x80170000;
    static constexpr unsigned long kCommand80170001 = 0x80170001;
    static constexpr unsigned long kCopyCommandId = 0x80170004;
    static constexpr unsigned long kViewFrameMessageId = 0x8001000D;

    ViewBase(OWL::TWindow* parent, IDocViewClass* viewClass, IDocView2* viewObject, IUnknown* viewSite,
             LPCWSTR title, OWL::TModule* module);
    ~ViewBase() override;

    virtual void GetCopyCommandText(KVT::String& text) = 0;
    virtual void GetPrintCommandText(KVT::String& text) = 0;
    // The host view frame's answer.
    virtual bool CanPrint();
    virtual bool CanCopy() { return true; }
    virtual bool CanDoCommand80170001() { return false; }

    // The host view frame (no reference kept: the view site keeps it alive); null when the
    // site gives none.
    IHostViewFrame* GetHostViewFrame();
    // The view object's id: class id low, second value << 16 | low 16 bits of the flags high.
    void GetViewId(std::uint64_t& id);

    void Paint(OWL::TDC& dc, bool erase, OWL::TRect& rect) override;

    IDocViewClass* GetViewClass() const noexcept { return mViewClass; }
    IDocView2* GetViewObject() const noexcept { return mViewObject; }
    IUnknown* GetViewSite() const noexcept { return mViewSite; }
    IUnknown* GetSiteObject() const noexcept { return mSiteObject; }
    const KVT::String& GetTitle() const noexcept { return mTitle; }
    void SetSizeGrip(bool draw, bool hitTest) noexcept { mDrawSizeGrip = draw, mHitTestSizeGrip = hitTest; }

    // The square of the size grip in a client area of the given size.
    static OWL::TRect SizeGripRect(const OWL::TRect& client);
    // Draws the grip into the corner, or fills the corner with the button face when the
    // frame is maximised.
    static void DrawSizeGrip(HDC dc, const OWL::TRect& client, bool frameMaximised);

    void CmUpdateCommandText(IHUXCommandState& state);
    void CmUpdatePrint(IHUXCommandState& state);
    void CmUpdate80170001(IHUXCommandState& state);
    HRESULT MsgViewFrame();

    HUX_DECLARE_EVENT_TABLE();

protected:
    UINT EvNCHitTest(const OWL::TPoint& screenPoint);
    bool IsFrameMaximised() const;

    DECLARE_RESPONSE_TABLE(ViewBase);

private:
    OWL::TModule* mModuleObject;
    IUnknown* mViewSite;
    IDocViewClass* mViewClass;
    IDocView2* mViewObject;
    IUnknown* mSiteObject = nullptr;
    bool mDrawSizeGrip = true;
    bool mHitTestSizeGrip = true;
    KVT::String mTitle;
};

// The Print command's text in the host's language: under language 10 a leading "&Print"
// becomes "&Imprimir".
KVT::String LocalisePrintCommandText(const KVT::String& text, unsigned long languageId);

// Whether the host application is visible (true unless its property store says otherwise).
bool IsHostApplicationVisible();

// Trace colours, chosen by the screen's colour depth.
struct TraceColourTable
{
    const COLORREF* colours = nullptr;
    const unsigned char* index = nullptr;
    bool mode = false;
    bool built = false;
    std::uint16_t count = 0;
    std::uint16_t lookupStart = 0;
    std::uint16_t lookupModulus = 0;
    std::uint16_t indexModulus = 0;

    // What the trace drawers use for colour n.
    COLORREF DrawerColour(unsigned n) const { return colours[index[n % indexModulus] % indexModulus]; }
};

const TraceColourTable& GetTraceColourTable();
// Builds or rebuilds the table for the mode; bitsPerPixel 0 asks the screen.
void BuildTraceColourTable(bool mode, int bitsPerPixel = 0);
// The face of objects that give trace colours themselves.
struct ITraceColourSource : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTraceColour(unsigned short number, COLORREF* colour) = 0; // 6
};

// Colour number n of the object, or of the table when there is none.
COLORREF GetTraceColour(ITraceColourSource* object, std::uint16_t number);
