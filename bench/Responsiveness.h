// How the stand-in host's main window answers while the module works, on an Xvfb display: an
// Analyze and a change of record with a computed channel shown against the same without it,
// the longest time without an answer during an Analyze (the largest gap between two routings
// of the window's messages), and how long after an Analyze's progress window closes the first
// command is taken.
#pragma once

#include "bench/RealPath.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Bench {

struct ResponsivenessRow
{
    std::string what;
    int64_t samples = 0;
    int64_t events = 0;
    double analyzeSeconds = 0.0; // medians of the runs
    double analyzeGap = 0.0;     // the longest time without an answer during an Analyze
    double analyzeGapAt = 0.0;   // when it began, seconds after the click
    // A change of record, each record's first visit after a run (median), and the longest.
    double recordChangeSeconds = 0.0;
    double recordChangeLongest = 0.0;
    // From the run's progress display closing to Ctrl+S, pressed through the input queue at
    // that moment, being taken (File > Save Settings); the median and the longest.
    double firstCommandSeconds = 0.0;
    double firstCommandLongest = 0.0;
};

// 8 records of 100 s at 10 kHz with about 25,000 action potentials each, with and without a
// computed Height channel shown; the hour in one record (72 M samples at 20 kHz, 7,200 action
// potentials, type 0), held as a recorded one is, and ten hours in one record (720 M samples),
// computed as they are read, each also with a computed Height channel shown: each row told as it
// is measured. quick: records ten times shorter.
void TimeResponsiveness(HostWithModule& host, int runs, bool quick,
                        const std::function<void(const ResponsivenessRow&)>& measured);

// The resident memory of the main window's process over one record of spikes held in memory as
// a recording read from a file is (ticks at 20 kHz, type 0), once an Analyze and what it left
// (the markers, a computed channel's values) are through: without a computed channel, or with a
// Height channel shown; and the process's peak. part: the Analyze walks the record in part (a
// selection from 5 to 95 %), and the channel, put on after it, reads its values through the chain.
struct ChannelMemory
{
    double samplesBytes = 0.0; // what the record's own samples hold
    double workingSet = 0.0;   // resident, once through
    double peak = 0.0;         // the process's high-water mark
    int64_t events = 0;
};
ChannelMemory MeasureChannelMemory(HostWithModule& host, int32_t ticks, bool channel, bool part);

} // namespace Bench
