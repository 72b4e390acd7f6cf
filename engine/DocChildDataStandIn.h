// Stand-in for the analysis document's child data on a host data file, until the document
// exists: only what the bulk stage reads of it, the source channel that the document sets
// before it runs an analysis. The document will own these names; this file then goes.
#pragma once

#include "platform/hostapi/IDrevikDataChildData.h"
#include "platform/hostapi/IHostDataFile.h"

#include <atomic>
#include <cstdint>

namespace NX {

// The document's settings on a data file: the source channel reference (i32 channel index
// in the low half, i32 flags in the high half).
struct INXSettingsChildData : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetChannelReference(LONGLONG* reference) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetChannelReference(LONGLONG reference) = 0;
};
inline constexpr IID IID_INXSettingsChildData = {0x91336EA6, 0x1B4A, 0x4339, {0xBC, 0x01, 0x02, 0xCC, 0xCB, 0x14, 0x71, 0xB3}};

// A channel reference: channel index and flags.
struct ChannelReference
{
    int32_t mChannel;
    int32_t mFlags;

    static ChannelReference FromBits(int64_t bits)
    {
        return {static_cast<int32_t>(static_cast<uint32_t>(bits)), static_cast<int32_t>(static_cast<uint64_t>(bits) >> 32)};
    }
    int64_t ToBits() const
    {
        return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(mFlags)) << 32) |
                                    static_cast<uint32_t>(mChannel));
    }
};
// No channel set yet.
inline constexpr ChannelReference kNoChannelReference = {static_cast<int32_t>(0x80000000u),
                                                         static_cast<int32_t>(0xC0000000u)};

} // namespace NX

__CRT_UUID_DECL(NX::INXSettingsChildData, 0x91336EA6, 0x1B4A, 0x4339, 0xBC, 0x01, 0x02, 0xCC, 0xCB, 0x14, 0x71, 0xB3)

namespace NX::Doc {

class DrevikDataChildData : public IDrevikDataChildData, public INXSettingsChildData
{
public:
    DrevikDataChildData() = default;
    DrevikDataChildData(const DrevikDataChildData&) = delete;
    DrevikDataChildData& operator=(const DrevikDataChildData&) = delete;
    virtual ~DrevikDataChildData() = default;

    // The document's child data on a data file, attached to its child-data list when missing.
    // No reference for the caller: the list holds the object. Null when the data file has no
    // list (or the type registry cannot be reached).
    static DrevikDataChildData* GetOrCreate(IHostDataFile* dataFile);
    // The type id of the child data in the data file's list.
    static unsigned long GetChildTypeId();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefs; }
    ULONG STDMETHODCALLTYPE Release() override;

    // IDrevikDataChildData
    HRESULT STDMETHODCALLTYPE GetTypeId(ULONG* typeId) override;
    HRESULT STDMETHODCALLTYPE Clone(LONG, LONG, LONG, IUnknown* object, IDrevikDataChildData** child) override;
    HRESULT STDMETHODCALLTYPE OnRecordsChanged(LONG, LONG, LONG, LONG, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnRecordsMoved(LONG, LONG, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnChannelChanged(LONG, LONG, LONGLONG, LONG, LONG, LONG, LONG, LONG) override
    {
        return S_OK;
    }

    // INXSettingsChildData
    HRESULT STDMETHODCALLTYPE GetChannelReference(LONGLONG* reference) override;
    HRESULT STDMETHODCALLTYPE SetChannelReference(LONGLONG reference) override;

private:
    std::atomic<ULONG> mRefs{1};
    std::atomic<int64_t> mChannelReference{kNoChannelReference.ToBits()};
};

} // namespace NX::Doc
