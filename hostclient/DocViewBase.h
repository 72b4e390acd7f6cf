// The host-visible view object: the host's view faces over a view class and a view site,
// and the proxy through which the view's commands, observer events and messages reach the
// view window's event handler. The final class supplies IUnknown.
#pragma once

#include "base/CComObjectRoot.h"
#include "hostclient/HUXCppEventHandler.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IDocView.h"

class DocViewBase : public IDocView2, public HUXProxyEventHandlerBase, public KVT::CComObjectRoot
{
public:
    // Starts with its maker's reference.
    DocViewBase(IDocViewClass* viewClass, IUnknown* viewSite);
    // Tells the view class that the view went.
    ~DocViewBase() override;

    HRESULT STDMETHODCALLTYPE GetTitle(BSTR* title) override;
    HRESULT STDMETHODCALLTYPE CanClose(VARIANT_BOOL* can) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE SetFlags(unsigned long flags) override;
    HRESULT STDMETHODCALLTYPE GetFlags(unsigned long* flags) override;
    HRESULT STDMETHODCALLTYPE GetViewId(ULONGLONG* id) override;
    HRESULT STDMETHODCALLTYPE OnClosing() override;
    HRESULT STDMETHODCALLTYPE GetViewClass(IDocViewClass** viewClass) override;
    HRESULT STDMETHODCALLTYPE GetViewSite(IUnknown** viewSite) override;
    HRESULT STDMETHODCALLTYPE GetExtension(IUnknown** extension) override;
    HRESULT STDMETHODCALLTYPE GetSecondValue(unsigned long* value) override;
    HRESULT STDMETHODCALLTYPE SetSecondValue(unsigned long value) override;

    IDocViewClass* GetViewClassPtr() const noexcept { return mViewClass.Get(); }
    IUnknown* GetViewSitePtr() const noexcept { return mViewSite.Get(); }

protected:
    // The view faces and the proxy's faces.
    HRESULT InternalQueryInterface(REFIID iid, void** object);
    IViewSite* ViewSiteFace();
    // Tells the view site that the view closed and lets go of it, once.
    void ReleaseViewSite();

    unsigned long mFlags = 0;
    unsigned long mSecondValue = 0;
    ComRef<IDocViewClass> mViewClass;
    ComRef<IUnknown> mViewSite;
};
