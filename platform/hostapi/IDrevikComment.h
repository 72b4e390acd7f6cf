// The host's comment interfaces: a comment marks a point of a channel's trace in the trace
// view; the view draws it, hit-tests it, flashes it and opens its popup through these slots.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"
#include "platform/hostapi/IKVTString.h"

struct ICommentPopupWindow;

// What the trace view passes to the drawing operations (read only).
struct CommentDrawInfo
{
    LONG size;         // 24
    LONG x;            // x of the event, client coordinates of the host window
    LONG topY;         // top of the marker; the guide line starts here
    LONG traceY;       // y of the event on the trace
    LONG alternativeY; // replaces traceY under kCommentUseAlternativeY
    ULONG flags;
};

inline constexpr ULONG kCommentDrawLabel = 0x80000;
inline constexpr ULONG kCommentDrawGuide = 0x100000;
inline constexpr ULONG kCommentDrawGuide2 = 0x800000;
inline constexpr ULONG kCommentFillBlack = 0x1000000;
inline constexpr ULONG kCommentUseAlternativeY = 0x2000000;
// What the comment popup passes to draw the marker alone; the comments read none of its bits.
inline constexpr ULONG kCommentPopupMarkerFlags = 0x8200000;
// Comment label flag: the comment refuses its popup.
inline constexpr LONG kCommentNoPopup = 0x80000;

// The trace view's position provider. A comment holds it without a reference while the
// host has it attached. Each getter's out value is preset by the caller.
struct ICommentPositionProvider : public IUnknown
{
    NORVEX_HOSTAPI_RESERVED(3)
    NORVEX_HOSTAPI_RESERVED(4)
    // Slot 5: the record that absolute positions are given in.
    virtual HRESULT STDMETHODCALLTYPE GetAbsoluteRecord(LONG* record) = 0;
    // Slot 6: the tick that comment tick offsets count from.
    virtual HRESULT STDMETHODCALLTYPE GetBaseTick(LONG* tick) = 0;
    NORVEX_HOSTAPI_RESERVED(7)
    NORVEX_HOSTAPI_RESERVED(8)
    NORVEX_HOSTAPI_RESERVED(9)
    NORVEX_HOSTAPI_RESERVED(10)
    // Slot 11: the record the comments stand in.
    virtual HRESULT STDMETHODCALLTYPE GetRecord(LONG* record) = 0;
    NORVEX_HOSTAPI_RESERVED(12)
    // Slot 13: the 64-bit base of wide ticks.
    virtual HRESULT STDMETHODCALLTYPE GetWideBase(LONGLONG* base) = 0;
};

struct IDrevikCommentEx;

struct IDrevikComment : public IUnknown
{
    // Record-first position: record low, tick offset high.
    virtual HRESULT STDMETHODCALLTYPE GetComment(LONGLONG* position, LONG* channel, LONG* secondaryKey,
                                                 IAutoKVTString** text) = 0;                          // 3
    virtual HRESULT STDMETHODCALLTYPE GetTickPosition(LONGLONG* position) = 0;                        // 4
    virtual HRESULT STDMETHODCALLTYPE GetTickOffset(LONG* tick) = 0;                                  // 5
    virtual HRESULT STDMETHODCALLTYPE GetDrawType(LONG* drawType) = 0;                                // 6
    virtual HRESULT STDMETHODCALLTYPE GetChannel(LONG* channel) = 0;                                  // 7
    virtual HRESULT STDMETHODCALLTYPE Draw(HDC dc, HDC referenceDC, const CommentDrawInfo* info) = 0; // 8
    virtual HRESULT STDMETHODCALLTYPE HitTest(HDC dc, const CommentDrawInfo* info, POINT point, LONG ignored,
                                              LONG* hitCode) = 0; // 9
    virtual HRESULT STDMETHODCALLTYPE ShowPopupAtMarker(HWND window, const CommentDrawInfo* info,
                                                        IAutoKVTString* timeText, ICommentPopupWindow** popup,
                                                        LONG unused) = 0; // 10
    virtual HRESULT STDMETHODCALLTYPE FlashIfVisible(HWND window, const CommentDrawInfo* info,
                                                     ULONG durationMs) = 0;                         // 11
    virtual HRESULT STDMETHODCALLTYPE GetSecondaryKey(LONG* key) = 0;                               // 12
    virtual HRESULT STDMETHODCALLTYPE SetSecondaryKey(LONG key) = 0;                                // 13
    virtual HRESULT STDMETHODCALLTYPE SetChannel(LONG channel) = 0;                                 // 14
    virtual HRESULT STDMETHODCALLTYPE GetRecordTick(LONGLONG* position) = 0;                        // 15
    virtual HRESULT STDMETHODCALLTYPE SetPositionProvider(ICommentPositionProvider* provider) = 0;  // 16
    virtual HRESULT STDMETHODCALLTYPE GetPositionProvider(ICommentPositionProvider** provider) = 0; // 17
    virtual HRESULT STDMETHODCALLTYPE GetWideTick(LONGLONG* tick) = 0;                              // 18
    virtual HRESULT STDMETHODCALLTYPE SetText(IAutoKVTString* text) = 0;                            // 19
    virtual HRESULT STDMETHODCALLTYPE GetLabelFlags(LONG* flags) = 0;                               // 20
    virtual HRESULT STDMETHODCALLTYPE Reserved21() = 0;                                             // 21
    virtual HRESULT STDMETHODCALLTYPE Reserved22() = 0;                                             // 22
    virtual HRESULT STDMETHODCALLTYPE Reserved23() = 0;                                             // 23
};

struct IDrevikCommentEx : public IDrevikComment
{
    virtual HRESULT STDMETHODCALLTYPE IsLess(IDrevikCommentEx* other) = 0;                         // 24
    virtual HRESULT STDMETHODCALLTYPE IsEqual(IDrevikCommentEx* other) = 0;                        // 25
    virtual HRESULT STDMETHODCALLTYPE GetEventTag(LONG* tick) = 0;                                 // 26
    virtual HRESULT STDMETHODCALLTYPE SetTickOffset(LONG tick) = 0;                                // 27
    virtual HRESULT STDMETHODCALLTYPE GetCommentType(LONG* typeId) = 0;                            // 28
    virtual HRESULT STDMETHODCALLTYPE GetDrawInfo(LONG* typeId, LONG* colour, LONG* reserved) = 0; // 29
    virtual HRESULT STDMETHODCALLTYPE GetAbsolutePosition(LONGLONG* position) = 0;                 // 30
    virtual HRESULT STDMETHODCALLTYPE ShowCommentPopup(HWND window, const CommentDrawInfo* info,
                                                       IAutoKVTString* timeText, ICommentPopupWindow** popup,
                                                       LONG unused, const RECT* anchor) = 0; // 31
    virtual HRESULT STDMETHODCALLTYPE FlashRectangle(HWND window, const RECT* from, const RECT* to,
                                                     ULONG durationMs) = 0; // 32
    virtual HRESULT STDMETHODCALLTYPE FlashEllipse(HWND window, const RECT* from, const RECT* to,
                                                   ULONG durationMs) = 0; // 33
    virtual HRESULT STDMETHODCALLTYPE AnimateFlash(HWND window, LONG mode, const RECT* from, const RECT* to,
                                                   ULONG durationMs) = 0; // 34
};

// The comment's second face, as the host's comment lists read it.
struct IKVTComment : public IUnknown
{
    // Absolute tick (provider base plus offset, -1 without a provider); every out optional.
    virtual HRESULT STDMETHODCALLTYPE GetComment(LONG* tick, LONG* channel, LONG* secondaryKey,
                                                 IAutoKVTString** text) = 0; // 3
    virtual HRESULT STDMETHODCALLTYPE GetChannel(LONG* channel) = 0;         // 4
    virtual HRESULT STDMETHODCALLTYPE GetEventTag(LONG* tick) = 0;           // 5
    virtual HRESULT STDMETHODCALLTYPE GetSecondaryKey(LONG* key) = 0;        // 6
    virtual HRESULT STDMETHODCALLTYPE GetCommentType(LONG* typeId) = 0;      // 7
    virtual HRESULT STDMETHODCALLTYPE GetLabelFlags(LONG* flags) = 0;        // 8
};

// The popup window a comment opens; releasing the last reference closes it.
struct ICommentPopupWindow : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetComment(IDrevikCommentEx** comment) = 0; // 3
    virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;                              // 4
};

// The stand-in's own id: the comments never ask for the provider by id.
NORVEX_HOSTAPI_IID(ICommentPositionProvider, 0x4402C43D, 0x6C5B, 0x4EBE, 0x8F, 0x1D, 0x1B, 0xBE, 0x54, 0x3A,
                   0x2B, 0x7A)
NORVEX_HOSTAPI_IID(IDrevikComment, 0xEA55B776, 0xC04A, 0x4FF7, 0x8C, 0x96, 0x8E, 0x16, 0x56, 0x79, 0xE7, 0x3A)
NORVEX_HOSTAPI_IID(IDrevikCommentEx, 0xB165BA5A, 0xD6C0, 0x4E73, 0x8D, 0x4E, 0x4D, 0x40, 0xB4, 0xD5, 0x1C,
                   0x09)
NORVEX_HOSTAPI_IID(IKVTComment, 0x9B743634, 0xCBC4, 0x41CB, 0xA1, 0x79, 0x8C, 0x1C, 0x84, 0xE5, 0x91, 0xD2)
NORVEX_HOSTAPI_IID(ICommentPopupWindow, 0x48D91701, 0x10E0, 0x49D2, 0xA8, 0x8E, 0x5D, 0xCE, 0x38, 0x3B, 0xD0,
                   0x33)
