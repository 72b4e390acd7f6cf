#include "host/docview/DocumentSites.h"

#include <cstring>

namespace Host {

DocumentSite::DocumentSite(IUnknown* outer, IUnknown* documentClass, IUnknown* hostObject,
                           unsigned long flags)
    : Aggregated(outer), mDocumentClass(documentClass), mHostObject(hostObject), mFlags(flags)
{
}

DocumentSite* DocumentSite::Of(IUnknown* document)
{
    ComRef<ISubject> subject;
    if (!document || FAILED(document->QueryInterface(IID_ISubject, subject.OutVoid())))
        return nullptr;
    return dynamic_cast<DocumentSite*>(subject.Get());
}

void* DocumentSite::FindInterface(REFIID iid)
{
    // The framework offers it; the module document must refuse it.
    if (iid == IID_DocumentRefusedInterface)
        return static_cast<ISubject*>(this);
    return Aggregated::FindInterface(iid);
}

HRESULT DocumentSite::HandleMessage(IMessage*)
{
    ++mMessages;
    return mMessageAnswer;
}

HRESULT DocumentSite::GetRootHandler(IMessageHandler** root)
{
    if (root) {
        *root = this;
        AddRef();
    }
    return S_OK;
}

HRESULT DocumentSite::Notify(unsigned long eventId, void* payload)
{
    Notification n{eventId, 0};
    if (payload)
        std::memcpy(&n.value, payload, sizeof n.value);
    mSent.push_back(n);
    return S_OK;
}

HRESULT DocumentSite::GetHostDocumentPart(IUnknown** part)
{
    if (!part)
        return E_POINTER;
    *part = nullptr;
    return E_NOTIMPL;
}

HRESULT DocClassSite::ExecuteCommand(unsigned long id)
{
    ++mCommands;
    return id == mTaken && id != 0 ? S_OK : S_FALSE;
}

HRESULT DocClassSite::QueryCommand(unsigned long id, IHUXCommandState*)
{
    ++mCommands;
    return id == mTaken && id != 0 ? S_OK : S_FALSE;
}

HRESULT DocClassSite::OnCommandEvent(unsigned long id, unsigned long, void*, unsigned long)
{
    ++mCommands;
    return id == mTaken && id != 0 ? S_OK : S_FALSE;
}

HRESULT DocumentSiteFactory::CreateSite(IUnknown* documentClass, IUnknown* hostObject, IUnknown* outer,
                                        unsigned long flags, IUnknown** site)
{
    if (!site)
        return E_POINTER;
    auto* made = new DocumentSite(outer, documentClass, hostObject, flags);
    sLast = made;
    *site = made->Inner(); // the creator's reference
    return S_OK;
}

HRESULT DocClassSiteFactory::CreateSite(IUnknown** site, IUnknown* outer, unsigned long flags)
{
    if (!site)
        return E_POINTER;
    auto* made = new DocClassSite(outer, flags);
    sLast = made;
    *site = made->Inner();
    return S_OK;
}

} // namespace Host
