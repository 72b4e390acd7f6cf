/*
 * Keeps calculation results attached to a data file and discards those that a change to the
 * recording makes stale. GetOrCreate looks up the coordinator of a kind in the file's child-data
 * list or attaches a new one; entries come in through AppendEntry and their records go out through
 * GetNewestEntry. The host's notifications walk the same entry list and clear or shift records in
 * place, so a reader that still holds a record array sees these changes too.
 */
#include "engine/SharedCacheCoordinator.h"

#include "base/XKVT.h"
#include "hostclient/OwnObject.h"
#include "hostclient/TypeIdClass.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostChannelList.h"
#include "platform/hostapi/IHostDataFile.h"

namespace EEH {

boost::shared_ptr<CachedRecordArray> SharedCacheCoordinatorBase::GetNewestEntry()
{
    // Trimming happens here, not in AppendEntry: of three entries the first two go and the newest
    // moves to index 0. Records of a dropped entry live on while a reader shares them, but a
    // pointer obtained from GetEntry must not be kept across this call.
    if (mCacheList.GetCount() > 1)
        mCacheList.RemoveRange(0, mCacheList.GetCount() - 1, true);
    if (mCacheList.GetCount() == 0)
        return {};
    return mCacheList.GetAt(0)->mRecordArray;
}

void SharedCacheCoordinatorBase::AppendEntry(CacheListItemType* entry)
{
    if (entry)
        mCacheList.Append(entry);
}

HRESULT SharedCacheCoordinatorBase::OnRecordsChanged(LONG, LONG, LONG, LONG first, LONG end)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        // An empty or reversed range clears nothing. An entry may have no record array yet, hence
        // the test in each of these loops.
        if (first < end)
            for (CacheListItemType* entry : mCacheList)
                if (entry->mRecordArray)
                    entry->mRecordArray->ClearRecords(first, end);
        return S_OK;
    });
}

HRESULT SharedCacheCoordinatorBase::OnRecordsMoved(LONG, LONG from, LONG to)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        // Moving records renumbers them for every channel, so the dependencies of an entry play no
        // part.
        for (CacheListItemType* entry : mCacheList)
            if (entry->mRecordArray)
                entry->mRecordArray->MoveRecords(from, to);
        return S_OK;
    });
}

HRESULT SharedCacheCoordinatorBase::OnChannelChanged(LONG, LONG, LONGLONG channel, LONG, LONG, LONG,
                                                     LONG first, LONG end)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (first >= end || mCacheList.GetCount() == 0)
            return S_OK;
        // Taken as unsigned so that the shift brings in no sign bits. For example
        // 0x0000000200000005 is channel 5 of kind 2 and plain, while 0x2000000400000005 is channel
        // 5 of kind 4 with the flag set and not plain.
        const uint64_t reference = static_cast<uint64_t>(channel);
        const int32_t number = static_cast<int32_t>(static_cast<uint32_t>(reference)); // the low half
        const uint32_t kind = static_cast<uint32_t>((reference >> 32) & 0xFFu);
        const bool flagged = (reference & kChannelFlagBit) != 0;
        const bool plain = kind == 2 || (kind == 4 && !flagged);
        // A plain change reaches only the dependencies whose kind flag is 0.
        if (plain) {
            for (CacheListItemType* entry : mCacheList)
                for (const CacheDependency& dependency : entry->mDependencies)
                    if (dependency.mKindFlag == 0 && dependency.mChannel == number && entry->mRecordArray)
                        entry->mRecordArray->ClearRecords(first, end);
            return S_OK;
        }
        // Other changes reach dependencies with a nonzero kind flag, and those with flag 0 only if
        // the data file does not list the channel. Asked once before the loops, as the answer is
        // the same for all entries.
        const bool listed = HasListedChannel(number);
        for (CacheListItemType* entry : mCacheList)
            for (const CacheDependency& dependency : entry->mDependencies)
                if (dependency.mChannel == number && (dependency.mKindFlag != 0 || !listed) &&
                    entry->mRecordArray)
                    entry->mRecordArray->ClearRecords(first, end);
        return S_OK;
    });
}

bool SharedCacheCoordinatorBase::HasListedChannel(int32_t channel) const
{
    // Every failure here answers false, which makes OnChannelChanged clear more entries rather
    // than keep stale ones.
    if (!mDataFile)
        return false;
    ComRef<IHostChannelList> channels;
    if (FAILED(mDataFile->QueryInterface(IID_IHostChannelList, channels.OutVoid())) || !channels)
        return false;
    // The channel passes through uint32_t so that a negative number cannot spread its sign over
    // the kind in the high half: channel 5 gives 0xC000000000000005, and -1 gives
    // 0xC0000000FFFFFFFF.
    const LONGLONG reference =
        static_cast<LONGLONG>((uint64_t{kChannelListKind} << 32) | static_cast<uint32_t>(channel));
    ComRef<IUnknown> found;
    channels->GetChannel(reference, found.Out());
    return static_cast<bool>(found);
}

IHostDataFile* SharedCacheCoordinatorBase::DataFileOf(IUnknown* object)
{
    if (!object)
        return nullptr;
    ComRef<IHostDataFile> dataFile;
    if (FAILED(object->QueryInterface(IID_IHostDataFile, dataFile.OutVoid())) || !dataFile)
        return nullptr;
    return dataFile.Get(); // kept without a reference, as the coordinator keeps its own
}

IDrevikDataChildData*
SharedCacheCoordinatorBase::FindOrAttach(IHostDataFile* dataFile, unsigned long typeId,
                                         IDrevikDataChildData* (*create)(IHostDataFile*))
{
    if (!dataFile)
        return nullptr;
    ComRef<IHostChildDataList> list;
    if (FAILED(dataFile->GetChildDataList(list.Out())) || !list)
        return nullptr;
    ComRef<IUnknown> found;
    // Compared with S_OK because S_FALSE would also pass SUCCEEDED. A child that lacks the
    // interface is passed over, and a new one is added under the same type id.
    if (list->FindChild(0, typeId, found.Out()) == S_OK && found) {
        ComRef<IDrevikDataChildData> child;
        if (SUCCEEDED(found->QueryInterface(IID_IDrevikDataChildData, child.OutVoid())) && child)
            return child.Get(); // the list keeps it alive
    }
    // Adopt takes over the reference that create returns. If AddChild fails, that reference is
    // released on return and null is given back.
    auto made = ComRef<IDrevikDataChildData>::Adopt(create(dataFile));
    if (FAILED(list->AddChild(0, made.Get())))
        return nullptr;
    return made.Get(); // the list's reference is the one that remains
}

template <class T> unsigned long SharedCacheCoordinator<T>::GetKindTypeId()
{
    return TypeIdClass<SharedCacheKind<T>::kGuid, 0>::GetTypeId();
}

template <class T> IDrevikDataChildData* SharedCacheCoordinator<T>::Create(IHostDataFile* dataFile)
{
    // Detach hands the new object's reference to the caller: FindOrAttach adopts it, and Clone
    // passes it on through child.
    return ComRef<SharedCacheCoordinator>::Adopt(new SharedCacheCoordinator(dataFile)).Detach();
}

template <class T> SharedCacheCoordinator<T>* SharedCacheCoordinator<T>::GetOrCreate(IHostDataFile* dataFile)
{
    const unsigned long typeId = GetKindTypeId();
    // A foreign child under our type id is not taken for a coordinator.
    return OwnObject<SharedCacheCoordinator>(FindOrAttach(dataFile, typeId, &Create));
}

template <class T> HRESULT SharedCacheCoordinator<T>::GetTypeId(ULONG* typeId)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!typeId)
            return E_POINTER;
        *typeId = GetKindTypeId();
        return S_OK;
    });
}

template <class T>
HRESULT SharedCacheCoordinator<T>::Clone(LONG, LONG, LONG, IUnknown* object, IDrevikDataChildData** child)
{
    // If object is null or no data file, the copy is still made, with a null data file, and
    // HasListedChannel then answers false.
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!child)
            return E_POINTER;
        // Cached results belong to the original data file: the copy starts empty.
        *child = Create(DataFileOf(object));
        return S_OK;
    });
}

// The member templates are defined in this file, so only the kinds instantiated here can be
// linked. A new kind needs a line here, its extern declaration in the header and a SharedCacheKind
// specialisation with its own GUID.
template class SharedCacheCoordinator<NX::Enum::CalcBulk::CBkAlgorithm>;
template class SharedCacheCoordinator<NX::Enum::PSCalc::Algorithm>;

} // namespace EEH
