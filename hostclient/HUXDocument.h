// Base of the module's documents: the host's document faces, the framework part that the
// document aggregates (its site), and the routing of commands, observer events and
// messages to the site's faces and the document's own event table. The concrete document
// supplies IUnknown (see HUX_DOCUMENT_IUNKNOWN) and its event table.
#pragma once

#include "base/CComObjectRoot.h"
#include "base/String.h"
#include "hostclient/HUXEventHandlerT.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICustomDocument.h"
#include "platform/hostapi/IHostDocument.h"

class HUXDocument : public ICustomDocument2, public HUXEventHandlerT<1>, public KVT::CComObjectRoot
{
public:
    // A document of type D with one reference for the caller, and then its site: the site is
    // aggregated by the document and may touch it while it is made, so the document must be
    // whole by then.
    template <class D> static D* Create(IUnknown* hostObject, IUnknown* documentClass, unsigned long flags)
    {
        auto made = ComRef<D>::Adopt(new D(hostObject, documentClass, flags));
        made->MakeSite(hostObject);
        return made.Detach();
    }

    HUXDocument(IUnknown* hostObject, IUnknown* documentClass, unsigned long flags);
    ~HUXDocument() override;

    // ICustomDocument
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE IsAlive(VARIANT_BOOL* alive) override;
    HRESULT STDMETHODCALLTYPE Detach() override;
    HRESULT STDMETHODCALLTYPE GetExtension(IUnknown** extension) override;
    HRESULT STDMETHODCALLTYPE GetFlags(unsigned long* flags) override;
    HRESULT STDMETHODCALLTYPE GetHostInterface(IUnknown** host) override;
    // Nothing by default: value 0, no object, E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE GetSubObject(unsigned long index, unsigned long kind, unsigned long* value,
                                           IUnknown** object) override;
    // ICustomDocument2
    HRESULT STDMETHODCALLTYPE SetText(IKVTString* text) override;
    HRESULT STDMETHODCALLTYPE GetText(IKVTString** text) override;
    HRESULT STDMETHODCALLTYPE GetUserValue(unsigned long* value) override;
    HRESULT STDMETHODCALLTYPE SetUserValue(unsigned long value) override;
    HRESULT STDMETHODCALLTYPE Attached() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnHostNotice15() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnHostNotice16() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnHostNotice17() override { return S_OK; }

    // The site's observer first, then the table's observer entries.
    HRESULT STDMETHODCALLTYPE RegisterWith(ISubject* subject) override;
    HRESULT STDMETHODCALLTYPE OnNotify(ISubject* subject, unsigned long eventId, ULONG_PTR extra,
                                       void* payload) override;
    // The table and the children first; what they leave goes to the site.
    HRESULT STDMETHODCALLTYPE HandleMessage(IMessage* message) override;

    // The site's host document (cached, unowned); null without a site.
    IHostDocument* GetHostDocument();
    // The host document's part (titles, printing), cached unowned.
    IUnknown* GetHostDocumentPart();
    // Notifies the site's subject with the record's id and the address of its value.
    void SendHostNotification(HostNotificationKey& key);

    IUnknown* GetSite() const noexcept { return mSite.Get(); }
    IUnknown* GetDocumentClass() const noexcept { return mDocumentClass.Get(); }
    const KVT::String& GetNameText() const noexcept { return mName; }

protected:
    // The interface map of the document, then the site. For the concrete QueryInterface.
    HRESULT InternalQueryInterface(REFIID iid, void** object);
    IUnknown* GetControllingUnknown() { return static_cast<ICustomDocument2*>(this); }
    // For the concrete Release: at the last reference the count is marked as being
    // destroyed and the site let go while the document is still whole (the site may touch
    // it as it goes), then the document is deleted.
    ULONG ReleaseDocument() noexcept;

    KVT::String mName;

private:
    // The site through the framework's document-site factory, with this document as its
    // outer object; none without a framework.
    void MakeSite(IUnknown* hostObject) noexcept;
    void ReleaseSite() noexcept;
    template <class I> I* SiteFace(I*& cache, const IID& iid);

    ComRef<IUnknown> mSite;
    unsigned long mFlags;
    unsigned long mUserValue = 0;
    KVT::String mText;
    IMessageHandler* mSiteMessageHandler = nullptr;
    IObserver* mSiteObserver = nullptr;
    ISubject* mSiteSubject = nullptr;
    IHostDocument* mSiteHostDocument = nullptr;
    IUnknown* mHostInterface = nullptr;
    IUnknown* mHostDocumentPart = nullptr;
    IHostDocument* mHostDocument = nullptr;
    ComRef<IUnknown> mDocumentClass;
    ComRef<IHostDocumentClass> mHostDocumentClass;
};

// IUnknown of a concrete document over HUXDocument.
#define HUX_DOCUMENT_IUNKNOWN()                                                                              \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override                             \
    {                                                                                                        \
        return InternalQueryInterface(iid, object);                                                          \
    }                                                                                                        \
    ULONG STDMETHODCALLTYPE AddRef() override                                                                \
    {                                                                                                        \
        return InternalAddRef();                                                                             \
    }                                                                                                        \
    ULONG STDMETHODCALLTYPE Release() override                                                               \
    {                                                                                                        \
        return ReleaseDocument();                                                                            \
    }

// A document over a host data file: keeps the data document and the sub-objects it hands
// out when the document is made.
class DrevikChildDocument : public HUXDocument
{
public:
    DrevikChildDocument(IUnknown* hostObject, IUnknown* documentClass, unsigned long flags);
    ~DrevikChildDocument() override;

    // Lets go of the data document first.
    HRESULT STDMETHODCALLTYPE Detach() override;

    IHostDrevikDocument* GetDataDocument() const noexcept { return mDataDocument.Get(); }
    IUnknown* GetDataFile() const noexcept { return mDataFile; }
    IUnknown* GetRecordData() const noexcept { return mRecordData; }
    IUnknown* GetSelection() const noexcept { return mSelection; }
    IUnknown* GetDataSubObject(int slot) const noexcept;
    IUnknown* GetPropertyObject() const noexcept { return mPropertyObject; }
    IUnknown* GetPropertyFace() const noexcept { return mPropertyFace; }

private:
    ComRef<IHostDrevikDocument> mDataDocument;
    // Unowned: the data document keeps them alive.
    IUnknown* mDataFile = nullptr;
    IUnknown* mRecordData = nullptr;
    IUnknown* mSelection = nullptr;
    IUnknown* mSub50 = nullptr;
    IUnknown* mSub51 = nullptr;
    IUnknown* mSub52 = nullptr;
    IUnknown* mPropertyObject = nullptr;
    IUnknown* mPropertyFace = nullptr;
    IUnknown* mSub65 = nullptr;
};
