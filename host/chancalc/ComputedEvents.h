// The events that the expressions of the host's channel calculations give in each record of a
// data file, read through the calculation's enumerator once and kept while what they come from
// stays (the expression, the file's objects, the record's length), whichever calculation read
// them: a new channel's automatic scaling and the channel's own values read the record once
// between them. A read hears the progress display open on the thread: stopped, it keeps what it
// read as read that far, and reads on from there when it is asked again.
#pragma once

#include "platform/hostapi/ICalcEnum.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Host {

// One event of a record as the channel shows it: its tick and value.
struct ComputedEvent
{
    int32_t tick;
    double value;
};

// A record's events as far as they are read.
struct ComputedRecord
{
    int32_t length = 0;
    std::vector<ComputedEvent> events; // in the order the expression gave them
    int32_t readTo = 0;                // every event before this tick is in; length once read whole
    bool stopped = false;              // a stop cut the read short at readTo

    bool Whole() const { return readTo >= length; }
};

class ComputedEvents
{
public:
    // What a read is of: the enumerator's class and the expression it is given.
    struct Source
    {
        long enumClass = 0;
        std::wstring expression;
    };

    // The events kept for a record of length ticks, while the file's objects have changed
    // changes times; null when none are kept.
    std::shared_ptr<const ComputedRecord> Kept(const Source& source, int32_t record, int32_t length,
                                               uint64_t changes);
    // Reads the record's events that are not read yet through the enumerator, from where the
    // kept ones end, under the progress display open on the thread: Stop, Esc or its close box
    // end the read where it is. keep, asked once the read is through: whether what it read is kept
    // for the next reads. Null on failure (hr says why).
    std::shared_ptr<const ComputedRecord> ReadOn(ICalcEnum& enumerator, const Source& source, int32_t record,
                                                 int32_t length, double secondsPerTick, uint64_t changes,
                                                 const std::function<bool()>& keep, HRESULT& hr);
    // Lets go of the events of every source but these (those the channels still computing read).
    void Retain(const std::vector<Source>& used);

private:
    struct Entry
    {
        Source source;
        std::vector<std::shared_ptr<const ComputedRecord>> records; // by record
        bool reading = false;                                       // a read of it goes on
        uint64_t used = 0;                                          // when it was last asked for
    };
    // The entry of a source, made when missing; the least used ones go beyond kKeptSources.
    Entry& EntryOf(const Source& source, uint64_t changes);

    // Sources kept at once: each channel shows one, and a new one's scaling reads it once more.
    static constexpr size_t kKeptSources = 8;
    std::vector<Entry> mEntries;
    uint64_t mChanges = 0; // the file's objects' changes the kept events were read at
    uint64_t mUses = 0;
};

} // namespace Host
