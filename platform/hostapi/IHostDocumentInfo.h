// The host's document information: texts of referenced host objects, and the links that
// tie an object's events to a channel. Slot 8 is the host's; the other slots are the
// stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"
#include "platform/hostapi/IKVTString.h"

// Reference kinds: a channel of the document, and a host object (formula, calculation) by id.
inline constexpr ULONG kRefKindChannel = 0xC0000000;
inline constexpr ULONG kRefKindObject = 4;
// The link type of a calculation's events drawn on a channel.
inline constexpr ULONG kCalcEventLinkType = 0x801D0001;

inline LONGLONG MakeChannelReference(LONG index, ULONG kind)
{
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(kind) << 32) | static_cast<ULONG>(index));
}
inline LONG ReferenceIndex(LONGLONG reference) { return static_cast<LONG>(static_cast<ULONG>(reference & 0xFFFFFFFF)); }
inline ULONG ReferenceKind(LONGLONG reference) { return static_cast<ULONG>(static_cast<ULONGLONG>(reference) >> 32); }

struct HostLinkRecord
{
    LONGLONG object;  // reference of the linked object
    ULONG type;
    ULONG reserved;
};

struct IHostDocumentInfo : public IUnknown
{
    // Slot 3: the key text of a channel or object reference.
    virtual HRESULT STDMETHODCALLTYPE GetKeyText(LONG reserved, LONGLONG reference, IAutoKVTString** text) = 0;
    // Slot 4: links the record's object to the channel; S_FALSE when already linked.
    virtual HRESULT STDMETHODCALLTYPE Link(LONG reserved, LONGLONG channel, const HostLinkRecord* link) = 0;
    // Slot 5: removes that link; S_FALSE when there was none.
    virtual HRESULT STDMETHODCALLTYPE Unlink(LONG reserved, LONGLONG channel, const HostLinkRecord* link) = 0;
    NORVEX_HOSTAPI_RESERVED(6)
    NORVEX_HOSTAPI_RESERVED(7)
    // Slot 8: the index-th link of a channel and the number of links it has.
    virtual HRESULT STDMETHODCALLTYPE GetLink(LONG reserved, LONGLONG channel, LONG index, HostLinkRecord* link,
                                              LONG* count) = 0;
};
NORVEX_HOSTAPI_IID(IHostDocumentInfo, 0xD9178CBD, 0xB8C7, 0x46A6, 0x82, 0x03, 0x2D, 0xAC, 0x62, 0x2B, 0xCE, 0x47)
