// The rows of CSV text below its header, read into times and samples: the layout that the
// header gives them, and a reader for one stretch of whole lines, which any thread may run.
#pragma once

#include "host/data/CsvRecording.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Host::Csv {

// Longer lines are not read.
inline constexpr size_t kMaxLineLength = 1 << 20;
// Rows read between two looks at the progress.
inline constexpr size_t kProgressRows = 1024;
// Steps of more values than this are sorted for their median rather than counted.
inline constexpr size_t kMostStepValues = 64;
// The powers of ten of the last digits of times that are told apart.
inline constexpr int kFinestDigit = -40;
inline constexpr int kCoarsestDigit = 23;

// A column's values to SI values: divided by, or multiplied with, an exact power of ten.
struct Scale
{
    double power;
    bool divide;
};

// What the header says of the rows.
struct Layout
{
    char separator = ',';
    bool decimalComma = false;
    bool hasTime = false;
    double timeScale = 1.0; // seconds per unit of the time column
    size_t columns = 0;
    std::vector<Scale> scales;         // by channel: values to SI values
    std::vector<size_t> channelColumn; // by channel: its column (a second time column is none)
};

// Where rows lie in the text: from row on, a row's line is the row plus offset. Blank lines
// between rows move the offset on; a text without them has one.
struct LineOffset
{
    size_t row;
    int64_t offset;
};
// Offsets kept per stretch, at most: past them rows are told by their number alone.
inline constexpr size_t kMostLineOffsets = size_t(1) << 20;

// Steps forward, counted by value: the steps of a regular clock take few values. Steps of
// more values are sorted for their median instead.
class StepCounts
{
public:
    void Count(float step, size_t times = 1)
    {
        if (mMany)
            return;
        if (mLast < mCounts.size() && mCounts[mLast].first == step) {
            mCounts[mLast].second += times;
            return;
        }
        mLast = 0;
        while (mLast < mCounts.size() && mCounts[mLast].first != step)
            ++mLast;
        if (mLast == mCounts.size()) {
            if (mCounts.size() == kMostStepValues) {
                mMany = true;
                return;
            }
            mCounts.push_back({step, 0});
        }
        mCounts[mLast].second += times;
    }
    void Add(const StepCounts& other)
    {
        mMany = mMany || other.mMany;
        for (const auto& [step, count] : other.mCounts)
            Count(step, count);
    }
    bool TooMany() const { return mMany; }
    // The median (the upper one of an even count); 0 without steps.
    double Median()
    {
        size_t total = 0;
        for (const auto& counted : mCounts)
            total += counted.second;
        std::sort(mCounts.begin(), mCounts.end());
        size_t below = 0;
        for (const auto& [step, count] : mCounts) {
            below += count;
            if (below > total / 2)
                return step;
        }
        return 0.0;
    }

private:
    std::vector<std::pair<float, size_t>> mCounts;
    size_t mLast = 0; // the entry counted last
    bool mMany = false;
};

// The rows of one stretch of the text (whole lines), read into their times and samples. Any
// thread may read a stretch; its line numbers count from the stretch's first line (1).
class RowReader
{
public:
    RowReader(const Layout& layout, const char* begin, const char* end);

    // onRows is told the bytes read so far every so many rows.
    void Read(const std::function<void(size_t)>& onRows);

    int Lines() const { return mLine; }
    int LastRowLine() const { return mLastRowLine; }
    size_t Rows() const { return mRows; }
    std::vector<double>& Times() { return mTimes; }
    std::vector<std::vector<float>>& Samples() { return mSamples; }
    StepCounts& Steps() { return mSteps; }
    // How many times have their last digit at each power of ten, from 10^kFinestDigit on.
    const std::vector<size_t>& LastDigits() const { return mLastDigits; }
    // The lines of the rows, counted from the stretch's first line (1); empty when there were
    // too many blank lines between rows to keep.
    const std::vector<LineOffset>& LineOffsets() const { return mLineOffsets; }

private:
    bool IsBlank(char c) const { return c == ' ' || c == '\r' || (c == '\t' && mLayout.separator != '\t'); }

    std::string LineText(const char* begin, const char* end) const;

    void Reserve();

    // The common row, numbers and separators only (a separator at the end allowed), read into
    // mRow; the start of the next line, or null for any other row.
    const char* ReadPlainRow(const char* p);

    // Any other row, its cells found by the separator; false when it holds a quoted field
    // (read by ReadQuotedRow).
    bool ReadRowInPlace(const char* begin, const char* end);

    void ReadQuotedRow(const char* begin, const char* end);

    RecordingError CountError(const char* begin, const char* end) const;

    RecordingError NotANumber(size_t column, const char* b, const char* e) const;

    // The cell b..e (trimmed) of the column into mRow.
    void ReadCell(size_t column, const char* b, const char* e);

    // mRow's values into the time and sample arrays.
    void CommitRow();
    // The line of the row just committed, where it moves the offset on.
    void NoteLine();

    const Layout& mLayout;
    const char* mBegin;
    const char* mEnd;
    const char* mAt;
    int mLine = 0;
    int mLastRowLine = 0;
    size_t mRows = 0;
    std::vector<std::vector<float>> mSamples; // [channel][row]
    std::vector<double> mTimes;               // seconds, by row
    std::vector<double> mRow;                 // the row being read, by column
    int mRowDigit = 0;                        // the power of ten of its time's last digit
    StepCounts mSteps;
    std::vector<size_t> mLastDigits = std::vector<size_t>(kCoarsestDigit - kFinestDigit + 1);
    std::vector<LineOffset> mLineOffsets;
    bool mLinesLost = false; // more offsets than are kept
};

} // namespace Host::Csv
