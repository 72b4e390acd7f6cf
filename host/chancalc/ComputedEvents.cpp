#include "host/chancalc/ComputedEvents.h"

#include "base/ScopeExit.h"
#include "base/String.h"
#include "host/data/Progress.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IEnumEventEx.h"

#include <algorithm>
#include <cstring>

namespace Host {

ComputedEvents::Entry& ComputedEvents::EntryOf(const Source& source, uint64_t changes)
{
    // Events read before the objects changed are no longer what the expressions give.
    if (changes != mChanges) {
        mEntries.erase(
            std::remove_if(mEntries.begin(), mEntries.end(), [](const Entry& e) { return !e.reading; }),
            mEntries.end());
        for (Entry& e : mEntries)
            e.records.clear();
        mChanges = changes;
    }
    ++mUses;
    for (Entry& e : mEntries)
        if (e.source.enumClass == source.enumClass && e.source.expression == source.expression) {
            e.used = mUses;
            return e;
        }
    if (mEntries.size() >= kKeptSources) {
        const auto oldest =
            std::min_element(mEntries.begin(), mEntries.end(), [](const Entry& a, const Entry& b) {
                return !a.reading && (b.reading || a.used < b.used);
            });
        if (!oldest->reading)
            mEntries.erase(oldest);
    }
    mEntries.push_back(Entry{source, {}, false, mUses});
    return mEntries.back();
}

std::shared_ptr<const ComputedRecord> ComputedEvents::Kept(const Source& source, int32_t record,
                                                           int32_t length, uint64_t changes)
{
    if (record < 0)
        return nullptr;
    const Entry& entry = EntryOf(source, changes);
    if (static_cast<size_t>(record) >= entry.records.size())
        return nullptr;
    const std::shared_ptr<const ComputedRecord>& kept = entry.records[static_cast<size_t>(record)];
    return kept && kept->length == length ? kept : nullptr;
}

std::shared_ptr<const ComputedRecord> ComputedEvents::ReadOn(ICalcEnum& enumerator, const Source& source,
                                                             int32_t record, int32_t length,
                                                             double secondsPerTick, uint64_t changes,
                                                             const std::function<bool()>& keep, HRESULT& hr)
{
    hr = S_OK;
    std::shared_ptr<const ComputedRecord> before = Kept(source, record, length, changes);
    if (before && before->Whole())
        return before;
    // A read that comes back here while this one goes on (a paint it lets through) reads nothing
    // itself: it has what is read so far.
    const size_t at = static_cast<size_t>(record);
    if (EntryOf(source, changes).reading)
        return before;
    long flags = 0;
    if (FAILED(hr = enumerator.SetArgumentText(KVT::String(source.expression).GetInterface(), &flags)))
        return nullptr;
    ComRef<IEnumEventEx> events;
    enumerator.QueryInterface(IID_IEnumEventEx, events.OutVoid());
    long size = 0;
    if (!events || FAILED(events->GetEventSize(&size)) || size < 16) {
        hr = E_UNEXPECTED;
        return nullptr;
    }
    if (FAILED(hr = enumerator.Initialise(record, 0, nullptr, nullptr, secondsPerTick, 0)))
        return nullptr;
    const KVT::ScopeExit release([&]() noexcept { enumerator.ReleaseSources(); });
    if (FAILED(hr = enumerator.SetStartPosition(0)))
        return nullptr;
    // From where the last read stopped, as a run starts inside a record; a stream that cannot
    // start there is read from its start again.
    int32_t from = before ? before->readTo : 0;
    if (from > 0 && FAILED(events->Find(0, from, 0, from + 1)))
        from = 0;

    auto read = std::make_shared<ComputedRecord>();
    read->length = length;
    if (before && from > 0)
        read->events = before->events;
    {
        Entry& entry = EntryOf(source, changes);
        entry.reading = true;
    }
    const KVT::ScopeExit done([&]() noexcept {
        for (Entry& e : mEntries)
            if (e.source.enumClass == source.enumClass && e.source.expression == source.expression)
                e.reading = false;
    });
    // The values of a long record take a while: the windows answer meanwhile, and Stop is heard.
    ProgressPhase phase(L"values of the computed channel", static_cast<int64_t>(length) - from);
    std::vector<unsigned char> buffer(static_cast<size_t>(size) * 64);
    int32_t reached = from;
    bool stopped = false, whole = false;
    // A stream that keeps answering without moving on is cut off, never looped on.
    for (int guard = 0; guard < 1000000 && !whole && !stopped; ++guard) {
        ULONG got = 0;
        long next = 0;
        hr = events->Next(static_cast<ULONG>(buffer.size()), kRecordEndOffset, buffer.data(), &got, &next);
        // A stop heard inside the call cut its reads short: what it gave is not the record's.
        if (Progress::ReadsCutOnThread()) {
            stopped = true;
            break;
        }
        if (FAILED(hr))
            return nullptr;
        got = std::min<ULONG>(got, static_cast<ULONG>(buffer.size() / static_cast<size_t>(size)));
        for (ULONG i = 0; i < got; ++i) {
            const unsigned char* event = buffer.data() + static_cast<size_t>(i) * static_cast<size_t>(size);
            ComputedEvent e{};
            std::memcpy(&e.tick, event, sizeof e.tick);
            std::memcpy(&e.value, event + 8, sizeof e.value);
            read->events.push_back(e);
        }
        whole = hr != S_OK || next == kRecordEndOffset || next >= length || (got == 0 && next <= reached);
        if (!whole) {
            reached = static_cast<int32_t>(next);
            stopped = phase.At(static_cast<int64_t>(reached) - from);
        }
    }
    hr = S_OK;
    // Stopped, the stream has looked up to reached: an event it gave there is read too.
    if (stopped && read->events.size() > (before && from > 0 ? before->events.size() : 0))
        reached = std::max(reached, read->events.back().tick + 1);
    read->readTo = stopped ? std::min(reached, length) : length;
    read->stopped = stopped;
    if (keep && keep()) {
        Entry& entry = EntryOf(source, changes);
        if (entry.records.size() <= at)
            entry.records.resize(at + 1);
        entry.records[at] = read;
    }
    return read;
}

void ComputedEvents::Retain(const std::vector<Source>& used)
{
    mEntries.erase(std::remove_if(mEntries.begin(), mEntries.end(),
                                  [&](const Entry& e) {
                                      return !e.reading &&
                                             std::none_of(used.begin(), used.end(), [&](const Source& u) {
                                                 return u.enumClass == e.source.enumClass &&
                                                        u.expression == e.source.expression;
                                             });
                                  }),
                   mEntries.end());
}

} // namespace Host
