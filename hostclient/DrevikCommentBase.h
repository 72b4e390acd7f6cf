// What every comment has: position, channel, draw type, secondary key, text and the link to
// the trace view's position provider; the ordering of comments, the popup and the flash.
// The drawing, the hit test and the concrete comment's type are left to derived classes.
#pragma once

#include "base/CComObjectRoot.h"
#include "base/String.h"
#include "platform/hostapi/IDrevikComment.h"

#include <windows.h>

class DrevikCommentBase : public IDrevikCommentEx, public IKVTComment, public KVT::CComObjectRoot
{
public:
    using SleepFunction = void (*)(DWORD ms);

    // Starts with its maker's reference.
    DrevikCommentBase(LONG drawType, LONG channel);
    ~DrevikCommentBase() override;

    // IUnknown (both faces)
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDrevikComment
    HRESULT STDMETHODCALLTYPE GetComment(LONGLONG* position, LONG* channel, LONG* secondaryKey,
                                         IAutoKVTString** text) override;
    HRESULT STDMETHODCALLTYPE GetTickPosition(LONGLONG* position) override;
    HRESULT STDMETHODCALLTYPE GetTickOffset(LONG* tick) override;
    HRESULT STDMETHODCALLTYPE GetDrawType(LONG* drawType) override;
    HRESULT STDMETHODCALLTYPE GetChannel(LONG* channel) override;
    HRESULT STDMETHODCALLTYPE ShowPopupAtMarker(HWND window, const CommentDrawInfo* info,
                                                IAutoKVTString* timeText, ICommentPopupWindow** popup,
                                                LONG unused) override;
    HRESULT STDMETHODCALLTYPE GetSecondaryKey(LONG* key) override;
    HRESULT STDMETHODCALLTYPE SetSecondaryKey(LONG key) override;
    HRESULT STDMETHODCALLTYPE SetChannel(LONG channel) override;
    HRESULT STDMETHODCALLTYPE GetRecordTick(LONGLONG* position) override;
    HRESULT STDMETHODCALLTYPE SetPositionProvider(ICommentPositionProvider* provider) override;
    HRESULT STDMETHODCALLTYPE GetPositionProvider(ICommentPositionProvider** provider) override;
    HRESULT STDMETHODCALLTYPE GetWideTick(LONGLONG* tick) override;
    HRESULT STDMETHODCALLTYPE SetText(IAutoKVTString* text) override;

    // IDrevikCommentEx
    HRESULT STDMETHODCALLTYPE IsLess(IDrevikCommentEx* other) override;
    HRESULT STDMETHODCALLTYPE IsEqual(IDrevikCommentEx* other) override;
    HRESULT STDMETHODCALLTYPE GetEventTag(LONG* tick) override;
    HRESULT STDMETHODCALLTYPE SetTickOffset(LONG tick) override;
    HRESULT STDMETHODCALLTYPE GetAbsolutePosition(LONGLONG* position) override;
    HRESULT STDMETHODCALLTYPE ShowCommentPopup(HWND window, const CommentDrawInfo* info,
                                               IAutoKVTString* timeText, ICommentPopupWindow** popup,
                                               LONG unused, const RECT* anchor) override;
    HRESULT STDMETHODCALLTYPE FlashRectangle(HWND window, const RECT* from, const RECT* to,
                                             ULONG durationMs) override;
    HRESULT STDMETHODCALLTYPE FlashEllipse(HWND window, const RECT* from, const RECT* to,
                                           ULONG durationMs) override;
    HRESULT STDMETHODCALLTYPE AnimateFlash(HWND window, LONG mode, const RECT* from, const RECT* to,
                                           ULONG durationMs) override;

    // IKVTComment (the slots that share a name and form with the first face are the same)
    HRESULT STDMETHODCALLTYPE GetComment(LONG* tick, LONG* channel, LONG* secondaryKey,
                                         IAutoKVTString** text) override;

    const KVT::String& GetText() const { return mText; }
    void SetLabelFlags(LONG flags) { mLabelFlags = flags; }
    void SetRecord(LONG record) { mRecord = record; }
    IDrevikCommentEx* GetFirstFace() { return this; }
    IKVTComment* GetSecondFace() { return this; }

    // The flash waits between its frames with this function (Sleep unless a test sets
    // another); gives the previous one.
    static SleepFunction SetFlashSleep(SleepFunction sleep);

protected:
    // The record the getters report: the provider's while one is attached.
    LONG CurrentRecord() const;
    LONGLONG RecordFirstPosition() const;

    LONG mDrawType;
    LONG mSecondaryKey = 0;
    LONG mTickOffset = 0;
    LONG mChannel;
    KVT::String mText;
    LONG mLabelFlags = 0;
    KVT::String mSecondText;
    ICommentPositionProvider* mPositionProvider = nullptr; // no reference: the host keeps it alive
    LONG mRecord = 0;
    BYTE mFlag = 0;
};
