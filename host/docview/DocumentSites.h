// The framework parts that module documents and document classes aggregate, and the
// factories that make them.
#pragma once

#include "host/com/ComObject.h"
#include "host/docview/Aggregated.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICustomDocument.h"
#include "platform/hostapi/IHUXCommandHandler.h"
#include "platform/hostapi/IHostDocument.h"
#include "platform/hostapi/IMessageHandler.h"
#include "platform/hostapi/ISubject.h"

#include <cstdint>
#include <vector>

namespace Host {

// The site of a document: the framework's message handler, observer and subject parts, its
// own host document, and an interface that documents keep to themselves.
class DocumentSite : public Aggregated<IMessageHandler, IObserver, ISubject, IHostDocument>,
                     public LiveCount<DocumentSite>
{
public:
    struct Notification
    {
        unsigned long id;
        std::uint64_t value;
    };

    DocumentSite(IUnknown* outer, IUnknown* documentClass, IUnknown* hostObject, unsigned long flags);

    // What the site does with messages that reach it: answer (1 claims them).
    void SetMessageAnswer(HRESULT answer) { mMessageAnswer = answer; }
    int MessagesSeen() const { return mMessages; }
    int RegistrationsSeen() const { return mRegistrations; }
    int NotificationsSeen() const { return mNotifies; }
    const std::vector<Notification>& Sent() const { return mSent; }
    unsigned long Flags() const { return mFlags; }
    IUnknown* HostObject() const { return mHostObject; }
    // The site that the document object answers through its unknown, or null.
    static DocumentSite* Of(IUnknown* document);

    HRESULT STDMETHODCALLTYPE HandleMessage(IMessage* message) override;
    HRESULT STDMETHODCALLTYPE AddChildHandler(IMessageHandler*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveChildHandler(IMessageHandler*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetParent(IMessageHandler*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetRootHandler(IMessageHandler** root) override;
    HRESULT STDMETHODCALLTYPE FilterMessage(IMessage*, unsigned long, unsigned long) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE RegisterWith(ISubject*) override { return ++mRegistrations, S_OK; }
    HRESULT STDMETHODCALLTYPE OnNotify(ISubject*, unsigned long, ULONG_PTR, void*) override
    {
        return ++mNotifies, S_OK;
    }

    HRESULT STDMETHODCALLTYPE Notify(unsigned long eventId, void* payload) override;
    HRESULT STDMETHODCALLTYPE Attach(IObserver*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Detach(IObserver*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AttachForEvent(IObserver*, unsigned long, ULONG_PTR) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHostDocumentPart(IUnknown** part) override;

protected:
    void* FindInterface(REFIID iid) override;

private:
    ComRef<IUnknown> mDocumentClass;
    IUnknown* mHostObject; // the host's document outlives its module document
    unsigned long mFlags;
    HRESULT mMessageAnswer = 0;
    int mMessages = 0;
    int mRegistrations = 0;
    int mNotifies = 0;
    std::vector<Notification> mSent;
};

// The site of a document class: the framework's host document class, which may take
// commands before the module's table sees them.
class DocClassSite : public Aggregated<IHostDocumentClass, IHUXCommandHandler>, public LiveCount<DocClassSite>
{
public:
    DocClassSite(IUnknown* outer, unsigned long flags) : Aggregated(outer), mFlags(flags) {}

    // Commands of this id are taken here (S_OK) and never reach the module.
    void TakeCommand(unsigned long id) { mTaken = id; }
    unsigned long Flags() const { return mFlags; }
    int CommandsSeen() const { return mCommands; }

    HRESULT STDMETHODCALLTYPE ExecuteCommand(unsigned long id) override;
    HRESULT STDMETHODCALLTYPE QueryCommand(unsigned long id, IHUXCommandState* state) override;
    HRESULT STDMETHODCALLTYPE OnCommandEvent(unsigned long id, unsigned long, void*, unsigned long) override;

private:
    unsigned long mFlags;
    unsigned long mTaken = 0;
    int mCommands = 0;
};

class DocumentSiteFactory : public ComObject<IDocumentSiteFactory>
{
public:
    HRESULT STDMETHODCALLTYPE CreateSite(IUnknown* documentClass, IUnknown* hostObject, IUnknown* outer,
                                         unsigned long flags, IUnknown** site) override;
    // The last site made (no reference), for tests.
    static DocumentSite* LastMade() { return sLast; }

private:
    static inline DocumentSite* sLast = nullptr;
};

class DocClassSiteFactory : public ComObject<IDocClassSiteFactory>
{
public:
    HRESULT STDMETHODCALLTYPE CreateSite(IUnknown** site, IUnknown* outer, unsigned long flags) override;
    static DocClassSite* LastMade() { return sLast; }

private:
    static inline DocClassSite* sLast = nullptr;
};

} // namespace Host
