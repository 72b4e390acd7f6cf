/*
 * Implements the class object that describes a kind of document to the host and aggregates a
 * framework part. The constructor makes that part, and from then on queries the class does not
 * answer itself go to it. Commands take the opposite order: the framework part is asked first and
 * the class's own table gets what it does not answer with S_OK. InitCommands starts the command
 * setup by handing the class's own command face to the concrete class's Initialise.
 */
#include "hostclient/HUXDocumentClassBase.h"
#include "platform/owl/Window.h"

#include "base/XKVT.h"
#include "hostclient/FrameworkServiceAccessor.h"
#include "hostclient/QueryUnowned.h"
#include "hostclient/ReturnName.h"
#include "platform/hostapi/FrameworkIds.h"

using DocClassSiteFactoryAccessor =
    FrameworkServiceAccessor<IDocClassSiteFactory, kServiceDocClassSiteFactory>;

HUXDocumentClassBase::HUXDocumentClassBase(const KVT::String& name, const GUID* classGuid,
                                           const GUID* category, unsigned long classId,
                                           unsigned long classValue, unsigned long siteFlags)
    : mName(name), mClassGuid(classGuid), mCategory(category), mClassId(classId), mClassValue(classValue)
{
    // Made with its maker's reference, which the maker adopts: the site's references on its
    // outer object while it is made cannot end the class.
    InternalAddRef();
    // Only this base is built at this point, so the site may query and count references but must
    // not reach CreateDocument or Initialise, which the concrete class supplies. Of siteFlags only
    // the low byte is passed on: 0x1FF becomes 0xFF.
    try {
        if (IDocClassSiteFactory* factory = DocClassSiteFactoryAccessor::Get())
            factory->CreateSite(mSite.Out(), static_cast<ICustomDocClass*>(this), siteFlags & 0xFF);
    } catch (...) {
        // No framework: the class answers only its own interfaces.
        OWL::LogCaught("Making the document class's site");
    }
    // A face of the aggregate: the query's reference was on this class.
    mHostDocumentClass = QueryUnowned<IHostDocumentClass>(mSite.Get(), IID_IHostDocumentClass);
}

HUXDocumentClassBase::~HUXDocumentClassBase()
{
    mCommands.RemoveAll();
    mCommandList.list.Reset();
    // The face belongs to the site, so it is cleared before the site is released.
    mHostDocumentClass = nullptr;
    mSite.Reset();
}

HRESULT HUXDocumentClassBase::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The class's own faces are tested before the site's, so a query for the command handler,
    // message handler or observer ends here even when the framework part has one too.
    if (iid == IID_IUnknown || iid == IID_IHUXClassObject || iid == IID_ICustomDocClass)
        *object = static_cast<ICustomDocClass*>(this);
    else if (iid == IID_IHUXCommandHandler)
        *object = static_cast<IHUXCommandHandler*>(this);
    else if (iid == IID_IMessageHandler)
        *object = static_cast<IMessageHandler*>(this);
    else if (iid == IID_IObserver)
        *object = static_cast<IObserver*>(this);
    else if (mSite)
        return mSite->QueryInterface(iid, object);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT HUXDocumentClassBase::GetClassId(unsigned long* classId)
{
    if (!classId)
        return E_POINTER;
    *classId = mClassId;
    return S_OK;
}

HRESULT HUXDocumentClassBase::GetCategory(const GUID** category)
{
    if (!category)
        return E_POINTER;
    *category = mCategory;
    // The caller gets the stored pointer and not a copy, so the GUID given to the constructor must
    // outlive the class and those who asked.
    return S_OK;
}

HRESULT HUXDocumentClassBase::GetName(BSTR* name)
{
    return GetClassName(name);
}

HRESULT HUXDocumentClassBase::IsCategory(const GUID* category)
{
    // Equal pointers match first, which also covers null against null. Otherwise both must be set
    // and are compared by value, so two copies of one GUID match. S_FALSE is a success code:
    // callers must compare with S_OK and not use SUCCEEDED.
    if (category == mCategory || (category && mCategory && *category == *mCategory))
        return S_OK;
    return S_FALSE;
}

HRESULT HUXDocumentClassBase::GetClassName(BSTR* name)
{
    return HostClient::ReturnName(mName, name);
}

HRESULT HUXDocumentClassBase::GetClassValue(unsigned long* value)
{
    if (!value)
        return E_POINTER;
    *value = mClassValue;
    return S_OK;
}

HRESULT HUXDocumentClassBase::InitCommands(ULONG_PTR hostValue, ULONG_PTR)
{
    ComRef<IHUXCommandHandler> handler;
    // The handler holds a counted reference for the length of Initialise. What Initialise returns
    // does not reach the host, which gets 0 either way.
    if (SUCCEEDED(QueryInterface(IID_IHUXCommandHandler, handler.OutVoid())) && handler)
        Initialise(handler.Get(), hostValue);
    return 0;
}

HRESULT HUXDocumentClassBase::GetClassGuid(const GUID** guid)
{
    if (!guid)
        return E_POINTER;
    *guid = mClassGuid;
    // Initialise in the concrete class dereferences this pointer, so a class that sets up commands
    // needs a GUID that is not null.
    return S_OK;
}

IHUXCommandHandler* HUXDocumentClassBase::FrameworkCommandHandler()
{
    // Asked of the site's own unknown: the aggregated faces would hand back this class's.
    if (!mSite)
        return nullptr;
    // The site lives as long as this class.
    IHUXCommandHandler* handler = QueryUnowned<IHUXCommandHandler>(mSite.Get(), IID_IHUXCommandHandler);
    // If the query leads back to this class, null is returned; otherwise ExecuteCommand and its
    // two companions would call themselves without end.
    return handler == static_cast<IHUXCommandHandler*>(this) ? nullptr : handler;
}

HRESULT HUXDocumentClassBase::ExecuteCommand(unsigned long commandId)
{
    // Only S_OK stops here. S_FALSE or a failure from the framework part sends the command on to
    // the table.
    if (IHUXCommandHandler* framework = FrameworkCommandHandler())
        if (framework->ExecuteCommand(commandId) == S_OK)
            return S_OK;
    return HUXEventHandlerT<1>::ExecuteCommand(commandId);
}

HRESULT HUXDocumentClassBase::QueryCommand(unsigned long commandId, IHUXCommandState* state)
{
    // On S_OK the state stays as the framework part left it, and the table is not asked.
    if (IHUXCommandHandler* framework = FrameworkCommandHandler())
        if (framework->QueryCommand(commandId, state) == S_OK)
            return S_OK;
    return HUXEventHandlerT<1>::QueryCommand(commandId, state);
}

HRESULT HUXDocumentClassBase::OnCommandEvent(unsigned long commandId, unsigned long kind, void* argument,
                                             unsigned long value)
{
    if (IHUXCommandHandler* framework = FrameworkCommandHandler())
        if (framework->OnCommandEvent(commandId, kind, argument, value) == S_OK)
            return S_OK;
    return HUXEventHandlerT<1>::OnCommandEvent(commandId, kind, argument, value);
}
