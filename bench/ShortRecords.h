// Many short records against the same samples in one record: an analysis run through the
// module's document should cost about what its samples cost, however they are split.
#pragma once

#include "bench/RealPath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Bench {

struct ShortRecordsFigures
{
    int64_t records = 0;
    int64_t samples = 0;
    double manySeconds = 0.0; // the run over that many records of 100 samples
    int64_t manyEvents = 0;
    double oneSeconds = 0.0; // the run over the same samples in one record
    int64_t oneEvents = 0;
    // Each run over the records against the run over one record beside it, the median of
    // those: the machine's pace, which changes while they go on, is then alike on both sides.
    double overOne = 0.0;
    uint64_t gettersMade = 0; // event getters the runner made in one run over the records
};

// For each count: runs of a General - Unstimulated analysis (the main job's --type 0) through
// the document over that many records of 100 samples at 10 kHz, one action potential each,
// and over the same samples in one record, the two taking turns; medians of runs.
// The same samples are also written to csvDir (unless empty) as CSV files for the main job:
// records-N.csv, whose time column starts again at each record, and records-N-one.csv, one record.
std::vector<ShortRecordsFigures> TimeShortRecords(HostWithModule& host, const std::vector<int64_t>& counts,
                                                  int runs, const std::string& csvDir = {});

} // namespace Bench
