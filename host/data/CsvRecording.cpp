#include "host/data/CsvRecording.h"

#include <windows.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>

namespace Host {

namespace {

// Bounds on what a file may ask us to allocate.
constexpr size_t kMaxChannels = 1024;
constexpr size_t kMaxLineLength = 1 << 20;

std::string LinePrefix(int line)
{
    return line > 0 ? "line " + std::to_string(line) + ": " : std::string();
}

std::wstring Widen(const std::string& text, int line)
{
    if (text.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                      static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0)
        throw RecordingError(line, "the header is not valid UTF-8");
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

std::vector<std::string> SplitFields(const std::string& line, char separator, int lineNo)
{
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"' && Trim(field).empty()) {
            field.clear();
            quoted = true;
        } else if (c == separator) {
            fields.push_back(Trim(field));
            field.clear();
        } else
            field += c;
    }
    if (quoted)
        throw RecordingError(lineNo, "a quoted field is not closed");
    fields.push_back(Trim(field));
    return fields;
}

char DetectSeparator(const std::string& header)
{
    for (char c : {'\t', ';', ','})
        if (header.find(c) != std::string::npos)
            return c;
    return ',';
}

double ParseNumber(const std::string& text, int line, size_t column)
{
    double value = 0.0;
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (text.empty() || ec != std::errc() || end != last || !std::isfinite(value))
        throw RecordingError(line, "column " + std::to_string(column + 1) + ": \"" + text.substr(0, 40) +
                                       "\" is not a number");
    return value;
}

bool IsTimeTitle(const std::wstring& title)
{
    return _wcsicmp(title.c_str(), L"time") == 0 || _wcsicmp(title.c_str(), L"t") == 0;
}

} // namespace

RecordingError::RecordingError(int line, const std::string& message)
    : std::runtime_error(LinePrefix(line) + message), mLine(line)
{
}

Recording ReadCsvRecording(std::istream& in, const CsvOptions& options)
{
    if (options.secondsPerTick < 0.0 || !std::isfinite(options.secondsPerTick))
        throw RecordingError(0, "the sampling interval must be a positive number of seconds");

    std::string line;
    int lineNo = 0;
    auto nextLine = [&]() {
        while (std::getline(in, line)) {
            ++lineNo;
            if (line.size() > kMaxLineLength)
                throw RecordingError(lineNo, "the line is too long");
            if (lineNo == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
                line.erase(0, 3);
            if (!Trim(line).empty())
                return true;
        }
        return false;
    };

    if (!nextLine())
        throw RecordingError(1, "the file is empty; a header row of channel titles is expected");
    const char separator = DetectSeparator(line);
    const std::vector<std::string> header = SplitFields(line, separator, lineNo);
    const int headerLine = lineNo;

    Recording recording;
    bool hasTime = false;
    double timeScale = 1.0;
    for (size_t i = 0; i < header.size(); ++i) {
        std::wstring title;
        UnitText unit;
        SplitTitle(Widen(header[i], lineNo), title, unit);
        if (title.empty())
            throw RecordingError(lineNo, "column " + std::to_string(i + 1) + " has no title");
        if (i == 0 && IsTimeTitle(title)) {
            const std::wstring u = unit.GetText();
            if (u.empty() || u == L"s")
                timeScale = 1.0;
            else if (u == L"ms")
                timeScale = 1e-3;
            else
                throw RecordingError(lineNo, "the time column must be in s or ms");
            hasTime = true;
            continue;
        }
        recording.channels.push_back({title, unit});
    }
    if (recording.channels.empty())
        throw RecordingError(headerLine, "the header names no channel");
    if (recording.channels.size() > kMaxChannels)
        throw RecordingError(headerLine, "too many channels");
    if (!hasTime && options.secondsPerTick <= 0.0)
        throw RecordingError(headerLine,
                             "there is no \"Time (s)\" column; the sampling interval must be given");

    const size_t columns = header.size();
    const size_t first = hasTime ? 1 : 0;
    Record* record = nullptr;
    double previousTime = 0.0;
    std::vector<float> values(recording.channels.size());
    while (nextLine()) {
        const std::vector<std::string> fields = SplitFields(line, separator, lineNo);
        if (fields.size() != columns)
            throw RecordingError(lineNo, std::to_string(fields.size()) + " values where the header has " +
                                             std::to_string(columns));
        for (size_t c = first; c < columns; ++c) {
            const double v = recording.channels[c - first].unit.ToSI(ParseNumber(fields[c], lineNo, c));
            if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
                throw RecordingError(lineNo,
                                     "column " + std::to_string(c + 1) + ": the value is out of range");
            values[c - first] = static_cast<float>(v);
        }

        bool newRecord = record == nullptr;
        double time = 0.0;
        if (hasTime) {
            time = ParseNumber(fields[0], lineNo, 0) * timeScale;
            if (record) {
                const double step = time - previousTime;
                if (record->LengthTicks() == 1 && options.secondsPerTick <= 0.0) {
                    // The second row of a record fixes its interval, unless the time went back.
                    if (step > 0.0)
                        record->secondsPerTick = step;
                    else
                        newRecord = true;
                } else {
                    const double dt = record->secondsPerTick;
                    if (step <= 0.0 || step > 1.5 * dt)
                        newRecord = true;
                    else if (step < 0.5 * dt)
                        throw RecordingError(lineNo, "the time step is irregular (" + std::to_string(step) +
                                                         " s where " + std::to_string(dt) +
                                                         " s is expected)");
                }
            }
            previousTime = time;
        }
        if (newRecord) {
            if (record && record->LengthTicks() == 1 && record->secondsPerTick <= 0.0)
                throw RecordingError(lineNo - 1, "a record of one row gives no sampling interval");
            // A record starts with the interval of the one before; its second row fixes its own.
            record = &recording.AddRecord(options.secondsPerTick > 0.0 ? options.secondsPerTick
                                          : record                     ? record->secondsPerTick
                                                                       : 0.0,
                                          time);
        }
        if (record->LengthTicks() == std::numeric_limits<int32_t>::max())
            throw RecordingError(lineNo, "the record is too long");
        for (size_t c = 0; c < values.size(); ++c)
            record->samples[c].push_back(values[c]);
    }
    if (!record)
        throw RecordingError(headerLine, "there are no data rows");
    if (record->secondsPerTick <= 0.0)
        throw RecordingError(lineNo, "a record of one row gives no sampling interval");
    return recording;
}

Recording LoadCsvRecording(const std::wstring& path, const CsvOptions& options)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in)
        throw RecordingError(0, "the file cannot be opened");
    return ReadCsvRecording(in, options);
}

} // namespace Host
