// The host's document information, answered by a data file: the host objects of its
// document (formula and calculation objects, each a calculated channel), their key texts,
// titles and flags, and the links that tie an object's events to a channel. Slots 3 (make
// an object) and 8 (a channel's links) are the host's; the order of the others is the
// stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"
#include "platform/hostapi/IKVTString.h"

// Reference kinds: a channel of the document, and a host object (formula, calculation) by id.
// Only the low byte of a kind tells an object (4) from anything else.
inline constexpr ULONG kRefKindChannel = 0xC0000000;
inline constexpr ULONG kRefKindObject = 4;
// A channel by its 0-based index, which IHostChannelList's slot 10 also takes.
inline constexpr ULONG kRefKindChannelIndex = 2;
// The link type of a calculation's events drawn on a channel.
inline constexpr ULONG kCalcEventLinkType = 0x801D0001;

// The index word of a reference the host has not given yet.
inline constexpr LONG kNoReferenceIndex = static_cast<LONG>(0x80000000u);

constexpr LONGLONG MakeChannelReference(LONG index, ULONG kind)
{
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(kind) << 32) | static_cast<ULONG>(index));
}
// What callers preset a reference to before the host gives one.
inline constexpr LONGLONG kUnsetReference = MakeChannelReference(kNoReferenceIndex, kRefKindChannel);
inline LONG ReferenceIndex(LONGLONG reference)
{
    return static_cast<LONG>(static_cast<ULONG>(reference & 0xFFFFFFFF));
}
inline ULONG ReferenceKind(LONGLONG reference)
{
    return static_cast<ULONG>(static_cast<ULONGLONG>(reference) >> 32);
}
inline bool IsObjectReference(LONGLONG reference)
{
    return (ReferenceKind(reference) & 0xFF) == kRefKindObject;
}

// What a link ties to a channel.
struct HostLinkRecord
{
    LONGLONG object; // reference of the linked object {id, 4}
    ULONG type;      // kCalcEventLinkType
    ULONG reserved;  // 0
};
// What callers of slot 8 preset the record to: no object (its index word alone) and the
// channel kind in the type word.
inline constexpr HostLinkRecord kPresetLinkRecord{static_cast<ULONG>(kNoReferenceIndex), kRefKindChannel, 0};

struct IHostDocumentInfo : public IUnknown
{
    // Slot 3: makes a host object, a calculated channel without an expression yet. The
    // reference comes in as the caller's last one (callers start with kUnsetReference)
    // and goes out as the new object's {id, 4}; keyText gets its key text.
    virtual HRESULT STDMETHODCALLTYPE CreateObject(LONG reserved, short kind, LONG reserved2,
                                                   IAutoKVTString** keyText, LONGLONG* reference) = 0;
    // Slot 4: the key text of an object ({id, 4}) or of a channel ("ch" and its number);
    // E_INVALIDARG for neither.
    virtual HRESULT STDMETHODCALLTYPE GetKeyText(LONG reserved, LONGLONG reference,
                                                 IAutoKVTString** text) = 0;
    // Slot 5: links the record's object to the channel; S_FALSE when already linked.
    virtual HRESULT STDMETHODCALLTYPE Link(LONG reserved, LONGLONG channel, const HostLinkRecord* link) = 0;
    // Slot 6: removes that link; S_FALSE when there was none.
    virtual HRESULT STDMETHODCALLTYPE Unlink(LONG reserved, LONGLONG channel, const HostLinkRecord* link) = 0;
    // Slot 7: deletes the object of a key text, with its links and its calculated channel.
    virtual HRESULT STDMETHODCALLTYPE DeleteObject(LONG reserved, IAutoKVTString* keyText) = 0;
    // Slot 8: the index-th link of a channel and the number of links it has; S_FALSE (count
    // still set) when index is past the last.
    virtual HRESULT STDMETHODCALLTYPE GetLink(LONG reserved, LONGLONG channel, LONG index,
                                              HostLinkRecord* link, LONG* count) = 0;
    // Slot 9: the title the host shows for the object.
    virtual HRESULT STDMETHODCALLTYPE SetTitle(LONG reserved, IAutoKVTString* keyText,
                                               IAutoKVTString* title) = 0;
    // Slots 10 and 11: the object's on/off flag (16-bit: -1 on, 0 off; new objects are on).
    virtual HRESULT STDMETHODCALLTYPE GetFlag(LONG reserved, IAutoKVTString* keyText, short* flag) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFlag(LONG reserved, IAutoKVTString* keyText, short flag) = 0;
};
NORVEX_HOSTAPI_IID(IHostDocumentInfo, 0xD9178CBD, 0xB8C7, 0x46A6, 0x82, 0x03, 0x2D, 0xAC, 0x62, 0x2B, 0xCE,
                   0x47)
