/*
 * Implements the view object's host-facing calls over two held references, the view class and the
 * view site. Closing goes through the site: CanClose asks it, OnClosing announces the closing to
 * class and site, and Close reports the end and drops the site. Interface queries hand out the
 * view faces and the proxy's handler faces from the same object.
 */
#include "hostclient/DocViewBase.h"

#include "hostclient/QueryUnowned.h"

DocViewBase::DocViewBase(IDocViewClass* viewClass, IUnknown* viewSite)
    : mViewClass(viewClass), mViewSite(viewSite)
{
    // Made with its maker's reference, which the maker adopts.
    InternalAddRef();
}

DocViewBase::~DocViewBase()
{
    // The class is told while its reference is still held. The site is only released here;
    // OnViewClosed is sent by ReleaseViewSite, not by destruction.
    if (mViewClass)
        mViewClass->RemoveView(this);
    mViewSite.Reset();
    mViewClass.Reset();
}

HRESULT DocViewBase::InternalQueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // IUnknown is answered through the IDocView2 base, so each query for it gives the same
    // pointer, as COM identity requires.
    if (iid == IID_IUnknown || iid == IID_IDocView || iid == IID_IView || iid == IID_IDocView2)
        *object = static_cast<IDocView2*>(this);
    else if (iid == IID_IObserver)
        *object = static_cast<IObserver*>(this);
    else if (iid == IID_IHUXCommandHandler)
        *object = static_cast<IHUXCommandHandler*>(this);
    else if (iid == IID_IMessageHandler)
        *object = static_cast<IMessageHandler*>(this);
    else
        return E_NOINTERFACE;
    static_cast<IUnknown*>(*object)->AddRef();
    return S_OK;
}

IViewSite* DocViewBase::ViewSiteFace()
{
    return QueryUnowned<IViewSite>(mViewSite.Get(), IID_IViewSite); // mViewSite holds the object
}

void DocViewBase::ReleaseViewSite()
{
    // The site must be called before the reset, because the face is borrowed and lives on
    // mViewSite's reference.
    if (IViewSite* site = ViewSiteFace())
        site->OnViewClosed(this);
    mViewSite.Reset();
}

HRESULT DocViewBase::GetTitle(BSTR*)
{
    return S_FALSE;
}

HRESULT DocViewBase::CanClose(VARIANT_BOOL* can)
{
    if (!can)
        return E_POINTER;
    *can = VARIANT_FALSE;
    IViewSite* site = ViewSiteFace();
    if (!site)
        return S_FALSE;
    // The call's result is ignored; the answer is what the site leaves in can, which was preset to
    // false.
    site->CanCloseView(this, can);
    return *can != VARIANT_FALSE ? S_OK : S_FALSE;
}

HRESULT DocViewBase::Close()
{
    ReleaseViewSite();
    return S_OK;
}

HRESULT DocViewBase::SetFlags(unsigned long flags)
{
    mFlags = flags;
    return S_OK;
}

HRESULT DocViewBase::GetFlags(unsigned long* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = mFlags;
    return S_OK;
}

HRESULT DocViewBase::GetViewId(ULONGLONG* id)
{
    if (!id)
        return E_POINTER;
    unsigned long classId = 0;
    if (mViewClass)
        mViewClass->GetClassId(&classId);
    // The high half holds the second value's low 16 bits above the flags' low 16 bits, the low
    // half the class id. Second value 3, flags 0x10002 and class id 7 give 0x0003000200000007.
    const ULONGLONG high = static_cast<unsigned long>(mSecondValue << 16 | (mFlags & 0xFFFF));
    *id = high << 32 | classId;
    return S_OK;
}

HRESULT DocViewBase::OnClosing()
{
    // The view class hears of the closing before the view site does; a class without the site
    // interface is passed over.
    if (mViewClass) {
        ComRef<IViewClassSite> classSite;
        if (SUCCEEDED(mViewClass->QueryInterface(IID_IViewClassSite, classSite.OutVoid())) && classSite)
            classSite->OnViewClosing(this);
    }
    if (IViewSite* site = ViewSiteFace())
        site->OnViewClosing(this);
    return S_OK;
}

HRESULT DocViewBase::GetViewClass(IDocViewClass** viewClass)
{
    // A null out pointer is accepted here and in GetViewSite, unlike in the getters that return
    // E_POINTER.
    return viewClass ? mViewClass.CopyTo(viewClass) : S_OK;
}

HRESULT DocViewBase::GetViewSite(IUnknown** viewSite)
{
    return viewSite ? mViewSite.CopyTo(viewSite) : S_OK;
}

HRESULT DocViewBase::GetExtension(IUnknown** extension)
{
    if (extension)
        *extension = nullptr;
    return S_FALSE;
}

HRESULT DocViewBase::GetSecondValue(unsigned long* value)
{
    if (!value)
        return E_POINTER;
    *value = mSecondValue;
    return S_OK;
}

HRESULT DocViewBase::SetSecondValue(unsigned long value)
{
    mSecondValue = value;
    return S_OK;
}
