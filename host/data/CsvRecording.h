// Recordings from CSV text: a header row of channel titles (each optionally with its unit
// in parentheses, "Vm (mV)"), an optional first column "Time (s)" or "Time (ms)", then one
// row per tick. A time that goes back or jumps by more than half an interval starts a new
// record. Values are written in their column's unit and kept as SI values: -65 in a column
// "Vm (mV)" is -0.065 V, and the channel keeps the unit mV for showing it.
#pragma once

#include "host/data/Recording.h"

#include <istream>
#include <stdexcept>
#include <string>

namespace Host {

struct CsvOptions
{
    // Seconds per tick. Without a time column it is required; with one it overrides the
    // interval read from the times (the times then only mark where records begin).
    double secondsPerTick = 0.0;
};

// A malformed file: the message names the line (1-based; 0 when no line is at fault).
class RecordingError : public std::runtime_error
{
public:
    RecordingError(int line, const std::string& message);
    int Line() const { return mLine; }

private:
    int mLine;
};

// Reads UTF-8 CSV text (comma, semicolon or tab separated; a BOM and CRLF line ends are
// accepted). Throws RecordingError for anything malformed.
Recording ReadCsvRecording(std::istream& in, const CsvOptions& options = {});
Recording LoadCsvRecording(const std::wstring& path, const CsvOptions& options = {});

} // namespace Host
