#include "host/data/CsvRecording.h"

#include "host/data/CsvCells.h"
#include "host/data/CsvRows.h"
#include "platform/owl/UniqueHandle.h"
#include "platform/owl/Window.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace Host {

namespace {

// Bounds on what a file may ask us to allocate.
constexpr size_t kMaxChannels = 1024;
// A time that jumps by more than this many median steps starts a record at first sight (the
// final breaks are set by the interval).
constexpr double kRecordJump = 3.0;
// A step is even when it strays from the interval by no more than the times' rounding and
// this share of the interval.
constexpr double kEvenShare = 0.01;

// Threads that read a long file's rows, and the least text each is given.
constexpr size_t kMostThreads = 8;
constexpr size_t kLeastStretchBytes = size_t(16) << 20;
// The stretches the threads take in turn: up to this many per thread, of at least this size.
constexpr size_t kPiecesPerThread = 8;
constexpr size_t kLeastPieceBytes = size_t(2) << 20;

using TFileView = OWL::TUniqueHandle<LPCVOID, &::UnmapViewOfFile>;

std::string LinePrefix(int line)
{
    return line > 0 ? "line " + std::to_string(line) + ": " : std::string();
}

// The first of tab, semicolon and comma that the header holds outside quotes.
char DetectSeparator(const std::string& header)
{
    std::string outside;
    bool quoted = false;
    for (char c : header) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted)
            outside += c;
    }
    for (char c : {'\t', ';', ','})
        if (outside.find(c) != std::string::npos)
            return c;
    return ',';
}

std::string SeparatorName(char separator)
{
    switch (separator) {
    case '\t':
        return "tab";
    case ';':
        return "semicolon";
    case ',':
        return "comma";
    default:
        return std::string("'") + separator + "'";
    }
}

// UTF-16 text (little- or big-endian, after its BOM) as UTF-8.
std::string Utf16ToUtf8(const char* text, size_t size, bool bigEndian)
{
    std::wstring wide(size / 2, L'\0');
    for (size_t i = 0; i < wide.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[2 * i]);
        const auto b = static_cast<unsigned char>(text[2 * i + 1]);
        wide[i] = static_cast<wchar_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    if (wide.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

bool IsUtf8(const std::string& text)
{
    return text.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                               static_cast<int>(text.size()), nullptr, 0) > 0;
}

// UTF-8, or one character per byte (Latin-1) for a header that is not UTF-8.
std::wstring Widen(const std::string& text, bool utf8)
{
    if (!utf8) {
        std::wstring out;
        out.reserve(text.size());
        for (char c : text)
            out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
        return out;
    }
    if (text.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(std::max(n, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// "Vm (mV)" and "Vm [mV]" alike.
void SplitHeaderTitle(const std::wstring& text, std::wstring& title, UnitText& unit)
{
    size_t end = text.find_last_not_of(L" \t");
    const size_t open = text.rfind(L'[');
    if (end != std::wstring::npos && text[end] == L']' && open != std::wstring::npos && open < end)
        SplitTitle(text.substr(0, open) + L"(" + text.substr(open + 1, end - open - 1) + L")", title, unit);
    else
        SplitTitle(text, title, unit);
}

// "Time" and "t", and the word in the languages a lab's software writes most often.
bool IsTimeTitle(const std::wstring& title)
{
    for (const wchar_t* word : {L"time", L"t", L"zeit", L"temps", L"tiempo", L"tempo"})
        if (_wcsicmp(title.c_str(), word) == 0)
            return true;
    return false;
}

// A time with six figures, or with as many as tell a step of resolution apart at it.
std::string SecondsText(double seconds, double resolution = 0.0)
{
    int figures = 6;
    if (resolution > 0.0 && std::isfinite(resolution) && std::fabs(seconds) > resolution)
        figures = std::clamp(static_cast<int>(std::floor(std::log10(std::fabs(seconds))) -
                                              std::floor(std::log10(resolution))) +
                                 1,
                             6, 17);
    char text[48];
    std::snprintf(text, sizeof text, "%.*g s", figures, seconds);
    return text;
}

// Two times in the figures that tell a step of resolution apart, and more where those still
// show them alike.
std::pair<std::string, std::string> TimesApart(double a, double b, double resolution)
{
    std::string x = SecondsText(a, resolution), y = SecondsText(b, resolution);
    for (int figures = 7; x == y && a != b && figures <= 17; ++figures) {
        char one[48], two[48];
        std::snprintf(one, sizeof one, "%.*g s", figures, a);
        std::snprintf(two, sizeof two, "%.*g s", figures, b);
        x = one;
        y = two;
    }
    return {x, y};
}

// Seconds per unit of a time column: s, ms, us (also with the micro sign or a Greek mu) and
// ns; 0 for any other unit.
double SecondsPerTimeUnit(const std::wstring& unit)
{
    if (unit.empty() || unit == L"s")
        return 1.0;
    if (unit == L"ms")
        return 1e-3;
    if (unit == L"us" || unit == L"\u00B5s" || unit == L"\u03BCs")
        return 1e-6;
    if (unit == L"ns")
        return 1e-9;
    return 0.0;
}

class CsvReader
{
public:
    // textRead, when given, is called once the rows are read: the text is not read again, and
    // whoever holds it may let it go (a long file's mapped text is most of the memory).
    CsvReader(const char* text, size_t size, const CsvOptions& options, std::function<void()> textRead = {})
        : mText(text), mEnd(text + size), mAt(text), mOptions(options), mTextRead(std::move(textRead))
    {
    }

    Recording Read()
    {
        if (mOptions.secondsPerTick < 0.0 || !std::isfinite(mOptions.secondsPerTick))
            throw RecordingError(0, "the sampling interval must be a positive number of seconds");
        if (mEnd - mAt >= 3 && std::memcmp(mAt, "\xEF\xBB\xBF", 3) == 0)
            mAt += 3;
        else if (mEnd - mAt >= 2 &&
                 (std::memcmp(mAt, "\xFF\xFE", 2) == 0 || std::memcmp(mAt, "\xFE\xFF", 2) == 0))
            Own(Utf16ToUtf8(mAt + 2, static_cast<size_t>(mEnd - mAt - 2), mAt[0] == '\xFE'));
        // Line ends of CR alone (old Mac programs): read as LF.
        const size_t look = std::min<size_t>(static_cast<size_t>(mEnd - mAt), 1 << 16);
        if (std::memchr(mAt, '\n', look) == nullptr && std::memchr(mAt, '\r', look) != nullptr) {
            std::string text(mAt, mEnd);
            std::replace(text.begin(), text.end(), '\r', '\n');
            Own(std::move(text));
        }
        ReadHeader();
        ReadRows();
        return MakeRecords();
    }

private:
    void LetTextGo()
    {
        mText = mEnd = mAt = nullptr;
        mOwned = {};
        if (mTextRead)
            mTextRead();
    }

    // The text to read from now on is this one, held by the reader.
    void Own(std::string text)
    {
        mOwned = std::move(text);
        mText = mAt = mOwned.data();
        mEnd = mOwned.data() + mOwned.size();
    }

    // The next line without its end, or false at the end of the text.
    bool NextLine(const char*& begin, const char*& end)
    {
        if (mAt >= mEnd)
            return false;
        begin = mAt;
        const void* newline = std::memchr(mAt, '\n', static_cast<size_t>(mEnd - mAt));
        end = newline ? static_cast<const char*>(newline) : mEnd;
        mAt = newline ? end + 1 : mEnd;
        ++mLine;
        return true;
    }

    void ReadHeader()
    {
        const char* begin = nullptr;
        const char* end = nullptr;
        std::string header;
        for (;;) {
            if (!NextLine(begin, end))
                throw RecordingError(std::max(mLine, 1),
                                     "the file is empty; a header row of channel titles is expected");
            if (static_cast<size_t>(end - begin) > Csv::kMaxLineLength)
                throw RecordingError(mLine, "the line is too long: over " +
                                                std::to_string(Csv::kMaxLineLength) +
                                                " bytes without a line end (LF, CR LF or CR)");
            header = Csv::Trim(std::string(begin, end));
            // Excel's first line naming the separator.
            if (mLine == 1 && header.size() == 5 && header.compare(0, 4, "sep=") == 0) {
                mGivenSeparator = header[4];
                continue;
            }
            // Blank lines and '#' notes above the header say nothing about the columns.
            if (!header.empty() && header[0] != '#')
                break;
        }
        mHeaderLine = mLine;
        mLayout.separator = mGivenSeparator ? mGivenSeparator : DetectSeparator(header);
        mLayout.decimalComma = mLayout.separator != ',';
        std::vector<std::string> fields = Csv::SplitFields(header, mLayout.separator, mLine);
        // A separator at the end of the line ends the last column; it opens none.
        if (fields.size() > 1 && fields.back().empty())
            fields.pop_back();
        const bool utf8 = IsUtf8(header);
        // What the header was read as: for a message about a file that cannot be read.
        std::string found = "the header, split at each " + SeparatorName(mLayout.separator) + ", has " +
                            std::to_string(fields.size()) + (fields.size() == 1 ? " title: " : " titles: ");
        for (size_t i = 0; i < fields.size() && i < 6; ++i) {
            std::string shown = fields[i].size() > 40 ? fields[i].substr(0, 40) + "..." : fields[i];
            found += (i ? ", \"" : "\"") + shown + "\"";
        }
        if (fields.size() > 6)
            found += ", ...";
        std::vector<size_t> otherTimes; // time columns after the first
        for (size_t i = 0; i < fields.size(); ++i) {
            std::wstring title;
            UnitText unit;
            SplitHeaderTitle(Widen(fields[i], utf8), title, unit);
            if (title.empty())
                throw RecordingError(mLine, "column " + std::to_string(i + 1) + " has no title");
            const bool timeTitle = IsTimeTitle(title);
            const double seconds = timeTitle ? SecondsPerTimeUnit(unit.GetText()) : 0.0;
            if (i == 0 && timeTitle) {
                if (!(seconds > 0.0))
                    throw RecordingError(mLine, "the time column must be in s, ms, us or ns: \"" + fields[i] +
                                                    "\" is not; write \"Time (s)\", \"Time (ms)\" or \"Time "
                                                    "(us)\"");
                mLayout.timeScale = seconds;
                mLayout.hasTime = true;
                continue;
            }
            // A time column elsewhere holds no samples: analysed as a channel it would find
            // "peaks" in the times.
            if (timeTitle && seconds > 0.0) {
                otherTimes.push_back(i);
                continue;
            }
            mRecording.channels.push_back({title, unit});
            mLayout.channelColumn.push_back(i);
            mChannelTitles.push_back(fields[i]);
        }
        std::string otherTimesText;
        for (size_t i : otherTimes)
            otherTimesText += (otherTimesText.empty() ? "column " : ", column ") + std::to_string(i + 1) +
                              " \"" + fields[i] + "\"";
        if (mRecording.channels.empty())
            throw RecordingError(
                mLine, "the header names no channel" +
                           (otherTimes.empty() ? std::string() : " (" + otherTimesText + " are times)"));
        if (mRecording.channels.size() > kMaxChannels)
            throw RecordingError(mLine, "too many channels");
        if (!mLayout.hasTime && mOptions.secondsPerTick <= 0.0) {
            std::string hint;
            if (fields.size() == 1 && header.find(' ') != std::string::npos)
                hint = "; columns separated by spaces are not read: separate them by commas, tabs or "
                       "semicolons";
            if (!otherTimes.empty())
                hint = "; " + otherTimesText + " holds times, but only a first column is read as the times";
            throw RecordingError(mLine,
                                 "there is no \"Time (s)\" column: " + found + hint +
                                     ". A first column \"Time (s)\" or \"Time (ms)\" is expected (also "
                                     "\"Time [s]\", Zeit, Temps, Tiempo), separated by commas, tabs or "
                                     "semicolons (or as Excel's first line sep= names), or give the "
                                     "sampling rate with --rate HZ");
        }
        for (size_t i : otherTimes)
            Warn("column " + std::to_string(i + 1) + " \"" + fields[i] +
                 "\" holds times too: it is not read as a " +
                 (mLayout.hasTime ? "channel (the times are column 1's)"
                                  : "channel (a time column is read only as the first)") +
                 "; channel 1 is column " + std::to_string(mLayout.channelColumn[0] + 1) + " \"" +
                 mChannelTitles[0] + "\"");
        mLayout.columns = fields.size();
        for (const ChannelInfo& channel : mRecording.channels) {
            const int exponent = channel.unit.GetExponent();
            // As UnitText::ToSI: dividing by an exact power of ten reads "-65" mV as the very
            // double that "-0.065" V reads as.
            double power = 1.0;
            for (int i = 0; i < std::abs(exponent); ++i)
                power *= 10.0;
            mLayout.scales.push_back({power, exponent < 0});
        }
    }

    // Threads to read with: as many as asked, else as many as the machine has (up to eight)
    // for a long text, one for a short one.
    size_t ThreadCount() const
    {
        const size_t size = static_cast<size_t>(mEnd - mAt);
        if (mOptions.threads != 0)
            return mOptions.threads;
        return std::clamp<size_t>(std::min<size_t>(std::thread::hardware_concurrency(), kMostThreads), 1,
                                  std::max<size_t>(size / kLeastStretchBytes, 1));
    }

    // Stretches of whole lines: several per thread, so that a thread that gets little time on a
    // busy machine holds up no more than a small piece.
    std::vector<std::pair<const char*, const char*>> Stretches(size_t threads) const
    {
        const size_t size = static_cast<size_t>(mEnd - mAt);
        const size_t pieces =
            threads <= 1 ? 1
                         : std::clamp<size_t>(size / kLeastPieceBytes, threads, threads * kPiecesPerThread);
        std::vector<std::pair<const char*, const char*>> stretches;
        const char* begin = mAt;
        for (size_t k = 1; k <= pieces && begin < mEnd; ++k) {
            const char* end = k == pieces ? mEnd : std::max(begin, mAt + size / pieces * k);
            if (end < mEnd) {
                const void* newline = std::memchr(end, '\n', static_cast<size_t>(mEnd - end));
                end = newline ? static_cast<const char*>(newline) + 1 : mEnd;
            }
            stretches.push_back({begin, end});
            begin = end;
        }
        return stretches;
    }

    void ReadRows()
    {
        const size_t threadCount = ThreadCount();
        const auto stretches = Stretches(threadCount);
        std::vector<std::unique_ptr<Csv::RowReader>> readers;
        for (const auto& [begin, end] : stretches)
            readers.push_back(std::make_unique<Csv::RowReader>(mLayout, begin, end));
        const double total = static_cast<double>(mEnd - mText);
        const size_t before = static_cast<size_t>(mAt - mText);
        int shown = -1;
        auto show = [&](size_t read) {
            const int percent = static_cast<int>(static_cast<double>(before + read) * 100.0 / total);
            if (mOptions.onProgress && percent > shown && percent < 100)
                mOptions.onProgress(shown = percent);
        };
        std::vector<std::exception_ptr> failures(readers.size());
        if (readers.size() == 1) {
            try {
                readers[0]->Read(show);
            } catch (...) {
                failures[0] = std::current_exception();
            }
        } else {
            // Every thread, this one too, takes the next stretch nobody has taken until none is
            // left: with the others starved of time on a busy machine, this thread reads
            // nearly all of it, never slower than reading alone. Progress is told from this
            // thread only, as the host's displays belong to it.
            std::vector<std::atomic<size_t>> read(readers.size());
            std::atomic<size_t> next{0};
            auto readStretch = [&](size_t k) {
                try {
                    readers[k]->Read([&](size_t bytes) { read[k].store(bytes, std::memory_order_relaxed); });
                } catch (...) {
                    failures[k] = std::current_exception();
                }
            };
            auto work = [&] {
                for (size_t k; (k = next.fetch_add(1)) < readers.size();)
                    readStretch(k);
            };
            std::vector<std::thread> threads;
            try {
                for (size_t t = 1; t < threadCount; ++t)
                    threads.emplace_back(work);
            } catch (const std::system_error&) {
                // No more threads to be had: those there are share the stretches.
                OWL::LogCaught("Starting another reader thread");
            }
            auto sum = [&] {
                size_t bytes = 0;
                for (const auto& r : read)
                    bytes += r.load(std::memory_order_relaxed);
                return bytes;
            };
            for (size_t k; (k = next.fetch_add(1)) < readers.size();) {
                readStretch(k);
                show(sum());
            }
            for (std::thread& thread : threads)
                thread.join();
        }
        // The first fault in the file is the one told, at its line in the file.
        int linesBefore = mLine;
        for (size_t k = 0; k < readers.size(); ++k) {
            if (failures[k]) {
                try {
                    std::rethrow_exception(failures[k]);
                } catch (const RecordingError& e) {
                    throw RecordingError(e.Line() + linesBefore, e.Detail());
                }
            }
            linesBefore += readers[k]->Lines();
        }
        LetTextGo();
        Join(readers);
        if (mRows == 0)
            throw RecordingError(mHeaderLine, "there are no data rows");
        if (mOptions.onProgress)
            mOptions.onProgress(100);
    }

    // The stretches' rows as one.
    void Join(std::vector<std::unique_ptr<Csv::RowReader>>& readers)
    {
        int linesBefore = mLine;
        bool linesKnown = true;
        for (auto& reader : readers) {
            if (reader->Rows() > 0)
                mLastRowLine = linesBefore + reader->LastRowLine();
            // Each stretch's row lines in the file's rows and lines.
            if (reader->Rows() > 0 && reader->LineOffsets().empty())
                linesKnown = false;
            for (const Csv::LineOffset& at : reader->LineOffsets()) {
                const int64_t offset = at.offset + linesBefore - static_cast<int64_t>(mRows);
                if (mLineOffsets.empty() || mLineOffsets.back().offset != offset)
                    mLineOffsets.push_back({at.row + mRows, offset});
            }
            linesBefore += reader->Lines();
            mRows += reader->Rows();
        }
        if (!linesKnown)
            mLineOffsets = {};
        if (mRows > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            throw RecordingError(mLastRowLine, "the record is too long");
        if (readers.size() == 1) {
            mSamples = std::move(readers[0]->Samples());
            mTimes = std::move(readers[0]->Times());
            mSteps = readers[0]->Steps();
            mLastDigits = readers[0]->LastDigits();
            return;
        }
        mSamples.resize(mLayout.scales.size());
        for (auto& samples : mSamples)
            samples.reserve(mRows);
        if (mLayout.hasTime)
            mTimes.reserve(mRows);
        mLastDigits.assign(Csv::kCoarsestDigit - Csv::kFinestDigit + 1, 0);
        for (auto& reader : readers) {
            std::vector<double>& times = reader->Times();
            // The step from one stretch into the next.
            if (!times.empty() && !mTimes.empty() && times.front() > mTimes.back())
                mSteps.Count(static_cast<float>(times.front() - mTimes.back()));
            mTimes.insert(mTimes.end(), times.begin(), times.end());
            times = {};
            for (size_t c = 0; c < mSamples.size(); ++c) {
                mSamples[c].insert(mSamples[c].end(), reader->Samples()[c].begin(),
                                   reader->Samples()[c].end());
                reader->Samples()[c] = {};
            }
            mSteps.Add(reader->Steps());
            for (size_t d = 0; d < mLastDigits.size(); ++d)
                mLastDigits[d] += reader->LastDigits()[d];
        }
    }

    struct Segment
    {
        size_t first = 0;
        size_t count = 0;
    };

    // A channel without a single number: told, as an analysis of it finds nothing.
    void NoteEmptyChannels() const
    {
        for (size_t c = 0; c < mSamples.size(); ++c) {
            const std::vector<float>& samples = mSamples[c];
            if (std::none_of(samples.begin(), samples.end(), [](float v) { return std::isfinite(v); }))
                Warn("channel " + std::to_string(c + 1) + " \"" + mChannelTitles[c] + "\" (column " +
                     std::to_string(mLayout.channelColumn[c] + 1) +
                     ") holds no numbers: every one of its cells is empty or NaN");
        }
    }

    // The file's line of a row (from 0), or 0 where the lines were not kept.
    int64_t LineOf(size_t row) const
    {
        const auto after = std::upper_bound(mLineOffsets.begin(), mLineOffsets.end(), row,
                                            [](size_t r, const Csv::LineOffset& at) { return r < at.row; });
        if (after == mLineOffsets.begin())
            return 0;
        return static_cast<int64_t>(row) + std::prev(after)->offset;
    }

    // "line 92003", or the row's number where its line is not known.
    std::string WhereIs(size_t row) const
    {
        const int64_t line = LineOf(row);
        return line > 0 ? "line " + std::to_string(line) : "data row " + std::to_string(row + 1);
    }

    Recording MakeRecords()
    {
        NoteEmptyChannels();
        if (!mLayout.hasTime) {
            Record& record = mRecording.AddRecord(mOptions.secondsPerTick, 0.0);
            record.samples = std::move(mSamples);
            return std::move(mRecording);
        }
        const std::vector<Segment> segments = Segments();
        const double interval = Interval(segments);
        NoteStrays(segments, interval);
        for (size_t k = 0; k < segments.size(); ++k) {
            const Segment& s = segments[k];
            const double start = StartTime(s, interval);
            if (k == 0 && std::fabs(start) > interval / 2.0)
                Warn("the time column starts at " + SecondsText(start, interval) +
                     "; TStart counts from the start of each record, and --record-column adds each row's "
                     "record and the record's start time in the file (RecordStart)");
            Record& record = mRecording.AddRecord(interval, start);
            for (size_t c = 0; c < mSamples.size(); ++c) {
                if (segments.size() == 1)
                    record.samples[c] = std::move(mSamples[c]);
                else
                    record.samples[c].assign(mSamples[c].begin() + static_cast<std::ptrdiff_t>(s.first),
                                             mSamples[c].begin() +
                                                 static_cast<std::ptrdiff_t>(s.first + s.count));
            }
        }
        return std::move(mRecording);
    }

    // The step that most times are written with: their rounding. (A writer that drops
    // trailing zeros writes round times with fewer digits, which are exact all the same.)
    double Resolution() const
    {
        const auto most = std::max_element(mLastDigits.begin(), mLastDigits.end());
        return std::pow(10.0, static_cast<int>(most - mLastDigits.begin()) + Csv::kFinestDigit) *
               mLayout.timeScale;
    }

    // How finely the times can tell one instant from the next: their decimal rounding, or, for
    // times that are 32-bit floats written out (every one the float nearest to it), the float's
    // step at the largest time.
    double Quantum() const
    {
        double quantum = Resolution();
        if (mTimes.empty())
            return quantum;
        double largest = 0.0;
        bool floats = true;
        const size_t every = std::max<size_t>(1, mTimes.size() / 4096);
        for (size_t i = 0; i < mTimes.size(); i += every) {
            const double t = mTimes[i];
            largest = std::max(largest, std::fabs(t));
            if (floats && std::fabs(t - static_cast<double>(static_cast<float>(t))) > std::fabs(t) * 1e-8)
                floats = false;
        }
        largest = std::max(largest, std::fabs(mTimes.back()));
        if (floats && largest > 0.0) {
            const float f = static_cast<float>(largest);
            quantum = std::max(quantum, static_cast<double>(std::nextafter(f, HUGE_VALF) - f));
        }
        return quantum;
    }

    // The median of the steps forward (the upper one of an even count); 0 without any.
    double MedianStep()
    {
        if (!mSteps.TooMany())
            return mSteps.Median();
        std::vector<float> positive;
        positive.reserve(mTimes.size());
        for (size_t i = 1; i < mTimes.size(); ++i)
            if (mTimes[i] > mTimes[i - 1])
                positive.push_back(static_cast<float>(mTimes[i] - mTimes[i - 1]));
        if (positive.empty())
            return 0.0;
        auto middle = positive.begin() + static_cast<std::ptrdiff_t>(positive.size() / 2);
        std::nth_element(positive.begin(), middle, positive.end());
        return *middle;
    }

    // Rows split where the time goes back or steps forward by more than jump.
    std::vector<Segment> Split(double jump) const
    {
        std::vector<Segment> segments{{0, 1}};
        for (size_t i = 1; i < mTimes.size(); ++i) {
            const double step = mTimes[i] - mTimes[i - 1];
            if (step < 0.0 || step > jump)
                segments.push_back({i, 1});
            else
                ++segments.back().count;
        }
        return segments;
    }

    // The interval of evenly spaced records: their spans over their steps. Rounded or jittered
    // times leave it unbiased, as their errors do not add up along a record.
    double SpanInterval(const std::vector<Segment>& segments) const
    {
        double span = 0.0;
        size_t steps = 0;
        for (const Segment& s : segments) {
            if (s.count < 2)
                continue;
            span += mTimes[s.first + s.count - 1] - mTimes[s.first];
            steps += s.count - 1;
        }
        return steps > 0 ? span / static_cast<double>(steps) : 0.0;
    }

    // Records: a time that goes back, or jumps forward by more than an interval and a half (or
    // than the times' own rounding allows), starts one. The median step only finds the first
    // breaks; the interval of what lies between them sets the final ones.
    std::vector<Segment> Segments()
    {
        mMedianStep = MedianStep();
        mQuantum = Quantum();
        const double rough =
            SpanInterval(Split(kRecordJump * std::max(mMedianStep, mOptions.secondsPerTick)));
        const double interval = mOptions.secondsPerTick > 0.0 ? mOptions.secondsPerTick : rough;
        if (!(interval > 0.0))
            return Split(kRecordJump * mMedianStep);
        mJump = interval + std::max(0.5 * interval, 1.5 * mQuantum);
        std::vector<Segment> segments = Split(mJump);
        NoteBreaks(segments, interval);
        return segments;
    }

    // A note for every break that is no record starting again at (or before) the start of the
    // one before: a gap in the times, or rows out of order. The first few are told one by one.
    void NoteBreaks(const std::vector<Segment>& segments, double interval) const
    {
        constexpr size_t kToldOneByOne = 3;
        size_t told = 0, gaps = 0, back = 0;
        for (size_t k = 1; k < segments.size(); ++k) {
            const double before = mTimes[segments[k].first - 1];
            const double now = mTimes[segments[k].first];
            const bool restart = now <= mTimes[segments[k - 1].first];
            if (restart && segments[k - 1].count > 1)
                continue;
            const bool gap = now > before;
            (gap ? gaps : back)++;
            if (told++ < kToldOneByOne) {
                const auto [beforeText, nowText] = TimesApart(before, now, interval);
                Warn((gap ? "the time jumps forward from " : "the time goes back from ") + beforeText +
                     " to " + nowText + " (" + WhereIs(segments[k].first) +
                     (gap ? ", a gap" : ", rows out of order") +
                     "): a new record starts there, at the file's time, and TStart counts from 0 again "
                     "there; --record-column adds each row's record and where it starts in the file "
                     "(RecordStart + TStart is the file's time)");
            }
        }
        if (told > kToldOneByOne)
            Warn(std::to_string(told) + " such breaks in all (" + std::to_string(gaps) + " gaps, " +
                 std::to_string(back) + " steps back); the file has " + std::to_string(segments.size()) +
                 " records, and TStart counts from the start of each");
    }

    // The interval: the given one, else the span of the records over their steps.
    double Interval(const std::vector<Segment>& segments)
    {
        const double fromTimes = SpanInterval(segments);
        if (!(fromTimes > 0.0) && mOptions.secondsPerTick <= 0.0) {
            if (mTimes.size() == 1)
                throw RecordingError(mLastRowLine, "a record of one row gives no sampling interval");
            throw RecordingError(mLastRowLine,
                                 "the time column gives no sampling interval: it never increases");
        }
        if (mOptions.secondsPerTick > 0.0) {
            if (fromTimes > 0.0 && std::fabs(fromTimes - mOptions.secondsPerTick) > kEvenShare * fromTimes)
                Warn("the time column's interval is " + SecondsText(fromTimes) + "; the given " +
                     SecondsText(mOptions.secondsPerTick) + " is used");
            return mOptions.secondsPerTick;
        }
        return fromTimes;
    }

    // Steps within records that stray from the interval by more than the times' rounding and
    // a small share of it: told, as the samples are taken as evenly spaced.
    void NoteStrays(const std::vector<Segment>& segments, double interval) const
    {
        const double band = mQuantum + kEvenShare * interval;
        size_t all = 0, stray = 0;
        double firstAt = 0.0, first = 0.0;
        for (const Segment& s : segments)
            for (size_t i = s.first + 1; i < s.first + s.count; ++i) {
                const double step = mTimes[i] - mTimes[i - 1];
                ++all;
                if (std::fabs(step - interval) > band && stray++ == 0) {
                    firstAt = mTimes[i - 1];
                    first = step;
                }
            }
        if (stray > 0)
            Warn("the time steps are uneven: " + std::to_string(stray) + " of " + std::to_string(all) +
                 " steps stray from the interval of " + SecondsText(interval) +
                 " by more than the times' rounding (the first at " + SecondsText(firstAt, interval) +
                 ", a step of " + SecondsText(first) +
                 "); the samples are taken as evenly spaced at that interval");
    }

    // Where a record starts: the start that fits all of its times best (a line of the interval's
    // slope through them), which rounded, float or jittered times leave unbiased; its first time
    // when that lies within the times' rounding of it.
    double StartTime(const Segment& s, double interval) const
    {
        const double first = mTimes[s.first];
        if (s.count < 2)
            return first;
        double offsets = 0.0;
        for (size_t i = s.first; i < s.first + s.count; ++i)
            offsets += mTimes[i] - first - interval * static_cast<double>(i - s.first);
        const double fitted = first + offsets / static_cast<double>(s.count);
        const double rounding = Resolution();
        if (rounding <= interval * (1.0 + kEvenShare) && mQuantum <= rounding * (1.0 + kEvenShare) &&
            std::fabs(fitted - first) <= rounding / 2.0)
            return first;
        const double reach = std::max(mQuantum, interval) / 2.0 + kEvenShare * interval;
        return std::clamp(fitted, first - reach, first + reach);
    }

    void Warn(const std::string& text) const
    {
        if (mOptions.onWarning)
            mOptions.onWarning(text);
    }

    std::string mOwned; // the text as read, when it had to be converted (UTF-16, CR line ends)
    const char* mText;
    const char* mEnd;
    const char* mAt;
    char mGivenSeparator = 0; // by a first line "sep=X"
    const CsvOptions& mOptions;
    std::function<void()> mTextRead;
    int mLine = 0;
    int mHeaderLine = 0;
    int mLastRowLine = 0;
    size_t mRows = 0;
    Csv::Layout mLayout;
    Recording mRecording;
    std::vector<std::vector<float>> mSamples; // [channel][row]
    std::vector<double> mTimes;               // seconds, by row
    Csv::StepCounts mSteps;
    std::vector<size_t> mLastDigits;
    std::vector<Csv::LineOffset> mLineOffsets; // the rows' lines in the file
    std::vector<std::string> mChannelTitles;   // as the header writes them
    double mMedianStep = 0.0;
    double mQuantum = 0.0; // how finely the times are written (Quantum)
    double mJump = 0.0;    // a step beyond it starts a record
};

} // namespace

RecordingError::RecordingError(int line, const std::string& message)
    : std::runtime_error(LinePrefix(line) + message), mLine(line), mDetail(message)
{
}

Recording ReadCsvText(const char* text, size_t size, const CsvOptions& options)
{
    static const char kNothing = '\0';
    return CsvReader(text ? text : &kNothing, text ? size : 0, options).Read();
}

Recording ReadCsvRecording(std::istream& in, const CsvOptions& options)
{
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadCsvText(text.data(), text.size(), options);
}

Recording LoadCsvRecording(const std::wstring& path, const CsvOptions& options)
{
    const OWL::TFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size = {};
    if (!file || !GetFileSizeEx(file.Get(), &size)) {
        const DWORD error = GetLastError();
        const char* why = error == ERROR_FILE_NOT_FOUND   ? ": there is no such file"
                          : error == ERROR_PATH_NOT_FOUND ? ": its folder does not exist"
                          : error == ERROR_ACCESS_DENIED  ? ": reading it is not allowed, or it is a folder"
                          : error == ERROR_SHARING_VIOLATION ? ": another program holds it open"
                                                             : "";
        throw RecordingError(0, std::string("the file cannot be opened") + why);
    }
    if (size.QuadPart == 0)
        return ReadCsvText(nullptr, 0, options);
    if (static_cast<unsigned long long>(size.QuadPart) > std::numeric_limits<size_t>::max())
        throw RecordingError(0, "the file is too large");
    const OWL::TKernelHandle mapping(CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    TFileView view(mapping ? MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0) : nullptr);
    if (!view)
        throw RecordingError(0, "the file cannot be read");
    // Unmapped once the rows are read, before they are joined into records: the text and the
    // rows are then never held at once with the records.
    return CsvReader(static_cast<const char*>(view.Get()), static_cast<size_t>(size.QuadPart), options,
                     [&view] { view.Reset(); })
        .Read();
}

} // namespace Host
