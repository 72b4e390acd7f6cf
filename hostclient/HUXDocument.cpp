/*
 * Runs a document that is one COM object in two parts: its own faces and the framework site it
 * aggregates. A query the document does not answer goes to the site; a message goes to the
 * document's table first and the site second, while observer calls go the other way round. The
 * constructor comes first and MakeSite second, because the site needs a finished outer object.
 * Faces taken from the site are cached without a reference and are good only while mSite is held,
 * so ReleaseSite drops them together. The derived data document reads the host's sub-objects once,
 * in its constructor.
 */
#include "hostclient/HUXDocument.h"

#include "base/XKVT.h"
#include "hostclient/FrameworkServiceAccessor.h"
#include "hostclient/QueryUnowned.h"
#include "hostclient/ReturnName.h"
#include "platform/hostapi/IHostRecordData.h"
#include "platform/hostapi/FrameworkIds.h"

using DocumentSiteFactoryAccessor =
    FrameworkServiceAccessor<IDocumentSiteFactory, kServiceDocumentSiteFactory>;

HUXDocument::HUXDocument(IUnknown* hostObject, IUnknown* documentClass, unsigned long flags)
    : mFlags(flags), mDocumentClass(documentClass)
{
    // Made with its maker's reference, which the maker adopts.
    InternalAddRef();
    // No reference is held on the host document, so this pointer is good only while the host
    // object lives. The document class, in contrast, is held.
    mHostDocument = QueryUnowned<IHostDocument>(hostObject, IID_IHostDocument);
    if (documentClass)
        documentClass->QueryInterface(IID_IHostDocumentClass, mHostDocumentClass.OutVoid());
}

HUXDocument::~HUXDocument()
{
    // ReleaseDocument has normally done this already; the second call finds null faces and an
    // empty reference and changes nothing.
    ReleaseSite();
    mHostDocumentClass.Reset();
    mDocumentClass.Reset();
}

void HUXDocument::MakeSite(IUnknown* hostObject) noexcept
{
    // A temporary reference, so that the site's references on its outer object during
    // creation cannot end the document.
    const ComRef<IUnknown> outer(GetControllingUnknown());
    try {
        // The site gets only the bits in kDocumentSiteFlags, while GetFlags still returns the
        // whole word. Without a factory mSite stays empty, which InternalQueryInterface and
        // SiteFace allow for.
        if (IDocumentSiteFactory* factory = DocumentSiteFactoryAccessor::Get())
            factory->CreateSite(mDocumentClass.Get(), hostObject, outer.Get(), mFlags & kDocumentSiteFlags,
                                mSite.Out());
    } catch (...) {
        // No framework: a document without a site refuses what it does not answer itself.
        mSite.Reset();
    }
}

void HUXDocument::ReleaseSite() noexcept
{
    // The cached faces belong to the site.
    mSiteMessageHandler = nullptr;
    mSiteObserver = nullptr;
    mSiteSubject = nullptr;
    mSiteHostDocument = nullptr;
    mSite.Reset();
}

ULONG HUXDocument::ReleaseDocument() noexcept
{
    const ULONG left = InternalRelease();
    if (left == 0) {
        // While the site goes it may take and drop references on the document. Starting from the
        // marker, such a pair does not bring the count back to 0 and delete the document a second
        // time.
        mRefCount = kDestroyedRefCount;
        // This cannot wait for ~HUXDocument: by then the concrete class is gone, and with it the
        // QueryInterface, AddRef and Release that the site calls.
        ReleaseSite();
        delete this;
    }
    return left;
}

HRESULT HUXDocument::InternalQueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // IUnknown is answered with the same pointer as GetControllingUnknown, since COM compares
    // objects by that pointer. The refused interface is tested before the site, so the site is
    // never asked for it.
    if (iid == IID_IUnknown || iid == IID_ICustomDocument || iid == IID_ICustomDocument2)
        *object = static_cast<ICustomDocument2*>(this);
    else if (iid == IID_IMessageHandler)
        *object = static_cast<IMessageHandler*>(this);
    else if (iid == IID_IHUXCommandHandler)
        *object = static_cast<IHUXCommandHandler*>(this);
    else if (iid == IID_IObserver)
        *object = static_cast<IObserver*>(this);
    else if (iid == IID_DocumentRefusedInterface)
        return E_NOINTERFACE;
    else if (mSite)
        return mSite->QueryInterface(iid, object);
    else
        return E_NOINTERFACE;
    // Only the document's own faces get here; a face from the site came with the reference its own
    // query took.
    static_cast<IUnknown*>(*object)->AddRef();
    return S_OK;
}

// The face is kept unowned because a reference on an aggregated face counts on the outer object,
// which is this document, and would keep it alive for good. A failed query is not remembered: the
// cache stays null and the next call asks again.
template <class I> I* HUXDocument::SiteFace(I*& cache, const IID& iid)
{
    if (!cache && mSite)
        cache = QueryUnowned<I>(mSite.Get(), iid);
    return cache;
}

HRESULT HUXDocument::GetName(BSTR* name)
{
    return HostClient::ReturnName(mName, name);
}

HRESULT HUXDocument::IsAlive(VARIANT_BOOL* alive)
{
    if (alive)
        *alive = VARIANT_TRUE;
    return S_OK;
}

HRESULT HUXDocument::Detach()
{
    // Only the message sender is reset; the site and its cached faces stay until the last
    // reference goes.
    HUXMessageSender::Reset();
    return S_OK;
}

HRESULT HUXDocument::GetExtension(IUnknown** extension)
{
    if (extension)
        *extension = nullptr;
    return E_NOTIMPL;
}

HRESULT HUXDocument::GetFlags(unsigned long* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = mFlags;
    return S_OK;
}

HRESULT HUXDocument::GetHostInterface(IUnknown** host)
{
    if (!host)
        return E_POINTER;
    if (!mHostInterface)
        mHostInterface = QueryUnowned<IUnknown>(mHostDocument, IID_IHostDocumentHost);
    *host = mHostInterface;
    if (!mHostInterface)
        return E_NOINTERFACE;
    // The cached pointer carries no reference, so the one the caller must release is taken here,
    // on each call.
    mHostInterface->AddRef();
    return S_OK;
}

HRESULT HUXDocument::GetSubObject(unsigned long, unsigned long, unsigned long* value, IUnknown** object)
{
    if (value)
        *value = 0;
    if (object)
        *object = nullptr;
    return E_NOTIMPL;
}

HRESULT HUXDocument::SetText(IKVTString* text)
{
    return KVT::CallAtBoundary([&] { mText.AssignInterface(text); });
}

HRESULT HUXDocument::GetText(IKVTString** text)
{
    if (!text)
        return E_POINTER;
    *text = mText.GetInterfaceAddRef();
    return S_OK;
}

HRESULT HUXDocument::GetUserValue(unsigned long* value)
{
    if (!value)
        return E_POINTER;
    *value = mUserValue;
    return S_OK;
}

HRESULT HUXDocument::SetUserValue(unsigned long value)
{
    mUserValue = value;
    return S_OK;
}

HRESULT HUXDocument::RegisterWith(ISubject* subject)
{
    // Both the site and the table are registered, and neither one's answer changes the S_OK
    // returned.
    if (IObserver* site = SiteFace(mSiteObserver, IID_IObserver))
        site->RegisterWith(subject);
    HUXEventHandlerT<1>::RegisterWith(subject);
    return S_OK;
}

HRESULT HUXDocument::OnNotify(ISubject* subject, unsigned long eventId, ULONG_PTR extra, void* payload)
{
    if (IObserver* site = SiteFace(mSiteObserver, IID_IObserver))
        site->OnNotify(subject, eventId, extra, payload);
    HUXEventHandlerT<1>::OnNotify(subject, eventId, extra, payload);
    return S_OK;
}

HRESULT HUXDocument::HandleMessage(IMessage* message)
{
    // Exactly 1 means the message was taken and ends the routing. With any other answer the site
    // is asked, and its answer is returned unchanged.
    if (HUXEventHandlerT<1>::HandleMessage(message) == 1)
        return 1;
    if (IMessageHandler* site = SiteFace(mSiteMessageHandler, IID_IMessageHandler))
        return site->HandleMessage(message);
    return 0;
}

IHostDocument* HUXDocument::GetHostDocument()
{
    // This is the face the site gives, which need not be the same pointer as mHostDocument, taken
    // from the constructor's hostObject.
    return SiteFace(mSiteHostDocument, IID_IHostDocument);
}

IUnknown* HUXDocument::GetHostDocumentPart()
{
    if (!mHostDocumentPart && mHostDocument) {
        ComRef<IUnknown> part;
        // A failure or a null part leaves the cache empty, so a later call tries again.
        if (SUCCEEDED(mHostDocument->GetHostDocumentPart(part.Out())) && part)
            mHostDocumentPart = part.Get(); // the host document keeps it alive
    }
    return mHostDocumentPart;
}

void HUXDocument::SendHostNotification(HostNotificationKey& key)
{
    // Without a site, or with one that has no subject, nothing is sent and the caller is not told.
    if (ISubject* subject = SiteFace(mSiteSubject, IID_ISubject))
        subject->Notify(key.id, &key.value);
}

// ---- DrevikChildDocument ----

DrevikChildDocument::DrevikChildDocument(IUnknown* hostObject, IUnknown* documentClass, unsigned long flags)
    : HUXDocument(hostObject, documentClass, flags)
{
    if (!hostObject)
        return;
    hostObject->QueryInterface(IID_IHostDrevikDocument, mDataDocument.OutVoid());
    IHostDrevikDocument* data = mDataDocument.Get();
    // Without a data document all the pointers below keep their null defaults.
    if (!data)
        return;
    mDataFile = data->GetDataFile();
    mSelection = QueryUnowned<IUnknown>(data->GetSelectionObject(), IID_HostDocumentSlot21Face);
    mSub52 = data->GetSubObject52();
    mSub50 = data->GetSubObject50();
    mSub51 = data->GetSubObject51();
    mPropertyObject = data->GetPropertyObject();
    mSub65 = data->GetSubObject65(0);
    // These last two are faces of objects read above, so they must come after mPropertyObject and
    // mDataFile are set.
    mPropertyFace = QueryUnowned<IUnknown>(mPropertyObject, IID_HostDocumentSlot8Face);
    mRecordData = QueryUnowned<IUnknown>(mDataFile, IID_IHostRecordData);
}

DrevikChildDocument::~DrevikChildDocument()
{
    mDataDocument.Reset();
}

HRESULT DrevikChildDocument::Detach()
{
    mDataDocument.Reset();
    return HUXDocument::Detach();
}

IUnknown* DrevikChildDocument::GetDataSubObject(int slot) const noexcept
{
    // Null can mean a slot not listed here, such as 53, or a listed one for which the host had no
    // object.
    switch (slot) {
    case 50:
        return mSub50;
    case 51:
        return mSub51;
    case 52:
        return mSub52;
    case 65:
        return mSub65;
    default:
        return nullptr;
    }
}
