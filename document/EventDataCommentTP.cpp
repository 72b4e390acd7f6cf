/*
 * Turns a detected event into a host comment with a place, a colour and a text. CreateComment
 * takes the next event, finds the iterator of the chosen slot, packs record and tick into a
 * position and copies the event into a buffer. The comment's constructor asks the draw class for
 * colour and text at once and keeps no pointer to the event, so the buffer can go when Create
 * returns. Later queries are answered from the stored position and colour.
 */
#include "document/EventDataCommentTP.h"

#include "base/XKVT.h"
#include "hostclient/EventDataCommentSource.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IPODEventDrawClass.h"

#include "engine/EventFCalc.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace DrevikClient {

namespace {

// The class object of an event-draw type id, or null when the framework has none.
ComRef<IPODEventDrawClass> FindDrawClass(LONG typeId)
{
    ComRef<IPODEventDrawClass> drawClass;
    try {
        IObjectFactory* factory = ObjectFactoryAccessor::Get();
        ComRef<IUnknown> found;
        // found is typed as IUnknown, so the interface is asked for again instead of being cast.
        if (factory &&
            SUCCEEDED(factory->GetObject(static_cast<unsigned long>(typeId), IID_IPODEventDrawClass,
                                         found.OutVoid())) &&
            found)
            found->QueryInterface(IID_IPODEventDrawClass, drawClass.OutVoid());
    } catch (...) {
        // An exception counts as no draw class, so the comment is still made, only without its
        // colour and text.
        drawClass.Reset();
    }
    return drawClass;
}

} // namespace

EventDataCommentTP::EventDataCommentTP(IHostRecordData* recordData, const void* event, LONG channel,
                                       LONGLONG eventPosition, LONG typeId)
    : EventCommentBase(typeId, channel), mEventPosition(eventPosition)
{
    if (recordData) {
        LONGLONG hostPosition = 0;
        // The host's position places the comment, while mEventPosition keeps the position that was
        // passed in. If the call fails, mTickOffset and mRecord stay as the base class set them.
        if (SUCCEEDED(recordData->GetCommentPosition(eventPosition, &hostPosition))) {
            mTickOffset = HostPositionTick(hostPosition);
            mRecord = HostPositionRecord(hostPosition);
        }
    }
    if (typeId == 0 || !event)
        return;
    // Without its draw class the comment stays white and says nothing.
    const ComRef<IPODEventDrawClass> drawClass = FindDrawClass(typeId);
    if (!drawClass)
        return;
    // The draw class writes to a local, so a call that fails cannot change the default fill
    // colour.
    ULONG colour = mFillColour;
    if (SUCCEEDED(drawClass->GetEventColour(0, event, &colour)))
        mFillColour = colour;
    if (!recordData)
        return;
    // Taken from eventPosition, not from the host's comment position: the module's draw classes
    // look up the event's number under this record.
    const LONG record = HostPositionRecord(eventPosition);
    double secondsPerTick = 0.0;
    recordData->GetSecondsPerTick(static_cast<LONG>(kRefKindChannel), record, &secondsPerTick);
    KVT::String text;
    HRESULT hr;
    {
        // The block destroys out before text is read below.
        KVT::StringOutParam out(text);
        hr = drawClass->GetEventText(0, recordData, record, event, secondsPerTick, out);
    }
    if (SUCCEEDED(hr))
        mText = text;
}

IDrevikComment* EventDataCommentTP::Create(IHostRecordData* recordData, const void* event, LONG channel,
                                           LONGLONG eventPosition, LONG typeId)
{
    // Detach gives up the adopted reference without releasing it, so it passes to the caller along
    // with the returned face.
    return ComRef<EventDataCommentTP>::Adopt(
               new EventDataCommentTP(recordData, event, channel, eventPosition, typeId))
        .Detach()
        ->GetFirstFace();
}

HRESULT EventDataCommentTP::GetEventTag(LONG* tick)
{
    if (!tick)
        return E_INVALIDARG;
    *tick = HostPositionTick(mEventPosition);
    return S_OK;
}

HRESULT EventDataCommentTP::SetEventTag(LONG tick)
{
    // The record half is kept: record 3, tick 500 becomes record 3, tick 800 after
    // SetEventTag(800).
    mEventPosition = MakeHostPosition(HostPositionRecord(mEventPosition), tick);
    return S_OK;
}

HRESULT EventDataCommentTP::GetEventPosition(LONGLONG* position) const
{
    if (!position)
        return E_INVALIDARG;
    *position = mEventPosition;
    return S_OK;
}

HRESULT EventDataCommentTP::GetCommentType(LONG* typeId)
{
    if (!typeId)
        return E_POINTER;
    return KVT::CallAtBoundary([&] { *typeId = static_cast<LONG>(GetHostPropertyId18()); });
}

HRESULT EventDataCommentTP::GetDrawInfo(LONG* typeId, LONG* colour, LONG* reserved)
{
    if (!typeId || !colour || !reserved)
        return E_POINTER;
    *colour = static_cast<LONG>(mFillColour);
    *reserved = 0;
    return GetCommentType(typeId);
}

} // namespace DrevikClient

HRESULT EventDataCommentSource::CreateComment(IDrevikComment** comment)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        EventHolder event;
        if (NextEvent(event) != S_OK || !event)
            return S_FALSE;
        const LONG slot = GetChosenSlot();
        // Slot 0 stands for no stream: the caller gets the comment already held in mComment, with
        // a reference of its own.
        if (slot == 0) {
            if (!mComment)
                return S_FALSE;
            if (comment) {
                *comment = mComment->GetFirstFace();
                (*comment)->AddRef();
            }
            return S_OK;
        }
        // Slots count from 1 and streams from 0, so slot 3 reads stream 2. A negative slot would
        // wrap to a huge stream number, but the slot > 0 test below keeps it away from
        // GetIterator.
        const uint32_t stream = static_cast<uint32_t>(slot - 1);
        const KVTEvent::ConstEventIterBase* iterator = slot > 0 ? GetIterator(stream) : nullptr;
        if (!iterator || !iterator->GetEnumerator())
            return S_FALSE;
        long typeId = 0;
        // Type id 0 still yields a comment, white and without text.
        if (FAILED(iterator->GetEnumerator()->GetEventDrawType(&typeId)))
            typeId = 0;
        const LONGLONG position =
            MakeHostPosition(mRecord, KVTEvent::ConstEventIterBase::TickOf(event->Data()));
        // The draw class reads a whole record of its kind: a stream that delivers shorter
        // records must not make it read past the event.
        std::vector<unsigned char> record(std::max<size_t>(event->Size(), sizeof(NX::Enum::EventFCalc)), 0);
        // The buffer is at least as long as the event, so a longer event is copied whole and a
        // shorter one leaves zeros behind it.
        std::memcpy(record.data(), event->Data(), event->Size());
        auto made = ComRef<IDrevikComment>::Adopt(DrevikClient::EventDataCommentTP::Create(
            mData, record.data(), GetIteratorChannel(stream), position, typeId));
        // Without an out pointer, made releases the new comment at the end of the scope.
        if (comment)
            *comment = made.Detach();
        return S_OK;
    });
}
