#include "hostclient/OwlExtClientWindowBase.h"

OwlExtClientWindowBase::~OwlExtClientWindowBase()
{
    DeleteViewWindow();
}

void OwlExtClientWindowBase::DeleteViewWindow()
{
    // The window first: the alias's destructor would otherwise delete it as its child.
    if (OWL::TWindow* window = std::exchange(mViewWindow, nullptr)) {
        // Destroyed while the whole object is there, so that its own clean-up runs (a view
        // lets go of its document there); deleting a live window leaves only the base's.
        window->Destroy();
        delete window;
    }
    mAliasParent.reset();
}

HRESULT OwlExtClientWindowBase::Attach(IHostWindowSite* site, HWND* window)
{
    if (window)
        *window = nullptr;
    if (mViewWindow)
        return E_FAIL;
    if (!site)
        return E_POINTER;
    HWND host = nullptr;
    if (FAILED(site->GetWindowHandle(&host)) || !host || !::IsWindow(host))
        return E_FAIL;

    try {
        OWL::TWindow* parent = OWL::GetWindowPtr(host);
        if (!parent) {
            mAliasParent = std::make_unique<OWL::TWindow>(host, mModule);
            parent = mAliasParent.get();
        }
        mViewWindow = CreateViewWindow(parent, mModule);
        if (!mViewWindow) {
            mAliasParent.reset();
            return E_FAIL;
        }
        AfterViewWindowMade();
        mViewWindow->Create();
    } catch (...) {
        DeleteViewWindow();
        return E_FAIL;
    }
    mHostWindowSite = site;
    mClosing = false;
    if (window)
        *window = mViewWindow->GetHandle();
    return S_OK;
}

HRESULT OwlExtClientWindowBase::Detach()
{
    // The window holds the view object through its handler: keep it alive to the end.
    AddRef();
    if (mViewWindow) {
        OWL::TWindow* parent = mViewWindow->GetParentO();
        if (!parent || parent->IsFlagSet(OWL::wfAlias))
            DeleteViewWindow();
        else
            mViewWindow = nullptr; // its parent window object owns it
    }
    mAliasParent.reset();
    mHostWindowSite = nullptr;
    Release();
    return 0;
}

HRESULT OwlExtClientWindowBase::GetSite(IHostWindowSite** site)
{
    if (!site)
        return E_POINTER;
    *site = mHostWindowSite;
    if (mHostWindowSite)
        mHostWindowSite->AddRef();
    return S_OK;
}
