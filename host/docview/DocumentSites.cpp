/*
 * Implements the sites that a module's document and document class aggregate, and the factories
 * that make them. A document site records the messages, notifications and context requests it
 * receives and passes some on to handlers or to the host object. Streams given to AddStream are
 * kept by the host document's data file, with the site as their owner; the site's own persistence
 * calls run over those streams in order. The class site only counts commands and takes a single
 * chosen id.
 */
#include "host/docview/DocumentSites.h"

#include "host/data/DataDocument.h"
#include "host/data/DataFile.h"
#include "platform/hostapi/IHostChannelCommand.h"
#include "platform/hostapi/IHostDataFile.h"
#include "platform/hostapi/IShowComment2Message.h"

#include <cstring>

namespace Host {

DocumentSite::DocumentSite(IUnknown* outer, IUnknown* documentClass, IUnknown* hostObject,
                           unsigned long flags)
    : Aggregated(outer), mDocumentClass(documentClass), mHostObject(hostObject), mFlags(flags)
{
}

DocumentSite::~DocumentSite()
{
    // The document's streams go with it; the data file keeps their bytes.
    if (mStreamFile)
        mStreamFile->GetStreams().DropOwner(this);
}

// Finds the site behind a module document by asking for ISubject, which the aggregated site
// implements; the cast gives null if another object answers. The result carries no reference, so
// the caller must keep the document alive.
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

// Keeps the message, then offers it to each of the three steps below, which pick out what concerns
// them. A null message is counted and answered but not kept.
HRESULT DocumentSite::HandleMessage(IMessage* message)
{
    ++mMessages;
    if (message) {
        mKept.emplace_back(message);
        KeepViewRequest(message);
        RunChannelCommand(message);
        PassComment(message);
        if (mSenderToCheck) {
            VARIANT_BOOL is = VARIANT_FALSE;
            // The variable is preset to VARIANT_FALSE, so a failed call that writes nothing is
            // recorded as a no.
            message->IsSender(mSenderToCheck, &is);
            mSenderAnswers.push_back(is);
        }
    }
    // The answer is a stored setting and does not depend on what the steps above did.
    return mMessageAnswer;
}

void DocumentSite::KeepViewRequest(IMessage* message)
{
    constexpr unsigned long kOpenViewMessage = 0x80010000;
    unsigned long id = 0;
    void* data = nullptr;
    if (FAILED(message->GetMessageId(&id)) || id != kOpenViewMessage || FAILED(message->GetData(&data)) ||
        !data)
        return;
    ViewRequest request{};
    // Copied so that the request outlives the message's data; the data must be at least as large
    // as a ViewRequest.
    std::memcpy(&request, data, sizeof request);
    mViewRequests.push_back(request);
    if (mViewRequestHandler)
        mViewRequestHandler(request);
}

void DocumentSite::RunChannelCommand(IMessage* message)
{
    ComRef<IHostChannelCommand> command;
    if (FAILED(message->QueryInterface(IID_IHostChannelCommand, command.OutVoid())) || !command ||
        !mHostObject)
        return;
    // Stays -1 if the message does not write a channel.
    LONG channel = -1;
    command->GetChannel(&channel);
    ComRef<IHostDataDocument> face;
    mHostObject->QueryInterface(IID_IHostDataDocument, face.OutVoid());
    // The cast of a null face gives null, so a host object without this interface ends the step
    // quietly.
    if (auto* document = dynamic_cast<DataDocument*>(face.Get()))
        if (document->File().TurnOffChannelCalculation(channel))
            ++mChannelsTurnedOff;
}

// Without a comment handler the message is not even asked for its id. A message must have both the
// right id and the interface to be passed on.
void DocumentSite::PassComment(IMessage* message)
{
    unsigned long id = 0;
    ComRef<IShowComment2Message> show;
    if (!mCommentHandler || FAILED(message->GetMessageId(&id)) || id != kShowComment2MessageId ||
        FAILED(message->QueryInterface(IID_IShowComment2Message, show.OutVoid())) || !show)
        return;
    ComRef<IDrevikComment> comment;
    LONG flags = 0;
    if (FAILED(show->GetComment(comment.Out())) || !comment || FAILED(show->GetFlags(&flags)))
        return;
    mCommentHandler(comment.Get(), flags);
}

HRESULT DocumentSite::GetRootHandler(IMessageHandler** root)
{
    if (root) {
        *root = this;
        // The returned pointer carries a reference, which goes to the outer object because the
        // site is aggregated.
        AddRef();
    }
    return S_OK;
}

HRESULT DocumentSite::Notify(unsigned long eventId, void* payload)
{
    // A null payload is recorded as value 0. Otherwise the sender must supply at least as many
    // bytes as the value field has.
    Notification n{eventId, 0};
    if (payload)
        std::memcpy(&n.value, payload, sizeof n.value);
    // Recorded before the handler runs, so a handler that looks at the record finds its own
    // notification there.
    mSent.push_back(n);
    if (mNotificationHandler)
        mNotificationHandler(n);
    return S_OK;
}

HRESULT DocumentSite::GetHostDocumentPart(IUnknown** part)
{
    if (!part)
        return E_POINTER;
    *part = nullptr;
    return E_NOTIMPL;
}

HRESULT DocumentSite::GetChildObject(unsigned long typeId, LONG index, IUnknown** child)
{
    if (!child)
        return E_POINTER;
    *child = nullptr;
    ComRef<IHostDocument> host;
    // S_FALSE counts as success, so callers must check the child for null as well.
    if (!mHostObject || FAILED(mHostObject->QueryInterface(IID_IHostDocument, host.OutVoid())))
        return S_FALSE;
    return host->GetChildObject(typeId, index, child);
}

HRESULT DocumentSite::GetHostContext(IUnknown** context, ULONG first, ULONG second)
{
    if (!context)
        return E_POINTER;
    // Recorded before the check below, so requests made without a host object are kept too.
    mContextRequests.emplace_back(first, second);
    *context = mHostObject;
    if (!mHostObject)
        return E_FAIL;
    mHostObject->AddRef();
    return S_OK;
}

HRESULT DocumentSite::AddStream(IUnknown* hostDocument, LONG, IPersistStreamInit* stream, LONG, LONG,
                                BSTR* key)
{
    ++mAddStreamCalls;
    // Cleared before the first error return, so the caller never reads or frees a stray pointer.
    if (key)
        *key = nullptr;
    if (!hostDocument || !stream)
        return E_POINTER;
    // The data file of the host document keeps the stream.
    ComRef<IHostDrevikDocument> document;
    ComRef<IHostDataFile> file;
    if (FAILED(hostDocument->QueryInterface(IID_IHostDrevikDocument, document.OutVoid())) ||
        !document->GetDataFile() ||
        FAILED(document->GetDataFile()->QueryInterface(IID_IHostDataFile, file.OutVoid())))
        return E_INVALIDARG;
    auto* dataFile = dynamic_cast<DataFile*>(file.Get());
    // A site stays with one data file, because its destructor drops its streams from mStreamFile
    // alone.
    if (!dataFile || (mStreamFile && mStreamFile.Get() != dataFile))
        return E_INVALIDARG;
    std::wstring name;
    const HRESULT hr = dataFile->GetStreams().Add(stream, this, name);
    if (FAILED(hr))
        return hr;
    // Set only once the stream was accepted, so a failed first call leaves the site free to use
    // another file.
    mStreamFile = ComRef<DataFile>(dataFile);
    // Add can also succeed with another code; the stream then gets its key but is not added to the
    // site's own list.
    if (hr == S_OK)
        mStreams.push_back(stream);
    if (key)
        *key = SysAllocString(name.c_str());
    return hr;
}

HRESULT DocumentSite::GetClassID(CLSID* classId)
{
    if (!classId)
        return E_POINTER;
    // The first stream speaks for the whole site; without streams there is no class id to give.
    return mStreams.empty() ? E_FAIL : mStreams.front()->GetClassID(classId);
}

HRESULT DocumentSite::IsDirty()
{
    // One dirty stream is enough; an error from IsDirty counts as not dirty.
    for (IPersistStreamInit* stream : mStreams)
        if (stream->IsDirty() == S_OK)
            return S_OK;
    return S_FALSE;
}

HRESULT DocumentSite::Load(IStream* stream)
{
    HRESULT hr = S_OK;
    // The streams read one after another from the same IStream, so they must have been added in
    // the order in which Save wrote them. The first failure stops the loop, and with no streams
    // the result is S_OK.
    for (IPersistStreamInit* own : mStreams)
        if (FAILED(hr = own->Load(stream)))
            break;
    return hr;
}

HRESULT DocumentSite::Save(IStream* stream, BOOL clearDirty)
{
    HRESULT hr = S_OK;
    // On a failure the earlier streams have already been written and may have cleared their dirty
    // state.
    for (IPersistStreamInit* own : mStreams)
        if (FAILED(hr = own->Save(stream, clearDirty)))
            break;
    return hr;
}

HRESULT DocumentSite::InitNew()
{
    HRESULT hr = S_OK;
    for (IPersistStreamInit* own : mStreams)
        if (FAILED(hr = own->InitNew()))
            break;
    return hr;
}

HRESULT DocClassSite::ExecuteCommand(unsigned long id)
{
    ++mCommands;
    // Id 0 is never taken, so mTaken at 0 means that no command is. S_FALSE tells the caller that
    // the command was not handled here.
    return id == mTaken && id != 0 ? S_OK : S_FALSE;
}

HRESULT DocClassSite::QueryCommand(unsigned long id, IHUXCommandState*)
{
    ++mCommands;
    // The state object is left untouched even for the taken id.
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
    // The site queries the outer object during this construction, so the outer must already be
    // able to answer for IUnknown.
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
    // Remembered without a reference; releasing the inner unknown handed out below is what ends
    // the site.
    sLast = made;
    *site = made->Inner();
    return S_OK;
}

} // namespace Host
