// The host comment that a click on a trace marker hands the document with host event 44: the
// marker's draw type, channel, position and text.
#pragma once

#include "host/com/ComObject.h"
#include "host/traceview/TraceView.h"
#include "platform/hostapi/IDrevikComment.h"

namespace Host {

// A read-only comment built from one marker and its record number. Queries are answered from those
// two members; the setters, drawing, hit testing and popup calls return E_NOTIMPL and change
// nothing.
class MarkerComment : public ComObject<IDrevikComment>
{
public:
    MarkerComment(const TraceMarker& marker, LONG record) : mMarker(marker), mRecord(record) {}

    // Record-first position: record low, tick high.
    HRESULT STDMETHODCALLTYPE GetComment(LONGLONG* position, LONG* channel, LONG* secondaryKey,
                                         IAutoKVTString** text) override;
    // Gives the packed value from Position(), not a tick count; the plain tick comes from
    // GetTickOffset or GetWideTick.
    HRESULT STDMETHODCALLTYPE GetTickPosition(LONGLONG* position) override;
    HRESULT STDMETHODCALLTYPE GetTickOffset(LONG* tick) override;
    HRESULT STDMETHODCALLTYPE GetDrawType(LONG* drawType) override;
    HRESULT STDMETHODCALLTYPE GetChannel(LONG* channel) override;
    HRESULT STDMETHODCALLTYPE Draw(HDC, HDC, const CommentDrawInfo*) override { return E_NOTIMPL; }
    // The output LONG is left unwritten, so a caller must check the result before reading it.
    HRESULT STDMETHODCALLTYPE HitTest(HDC, const CommentDrawInfo*, POINT, LONG, LONG*) override
    {
        return E_NOTIMPL;
    }
    // No window is created and the output pointer is not set, not even to null.
    HRESULT STDMETHODCALLTYPE ShowPopupAtMarker(HWND, const CommentDrawInfo*, IAutoKVTString*,
                                                ICommentPopupWindow**, LONG) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FlashIfVisible(HWND, const CommentDrawInfo*, ULONG) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetSecondaryKey(LONG* key) override;
    HRESULT STDMETHODCALLTYPE SetSecondaryKey(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetChannel(LONG) override { return E_NOTIMPL; }
    // Same packed value as GetTickPosition, with the tick in the high 32 bits, so it can't be used
    // directly as a time.
    HRESULT STDMETHODCALLTYPE GetRecordTick(LONGLONG* position) override { return GetTickPosition(position); }
    HRESULT STDMETHODCALLTYPE SetPositionProvider(ICommentPositionProvider*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPositionProvider(ICommentPositionProvider** provider) override;
    // The marker's tick widened to 64 bits, without the record packed in.
    HRESULT STDMETHODCALLTYPE GetWideTick(LONGLONG* tick) override;
    HRESULT STDMETHODCALLTYPE SetText(IAutoKVTString*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetLabelFlags(LONG* flags) override;
    HRESULT STDMETHODCALLTYPE Reserved21() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved22() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved23() override { return E_NOTIMPL; }

private:
    LONGLONG Position() const;

    // Held by value, so later changes to the caller's TraceMarker object don't replace the tick,
    // channel or draw type reported here.
    TraceMarker mMarker;
    LONG mRecord;
};

} // namespace Host
