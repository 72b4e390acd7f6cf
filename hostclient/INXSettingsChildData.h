// The analysis child data's second face: the source-channel reference that the document sets
// before every run and that the bulk calculation stage and the event texts read. The document
// implements it; the stages below the document reach it through the data file's child-data
// list (hostclient/SettingsChildData.h), never through the document's class.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

namespace NX {

struct INXSettingsChildData : public IUnknown
{
    // Slot 3: channel index in the low word, flags in the high word.
    virtual HRESULT STDMETHODCALLTYPE GetSourceRef(LONGLONG* reference) = 0;
    // Slot 4
    virtual HRESULT STDMETHODCALLTYPE SetSourceRef(LONGLONG reference) = 0;
};
inline constexpr IID IID_INXSettingsChildData = {
    0x91336EA6, 0x1B4A, 0x4339, {0xBC, 0x01, 0x02, 0xCC, 0xCB, 0x14, 0x71, 0xB3}};

// A source-channel reference: two words, channel index first.
struct SourceRef
{
    int32_t mChannel;
    int32_t mFlags;

    static SourceRef FromBits(int64_t bits)
    {
        const auto u = static_cast<uint64_t>(bits);
        return {static_cast<int32_t>(static_cast<uint32_t>(u)),
                static_cast<int32_t>(static_cast<uint32_t>(u >> 32))};
    }
    int64_t ToBits() const
    {
        return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(mFlags)) << 32) |
                                    static_cast<uint32_t>(mChannel));
    }
    bool operator==(const SourceRef&) const = default;
};
// Until the document sets a channel.
inline constexpr SourceRef kNoSourceRef = {static_cast<int32_t>(0x80000000u),
                                           static_cast<int32_t>(0xC0000000u)};
// The flags word the document sets with the source channel.
inline constexpr int32_t kSourceRefFlags = static_cast<int32_t>(0x80000000u);

} // namespace NX

__CRT_UUID_DECL(NX::INXSettingsChildData, 0x91336EA6, 0x1B4A, 0x4339, 0xBC, 0x01, 0x02, 0xCC, 0xCB, 0x14,
                0x71, 0xB3)
