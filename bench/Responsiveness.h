// How the stand-in host's main window answers while the module works, on an Xvfb display: an
// Analyze and a change of record with a computed channel shown against the same without it,
// the longest time without an answer during an Analyze (the largest gap between two routings
// of the window's messages), and how long after an Analyze's progress window closes the first
// command is taken.
#pragma once

#include "bench/RealPath.h"

#include <cstdint>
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
    // From the run's progress display closing to a command chosen then (File > Save Settings,
    // once the window has routed what the run left it) being taken; the median and the longest.
    double firstCommandSeconds = 0.0;
    double firstCommandLongest = 0.0;
};

// 8 records of 100 s at 10 kHz with about 25,000 action potentials each, with and without a
// computed Height channel shown; the hour in one record (72 M samples at 20 kHz, 7,200 action
// potentials, type 0), held as a recorded one is, and ten hours in one record (720 M samples),
// computed as they are read. quick: records ten times shorter.
std::vector<ResponsivenessRow> TimeResponsiveness(HostWithModule& host, int runs, bool quick);

} // namespace Bench
