// The analysis state that the module hangs on a host data file as child data: the file's
// settings, per-record maps from positions to event numbers, the source-channel reference of
// the last run, and a flags word. Whoever needs it finds it through the data file; it
// outlives any one document on the file. The host asks it for the events of the records the
// last run walked whole (IKeptEvents), which it gives from the runner's store.
#pragma once

#include "base/CIArray.h"
#include "base/KVTPosition.h"
#include "engine/SimpleUnknownImp2.h"
#include "hostclient/INXSettingsChildData.h"
#include "platform/hostapi/IDrevikDataChildData.h"
#include "platform/hostapi/IHostDataFile.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IKeptEvents.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace NX::Doc {

class SettingsCollection;
class CycleDetector;

class DrevikDataChildData : public SimpleUnknownImp2<IDrevikDataChildData, INXSettingsChildData, 1>,
                            public IKeptEvents
{
public:
    // Position in a record -> the 0-based number of the event detected there.
    using TEventMap = std::map<KVTPosition, long>;

    // mFlags: the channel-calculation dialog asked for an automatic scaling that the
    // calculation has not done yet.
    static constexpr int32_t kAutoScalePending = 1;

    // {49B07E5E-3B9B-414D-8BAC-BB8968E97BEA}: answered with the object itself (OwnObject).
    static constexpr IID kOwnIid = {
        0x49B07E5E, 0x3B9B, 0x414D, {0x8B, 0xAC, 0xBB, 0x89, 0x68, 0xE9, 0x7B, 0xEA}};

    DrevikDataChildData();
    ~DrevikDataChildData() override;

    // The child data of a data file, made and attached when the file has none. No reference
    // for the caller: the file's list keeps the object alive as long as the caller holds the
    // file. Null for a null file, a file without a child-data list, or a child of the type id
    // that is not of this class.
    static DrevikDataChildData* GetOrCreate(IHostDataFile* dataFile);
    // The child-data type id of the class.
    static unsigned long GetChildTypeId();

    // key: record in the high 32 bits, tick in the low ones. -1 when nothing is stored there,
    // also for any record outside the maps (a read never grows them).
    long FindEventNumber(int64_t key) const;
    // The runner's side: every map dropped at the start of an analysis, then each event's
    // positions stored under its number.
    void ClearEventMaps();
    void StoreEventNumber(KVTPosition position, long number);

    // IDrevikDataChildData
    HRESULT STDMETHODCALLTYPE GetTypeId(ULONG* typeId) override;
    // The child data of a new data file made from this one: a copy of the settings, nothing
    // else.
    HRESULT STDMETHODCALLTYPE Clone(LONG, LONG, LONG, IUnknown* dataFile,
                                    IDrevikDataChildData** child) override;
    // Each counts a change of the file's data that an analysis reads: its records, a host
    // object (what it computes) or the analysed channel, not the other channels (the channels
    // the module computes among them). Values taken from a run made before it no longer stand
    // for the data.
    HRESULT STDMETHODCALLTYPE OnRecordsChanged(LONG, LONG, LONG, LONG first, LONG end) override
    {
        if (first < end)
            ++mDataChanges;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnRecordsMoved(LONG, LONG from, LONG to) override
    {
        if (from != to)
            ++mDataChanges;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnChannelChanged(LONG, LONG, LONGLONG channel, LONG, LONG, LONG, LONG first,
                                               LONG end) override
    {
        if (first < end && ((ReferenceKind(channel) & 0xFF) == kRefKindObject ||
                            ReferenceIndex(channel) == mSourceRef.mChannel))
            ++mDataChanges;
        return S_OK;
    }

    // INXSettingsChildData
    HRESULT STDMETHODCALLTYPE GetSourceRef(LONGLONG* reference) override;
    HRESULT STDMETHODCALLTYPE SetSourceRef(LONGLONG reference) override;

    // IKeptEvents: the events of the records the runner of mRunValues walked whole through the
    // chain of that text, while the data are as they were then.
    HRESULT STDMETHODCALLTYPE FindKeptEvents(IAutoKVTString* text, LONG record, LONG length, ULONG* count,
                                             LONG* eventSize) override;
    HRESULT STDMETHODCALLTYPE ReadKeptEvents(IAutoKVTString* text, LONG record, ULONG first,
                                             ULONG bufferBytes, void* buffer, ULONG* count) override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return SimpleUnknownImp2::QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return SimpleUnknownImp2::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return SimpleUnknownImp2::Release(); }

    // Made on first use by the document's settings persistence.
    std::unique_ptr<SettingsCollection> mSettings;
    int32_t mFlags = 0;
    // Indexed by record; an element may be null. The maps are mMapPool's.
    KVT::CIArrayAddOnAccess<TEventMap> mEventMaps{0, 0, 8, false};
    // The maps, made a batch at a time and emptied for the next analysis: a run over thousands
    // of short records would otherwise make and free a map for each, which costs more than the
    // record's samples and leaves the heap in pieces.
    std::deque<TEventMap> mMapPool;
    size_t mMapsUsed = 0;
    SourceRef mSourceRef = kNoSourceRef;
    // Changes of the file's data reported by the host so far.
    uint64_t mDataChanges = 0;
    // The runner whose last run holds records walked whole, or null; it clears this as it goes.
    CycleDetector* mRunValues = nullptr;

protected:
    void* InternalQueryInterface(REFIID iid) override;
};

} // namespace NX::Doc
