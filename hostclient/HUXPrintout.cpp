/*
 * Implements the printout that the host drives page by page. SetDevices supplies the contexts that
 * PrintPage draws on, and GetPageCount stores the count that IsPastLastPage compares with, so both
 * must come before the calls that depend on them. The page set only answers IsPageExcluded:
 * PrintPage itself does not consult it. Exceptions from counting, drawing and device setup end
 * here as E_FAIL.
 */
#include "hostclient/HUXPrintout.h"
#include "platform/owl/UniqueHandle.h"

#include "platform/owl/PrintPreviewDC.h"

#include <oleauto.h>

HUXPrintout::HUXPrintout(IHostDocument* document, const KVT::String& title, const KVT::Bitset& pages)
    : mPages(pages), mTitle(title), mDocument(document)
{
    // Made with its maker's reference, which the maker adopts.
    InternalAddRef();
}

HUXPrintout::~HUXPrintout()
{
    // The preview context draws through the printer's: it goes first.
    mTarget.reset();
    mPrinter.reset();
}

HRESULT HUXPrintout::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // Both printout ids and IUnknown share one face, which keeps the object's COM identity the
    // same for every query.
    if (iid == IID_IUnknown || iid == IID_IHUXPrintout || iid == IID_IHUXPrintoutEx)
        *object = static_cast<IHUXPrintoutEx*>(this);
    else if (iid == IID_IHUXPrintoutType)
        *object = static_cast<IHUXPrintoutType*>(this);
    else
        return *object = nullptr, E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT HUXPrintout::GetMode(LONG* mode)
{
    if (mode)
        *mode = mMode;
    return S_OK;
}

HRESULT HUXPrintout::GetTitle(BSTR* title)
{
    if (!title)
        return S_OK;
    OWL::ReplaceBstr(title);
    if (mTitle.Length() > 0) {
        *title = SysAllocStringLen(mTitle.CStr(), static_cast<UINT>(mTitle.Length()));
        if (!*title)
            return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT HUXPrintout::SetDevices(const RECT* page, HDC target, HDC printer)
{
    try {
        // A null page keeps the rectangle from the call before.
        if (page)
            mPageRect = OWL::TRect(page->left, page->top, page->right, page->bottom);
        // With the target dropped first, a failure further down leaves it null and PrintPage
        // refuses to draw.
        mTarget.reset();
        mPrinter.reset();
        if (printer) {
            mPrinter = std::make_unique<OWL::TPrintDC>(printer);
            OWL::TDC targetDC(target);
            mTarget = std::make_unique<OWL::TPrintPreviewDC>(targetDC, *mPrinter);
        } else {
            mTarget = std::make_unique<OWL::TDC>(target);
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT HUXPrintout::GetPageCount(LONG* count)
{
    try {
        // When counting throws, the earlier count stays in force.
        mPageCount = CountPages();
    } catch (...) {
        return E_FAIL;
    }
    if (count)
        *count = mPageCount;
    return S_OK;
}

BOOL HUXPrintout::IsPastLastPage(LONG page)
{
    // Pages count from 0: with 3 pages, page 2 is not past the last and page 3 is.
    return page >= mPageCount;
}

HRESULT HUXPrintout::PrintPage(LONG page, void* pageInfo)
{
    if (!mTarget)
        return E_FAIL;
    try {
        DrawPage(page, *mTarget, pageInfo);
        // Done on the failing path too, so that objects selected for one page do not stay in the
        // context for the next.
        mTarget->RestoreObjects();
        return S_OK;
    } catch (...) {
        mTarget->RestoreObjects();
        return E_FAIL;
    }
}

HRESULT HUXPrintout::GetDocument(IHostDocument** document)
{
    if (!document)
        return S_OK;
    return mDocument.CopyTo(document);
}

HRESULT HUXPrintout::SetPageSet(IKVTBitset* pages)
{
    try {
        // Filled apart from mPages, so a failure leaves the old set in place. A null argument
        // leaves the copy empty, which excludes no page.
        KVT::Bitset copy;
        if (pages) {
            // The copy adopts a reference of its own; the caller keeps its one.
            pages->AddRef();
            *copy.ReceiveSlot() = pages;
            copy.AdoptReceived();
        }
        mPages = copy;
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

BOOL HUXPrintout::IsPageExcluded(LONG page)
{
    // With pages 0 and 2 in the set, page 1 is excluded; a negative page never is.
    if (mPages.IsEmpty() || page < 0)
        return FALSE;
    return !mPages.TestBit(static_cast<uint32_t>(page));
}

HRESULT HUXPrintout::SetFlags(LONG value, LONG mask)
{
    // Bits outside the mask survive: flags 6 with value 1 and mask 3 give 1 | 4 = 5.
    mFlags = value | (mFlags & ~mask);
    return S_OK;
}

HRESULT HUXPrintout::GetFlags(LONG* flags)
{
    if (flags)
        *flags = mFlags;
    return S_OK;
}
