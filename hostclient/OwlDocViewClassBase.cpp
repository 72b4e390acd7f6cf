/*
 * Presents a view class to the host and joins it with a framework part that it aggregates. The
 * constructor has the framework make that part, and QueryInterface sends it the requests for
 * interfaces the class does not answer itself. InitCommands finds the view class site and the
 * command handler by that route, then has CreateCommands build the command list from the view's
 * GUID. The class id is worked out on first request and kept.
 */
#include "hostclient/OwlDocViewClassBase.h"
#include "platform/owl/Window.h"

#include "base/XKVT.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/IterEnum.h"
#include "hostclient/ReturnName.h"
#include "hostclient/TypeIdClass.h"
#include "platform/hostapi/IHostDocument.h"

namespace {

// What the module's views need of a document, in this order.
const GUID* const kDocumentInterfaces[2] = {&IID_IHostDocument, &NX::Doc::IID_INXDocInterface};

} // namespace

OwlDocViewClassBase::OwlDocViewClassBase(const KVT::String& name, const GUID* viewGuid, const GUID* category,
                                         unsigned long classValue, const KVT::String& displayText)
    : mName(name), mDisplayName(displayText.IsEmpty() ? name : displayText), mViewGuid(viewGuid),
      mCategory(category), mClassValue(classValue)
{
    // Made with its maker's reference, which the maker adopts: the framework part's references
    // on its outer object while it is made cannot end the class.
    InternalAddRef();
    try {
        // COM aggregation: this object is passed as the outer one, and the part must be asked for
        // IID_IUnknown. A derived class is not built yet, so virtual calls made meanwhile reach
        // this class's versions.
        if (IObjectFactory* factory = ObjectFactoryAccessor::Get()) {
            ComRef<IGenericClassObject> generic;
            factory->GetObject(kServiceGenericClassObject, IID_IGenericClassObject, generic.OutVoid());
            if (generic)
                generic->CreateInstance(static_cast<IDocViewClass*>(this), IID_IUnknown, mSite.OutVoid());
        }
    } catch (...) {
        // No framework: the class answers only its own interfaces.
        OWL::LogCaught("Making the view class's site");
    }
}

OwlDocViewClassBase::~OwlDocViewClassBase()
{
    // Left to themselves, the members would go in reverse order of declaration, mSite before
    // mCommandList. The list is dropped first because its handler may come from the framework
    // part.
    mCommandList.list.Reset();
    mSite.Reset();
}

HRESULT OwlDocViewClassBase::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IHUXClassObject || iid == IID_IViewClass ||
        iid == IID_IDocViewClass)
        *object = static_cast<IDocViewClass*>(this);
    else if (mSite)
        return mSite->QueryInterface(iid, object);
    else
        return E_NOINTERFACE;
    // Reached only for the class's own interfaces; an answer from the framework part has returned
    // above with its reference already counted.
    AddRef();
    return S_OK;
}

HRESULT OwlDocViewClassBase::GetClassId(unsigned long* classId)
{
    if (!classId)
        return E_POINTER;
    return KVT::CallAtBoundary([&] {
        if (!mClassIdKnown && mViewGuid) {
            // Type index 0xC012 gives class id 0xC0120001. The flag is set after the fetch, so if
            // that throws, the next call tries again. Without a view GUID the id stays 0.
            mClassId = static_cast<unsigned long>(FetchTypeIndex(*mViewGuid)) << 16 | 1;
            mClassIdKnown = true;
        }
        *classId = mClassId;
    });
}

HRESULT OwlDocViewClassBase::GetCategory(const GUID** category)
{
    if (!category)
        return E_POINTER;
    *category = mCategory;
    return S_OK;
}

HRESULT OwlDocViewClassBase::GetName(BSTR* name)
{
    return HostClient::ReturnName(mDisplayName.IsEmpty() ? mName : mDisplayName, name);
}

HRESULT OwlDocViewClassBase::IsCategory(const GUID* category)
{
    // Equal pointers cover the case of both being null; otherwise the GUIDs are compared by value.
    // S_FALSE is a success code, so callers must test for S_OK, not use SUCCEEDED.
    if (category == mCategory || (category && mCategory && *category == *mCategory))
        return S_OK;
    return S_FALSE;
}

HRESULT OwlDocViewClassBase::GetClassName(BSTR* name)
{
    return HostClient::ReturnName(mName, name);
}

HRESULT OwlDocViewClassBase::GetModuleHandle(HINSTANCE* module)
{
    if (module)
        *module = nullptr;
    return E_NOTIMPL;
}

HRESULT OwlDocViewClassBase::GetClassValue(unsigned long* value)
{
    if (!value)
        return E_POINTER;
    *value = mClassValue;
    return S_OK;
}

HRESULT OwlDocViewClassBase::InitCommands()
{
    // A site part that is not a view class site is skipped; the commands are made anyway.
    ComRef<IViewClassSite> site;
    if (SUCCEEDED(QueryInterface(IID_IViewClassSite, site.OutVoid())) && site)
        site->InitCommands();
    ComRef<IHUXCommandHandler> handler;
    // The handler is not one of the class's own interfaces, so without a framework part no
    // commands are made here, and the result is still 0 (S_OK).
    if (SUCCEEDED(QueryInterface(IID_IHUXCommandHandler, handler.OutVoid())) && handler)
        CreateCommands(handler.Get());
    return 0;
}

HRESULT OwlDocViewClassBase::GetDocumentInterfaces(IEnumInterface** ids)
{
    if (!ids)
        return E_POINTER;
    *ids = KVTCOM::IterEnum::Create(nullptr, kDocumentInterfaces, kDocumentInterfaces + 2);
    return *ids ? S_OK : E_OUTOFMEMORY;
}

HRESULT OwlDocViewClassBase::AddView(IDocView2*)
{
    ++mOpenViews;
    return S_OK;
}

HRESULT OwlDocViewClassBase::RemoveView(IDocView2*)
{
    // Must pair with an earlier AddView: the count is unsigned and would wrap below 0.
    --mOpenViews;
    return S_OK;
}

HRESULT OwlDocViewClassBase::GetViewCount(ULONG_PTR, unsigned long* count)
{
    if (!count)
        return E_POINTER;
    *count = mOpenViews;
    return S_OK;
}

HRESULT OwlDocViewClassBase::CreateCommands(IHUXCommandHandler* handler)
{
    return KVT::CallAtBoundary([&] {
        unsigned long classId = 0;
        GetClassId(&classId);
        GUID viewGuid = GUID_NULL;
        // Shifting the class id back gives the type index: 0xC0120001 >> 16 is 0xC012. Without a
        // registry the GUID stays GUID_NULL.
        if (ITypeRegistry* types = TypeRegistryAccessor::Get())
            types->GetTypeGuid(static_cast<unsigned short>(classId >> 16), &viewGuid);
        // The object passes itself as a plain number, which counts no reference; the destructor
        // resets the list before the object is gone.
        mCommandList = CreateCommandList(viewGuid, handler, reinterpret_cast<ULONG_PTR>(this));
    });
}
