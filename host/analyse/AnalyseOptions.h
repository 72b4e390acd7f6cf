// The options of "analyse [FILE] [options]", read from the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Host::Analyse {

// A bad option: the message says which and why (exit code 2).
class OptionError : public std::runtime_error
{
public:
    explicit OptionError(const std::wstring& text);
    // The message as given, any script's characters kept (what() has them as "?").
    const std::wstring& Text() const { return mText; }

private:
    std::wstring mText;
};

struct SelectionOption
{
    // Records are numbered from 1 as the user sees them, ticks from 0 within the record.
    int32_t startRecord = 1, startTick = 0, endRecord = 1, endTick = 0;
};

struct Options
{
    std::wstring source;            // empty: the bundled example
    std::optional<int32_t> type;    // analysis type 0 to 5
    std::optional<int32_t> channel; // 1-based
    std::optional<SelectionOption> selection;
    std::vector<std::pair<int32_t, std::wstring>> settings; // --set ID=VALUE, in order
    bool csv = false;
    double rate = 0.0;             // Hz; 0 when not given
    std::wstring output;           // empty: standard output
    std::wstring settingsFile;     // --settings
    std::wstring saveSettingsFile; // --save-settings
    bool help = false;             // --help: print the help and do nothing else
    bool recordColumn = false;     // --record-column: each row's record in a first column
};

// The six analysis types by number.
const std::vector<std::wstring>& AnalysisTypeNames();
// A type by number or by name (case-insensitive); nothing when neither.
std::optional<int32_t> ParseAnalysisType(const std::wstring& text);

// Throws OptionError, whose text names the option, its value and what it takes. A line that
// asks for help anywhere gives only that (help set), whatever else it holds.
Options ParseOptions(const std::vector<std::wstring>& args);

} // namespace Host::Analyse
