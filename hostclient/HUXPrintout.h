// The base of the module's printouts: a COM object that the host's print service drives page
// by page through IHUXPrintout (and IHUXPrintoutEx on the same face) and IHUXPrintoutType.
// Subclasses count and draw the pages.
#pragma once

#include "base/Bitset.h"
#include "base/CComObjectRoot.h"
#include "base/String.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHUXPrintout.h"
#include "platform/hostapi/IHostDocument.h"
#include "platform/owl/PrintDC.h"
#include "platform/owl/Rect.h"

#include <memory>

class HUXPrintout : public IHUXPrintoutEx, public IHUXPrintoutType, public KVT::CComObjectRoot
{
public:
    // pages: the pages to print (empty: every page). The count starts at 0: the creator takes
    // the first reference.
    HUXPrintout(IHostDocument* document, const KVT::String& title, const KVT::Bitset& pages);
    ~HUXPrintout() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return InternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseHeapObject(); }

    // IHUXPrintout / IHUXPrintoutEx.
    HRESULT STDMETHODCALLTYPE GetMode(LONG* mode) override;
    HRESULT STDMETHODCALLTYPE GetTitle(BSTR* title) override;
    HRESULT STDMETHODCALLTYPE SetDevices(const RECT* page, HDC target, HDC printer) override;
    HRESULT STDMETHODCALLTYPE GetPageCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE Reserved7() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved8() override { return S_OK; }
    BOOL STDMETHODCALLTYPE IsPastLastPage(LONG page) override;
    HRESULT STDMETHODCALLTYPE PrintPage(LONG page, void* pageInfo) override;
    HRESULT STDMETHODCALLTYPE Reserved11() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved12() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved13() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDocument(IHostDocument** document) override;

    // IHUXPrintoutType.
    HRESULT STDMETHODCALLTYPE SetPageSet(IKVTBitset* pages) override;
    BOOL STDMETHODCALLTYPE IsPageExcluded(LONG page) override;
    HRESULT STDMETHODCALLTYPE SetFlags(LONG value, LONG mask) override;
    HRESULT STDMETHODCALLTYPE GetFlags(LONG* flags) override;

    // Draws page (0-based) on dc; pageInfo is what the host passed to PrintPage.
    virtual void DrawPage(int page, OWL::TDC& dc, void* pageInfo) = 0;
    virtual int CountPages() { return 1; }

    const OWL::TRect& GetPageRect() const { return mPageRect; }
    // Null until the host gave the devices.
    OWL::TDC* GetTargetDC() const { return mTarget.get(); }
    // Null when the host gave no printer context.
    OWL::TPrintDC* GetPrinterDC() const { return mPrinter.get(); }
    const KVT::String& GetTitleText() const { return mTitle; }

private:
    KVT::Bitset mPages;
    OWL::TRect mPageRect{0, 0, 0, 0};
    KVT::String mTitle;
    std::unique_ptr<OWL::TDC> mTarget;
    std::unique_ptr<OWL::TPrintDC> mPrinter;
    LONG mMode = kHUXPrintoutMode;
    LONG mFlags = 0;
    ComRef<IHostDocument> mDocument;
    // No page is before the first count: every page is past the last until then.
    LONG mPageCount = 0;
};
