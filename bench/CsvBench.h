// The main job's input: a long recording written as the CSV file that a user brings, and the
// reader's throughput over it.
#pragma once

#include "host/data/SyntheticRecording.h"

#include <cstdint>
#include <string>

namespace Bench {

struct CsvFile
{
    std::string path;
    double sampleRate = 0.0;
    int64_t rows = 0;
    int64_t columns = 0;     // the time column included
    int64_t knownEvents = 0; // spikes
    int64_t bytes = 0;
};

// dir/name.csv ("Time (s),Vm (mV)", times with 5 decimals, values with 3) from the recipe's one
// record, unless it is there already from the same recipe (kept in dir/name.csv.txt). Throws
// std::runtime_error on a file fault.
CsvFile PrepareCsvFile(const std::string& dir, const std::string& name, const Host::SyntheticRecipe& synth);

struct CsvReadFigures
{
    double seconds = 0.0; // median of the runs
    int64_t values = 0;   // cells read, times included
    int64_t records = 0;
};

// LoadCsvRecording over the file, runs times, with that many threads (0: the reader's own choice,
// as the main job reads).
CsvReadFigures TimeCsvReader(const CsvFile& file, int runs, size_t threads);

} // namespace Bench
