#include "host/data/CsvRecording.h"

#include "host/data/CsvCells.h"
#include "host/data/CsvRows.h"
#include "platform/owl/UniqueHandle.h"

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
// A time that jumps by more than this many median steps starts a record.
constexpr double kRecordJump = 3.0;
// A step is even when it strays from the interval by no more than the times' rounding and
// this share of the interval.
constexpr double kEvenShare = 0.01;

// Threads that read a long file's rows, and the least text each is given.
constexpr size_t kMostThreads = 8;
constexpr size_t kLeastStretchBytes = size_t(16) << 20;

using TFileView = OWL::TUniqueHandle<LPCVOID, &::UnmapViewOfFile>;

std::string LinePrefix(int line)
{
    return line > 0 ? "line " + std::to_string(line) + ": " : std::string();
}

char DetectSeparator(const std::string& header)
{
    for (char c : {'\t', ';', ','})
        if (header.find(c) != std::string::npos)
            return c;
    return ',';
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

bool IsTimeTitle(const std::wstring& title)
{
    return _wcsicmp(title.c_str(), L"time") == 0 || _wcsicmp(title.c_str(), L"t") == 0;
}

std::string SecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g s", seconds);
    return text;
}

class CsvReader
{
public:
    CsvReader(const char* text, size_t size, const CsvOptions& options)
        : mText(text), mEnd(text + size), mAt(text), mOptions(options)
    {
    }

    Recording Read()
    {
        if (mOptions.secondsPerTick < 0.0 || !std::isfinite(mOptions.secondsPerTick))
            throw RecordingError(0, "the sampling interval must be a positive number of seconds");
        if (mEnd - mAt >= 3 && std::memcmp(mAt, "\xEF\xBB\xBF", 3) == 0)
            mAt += 3;
        ReadHeader();
        ReadRows();
        return MakeRecords();
    }

private:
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
                throw RecordingError(mLine, "the line is too long");
            header = Csv::Trim(std::string(begin, end));
            // Blank lines and '#' notes above the header say nothing about the columns.
            if (!header.empty() && header[0] != '#')
                break;
        }
        mHeaderLine = mLine;
        mLayout.separator = DetectSeparator(header);
        mLayout.decimalComma = mLayout.separator != ',';
        std::vector<std::string> fields = Csv::SplitFields(header, mLayout.separator, mLine);
        // A separator at the end of the line ends the last column; it opens none.
        if (fields.size() > 1 && fields.back().empty())
            fields.pop_back();
        const bool utf8 = IsUtf8(header);
        for (size_t i = 0; i < fields.size(); ++i) {
            std::wstring title;
            UnitText unit;
            SplitHeaderTitle(Widen(fields[i], utf8), title, unit);
            if (title.empty())
                throw RecordingError(mLine, "column " + std::to_string(i + 1) + " has no title");
            if (i == 0 && IsTimeTitle(title)) {
                const std::wstring u = unit.GetText();
                if (u.empty() || u == L"s")
                    mLayout.timeScale = 1.0;
                else if (u == L"ms")
                    mLayout.timeScale = 1e-3;
                else
                    throw RecordingError(mLine, "the time column must be in s or ms");
                mLayout.hasTime = true;
                continue;
            }
            mRecording.channels.push_back({title, unit});
        }
        if (mRecording.channels.empty())
            throw RecordingError(mLine, "the header names no channel");
        if (mRecording.channels.size() > kMaxChannels)
            throw RecordingError(mLine, "too many channels");
        if (!mLayout.hasTime && mOptions.secondsPerTick <= 0.0)
            throw RecordingError(mLine,
                                 "there is no \"Time (s)\" column; the sampling interval must be given");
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

    // Stretches of whole lines, one per thread.
    std::vector<std::pair<const char*, const char*>> Stretches() const
    {
        const size_t size = static_cast<size_t>(mEnd - mAt);
        size_t threads = mOptions.threads;
        if (threads == 0)
            threads = std::clamp<size_t>(std::min<size_t>(std::thread::hardware_concurrency(), kMostThreads),
                                         1, std::max<size_t>(size / kLeastStretchBytes, 1));
        std::vector<std::pair<const char*, const char*>> stretches;
        const char* begin = mAt;
        for (size_t k = 1; k <= threads && begin < mEnd; ++k) {
            const char* end = k == threads ? mEnd : std::max(begin, mAt + size / threads * k);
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
        const auto stretches = Stretches();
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
            // The other threads only read; progress is told from this one, as the host's
            // displays belong to it.
            std::vector<std::atomic<size_t>> read(readers.size());
            std::atomic<size_t> running{readers.size()};
            std::mutex mutex;
            std::condition_variable ended;
            auto readStretch = [&](size_t k) {
                try {
                    readers[k]->Read([&](size_t bytes) { read[k].store(bytes, std::memory_order_relaxed); });
                } catch (...) {
                    failures[k] = std::current_exception();
                }
                std::lock_guard<std::mutex> lock(mutex);
                --running;
                ended.notify_one();
            };
            std::vector<std::thread> threads;
            try {
                for (size_t k = 0; k < readers.size(); ++k)
                    threads.emplace_back(readStretch, k);
            } catch (const std::system_error&) {
                // No more threads to be had: this one reads the stretches left.
                for (size_t k = threads.size(); k < readers.size(); ++k)
                    readStretch(k);
            }
            {
                std::unique_lock<std::mutex> lock(mutex);
                while (running > 0) {
                    ended.wait_for(lock, std::chrono::milliseconds(20));
                    size_t sum = 0;
                    for (const auto& bytes : read)
                        sum += bytes.load(std::memory_order_relaxed);
                    lock.unlock();
                    show(sum);
                    lock.lock();
                }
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
        for (auto& reader : readers) {
            if (reader->Rows() > 0)
                mLastRowLine = linesBefore + reader->LastRowLine();
            linesBefore += reader->Lines();
            mRows += reader->Rows();
        }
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

    Recording MakeRecords()
    {
        if (!mLayout.hasTime) {
            Record& record = mRecording.AddRecord(mOptions.secondsPerTick, 0.0);
            record.samples = std::move(mSamples);
            return std::move(mRecording);
        }
        Steps steps;
        const std::vector<Segment> segments = Segments(steps);
        const double interval = Interval(steps);
        for (const Segment& s : segments) {
            Record& record = mRecording.AddRecord(interval, StartTime(s, interval));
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

    // What the steps within records say: the sum and count of the ordinary ones (near the
    // median), and those that stray from it.
    struct Steps
    {
        double ordinarySum = 0.0;
        size_t ordinary = 0;
        size_t all = 0;
        size_t stray = 0;
        double firstStrayAt = 0.0;
        double firstStray = 0.0;
    };

    // Records: a time that goes back, or jumps by more than a few median steps, starts one.
    std::vector<Segment> Segments(Steps& steps)
    {
        mMedianStep = MedianStep();
        const double jump = kRecordJump * std::max(mMedianStep, mOptions.secondsPerTick);
        // Ordinary: as near the median as the times' rounding and a small share of it allow.
        const double band = Resolution() + kEvenShare * mMedianStep;
        std::vector<Segment> segments{{0, 1}};
        for (size_t i = 1; i < mTimes.size(); ++i) {
            const double step = mTimes[i] - mTimes[i - 1];
            if (step < 0.0 || step > jump) {
                segments.push_back({i, 1});
                continue;
            }
            ++segments.back().count;
            ++steps.all;
            if (std::fabs(step - mMedianStep) <= band) {
                steps.ordinarySum += step;
                ++steps.ordinary;
            } else if (steps.stray++ == 0) {
                steps.firstStrayAt = mTimes[i - 1];
                steps.firstStray = step;
            }
        }
        return segments;
    }

    // The mean of the ordinary steps: rounded times leave it unbiased, as their rounding
    // errors cancel over a record, and a missing row or two hardly moves it.
    double Interval(const Steps& steps)
    {
        const double fromTimes =
            steps.ordinary > 0 ? steps.ordinarySum / static_cast<double>(steps.ordinary) : 0.0;
        if (!(fromTimes > 0.0) && mOptions.secondsPerTick <= 0.0) {
            if (mTimes.size() == 1)
                throw RecordingError(mLastRowLine, "a record of one row gives no sampling interval");
            throw RecordingError(mLastRowLine,
                                 "the time column gives no sampling interval: it never increases");
        }
        if (steps.stray > 0)
            Warn("the time steps are uneven: " + std::to_string(steps.stray) + " of " +
                 std::to_string(steps.all) + " steps stray from the interval of " + SecondsText(fromTimes) +
                 " by more than the times' rounding (the first at " + SecondsText(steps.firstStrayAt) +
                 ", a step of " + SecondsText(steps.firstStray) +
                 "); the samples are taken as evenly spaced");
        if (mOptions.secondsPerTick > 0.0) {
            if (fromTimes > 0.0 && std::fabs(fromTimes - mOptions.secondsPerTick) > kEvenShare * fromTimes)
                Warn("the time column's interval is " + SecondsText(fromTimes) + "; the given " +
                     SecondsText(mOptions.secondsPerTick) + " is used");
            return mOptions.secondsPerTick;
        }
        return fromTimes;
    }

    // Where a record starts: its first time, unless the times are rounded more coarsely than
    // the interval; then the start that fits all of its times best.
    double StartTime(const Segment& s, double interval) const
    {
        const double first = mTimes[s.first];
        const double rounding = Resolution();
        if (s.count < 2 || rounding <= interval * (1.0 + kEvenShare))
            return first;
        double offsets = 0.0;
        for (size_t i = s.first; i < s.first + s.count; ++i)
            offsets += mTimes[i] - first;
        const double n = static_cast<double>(s.count);
        const double fitted = first + (offsets - interval * n * (n - 1.0) / 2.0) / n;
        return std::clamp(fitted, first - rounding / 2.0, first + rounding / 2.0);
    }

    void Warn(const std::string& text) const
    {
        if (mOptions.onWarning)
            mOptions.onWarning(text);
    }

    const char* mText;
    const char* mEnd;
    const char* mAt;
    const CsvOptions& mOptions;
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
    double mMedianStep = 0.0;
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
    if (!file || !GetFileSizeEx(file.Get(), &size))
        throw RecordingError(0, "the file cannot be opened");
    if (size.QuadPart == 0)
        return ReadCsvText(nullptr, 0, options);
    if (static_cast<unsigned long long>(size.QuadPart) > std::numeric_limits<size_t>::max())
        throw RecordingError(0, "the file is too large");
    const OWL::TKernelHandle mapping(CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    const TFileView view(mapping ? MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0) : nullptr);
    if (!view)
        throw RecordingError(0, "the file cannot be read");
    return ReadCsvText(static_cast<const char*>(view.Get()), static_cast<size_t>(size.QuadPart), options);
}

} // namespace Host
