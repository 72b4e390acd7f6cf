/*
 * Keeps, on one object attached to a host data file, the numbers of detected events and a way to
 * the events of the last run. GetOrCreate finds that object in the file's child list or attaches a
 * new one. An analysis calls ClearEventMaps and then StoreEventNumber for its event positions,
 * which fills per-record maps lent from mMapPool; FindEventNumber reads them back. FindKeptEvents
 * and ReadKeptEvents bypass the maps and go to the runner in mRunValues: the first gives the count
 * and event size from which a caller can size the buffer for the second.
 */
#include "document/DrevikDataChildData.h"

#include "base/String.h"
#include "base/XKVT.h"
#include "document/CycleDetector.h"
#include "document/SettingsCollection.h"
#include "hostclient/OwnObject.h"
#include "hostclient/SettingsChildData.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostChildDataList.h"

#include <climits>
#include <cstring>

namespace NX::Doc {

DrevikDataChildData::DrevikDataChildData() = default;

// Defined here because the header only forward-declares SettingsCollection, and the unique_ptr
// needs the complete type to delete it.
DrevikDataChildData::~DrevikDataChildData() = default;

void* DrevikDataChildData::InternalQueryInterface(REFIID iid)
{
    if (iid == kOwnIid)
        return this;
    // IKeptEvents is a second base with its own vtable, so the cast has to adjust the pointer; a
    // bare this would hand out the wrong face.
    if (iid == IID_IKeptEvents)
        return static_cast<IKeptEvents*>(this);
    return SimpleUnknownImp2::InternalQueryInterface(iid);
}

namespace {

// The run's events of a record walked whole through the chain of text: [first, first + count).
bool FindRunEvents(const CycleDetector* runner, IAutoKVTString* text, LONG record, LONG length,
                   uint64_t& first, uint64_t& count)
{
    first = count = 0;
    // The size test also protects the division in ReadKeptEvents, and the ULONG_MAX test lets both
    // callers narrow the count without loss.
    return runner && text && runner->GetWholeEventSize() > 0 &&
           runner->FindWholeRecord(record, length, KVT::String(text), first, count) && count <= ULONG_MAX;
}

} // namespace

HRESULT DrevikDataChildData::FindKeptEvents(IAutoKVTString* text, LONG record, LONG length, ULONG* count,
                                            LONG* eventSize)
{
    if (!count || !eventSize)
        return E_POINTER;
    *count = 0;
    *eventSize = 0;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        uint64_t first = 0, kept = 0;
        if (!FindRunEvents(mRunValues, text, record, length, first, kept))
            return S_FALSE;
        *count = static_cast<ULONG>(kept);
        *eventSize = mRunValues->GetWholeEventSize();
        return S_OK;
    });
}

HRESULT DrevikDataChildData::ReadKeptEvents(IAutoKVTString* text, LONG record, ULONG first, ULONG bufferBytes,
                                            void* buffer, ULONG* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    if (!buffer && bufferBytes)
        return E_POINTER;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        uint64_t start = 0, kept = 0;
        // The record's length is the one the run walked: the host asked for it just before.
        const CycleDetector* runner = mRunValues;
        if (!runner || !text || record < 0)
            return S_FALSE;
        if (!FindRunEvents(runner, text, record, runner->WholeRecordLength(record), start, kept))
            return S_FALSE;
        const auto size = static_cast<ULONG>(runner->GetWholeEventSize());
        // Only whole events are copied: with 100 bytes and events of 32, room is 3. A null buffer
        // gets this far only with 0 bytes, so room is 0 and nothing is written.
        const ULONG room = bufferBytes / size;
        ULONG n = 0;
        auto* out = static_cast<unsigned char*>(buffer);
        // first counts within the record, start within the runner's store. With 10 kept events and
        // first 8, events 8 and 9 are copied and the count is 2; a first at or past the end gives
        // S_OK with count 0.
        for (uint64_t i = first; n < room && i < kept; ++i, ++n)
            std::memcpy(out + static_cast<size_t>(n) * size, &runner->GetEvent(start + i).mEvent, size);
        *count = n;
        return S_OK;
    });
}

unsigned long DrevikDataChildData::GetChildTypeId()
{
    // The type under which the stages below the document look for it.
    return GetSettingsChildTypeId();
}

DrevikDataChildData* DrevikDataChildData::GetOrCreate(IHostDataFile* dataFile)
{
    if (!dataFile)
        return nullptr;
    try {
        const unsigned long typeId = GetChildTypeId();
        ComRef<IHostChildDataList> list;
        if (FAILED(dataFile->GetChildDataList(list.Out())) || !list)
            return nullptr;
        ComRef<IUnknown> found;
        // Another module's child under our id is not ours to use.
        if (list->FindChild(0, typeId, found.Out()) == S_OK && found)
            return OwnObject<DrevikDataChildData>(found.Get());
        // Adopt owns the new object's first reference, so a failed AddChild destroys it on return.
        const auto made = ComRef<DrevikDataChildData>::Adopt(new DrevikDataChildData());
        if (FAILED(list->AddChild(0, static_cast<IDrevikDataChildData*>(made.Get()))))
            return nullptr;
        return made.Get(); // the list holds its own reference
    } catch (...) {
        return nullptr;
    }
}

long DrevikDataChildData::FindEventNumber(int64_t key) const
{
    // The key splits into record and tick; the record picks the map, and the whole position is the
    // key inside it.
    const KVTPosition position = KVTPosition::FromKey(key);
    // An unset event carries record 2147483647: reading must not make a map array that long.
    if (position.mRecord < 0 || static_cast<uint32_t>(position.mRecord) >= mEventMaps.GetCount())
        return -1;
    const TEventMap* map = mEventMaps.GetAt(static_cast<uint32_t>(position.mRecord));
    if (!map)
        return -1;
    const auto at = map->find(position);
    return at == map->end() ? -1 : at->second;
}

void DrevikDataChildData::ClearEventMaps()
{
    // Only the maps lent out since the last clear can hold entries; those behind mMapsUsed are
    // still empty.
    for (size_t i = 0; i < mMapsUsed; ++i)
        mMapPool[i].clear();
    mMapsUsed = 0;
    mEventMaps.RemoveAll(false);
    // Up to a bound: an empty map still takes some memory.
    constexpr size_t kMostKeptMaps = 65536;
    // The pool shrinks only after RemoveAll, so no element of mEventMaps is left pointing at a
    // destroyed map.
    if (mMapPool.size() > kMostKeptMaps)
        mMapPool.resize(kMostKeptMaps);
}

void DrevikDataChildData::StoreEventNumber(KVTPosition position, long number)
{
    if (position.mRecord < 0 || position.mTick < 0)
        return;
    TEventMap*& map = mEventMaps[static_cast<uint32_t>(position.mRecord)];
    if (!map) {
        if (mMapsUsed == mMapPool.size())
            mMapPool.emplace_back();
        // Takes the next pooled map: with mMapsUsed 2 and a pool of 5, the record gets map 2 and
        // mMapsUsed becomes 3. The pool is a deque because growing it at the end leaves existing
        // maps in place, so the pointers in mEventMaps stay valid. Storing a position again
        // replaces its number.
        map = &mMapPool[mMapsUsed++];
    }
    (*map)[position] = number;
}

HRESULT DrevikDataChildData::GetTypeId(ULONG* typeId)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!typeId)
            return E_POINTER;
        *typeId = GetChildTypeId();
        return S_OK;
    });
}

HRESULT DrevikDataChildData::Clone(LONG, LONG, LONG, IUnknown* dataFile, IDrevikDataChildData** child)
{
    if (child)
        *child = nullptr;
    return KVT::CallAtBoundary([&] {
        // The new file is only looked at: nothing of it is kept.
        if (dataFile) {
            ComRef<IHostDataFile> file;
            dataFile->QueryInterface(IID_IHostDataFile, file.OutVoid());
        }
        const auto copy = ComRef<DrevikDataChildData>::Adopt(new DrevikDataChildData());
        // A deep copy, so later changes to either file's settings don't reach the other. Event
        // maps, flags and source reference start at their defaults in the copy.
        if (mSettings)
            copy->mSettings = std::make_unique<SettingsCollection>(*mSettings);
        if (child)
            copy.CopyTo(child);
    });
}

HRESULT DrevikDataChildData::GetSourceRef(LONGLONG* reference)
{
    if (!reference)
        return E_POINTER;
    *reference = mSourceRef.ToBits();
    return S_OK;
}

HRESULT DrevikDataChildData::SetSourceRef(LONGLONG reference)
{
    mSourceRef = SourceRef::FromBits(reference);
    return S_OK;
}

} // namespace NX::Doc
