// Finds, for a comment, the first event at or after a tick among all event streams that the
// document has linked to a channel: one buffered iterator per linked stream, one candidate
// event per iterator, the earliest candidate handed out. Repeated calls deliver the streams'
// events merged in tick order.
#pragma once

#include "base/CIArray.h"
#include "hostclient/ArrayWrapper.h"
#include "hostclient/ConstEventIterBase.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IDrevikComment.h"
#include "platform/hostapi/IHostRecordData.h"

#include <memory>
#include <vector>

class EventCommentBase;

class EventDataCommentSource
{
public:
    using Event = KVT::ArrayWrapper<unsigned char>;
    using EventHolder = std::shared_ptr<Event>;

    // Opens an iterator over every stream linked to the channel (link type 0x801D0001).
    // The initial link count is replaced by the first link query; the last two values are
    // not used.
    EventDataCommentSource(IHostRecordData* data, LONG record, LONGLONG channelReference, LONG startTick,
                           LONG initialLinkCount = 0, LONG = 0, LONG = 0);
    ~EventDataCommentSource();
    EventDataCommentSource(const EventDataCommentSource&) = delete;
    EventDataCommentSource& operator=(const EventDataCommentSource&) = delete;

    // S_OK with the earliest event in holder; S_FALSE when there is none; E_FAIL when
    // candidates exist but none lies before 0x7FFFFFFF.
    HRESULT NextEvent(EventHolder& holder);
    // Where the last event came from: 0 the comment list, s >= 1 iterator s - 1.
    LONG GetChosenSlot() const { return mChosenSlot; }
    // The comment of the next event, with one reference for the caller: the held comment for
    // slot 0, else a new event comment of the stream's event-draw class. S_FALSE, and nothing
    // written, when there is no event or no stream to ask. Defined with the event comment of
    // the analysis document (document/EventDataCommentTP.cpp).
    HRESULT CreateComment(IDrevikComment** comment);

    uint32_t GetIteratorCount() const { return mIterators.GetCount(); }
    KVTEvent::ConstEventIterBase* GetIterator(uint32_t i) const { return mIterators.GetAt(i); }
    LONG GetIteratorChannel(uint32_t i) const { return i < mChannels.size() ? mChannels[i] : -1; }
    EventCommentBase* GetComment() const { return mComment.Get(); }

    // Takes over an iterator as the next linked stream.
    void AddIterator(std::unique_ptr<KVTEvent::ConstEventIterBase> iterator, LONG channel);

    // An iterator over the events of a linked object in a record from startTick (moved on to
    // the object's next whole tick), positioned and ready.
    static HRESULT CreateEventIterator(IHostRecordData* data, LONG record, LONG index, ULONG kind,
                                       bool forwards, LONG startTick, LONG endTick,
                                       std::unique_ptr<KVTEvent::ConstEventIterBase>& out);

    // The first tick of a source with time base (p, q, o) at or after startTick.
    static LONG AlignStartTick(LONG startTick, const HostSampleTiming& timing);

private:
    void RefillCandidates();
    void RefillFromIterator(uint32_t slot);

    IHostRecordData* mData; // no reference: the document's
    LONG mRecord;
    LONGLONG mChannelReference;
    LONG mStartTick;
    LONG mEndTick = kRecordEndOffset;
    bool mForwards = true;
    LONG mUnused = 0;
    ComRef<EventCommentBase> mComment;
    CIArray<KVTEvent::ConstEventIterBase> mIterators{0, 0, 8, true, true};
    ComRef<IUnknown> mCommentList; // never supplied: slot 0 stays empty
    CIArray<Event> mCandidates{0, 0, 8, true, true};
    LONG mChosenSlot = 0;
    std::vector<LONG> mChannels;
};
