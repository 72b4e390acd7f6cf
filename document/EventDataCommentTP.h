// The comment that marks one detected event in the host's trace view: its colour and text
// come from the event-draw class of the event's stream, its place from the host's position
// of the event.
#pragma once

#include "hostclient/EventCommentBase.h"
#include "platform/hostapi/IHostRecordData.h"

namespace DrevikClient {

class EventDataCommentTP : public EventCommentBase
{
public:
    // recordData may be null (no position, no text); event is the stream's record of the
    // event; eventPosition has the tick in the low and the record in the high 32 bits;
    // typeId 0 asks no event-draw class (a white comment without text).
    EventDataCommentTP(IHostRecordData* recordData, const void* event, LONG channel, LONGLONG eventPosition,
                       LONG typeId);

    // A new comment with one reference for the caller.
    static IDrevikComment* Create(IHostRecordData* recordData, const void* event, LONG channel,
                                  LONGLONG eventPosition, LONG typeId);

    // The event comment keeps no record tick of its own.
    HRESULT STDMETHODCALLTYPE GetRecordTick(LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved23() override { return E_FAIL; }
    // The tick of the event position.
    HRESULT STDMETHODCALLTYPE GetEventTag(LONG* tick) override;
    // The host's type id of event comments.
    HRESULT STDMETHODCALLTYPE GetCommentType(LONG* typeId) override;
    // The comment type id, the colour and 0.
    HRESULT STDMETHODCALLTYPE GetDrawInfo(LONG* typeId, LONG* colour, LONG* reserved) override;

    // Replaces the tick of the event position.
    HRESULT SetEventTag(LONG tick);
    HRESULT GetEventPosition(LONGLONG* position) const;
    COLORREF GetColour() const { return mFillColour; }

private:
    LONGLONG mEventPosition;
};

} // namespace DrevikClient
