// A view object with a client window: the view faces of DocViewBase, answered with the
// view window where there is one, and the client window that lives in a host window.
#pragma once

#include "hostclient/DocViewBase.h"
#include "hostclient/OwlExtClientWindowBase.h"

class DocWindowViewBase : public OwlExtClientWindowBase, public DocViewBase
{
public:
    DocWindowViewBase(IDocViewClass* viewClass, IUnknown* viewSite, OWL::TModule* module);
    ~DocWindowViewBase() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return InternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseHeapObject(); }

    // The view window's title, else the view class's name.
    HRESULT STDMETHODCALLTYPE GetTitle(BSTR* title) override;
    // False without a view window or when it refuses; then the view site decides.
    HRESULT STDMETHODCALLTYPE CanClose(VARIANT_BOOL* can) override;
    // Asks the host window site, deletes the view window and tells the view site, once. Fails
    // without a host window (before attach, after detach).
    HRESULT STDMETHODCALLTYPE Close() override;

    ULONG RefCount() const noexcept { return static_cast<ULONG>(GetRefCount()); }
};
