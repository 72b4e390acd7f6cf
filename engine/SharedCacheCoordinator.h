// The shared calculation cache of one data file: child data in the data file's child-data
// list, one object per kind of calculation, holding a list of entries whose record arrays
// carry per-peak results. Readers take the newest entry; the host's notifications about
// changed, moved or re-channelled records clear or shift the cached records.
#pragma once

#include "base/CIArray.h"
#include "base/String.h"
#include "engine/CachedRecordArray.h"
#include "hostclient/SimpleUnknownImp1.h"
#include "platform/hostapi/IDrevikDataChildData.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

struct IHostDataFile;

// The calculations whose results a cache holds. Only their names are needed here: the kind
// picks the cache's type id.
namespace NX::Enum::CalcBulk {
struct CBkAlgorithm;
}
namespace NX::Enum::PSCalc {
struct Algorithm;
}

namespace EEH {

// A channel whose data an entry's results depend on; the kind flag says which changes of
// that channel reach the entry (see OnChannelChanged).
struct CacheDependency
{
    int32_t mChannel = 0;
    uint8_t mKindFlag = 0;
};

} // namespace EEH

// One cache entry: its channel dependencies, its records (shared, so that a reader keeps
// them while the entry is dropped) and the key text of whatever produced it.
class CacheListItemType
{
public:
    CacheListItemType() = default;
    CacheListItemType(const CacheListItemType&) = delete;
    CacheListItemType& operator=(const CacheListItemType&) = delete;

    std::vector<EEH::CacheDependency> mDependencies;
    boost::shared_ptr<EEH::CachedRecordArray> mRecordArray;
    KVT::String mKeyText;
};

namespace EEH {

// {9FF95A6F-40BB-454D-AE36-F87FA8A60B1B}: the bulk calculation's cache.
inline constexpr GUID kBulkCacheGUID = {
    0x9FF95A6F, 0x40BB, 0x454D, {0xAE, 0x36, 0xF8, 0x7F, 0xA8, 0xA6, 0x0B, 0x1B}};
// {AA436CBC-FADD-49C1-98DB-6E682BB3519F}: the population-spike calculation's cache.
inline constexpr GUID kPSCacheGUID = {
    0xAA436CBC, 0xFADD, 0x49C1, {0x98, 0xDB, 0x6E, 0x68, 0x2B, 0xB3, 0x51, 0x9F}};

template <class T> struct SharedCacheKind;
template <> struct SharedCacheKind<NX::Enum::CalcBulk::CBkAlgorithm>
{
    static constexpr const GUID* kGuid = &kBulkCacheGUID;
};
template <> struct SharedCacheKind<NX::Enum::PSCalc::Algorithm>
{
    static constexpr const GUID* kGuid = &kPSCacheGUID;
};

// What both kinds share: the entry list and the reactions to the host's notifications.
class SharedCacheCoordinatorBase : public SimpleUnknownImp1<IDrevikDataChildData, 1>
{
public:
    // The channel reference of a change: the channel number in the low 32 bits, a kind byte
    // in bits 32 to 39, and a flag in bit 61.
    static constexpr uint64_t kChannelFlagBit = uint64_t{1} << 61;
    static constexpr uint32_t kChannelListKind = 0xC0000000u;

    // Drops every entry but the newest and gives the newest one's records; empty when the
    // list is empty.
    boost::shared_ptr<CachedRecordArray> GetNewestEntry();

    // Appends an entry behind the others (readers take the last); the list owns it.
    void AppendEntry(CacheListItemType* entry);
    uint32_t GetEntryCount() const { return mCacheList.GetCount(); }
    const CacheListItemType* GetEntry(uint32_t i) const
    {
        return i < mCacheList.GetCount() ? mCacheList.GetAt(i) : nullptr;
    }
    IHostDataFile* GetDataFile() const { return mDataFile; }

    // IDrevikDataChildData
    HRESULT STDMETHODCALLTYPE OnRecordsChanged(LONG a, LONG b, LONG c, LONG first, LONG end) override;
    HRESULT STDMETHODCALLTYPE OnRecordsMoved(LONG a, LONG from, LONG to) override;
    HRESULT STDMETHODCALLTYPE OnChannelChanged(LONG a, LONG b, LONGLONG channel, LONG c, LONG d, LONG e,
                                               LONG first, LONG end) override;

protected:
    explicit SharedCacheCoordinatorBase(IHostDataFile* dataFile) : mDataFile(dataFile) {}

    // The data file behind an object, without a reference; null when it is none.
    static IHostDataFile* DataFileOf(IUnknown* object);
    // The child of a type id in a data file's child-data list, without a reference for the
    // caller; makes and attaches one with create when there is none. Null without a list.
    static IDrevikDataChildData* FindOrAttach(IHostDataFile* dataFile, unsigned long typeId,
                                              IDrevikDataChildData* (*create)(IHostDataFile*));

private:
    bool HasListedChannel(int32_t channel) const;

    IHostDataFile* mDataFile; // not counted: the data file's child-data list owns this object
    CIArray<CacheListItemType> mCacheList{0, 0, 8, true, true};
};

template <class T> class SharedCacheCoordinator : public SharedCacheCoordinatorBase
{
public:
    // The kind's GUID: answered with the object itself (OwnObject).
    static constexpr IID kOwnIid = *SharedCacheKind<T>::kGuid;

    explicit SharedCacheCoordinator(IHostDataFile* dataFile) : SharedCacheCoordinatorBase(dataFile) {}

    // The type id of this kind: the type index of its GUID shifted left by 16.
    static unsigned long GetKindTypeId();

    // The coordinator of this kind on a data file, made and attached when there is none.
    // No reference for the caller (the data file's list holds it); null without a data file
    // or a child-data list.
    static SharedCacheCoordinator* GetOrCreate(IHostDataFile* dataFile);

    // IDrevikDataChildData
    HRESULT STDMETHODCALLTYPE GetTypeId(ULONG* typeId) override;
    HRESULT STDMETHODCALLTYPE Clone(LONG a, LONG b, LONG c, IUnknown* object,
                                    IDrevikDataChildData** child) override;

protected:
    void* InternalQueryInterface(REFIID iid) override
    {
        if (iid == kOwnIid)
            return this;
        return SharedCacheCoordinatorBase::InternalQueryInterface(iid);
    }

private:
    static IDrevikDataChildData* Create(IHostDataFile* dataFile);
};

using BulkCacheCoordinator = SharedCacheCoordinator<NX::Enum::CalcBulk::CBkAlgorithm>;
using PSCacheCoordinator = SharedCacheCoordinator<NX::Enum::PSCalc::Algorithm>;

extern template class SharedCacheCoordinator<NX::Enum::CalcBulk::CBkAlgorithm>;
extern template class SharedCacheCoordinator<NX::Enum::PSCalc::Algorithm>;

} // namespace EEH
