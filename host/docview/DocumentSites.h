// The framework parts that module documents and document classes aggregate, and the
// factories that make them.
#pragma once

#include "host/com/ComObject.h"
#include "host/docview/Aggregated.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICustomDocument.h"
#include "platform/hostapi/IDrevikComment.h"
#include "platform/hostapi/IDocumentSite.h"
#include "platform/hostapi/IHUXCommandHandler.h"
#include "platform/hostapi/IHostDocument.h"
#include "platform/hostapi/IMessageHandler.h"
#include "platform/hostapi/ISubject.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Host {

class DataFile;

// The site of a document: the framework's message handler, observer and subject parts, its
// own host document, an interface that documents keep to themselves, the host context the
// document lives in, and the persistence of the streams the document keeps in its data file
// (which it also answers for the document as the document's own persistence).
class DocumentSite : public Aggregated<IMessageHandler, IObserver, ISubject, IHostDocument, IDocumentSite,
                                       IDocumentPersistenceSite, IPersistStreamInit>,
                     public LiveCount<DocumentSite>
{
public:
    struct Notification
    {
        unsigned long id;
        std::uint64_t value;
    };

    DocumentSite(IUnknown* outer, IUnknown* documentClass, IUnknown* hostObject, unsigned long flags);
    ~DocumentSite() override;

    // What the site does with messages that reach it: answer (1 claims them).
    void SetMessageAnswer(HRESULT answer) { mMessageAnswer = answer; }
    int MessagesSeen() const { return mMessages; }
    // The messages that reached the site, each kept with a reference, as the host's trace
    // view keeps what it is handed.
    // A message's data belongs to its sender and lives only while the message is handled, so
    // what a test reads later is copied here while it is handled.
    const std::vector<ComRef<IMessage>>& KeptMessages() const { return mKept; }
    void ClearKeptMessages()
    {
        mKept.clear();
        mViewRequests.clear();
    }
    // Requests to open a view (message 0x80010000): its three data words, copied on arrival.
    struct ViewRequest
    {
        std::uint32_t first;
        std::uint32_t kind;
        std::uint32_t viewClass;
    };
    const std::vector<ViewRequest>& ViewRequests() const { return mViewRequests; }
    // The host's main window opens the view of each request as it arrives.
    void SetViewRequestHandler(std::function<void(const ViewRequest&)> handler)
    {
        mViewRequestHandler = std::move(handler);
    }
    // Comments the document sends to be shown (ShowComment2Msg) go to the handler as they
    // arrive, with the message's flags word; it keeps what it shows with a reference of its own.
    void SetCommentHandler(std::function<void(IDrevikComment*, LONG)> handler)
    {
        mCommentHandler = std::move(handler);
    }
    // Notifications the document sends its host (an analysis run's start among them) go to the
    // handler as they arrive, after they are kept.
    void SetNotificationHandler(std::function<void(const Notification&)> handler)
    {
        mNotificationHandler = std::move(handler);
    }
    // Channel commands that reached the site are carried out on its host document's data:
    // the channel calculations they turned off.
    int ChannelsTurnedOff() const { return mChannelsTurnedOff; }
    // While a message is being handled, the site asks it whether this sender sent it; the
    // answers, one per message.
    void CheckSender(void* sender) { mSenderToCheck = sender; }
    const std::vector<VARIANT_BOOL>& SenderAnswers() const { return mSenderAnswers; }
    // The two values of every host-context request.
    const std::vector<std::pair<ULONG, ULONG>>& ContextRequests() const { return mContextRequests; }
    // The streams the document added, in order (no references: they live with the document).
    const std::vector<IPersistStreamInit*>& Streams() const { return mStreams; }
    int AddStreamCalls() const { return mAddStreamCalls; }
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
    // The host object's children.
    HRESULT STDMETHODCALLTYPE GetChildObject(unsigned long typeId, LONG index, IUnknown** child) override;

    // IDocumentSite: the host object the document was made for.
    HRESULT STDMETHODCALLTYPE GetHostContext(IUnknown** context, ULONG first, ULONG second) override;
    // IDocumentPersistenceSite: kept in the stream store of the host document's data file.
    HRESULT STDMETHODCALLTYPE AddStream(IUnknown* hostDocument, LONG reserved, IPersistStreamInit* stream,
                                        LONG reserved2, LONG reserved3, BSTR* key) override;
    // IPersistStreamInit: the document's streams, one after the other.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* classId) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitNew() override;

protected:
    void* FindInterface(REFIID iid) override;

private:
    void KeepViewRequest(IMessage* message);
    void RunChannelCommand(IMessage* message);
    void PassComment(IMessage* message);

    ComRef<IUnknown> mDocumentClass;
    IUnknown* mHostObject; // the host's document outlives its module document
    int mChannelsTurnedOff = 0;
    unsigned long mFlags;
    HRESULT mMessageAnswer = 0;
    int mMessages = 0;
    int mRegistrations = 0;
    int mNotifies = 0;
    std::vector<Notification> mSent;
    std::vector<ComRef<IMessage>> mKept;
    std::vector<ViewRequest> mViewRequests;
    std::function<void(const ViewRequest&)> mViewRequestHandler;
    std::function<void(IDrevikComment*, LONG)> mCommentHandler;
    std::function<void(const Notification&)> mNotificationHandler;
    void* mSenderToCheck = nullptr;
    std::vector<VARIANT_BOOL> mSenderAnswers;
    std::vector<std::pair<ULONG, ULONG>> mContextRequests;
    std::vector<IPersistStreamInit*> mStreams;
    ComRef<DataFile> mStreamFile; // where the streams are kept
    int mAddStreamCalls = 0;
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
