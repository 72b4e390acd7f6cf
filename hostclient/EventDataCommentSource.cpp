/*
 * Merges the event streams linked to a channel into one sequence ordered by tick. The constructor
 * walks the document's links and opens one positioned iterator per usable stream. Each NextEvent
 * call first refills the empty candidate slots from their iterators, then hands out the candidate
 * with the lowest tick and empties its slot, so that the following call refills it. Slot s belongs
 * to iterator s - 1; slot 0 has no iterator and stays empty.
 */
#include "hostclient/EventDataCommentSource.h"

#include "hostclient/EventCommentBase.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcEnum.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IHostSourceOpener.h"
#include "platform/hostapi/IHostSourceTiming.h"

#include <cmath>
#include <limits>

using KVTEvent::ConstEventIterBase;

namespace {

// A link count from the host is trusted only this far.
constexpr LONG kMaxLinks = 65536;

// Events whose value is NaN or infinite never become candidates.
bool IsFiniteValue(const uint8_t* record)
{
    return std::isfinite(ConstEventIterBase::ValueOf(record));
}

// A missing event, or one too short to hold a tick, counts as lying at the record's end and so can
// never be chosen.
LONG TickOfCandidate(const KVT::ArrayWrapper<unsigned char>* event)
{
    return event && event->Size() >= sizeof(LONG) ? ConstEventIterBase::TickOf(event->Data())
                                                  : kRecordEndOffset;
}

} // namespace

EventDataCommentSource::EventDataCommentSource(IHostRecordData* data, LONG record, LONGLONG channelReference,
                                               LONG startTick, LONG initialLinkCount, LONG, LONG)
    : mData(data), mRecord(record), mChannelReference(channelReference), mStartTick(startTick)
{
    // Each early return leaves the source without iterators; NextEvent then gives S_FALSE.
    if (!mData)
        return;
    ComRef<IHostDocumentInfo> info;
    if (FAILED(mData->QueryInterface(IID_IHostDocumentInfo, info.OutVoid())) || !info)
        return;
    LONG count = initialLinkCount;
    // The first link is queried whatever the initial count says, since the query itself delivers
    // the count. kMaxLinks bounds the loop should the host report an absurd number.
    for (LONG i = 0; i < kMaxLinks; ++i) {
        HostLinkRecord link = kPresetLinkRecord;
        if (FAILED(info->GetLink(0, mChannelReference, i, &link, &count)))
            break;
        if (i < count && link.type == kCalcEventLinkType) {
            std::unique_ptr<ConstEventIterBase> iterator;
            // A stream that cannot be opened is left out and the remaining links are still tried.
            if (SUCCEEDED(CreateEventIterator(mData, mRecord, ReferenceIndex(link.object),
                                              ReferenceKind(link.object), mForwards, mStartTick, mEndTick,
                                              iterator)))
                AddIterator(std::move(iterator), ReferenceIndex(mChannelReference));
        }
        if (i + 1 >= count)
            break;
    }
}

// The members go in reverse order: channels, candidates, comment list, iterators, comment.
EventDataCommentSource::~EventDataCommentSource() = default;

void EventDataCommentSource::AddIterator(std::unique_ptr<ConstEventIterBase> iterator, LONG channel)
{
    if (!iterator)
        return;
    // Ownership is released only after Append has returned: if it throws, the unique_ptr still
    // frees the iterator. mChannels grows in step, so the same index serves both lists.
    mIterators.Append(iterator.get());
    iterator.release();
    mChannels.push_back(channel);
}

LONG EventDataCommentSource::AlignStartTick(LONG startTick, const HostSampleTiming& timing)
{
    if (timing.q == 0)
        return startTick;
    // f is the source's ticks per record tick and o its offset. A zero q or f would be divided by,
    // so such a time base leaves the start tick as it is.
    const double f = static_cast<double>(timing.p) / static_cast<double>(timing.q);
    if (!std::isfinite(f) || f == 0.0 || !std::isfinite(timing.o))
        return startTick;
    const double g = startTick * f + timing.o;
    // Written as a negation so that a NaN also returns here, together with a g that is already
    // whole.
    if (!(g > std::floor(g)))
        return startTick;
    // With p = 3, q = 2, o = 0 and start tick 1, g is 1.5, and 2 / 1.5 + 1 = 2.33 is cut to 2.
    const double start = std::trunc((std::floor(g) + 1 - timing.o) / f + 1);
    // Converting a double outside LONG's range is undefined, so the range is checked before the
    // cast.
    if (!(start >= std::numeric_limits<LONG>::min() && start <= std::numeric_limits<LONG>::max()))
        return startTick;
    return static_cast<LONG>(start);
}

// The direction and end tick are ignored here; RefillFromIterator sets the end tick. On failure
// out is null, as it is filled only in the last step.
HRESULT EventDataCommentSource::CreateEventIterator(IHostRecordData* data, LONG record, LONG index,
                                                    ULONG kind, bool, LONG startTick, LONG,
                                                    std::unique_ptr<ConstEventIterBase>& out)
{
    out.reset();
    if (!data)
        return E_POINTER;
    ComRef<IUnknown> object;
    if (FAILED(data->GetSourceFactory(static_cast<LONG>(kind), record, index, object.Out())) || !object)
        return E_FAIL;
    ComRef<IHostSourceOpener> opener;
    if (FAILED(object->QueryInterface(IID_IHostSourceOpener, opener.OutVoid())) || !opener)
        return E_FAIL;

    // An object without timing keeps factor 1 and offset 0, which leaves the start tick unchanged.
    HostSampleTiming timing{1, 1, 0.0};
    ComRef<IHostSourceTiming> timed;
    if (SUCCEEDED(object->QueryInterface(IID_IHostSourceTiming, timed.OutVoid())) && timed)
        timed->GetTiming(0, &timing);
    startTick = AlignStartTick(startTick, timing);

    ComRef<IUnknown> source;
    if (FAILED(opener->Open(kReadOffline, startTick, kRecordEndOffset, 0, source.Out())) || !source)
        return E_FAIL; // a link that delivers no enumerator is skipped
    ComRef<IEnumEventEx> events;
    if (FAILED(source->QueryInterface(IID_IEnumEventEx, events.OutVoid())) || !events)
        return E_FAIL;

    auto iterator = std::make_unique<ConstEventIterBase>(events.Get());
    iterator->Reset();
    // m keeps the position the stream has after the reset; both branches below start reading from
    // it.
    long m = 0;
    events->GetPosition(&m);
    iterator->ClearBlock();
    ComRef<ICalcEnum> calc;
    if (SUCCEEDED(events->QueryInterface(IID_ICalcEnum, calc.OutVoid())) && calc) {
        iterator->SetNextPosition(m);
        calc->SetStartPosition(m);
    } else {
        long position = 0;
        events->GetPosition(&position);
        if (position != m) {
            // A plain stream is sought back only if it has moved off m. Its position is then read
            // again, and the iterator continues from what the stream reports, not from an assumed
            // m.
            events->Find(0, m, m, m + 1);
            events->GetPosition(&position);
        }
        iterator->SetNextPosition(position);
    }
    out = std::move(iterator);
    return S_OK;
}

// Puts the iterator's next usable event into the slot, or leaves the slot empty when the stream
// has no more. The slot must be at least 1, as the iterator's index is slot - 1.
void EventDataCommentSource::RefillFromIterator(uint32_t slot)
{
    ConstEventIterBase* it = mIterators.GetAt(slot - 1);
    if (!it)
        return;
    it->SetEndTick(mEndTick);
    for (;;) {
        if (!it->HasRecord()) {
            // The size is read afresh before each block: a grown size gets a grown buffer.
            it->UpdateEventSize();
            if (!it->FetchNext())
                return;
        }
        const uint8_t* record = it->Current();
        // Events before the start tick are passed over here, even if the opened stream delivers
        // them.
        if (!IsFiniteValue(record) || ConstEventIterBase::TickOf(record) < mStartTick) {
            it->Advance();
            continue;
        }
        auto* candidate = new Event(record, static_cast<uint64_t>(it->GetEventSize()));
        if (mCandidates.GetCount() <= slot)
            mCandidates.SetSize(slot + 1);
        // The slot must exist and its old event be destroyed before the new pointer goes in, or
        // that event would leak.
        mCandidates.DestroyElements(slot, slot + 1);
        mCandidates.SetAt(slot, candidate);
        it->Advance();
        // Once a block is used up, the next one is fetched at once; if that yields nothing, the
        // next refill tries again.
        if (!it->HasRecord()) {
            it->UpdateEventSize();
            it->FetchNext();
        }
        return;
    }
}

void EventDataCommentSource::RefillCandidates()
{
    // Slot 0 belongs to the comment list, which is never supplied.
    for (uint32_t slot = 1; slot <= mIterators.GetCount(); ++slot) {
        // A candidate that was not chosen last time keeps its slot, so no event is lost or read
        // twice.
        if (slot < mCandidates.GetCount() && mCandidates.GetAt(slot))
            continue;
        RefillFromIterator(slot);
    }
}

HRESULT EventDataCommentSource::NextEvent(EventHolder& holder)
{
    holder.reset();
    try {
        RefillCandidates();
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    // Reset before the search, so a call that finds no event reports slot 0.
    mChosenSlot = 0;
    bool any = false;
    LONG best = -1;
    LONG bestTick = kRecordEndOffset;
    for (uint32_t slot = 0; slot < mCandidates.GetCount(); ++slot) {
        const Event* candidate = mCandidates.GetAt(slot);
        if (!candidate)
            continue;
        any = true;
        const LONG tick = TickOfCandidate(candidate);
        // The strict comparison gives ties to the lower slot: with ticks 500, 300 and 300 in slots
        // 1 to 3, slot 2 wins. It also keeps out candidates at kRecordEndOffset; if there are no
        // others, best stays -1 and the call fails.
        if (tick < bestTick) {
            bestTick = tick;
            best = static_cast<LONG>(slot);
        }
    }
    if (!any)
        return S_FALSE;
    if (best < 0)
        return E_FAIL;
    Event* chosen = mCandidates.GetAt(static_cast<uint32_t>(best));
    // The caller's copy must be made before the candidate is destroyed.
    holder = std::make_shared<Event>(*chosen);
    mCandidates.DestroyElements(static_cast<uint32_t>(best), static_cast<uint32_t>(best) + 1);
    mChosenSlot = best;
    return S_OK;
}
