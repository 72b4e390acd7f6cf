/*
 * Joins the view object to a client window, so title and closing answers come from the window
 * first. Close asks the host window site, marks the view as closing, deletes the window and only
 * then releases the view site.
 */
#include "hostclient/DocWindowViewBase.h"
#include "platform/owl/UniqueHandle.h"

DocWindowViewBase::DocWindowViewBase(IDocViewClass* viewClass, IUnknown* viewSite, OWL::TModule* module)
    : OwlExtClientWindowBase(module), DocViewBase(viewClass, viewSite)
{
}

DocWindowViewBase::~DocWindowViewBase()
{
    DeleteViewWindow();
}

HRESULT DocWindowViewBase::QueryInterface(REFIID iid, void** object)
{
    // IClientWindow comes from the window base, which DocViewBase's query does not know, so it is
    // answered here.
    if (object && iid == IID_IClientWindow) {
        *object = static_cast<IClientWindow*>(this);
        AddRef();
        return S_OK;
    }
    return InternalQueryInterface(iid, object);
}

HRESULT DocWindowViewBase::GetTitle(BSTR* title)
{
    if (!title)
        return S_OK;
    OWL::ReplaceBstr(title);
    if (mViewWindow) {
        const std::wstring& caption = mViewWindow->GetCaption();
        *title = SysAllocStringLen(caption.data(), static_cast<UINT>(caption.size()));
        return *title ? S_OK : E_OUTOFMEMORY;
    }
    return mViewClass ? mViewClass->GetClassName(title) : S_OK;
}

HRESULT DocWindowViewBase::CanClose(VARIANT_BOOL* can)
{
    if (!can)
        return E_POINTER;
    *can = VARIANT_FALSE;
    // Without a window, or when it refuses, the view site is not asked.
    if (!mViewWindow || !mViewWindow->CanClose())
        return S_FALSE;
    if (IViewSite* site = ViewSiteFace())
        site->CanCloseView(this, can);
    return *can != VARIANT_FALSE ? S_OK : S_FALSE;
}

HRESULT DocWindowViewBase::Close()
{
    if (mClosing)
        return S_OK;
    if (!mHostWindowSite)
        return E_FAIL;
    const HRESULT asked = mHostWindowSite->OnViewClose();
    // S_FALSE is a success code but still stops the close here, with the window and both sites
    // untouched.
    if (asked != S_OK)
        return asked;
    // The window holds the view through its handler: keep the view alive until the end.
    AddRef();
    mHostWindowSite = nullptr;
    // Set before the window is deleted, so a Close that re-enters during deletion returns at once.
    mClosing = true;
    DeleteViewWindow();
    ReleaseViewSite();
    // May drop the last reference, so no member may be used after it.
    Release();
    return S_OK;
}
