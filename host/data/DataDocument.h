// The stand-in host's data document as the module's helpers see it: its data file, channel
// counts, selection, typed children (the record-info object and others the host attaches),
// channel value ranges, a document flag, and the document information (host objects and their
// links to channels), which is the data file's. It is also the host document on which
// extensions open their documents (kept as its children by class id), the subject of the
// host's events to them, and the keeper of its analysis manager.
#pragma once

#include "base/String.h"
#include "host/com/ComObject.h"
#include "host/docview/AnalysisManager.h"
#include "host/data/DataFile.h"
#include "host/data/DataSheet.h"
#include "host/data/DisplaySettings.h"
#include "host/data/DisplayValues.h"
#include "host/data/ReferenceLevels.h"
#include "platform/hostapi/IPreviewSampler.h"
#include "host/data/DocumentPart.h"
#include "host/data/Selection.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICustomDocument.h"
#include "platform/hostapi/IHostDataDocument.h"
#include "platform/hostapi/IHostDocument.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IHostKeptFiles.h"
#include "platform/hostapi/IMessageHandler.h"

#include <cstdint>
#include <map>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Host {

// The document's views as the module reaches them: their default range and span, and the
// times they were asked to show.
class RecordInfo : public ComObject<IHostRecordInfo, IHostViewPosition>
{
public:
    RecordInfo(HostPosition start, HostPosition end, double span) : mStart(start), mEnd(end), mSpan(span) {}

    struct Shown
    {
        double time;
        LONG flags;
    };
    const std::vector<Shown>& ShownPositions() const { return mShown; }
    // The host's trace view, when one is open, shows each position asked for.
    void SetShowHandler(std::function<void(double, LONG)> handler) { mShowHandler = std::move(handler); }
    // What that view shows, when one is open: its first and end positions and its ticks per
    // pixel; false while it shows nothing.
    struct View
    {
        HostPosition start;
        HostPosition end;
        double span;
    };
    void SetViewSource(std::function<bool(View&)> source) { mViewSource = std::move(source); }

    HRESULT STDMETHODCALLTYPE GetViewRange(HostPosition* start, HostPosition* end) override;
    HRESULT STDMETHODCALLTYPE GetSpan(double* span) override;
    HRESULT STDMETHODCALLTYPE ShowPosition(double time, LONG flags) override;

private:
    HostPosition mStart;
    HostPosition mEnd;
    double mSpan;
    std::vector<Shown> mShown;
    std::function<void(double, LONG)> mShowHandler;
    std::function<bool(View&)> mViewSource;

    View Current() const;
};

// The document's host properties, as its property object holds them (booleans by id).
class DocumentProperties : public ComObject<IHostDocumentProperties>
{
public:
    void SetBool(unsigned long id, bool value) { mBools[id] = value; }

    HRESULT STDMETHODCALLTYPE GetBool(IUnknown* key, short* value) override;

private:
    std::map<unsigned long, bool> mBools;
};

// Whether the host samples into the document's data file.
class SamplingState : public ComObject<IHostSamplingState>
{
public:
    explicit SamplingState(DataFile& file) : mFile(file) {}

    HRESULT STDMETHODCALLTYPE GetState(LONG which, short* sampling) override;

private:
    DataFile& mFile; // the document keeps both
};

class Framework;

// What a module asks the document to show of a channel (message 0x800C004A): its kind word
// (817: the display range), the channel, the top and the bottom.
struct ChannelDisplayRequest
{
    int32_t kind;
    int32_t channel;
    double top;
    double bottom;
};
inline constexpr unsigned long kChannelDisplayMessage = 0x800C004A;

class DataDocument
    : public ComObject<IHostDataDocument, IHostDocumentChildren, IHostDocumentInfo, IHostValueRange,
                       IHostDocument, IHostDrevikDocument, IHostDocumentHost, ISubject, IHostDocumentDisplay,
                       IMessageHandler, ICustomDocument, IHostPropertyValues, IHostKeptFiles>
{
public:
    explicit DataDocument(ComRef<DataFile> file);
    ~DataDocument() override;

    // The framework whose observer registry carries the document's events; it also makes the
    // document's analysis manager. A document without one sends no events.
    void SetFramework(Framework& framework);
    AnalysisManager* Manager() const { return mManager.Get(); }

    // Opens the document of an extension's document class on this document, as the host does
    // when the user switches the extension on: made by the class, kept as a child under the
    // class's id, observing this document, attached. Null when the class makes none.
    ComRef<ICustomDocument> OpenModuleDocument(IUnknown* documentClass, unsigned long flags = 0);
    // Detaches the document and lets go of it (and of what the analysis manager kept of it).
    void CloseModuleDocument(ICustomDocument* document);
    // The framework's document-ready event (0x80000000) with its three values.
    HRESULT SendDocumentReady(ULONG a, ULONG b, ULONG c);

    // The document's name (DocumentName.cpp): the data file's name as the user opened it,
    // empty until given. Printout titles begin with it.
    void SetName(std::wstring name) { mName = std::move(name); }
    // What keeps an extension from writing a file (the words that refuse it, or "" to let it);
    // without one every file may be written.
    void SetWriteCheck(std::function<std::wstring(const std::wstring&)> check)
    {
        mWriteCheck = std::move(check);
    }
    // IHostKeptFiles (DocumentName.cpp)
    HRESULT STDMETHODCALLTYPE CheckWriteTarget(const wchar_t* path, BSTR* refusal) override;
    const std::wstring& Name() const { return mName; }
    // ICustomDocument: the host's own document answers its name; it is always alive, and
    // nobody but the host detaches it.
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE IsAlive(VARIANT_BOOL* alive) override;
    HRESULT STDMETHODCALLTYPE Detach() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExtension(IUnknown** extension) override;
    HRESULT STDMETHODCALLTYPE GetFlags(unsigned long* flags) override;
    HRESULT STDMETHODCALLTYPE GetHostInterface(IUnknown** host) override;
    HRESULT STDMETHODCALLTYPE GetSubObject(unsigned long index, unsigned long kind, unsigned long* value,
                                           IUnknown** object) override;

    // The display side (DocumentDisplay.cpp): the mode, the values and the recording source.
    void SetDisplayMode(LONG mode) { mDisplayMode = mode; }
    DisplayValues& GetDisplayValuesObject() { return *mDisplayValues.Get(); }
    void SetRecordingSource(ComRef<IUnknown> source) { mRecordingSource = std::move(source); }
    HRESULT STDMETHODCALLTYPE GetDisplayMode(LONG* mode) override;
    HRESULT STDMETHODCALLTYPE GetDisplayValues(IUnknown** values) override;
    HRESULT STDMETHODCALLTYPE GetRecordingSource(IUnknown** source) override;

    DataFile& File() { return *mFile.Get(); }
    Selection& GetSelectionObjectImpl() { return *mSelection.Get(); }
    // Until set, each count is the data file's channel count.
    void SetChannelCounts(LONG data, LONG shown, LONG view)
    {
        mCounts[0] = data, mCounts[1] = shown, mCounts[2] = view;
        mCountsSet = true;
    }
    // The user renames a channel: the data file takes the title and the document raises its
    // channels-changed event (host document event 4). False for no such channel.
    bool RenameChannel(LONG channel, const std::wstring& title);
    void SetFlag(bool set) { mFlag = set; }
    void SetHasSelectionObject(bool has) { mHasSelection = has; }
    // Without one the document hands out no channel-data object (its data file).
    void SetHasChannelData(bool has) { mHasChannelData = has; }
    // Adds a child of the type (the first added is index 0). The views' object (host
    // property 2) that the document has from the start gives way to the first one added.
    void AddChild(unsigned long typeId, IUnknown* child);
    // The views' object, as the document has it from the start.
    RecordInfo& Views() { return *mViews.Get(); }
    // The Data Sheet: child kHostDataSheetTypeGUID, index 1.
    DataSheet& Sheet() { return *mSheet.Get(); }
    DocumentProperties& Properties() { return *mProperties.Get(); }
    DocumentPart& Part() { return *mPart.Get(); }
    void SetTimeFormat(LONG code) { mTimeFormat = code; }
    // How often the module asked the host to redraw its channels.
    int ChannelRefreshes() const { return mChannelRefreshes; }
    // The trace colour of a channel, which its views' display settings keep; channels nobody
    // coloured are drawn in kChannelColour.
    static constexpr COLORREF kChannelColour = DisplaySettings::kTraceColour;
    void SetChannelColour(LONG channel, COLORREF colour)
    {
        mDisplaySettings->SetTraceColour(channel, colour);
    }
    // The display settings that the host hands, with the document, to the panes and drawers of
    // its views (DocumentDisplay.cpp).
    DisplaySettings& GetDisplaySettingsObject() { return *mDisplaySettings.Get(); }
    // The reference levels of its channels, which it answers as its property values.
    ReferenceLevels& GetReferenceLevels() { return mLevels; }
    HRESULT STDMETHODCALLTYPE ReadValue(IHostPropertyKey* key, ULONG size, void* value) override;
    // Updates open now, and how many were begun.
    int UpdateDepth() const { return mUpdateDepth; }
    int UpdatesBegun() const { return mUpdates; }

    // IHostDataDocument
    HRESULT STDMETHODCALLTYPE GetChannelCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetShownChannelCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetViewChannelCount(LONG view, LONG* count) override;
    // Count 0, 1 or 2 of the three above.
    HRESULT ChannelCountOf(int which, LONG* count) const;
    HRESULT STDMETHODCALLTYPE GetChannelData(IUnknown** data) override;
    HRESULT STDMETHODCALLTYPE GetSelectionObject(IUnknown** selection) override;
    HRESULT STDMETHODCALLTYPE GetRangeSource(LONG kind, IUnknown** source) override;
    HRESULT STDMETHODCALLTYPE GetFlag(LONG which, short* value) override;
    // IHostDocumentChildren
    HRESULT STDMETHODCALLTYPE GetChildObject(unsigned long typeId, LONG index, IUnknown** child) override;
    // IHostDocumentInfo: forwarded to the data file's object store, so that the document and
    // its data file answer for the same objects and links.
    HRESULT STDMETHODCALLTYPE CreateObject(LONG reserved, short kind, LONG reserved2,
                                           IAutoKVTString** keyText, LONGLONG* reference) override;
    HRESULT STDMETHODCALLTYPE GetKeyText(LONG reserved, LONGLONG reference, IAutoKVTString** text) override;
    HRESULT STDMETHODCALLTYPE Link(LONG reserved, LONGLONG channel, const HostLinkRecord* link) override;
    HRESULT STDMETHODCALLTYPE Unlink(LONG reserved, LONGLONG channel, const HostLinkRecord* link) override;
    HRESULT STDMETHODCALLTYPE DeleteObject(LONG reserved, IAutoKVTString* keyText) override;
    HRESULT STDMETHODCALLTYPE GetLink(LONG reserved, LONGLONG channel, LONG index, HostLinkRecord* link,
                                      LONG* count) override;
    HRESULT STDMETHODCALLTYPE SetTitle(LONG reserved, IAutoKVTString* keyText,
                                       IAutoKVTString* title) override;
    HRESULT STDMETHODCALLTYPE GetFlag(LONG reserved, IAutoKVTString* keyText, short* flag) override;
    HRESULT STDMETHODCALLTYPE SetFlag(LONG reserved, IAutoKVTString* keyText, short flag) override;
    // IHostValueRange: the lowest and highest sample of the channel in the record.
    HRESULT STDMETHODCALLTYPE GetChannelRange(LONG channel, LONG record, double* minimum,
                                              double* maximum) override;
    // IHostDocument (GetChildObject is shared with IHostDocumentChildren)
    HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHostDocumentPart(IUnknown** part) override;
    // IHostDrevikDocument: sub-objects without a reference.
    IUnknown* STDMETHODCALLTYPE GetPropertyObject() override
    {
        return static_cast<IHostDocumentProperties*>(mProperties.Get());
    }
    IUnknown* STDMETHODCALLTYPE GetDataSource(LONG which) override
    {
        return which == 0 ? GetDataFile() : nullptr;
    }
    HRESULT STDMETHODCALLTYPE GetTimeFormat(LONG* code) override;
    HRESULT STDMETHODCALLTYPE RefreshChannels(LONG) override { return ++mChannelRefreshes, S_OK; }
    IUnknown* STDMETHODCALLTYPE GetSamplingState() override
    {
        return static_cast<IHostSamplingState*>(mSamplingState.Get());
    }
    // Nested updates: E_UNEXPECTED for an EndUpdate without its BeginUpdate.
    HRESULT STDMETHODCALLTYPE BeginUpdate() override { return ++mUpdateDepth, ++mUpdates, S_OK; }
    HRESULT STDMETHODCALLTYPE EndUpdate(LONG flags) override
    {
        if (mUpdateDepth == 0 || flags != 0)
            return E_UNEXPECTED;
        return --mUpdateDepth, S_OK;
    }
    IUnknown* STDMETHODCALLTYPE GetDataFile() override;
    HRESULT STDMETHODCALLTYPE GetChannelColour(LONG channel, COLORREF* colour) override;
    IUnknown* STDMETHODCALLTYPE GetSelectionObject() override;
    IUnknown* STDMETHODCALLTYPE GetSubObject50() override { return nullptr; }
    IUnknown* STDMETHODCALLTYPE GetSubObject51() override { return nullptr; }
    IUnknown* STDMETHODCALLTYPE GetSubObject52() override { return nullptr; }
    IUnknown* STDMETHODCALLTYPE GetSubObject65(long) override { return nullptr; }
    // ISubject: through the framework's observer registry.
    HRESULT STDMETHODCALLTYPE Notify(unsigned long eventId, void* payload) override;

    // The channel display requests taken, in order.
    const std::vector<ChannelDisplayRequest>& DisplayRequests() const { return mDisplayRequests; }

    // IMessageHandler: the document takes channel display requests itself (copied: the data
    // lives only while the message is handled); any other message goes on to its extensions'
    // documents, the first to claim it ends the walk.
    HRESULT STDMETHODCALLTYPE HandleMessage(IMessage* message) override;
    HRESULT STDMETHODCALLTYPE AddChildHandler(IMessageHandler*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveChildHandler(IMessageHandler*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetParent(IMessageHandler*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetRootHandler(IMessageHandler** root) override
    {
        if (!root)
            return E_POINTER;
        *root = this;
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FilterMessage(IMessage*, unsigned long, unsigned long) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Attach(IObserver* observer) override;
    HRESULT STDMETHODCALLTYPE Detach(IObserver* observer) override;
    HRESULT STDMETHODCALLTYPE AttachForEvent(IObserver* observer, unsigned long eventId,
                                             ULONG_PTR value) override;

private:
    ComRef<DataFile> mFile;
    std::wstring mName;
    std::function<std::wstring(const std::wstring&)> mWriteCheck;
    ComRef<DisplaySettings> mDisplaySettings = ComRef<DisplaySettings>::Adopt(new DisplaySettings(mFile));
    ReferenceLevels mLevels;
    LONG mDisplayMode = 2;
    ComRef<DisplayValues> mDisplayValues = ComRef<DisplayValues>::Adopt(new DisplayValues);
    ComRef<IUnknown> mRecordingSource;
    ComRef<Selection> mSelection;
    Framework* mFramework = nullptr;
    ComRef<AnalysisManager> mManager;
    bool mHasSelection = true;
    bool mHasChannelData = true;
    LONG mCounts[3] = {16, 16, 16};
    bool mCountsSet = false;
    bool mFlag = false;
    std::map<unsigned long, std::vector<ComRef<IUnknown>>> mChildren;
    ComRef<RecordInfo> mViews;
    unsigned long mViewsType = 0;
    ComRef<DocumentProperties> mProperties;
    ComRef<SamplingState> mSamplingState;
    LONG mTimeFormat = 1;
    int mChannelRefreshes = 0;
    ComRef<DocumentPart> mPart = ComRef<DocumentPart>::Adopt(new DocumentPart);
    ComRef<DataSheet> mSheet = ComRef<DataSheet>::Adopt(new DataSheet);
    int mUpdateDepth = 0;
    int mUpdates = 0;
    std::vector<ChannelDisplayRequest> mDisplayRequests;
};

} // namespace Host
