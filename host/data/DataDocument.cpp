/*
 * Answers a host document's COM calls by passing most of the work to objects it holds: the data
 * file for recordings, titles and host objects, the display settings for trace colours, the
 * framework's registry for events. SetFramework must run before events and observers work, since
 * Notify and the attach calls fail without it; it also fills the child table with the manager, the
 * views and the Data Sheet. Extension documents enter that table through OpenModuleDocument, are
 * offered messages by HandleMessage and leave through CloseModuleDocument. Channel counts and
 * ranges are read from the file's recording at each call, with no copy kept here.
 */
#include "host/data/DataDocument.h"

#include "host/framework/Framework.h"
#include "platform/hostapi/FrameworkIds.h"
#include "platform/hostapi/IHUXClassObject.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IHostSelection.h"
#include "platform/hostapi/IPropertyKeyService.h"

#include <algorithm>
#include <vector>
#include <cstring>

namespace Host {

// The source writes into a separate View, so whatever it leaves there while answering false cannot
// disturb the defaults from the constructor.
RecordInfo::View RecordInfo::Current() const
{
    View view{mStart, mEnd, mSpan};
    View shown{};
    if (mViewSource && mViewSource(shown))
        view = shown;
    return view;
}

HRESULT RecordInfo::GetViewRange(HostPosition* start, HostPosition* end)
{
    if (!start || !end)
        return E_POINTER;
    // Start and end come from one call of Current, so they belong to the same state of the view.
    const View view = Current();
    *start = view.start;
    *end = view.end;
    return S_OK;
}

HRESULT RecordInfo::GetSpan(double* span)
{
    if (!span)
        return E_POINTER;
    *span = Current().span;
    return S_OK;
}

HRESULT RecordInfo::ShowPosition(double time, LONG flags)
{
    // Noted before the handler runs and also without one, so ShownPositions tells of requests made
    // while no trace view is open.
    mShown.push_back({time, flags});
    if (mShowHandler)
        mShowHandler(time, flags);
    return S_OK;
}

// Looks the property up by the id of its key alone; the key's channel and index are fetched but
// play no part. An id that was never set answers S_FALSE, which SUCCEEDED lets through, with
// VARIANT_FALSE as the value.
HRESULT DocumentProperties::GetBool(IUnknown* key, short* value)
{
    if (!value)
        return E_POINTER;
    *value = VARIANT_FALSE;
    ComRef<IHostPropertyKey> face;
    unsigned long id = 0;
    long channel = 0;
    long index = 0;
    if (!key || FAILED(key->QueryInterface(IID_IHostPropertyKey, face.OutVoid())) ||
        FAILED(face->GetKey(&id, &channel, &index)))
        return E_INVALIDARG;
    const auto found = mBools.find(id);
    if (found == mBools.end())
        return S_FALSE;
    *value = found->second ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT SamplingState::GetState(LONG, short* sampling)
{
    if (!sampling)
        return E_POINTER;
    *sampling = mFile.IsSampling() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// The default view runs from zero to the file's latest position at this moment and is not moved on
// when the file grows. Without a file it is empty, and there is no sampling state object.
DataDocument::DataDocument(ComRef<DataFile> file)
    : mFile(std::move(file)), mSelection(ComRef<Selection>::Adopt(new Selection)),
      mProperties(ComRef<DocumentProperties>::Adopt(new DocumentProperties))
{
    HostPosition end{0, 0};
    if (mFile) {
        mFile->GetLatestPosition(0, &end);
        mSamplingState = ComRef<SamplingState>::Adopt(new SamplingState(*mFile.Get()));
    }
    mViews = ComRef<RecordInfo>::Adopt(new RecordInfo(HostPosition{0, 0}, end, 1.0));
}

DataDocument::~DataDocument()
{
    // The calculations on the file's channels were made for this document.
    mFile->ClearChannelCalculations();
    // The registry keeps no references: a subject that goes takes its registrations along.
    if (mFramework)
        mFramework->Observers().DropSubject(static_cast<ISubject*>(this));
}

void DataDocument::SetFramework(Framework& framework)
{
    mFramework = &framework;
    const unsigned short managerType = framework.Types().IndexOf(kHostChildObjectGUID);
    mManager = ComRef<AnalysisManager>::Adopt(new AnalysisManager(*this, managerType));
    // Child type ids carry the framework's index of the type in the high word and a number in the
    // low word: index 5 gives 0x00050000 here, and 0x00050002 for the views below.
    AddChild(static_cast<unsigned long>(managerType) << 16, static_cast<IAnalysisManager*>(mManager.Get()));
    mViewsType = (static_cast<unsigned long>(framework.Types().IndexOf(kHostPropertyGUID)) << 16) | 2;
    mChildren[mViewsType].emplace_back(static_cast<IHostRecordInfo*>(mViews.Get()));
    // The Data Sheet is the second child of its type; the first is the host's own and has no
    // object here.
    const unsigned long sheetType =
        static_cast<unsigned long>(framework.Types().IndexOf(kHostDataSheetTypeGUID)) << 16;
    // Assigned as a whole, so index 0 is an empty reference; code that walks the children has to
    // test each one for null.
    mChildren[sheetType] = {ComRef<IUnknown>(), ComRef<IUnknown>(static_cast<IHostDataSheet*>(mSheet.Get()))};
}

HRESULT DataDocument::GetTimeFormat(LONG* code)
{
    if (!code)
        return E_POINTER;
    *code = mTimeFormat;
    return S_OK;
}

// A failure at any step up to the creation returns null and leaves the child table as it was. The
// observer and ICustomDocument2 interfaces are optional: a document without them is still opened.
ComRef<ICustomDocument> DataDocument::OpenModuleDocument(IUnknown* documentClass, unsigned long flags)
{
    ComRef<ICustomDocClass> makes;
    ComRef<ICustomDocument> document;
    unsigned long classId = 0;
    if (!documentClass || FAILED(documentClass->QueryInterface(IID_ICustomDocClass, makes.OutVoid())) ||
        FAILED(makes->GetClassId(&classId)) ||
        FAILED(makes->CreateDocument(nullptr, static_cast<IHostDocument*>(this), flags, document.Out())) ||
        !document)
        return ComRef<ICustomDocument>();
    // Entered before it registers and is told that it is attached, so during both calls it can
    // already be found as a child under its class id.
    AddChild(classId, document.Get());
    ComRef<IObserver> observer;
    if (SUCCEEDED(document->QueryInterface(IID_IObserver, observer.OutVoid())))
        observer->RegisterWith(static_cast<ISubject*>(this));
    ComRef<ICustomDocument2> attached;
    if (SUCCEEDED(document->QueryInterface(IID_ICustomDocument2, attached.OutVoid())))
        attached->Attached();
    return document;
}

void DataDocument::CloseModuleDocument(ICustomDocument* document)
{
    if (!document)
        return;
    // The child table may hold the last reference. This one keeps the document alive until the
    // function ends, past Detach and the erasing below.
    ComRef<ICustomDocument> keep(document);
    // COM promises one fixed pointer per object only for IUnknown; pointers to its other
    // interfaces may differ. Both sides of the comparison below are therefore asked for IUnknown.
    ComRef<IUnknown> identity;
    document->QueryInterface(IID_IUnknown, identity.OutVoid());
    document->Detach();
    if (mManager)
        mManager->DropObjectsOf(identity.Get());
    // Goes through every type, as the document may have been added under more than one. Erasing
    // moves later children of that type down by one index.
    for (auto& [type, children] : mChildren)
        std::erase_if(children, [&](const ComRef<IUnknown>& child) {
            ComRef<IUnknown> own;
            return child && SUCCEEDED(child->QueryInterface(IID_IUnknown, own.OutVoid())) &&
                   own.Get() == identity.Get();
        });
}

// The result says whether the message was taken, 1 or 0, and is not a success code: S_OK has the
// value 0 and so means "not taken" here.
HRESULT DataDocument::HandleMessage(IMessage* message)
{
    if (!message)
        return 0;
    unsigned long id = 0;
    void* data = nullptr;
    if (SUCCEEDED(message->GetMessageId(&id)) && id == kChannelDisplayMessage) {
        // A display request without data ends here and is not offered to the children.
        if (FAILED(message->GetData(&data)) || !data)
            return 0;
        // The message hands out an untyped pointer, which must lead to a whole
        // ChannelDisplayRequest.
        ChannelDisplayRequest request{};
        std::memcpy(&request, data, sizeof request);
        mDisplayRequests.push_back(request);
        return 1;
    }
    // A copy: a handler may open or close a document while it takes the message.
    const auto children = mChildren;
    // The copied lists hold references of their own, so a child closed by a handler stays alive
    // until the walk ends and may still be offered this message.
    for (const auto& [type, list] : children)
        for (const ComRef<IUnknown>& child : list) {
            ComRef<IMessageHandler> handler;
            if (child && SUCCEEDED(child->QueryInterface(IID_IMessageHandler, handler.OutVoid())) &&
                handler && handler->HandleMessage(message) != 0)
                return 1;
        }
    return 0;
}

HRESULT DataDocument::SendDocumentReady(ULONG a, ULONG b, ULONG c)
{
    // The array lives only until Notify returns; an observer that needs the values later has to
    // copy them.
    ULONG values[3] = {a, b, c};
    return Notify(kFrameworkDocumentReadyEvent, values);
}

HRESULT DataDocument::Notify(unsigned long eventId, void* payload)
{
    if (!mFramework)
        return E_UNEXPECTED;
    // The registry is given the ISubject pointer in each of these calls and in the destructor's
    // DropSubject. With this many base classes another base's pointer may have a different
    // address, so the cast has to stay the same everywhere.
    return mFramework->Observers().Notify(static_cast<ISubject*>(this), eventId, payload);
}

HRESULT DataDocument::Attach(IObserver* observer)
{
    if (!mFramework)
        return E_UNEXPECTED;
    return mFramework->Observers().Attach(static_cast<ISubject*>(this), observer);
}

HRESULT DataDocument::Detach(IObserver* observer)
{
    if (!mFramework)
        return E_UNEXPECTED;
    return mFramework->Observers().Detach(static_cast<ISubject*>(this), observer);
}

HRESULT DataDocument::AttachForEvent(IObserver* observer, unsigned long eventId, ULONG_PTR value)
{
    if (!mFramework)
        return E_UNEXPECTED;
    return mFramework->Observers().AttachForEvent(static_cast<ISubject*>(this), observer, eventId, value);
}

// The caller gets a reference of its own and must release it.
HRESULT DataDocument::GetHostDocumentPart(IUnknown** part)
{
    if (!part)
        return E_POINTER;
    *part = static_cast<IHostDocumentPart*>(mPart.Get());
    (*part)->AddRef();
    return S_OK;
}

// Lends the pointer without adding a reference, unlike GetChannelData, whose QueryInterface adds
// one that the caller must release.
IUnknown* DataDocument::GetDataFile()
{
    return mFile ? static_cast<IHostDataFile*>(mFile.Get()) : nullptr;
}

HRESULT DataDocument::GetChannelColour(LONG channel, COLORREF* colour)
{
    if (!colour)
        return E_POINTER;
    return mDisplaySettings->TraceColour(channel, colour) ? S_OK : E_INVALIDARG;
}

IUnknown* DataDocument::GetSelectionObject()
{
    return mHasSelection ? static_cast<IHostSelection*>(mSelection.Get()) : nullptr;
}

void DataDocument::AddChild(unsigned long typeId, IUnknown* child)
{
    std::vector<ComRef<IUnknown>>& children = mChildren[typeId];
    // Only the views' object from SetFramework, while still alone in its list, is removed. The
    // first child added thus becomes index 0 and the second index 1. The document keeps its own
    // reference, so Views() goes on working.
    if (typeId == mViewsType && children.size() == 1 &&
        children[0].Get() == static_cast<IHostRecordInfo*>(mViews.Get()))
        children.clear();
    mChildren[typeId].emplace_back(child);
}

HRESULT DataDocument::GetChannelCount(LONG* count)
{
    return ChannelCountOf(0, count);
}

HRESULT DataDocument::GetShownChannelCount(LONG* count)
{
    return ChannelCountOf(1, count);
}

HRESULT DataDocument::GetViewChannelCount(LONG, LONG* count)
{
    return ChannelCountOf(2, count);
}

// The index must be 0, 1 or 2 and is not checked. With a file of 4 channels all three counts are
// 4; after SetChannelCounts(4, 2, 1) they are 4, 2 and 1. The initial 16 is answered only when
// there is neither a file nor a set count.
HRESULT DataDocument::ChannelCountOf(int which, LONG* count) const
{
    if (!count)
        return E_POINTER;
    // The channels the recording has, as a host counts them: a count beyond them would offer
    // channels that are not there (a source list ending in empty entries).
    *count = mCounts[which];
    if (!mCountsSet && mFile)
        *count = static_cast<LONG>(mFile->GetRecording().channels.size());
    return S_OK;
}

bool DataDocument::RenameChannel(LONG channel, const std::wstring& title)
{
    if (!mFile || !mFile->SetChannelTitle(channel, title))
        return false;
    // Raised after the file has taken the title, so observers that read it back get the new one.
    // The rename counts as done whether or not the event could be sent.
    if (mFramework)
        Notify(static_cast<unsigned long>(mFramework->Types().IndexOf(kHostDocEventGUID)) << 16 | 4, nullptr);
    return true;
}

HRESULT DataDocument::GetChannelData(IUnknown** data)
{
    if (!data)
        return E_POINTER;
    *data = nullptr;
    // S_FALSE passes SUCCEEDED, so callers have to test the pointer as well.
    if (!mFile || !mHasChannelData)
        return S_FALSE;
    return mFile->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(data));
}

HRESULT DataDocument::GetSelectionObject(IUnknown** selection)
{
    if (!selection)
        return E_POINTER;
    *selection = nullptr;
    if (!mHasSelection)
        return S_FALSE;
    return mSelection->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(selection));
}

HRESULT DataDocument::GetRangeSource(LONG kind, IUnknown** source)
{
    if (!source)
        return E_POINTER;
    *source = nullptr;
    if (kind != 2)
        return E_INVALIDARG;
    *source = static_cast<IHostValueRange*>(this);
    AddRef();
    return S_OK;
}

HRESULT DataDocument::GetFlag(LONG, short* value)
{
    if (!value)
        return E_POINTER;
    *value = mFlag ? -1 : 0;
    return S_OK;
}

HRESULT DataDocument::GetChildObject(unsigned long typeId, LONG index, IUnknown** child)
{
    if (!child)
        return E_POINTER;
    *child = nullptr;
    // Uses find because operator[] would add an empty list for each unknown type asked for.
    const auto found = mChildren.find(typeId);
    if (found == mChildren.end() || index < 0 || static_cast<size_t>(index) >= found->second.size())
        return S_FALSE;
    return found->second[static_cast<size_t>(index)].CopyTo(child);
}

// The document information is the data file's; a document without one answers nothing.
HRESULT DataDocument::CreateObject(LONG reserved, short kind, LONG reserved2, IAutoKVTString** keyText,
                                   LONGLONG* reference)
{
    // The text pointer is cleared so that a caller that releases it after a failure finds null;
    // the reference is left unwritten.
    if (!mFile) {
        if (keyText)
            *keyText = nullptr;
        return E_UNEXPECTED;
    }
    return mFile->GetObjects().CreateObject(reserved, kind, reserved2, keyText, reference);
}

HRESULT DataDocument::GetKeyText(LONG reserved, LONGLONG reference, IAutoKVTString** text)
{
    if (!mFile) {
        if (text)
            *text = nullptr;
        return E_UNEXPECTED;
    }
    return mFile->GetObjects().GetKeyText(reserved, reference, text);
}

HRESULT DataDocument::Link(LONG reserved, LONGLONG channel, const HostLinkRecord* link)
{
    return mFile ? mFile->GetObjects().Link(reserved, channel, link) : E_UNEXPECTED;
}

HRESULT DataDocument::Unlink(LONG reserved, LONGLONG channel, const HostLinkRecord* link)
{
    return mFile ? mFile->GetObjects().Unlink(reserved, channel, link) : E_UNEXPECTED;
}

HRESULT DataDocument::DeleteObject(LONG reserved, IAutoKVTString* keyText)
{
    return mFile ? mFile->GetObjects().DeleteObject(reserved, keyText) : E_UNEXPECTED;
}

// Without a data file neither link nor count is written, so they mean something only after
// success.
HRESULT DataDocument::GetLink(LONG reserved, LONGLONG channel, LONG index, HostLinkRecord* link, LONG* count)
{
    return mFile ? mFile->GetObjects().GetLink(reserved, channel, index, link, count) : E_UNEXPECTED;
}

HRESULT DataDocument::SetTitle(LONG reserved, IAutoKVTString* keyText, IAutoKVTString* title)
{
    return mFile ? mFile->GetObjects().SetTitle(reserved, keyText, title) : E_UNEXPECTED;
}

// Reads the flag of one host object in the data file; the overload with a LONG and a short*
// answers the document's own mFlag.
HRESULT DataDocument::GetFlag(LONG reserved, IAutoKVTString* keyText, short* flag)
{
    return mFile ? mFile->GetObjects().GetFlag(reserved, keyText, flag) : E_UNEXPECTED;
}

HRESULT DataDocument::SetFlag(LONG reserved, IAutoKVTString* keyText, short flag)
{
    return mFile ? mFile->GetObjects().SetFlag(reserved, keyText, flag) : E_UNEXPECTED;
}

// Minimum and maximum are read as well as written: samples only widen the range passed in. Samples
// from 3 to 5 turn (0, 0) into (0, 5), and a channel without samples leaves both as they were.
HRESULT DataDocument::GetChannelRange(LONG channel, LONG record, double* minimum, double* maximum)
{
    if (!minimum || !maximum)
        return E_POINTER;
    if (!mFile)
        return E_FAIL;
    const Recording& recording = mFile->GetRecording();
    if (record < 0 || static_cast<size_t>(record) >= recording.records.size())
        return E_INVALIDARG;
    const Record& r = *recording.records[static_cast<size_t>(record)];
    if (channel < 0 || static_cast<size_t>(channel) >= r.samples.size())
        return E_INVALIDARG;
    // Samples are read in blocks so that memory use does not grow with the recording: 10000
    // samples are read as 4096, 4096 and 1808.
    std::vector<float> block(4096);
    const int32_t count = r.SampleCount(static_cast<size_t>(channel));
    for (int32_t at = 0; at < count;) {
        const int32_t n = std::min<int32_t>(count - at, static_cast<int32_t>(block.size()));
        r.ReadSamples(static_cast<size_t>(channel), at, n, block.data());
        // The order of the arguments matters: std::min and std::max return the first when the
        // comparison is false, as it is with NaN, so NaN samples leave the range alone.
        for (int32_t i = 0; i < n; ++i) {
            *minimum = std::min(*minimum, static_cast<double>(block[static_cast<size_t>(i)]));
            *maximum = std::max(*maximum, static_cast<double>(block[static_cast<size_t>(i)]));
        }
        at += n;
    }
    return S_OK;
}

} // namespace Host
