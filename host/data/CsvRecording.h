// Recordings from CSV text: a header row of channel titles (each optionally with its unit
// in parentheses or brackets, "Vm (mV)", "Vm [mV]"), an optional first column "Time (s)" or
// "Time (ms)", then one row per tick. Lines starting with '#' before the header are skipped.
// The interval is the times' own (their mean step within records, checked against the
// median step); a time that goes back or jumps by more than a few intervals starts a new
// record. Values are written in their column's unit and kept as SI values: -65 in a column
// "Vm (mV)" is -0.065 V, and the channel keeps the unit mV for showing it. An empty or "NaN"
// cell is a sample that is not a number.
#pragma once

#include "host/data/Recording.h"

#include <cstddef>
#include <functional>
#include <istream>
#include <stdexcept>
#include <string>

namespace Host {

struct CsvOptions
{
    // Seconds per tick. Without a time column it is required; with one it overrides the
    // interval read from the times (the times then only mark where records begin).
    double secondsPerTick = 0.0;
    // Called while the text is read with the share read so far (0 to 100), never twice with
    // one percentage, and with 100 at the end.
    std::function<void(int percent)> onProgress;
    // What the user should know of a file that was read all the same (uneven time steps),
    // one sentence each.
    std::function<void(const std::string& warning)> onWarning;
    // Threads that read the rows: 0 as many as the machine has (up to 8) for a long text,
    // one for a short one; 1 only the calling thread. The callbacks come on the calling thread.
    size_t threads = 0;
};

// A malformed file: the message names the line (1-based; 0 when no line is at fault).
class RecordingError : public std::runtime_error
{
public:
    RecordingError(int line, const std::string& message);
    int Line() const { return mLine; }
    // The message without its line.
    const std::string& Detail() const { return mDetail; }

private:
    int mLine;
    std::string mDetail;
};

// Reads CSV text: comma, semicolon or tab separated (with semicolons or tabs a decimal comma
// is read as a point), a separator at the end of lines allowed; the header in UTF-8 (with or
// without a BOM) or else Latin-1; CRLF line ends. Throws RecordingError for anything
// malformed, naming the line and column.
Recording ReadCsvText(const char* text, size_t size, const CsvOptions& options = {});
Recording ReadCsvRecording(std::istream& in, const CsvOptions& options = {});
// The file is mapped into memory and read in place.
Recording LoadCsvRecording(const std::wstring& path, const CsvOptions& options = {});

} // namespace Host
