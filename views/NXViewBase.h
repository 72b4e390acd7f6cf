// The base window of the module's result views: binds a view to the analysis document of its
// host document, answers the host's copy and print requests, puts a picture of the view on the
// clipboard as a metafile and hands printouts of the view to the host's print service.
#pragma once

#include "base/String.h"
#include "hostclient/ViewBase.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostDocument.h"
#include "platform/hostapi/IDocView.h"
#include "platform/owl/Clipboard.h"

namespace NX::Doc {
class NXDoc;
}

class NXViewBase : public ViewBase
{
public:
    // Options of the print service's dialog print.
    static constexpr LONG kPrintWithDialog = 1;

    // document: the view's host document; null takes the view site's object.
    NXViewBase(OWL::TWindow* parent, IDocViewClass* viewClass, IDocView2* viewObject, IUnknown* viewSite,
               LPCWSTR title, OWL::TModule* module, IHostDocument* document = nullptr);
    ~NXViewBase() override;

    virtual void UpdateView() = 0;
    virtual void Reserved() {}
    virtual KVT::String GetPrintTitle() = 0;
    // Draws the view into target within rect (target's units); printer answers for the
    // device (null when there is none).
    virtual void DrawForPrint(HDC target, HDC printer, const RECT* rect) = 0;
    virtual void AddClipboardFormats(OWL::TClipboard&) {}
    // Puts the view on the open clipboard as an enhanced and an old-style metafile.
    virtual void CopyAsMetafile(OWL::TClipboard& clipboard);

    // The host view frame's answer.
    bool HasContent() { return CanPrint(); }

    void OnPrintState(IHUXCommandState& state);
    HRESULT OnPrint();
    HRESULT OnCopy();
    HRESULT OnPrint2();

    NX::Doc::NXDoc* GetNXDoc() const noexcept { return mDoc.Get(); }
    IHostDocument* GetHostDocument() const noexcept { return mHostDocument.Get(); }
    HINSTANCE GetModuleInstance() const noexcept { return mInstance; }

    HUX_DECLARE_EVENT_TABLE();

private:
    // Hands a new printout of this view to the host's print service (operation 3 or 5).
    void Print(bool withDialog);

    ComRef<NX::Doc::NXDoc> mDoc;
    ComRef<IHostDocument> mHostDocument;
    HINSTANCE mInstance = nullptr;
};
