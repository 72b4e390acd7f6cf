/*
 * Turns a range of CSV data rows into one float array per channel and, with a time column, an
 * array of times. Read drives it: each line goes first to a fast parser for bare numbers, then to
 * one that trims cells in place, and last to one that copies the line to handle quotes. Whichever
 * succeeds leaves the values by column in mRow, and CommitRow scales them and appends them by
 * channel. Malformed input ends the reading with a RecordingError that carries mLine, so mLine
 * must go up before a line is parsed.
 */
#include "host/data/CsvRows.h"

#include "host/data/CsvCells.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace Host::Csv {

namespace {

std::string ColumnPrefix(size_t column)
{
    return "column " + std::to_string(column + 1) + ": ";
}

} // namespace

RowReader::RowReader(const Layout& layout, const char* begin, const char* end)
    : mLayout(layout), mBegin(begin), mEnd(end), mAt(begin), mSamples(layout.scales.size()),
      mRow(layout.columns)
{
}

void RowReader::Read(const std::function<void(size_t)>& onRows)
{
    while (mAt < mEnd) {
        ++mLine;
        // On nullptr mRow may be partly overwritten, which does no harm: mAt has not moved, and
        // the slower parsers fill the row again from its first column.
        const char* next = ReadPlainRow(mAt);
        if (!next) {
            // Anything but bare numbers and separators: blank lines, blanks around cells,
            // empty cells, NaN, quotes, and whatever is malformed.
            const char* begin = mAt;
            const void* newline = std::memchr(mAt, '\n', static_cast<size_t>(mEnd - mAt));
            const char* end = newline ? static_cast<const char*>(newline) : mEnd;
            // Moved on before the blank-line test, since the continue below would otherwise meet
            // the same line forever. A last line without a newline ends at mEnd.
            mAt = newline ? end + 1 : mEnd;
            const char* b = begin;
            while (b < end && IsBlank(*b))
                ++b;
            if (b == end)
                continue;
            if (!ReadRowInPlace(begin, end))
                ReadQuotedRow(begin, end);
        } else {
            mAt = next;
        }
        if (mRows == static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            throw RecordingError(mLine, "the record is too long");
        CommitRow();
        // Must follow CommitRow, because it takes the row's index from the raised mRows.
        NoteLine();
        mLastRowLine = mLine;
        if (mRows == 256)
            Reserve();
        // The callback gets the bytes consumed so far, not a number of rows.
        if (mRows % kProgressRows == 0 && onRows)
            onRows(static_cast<size_t>(mAt - mBegin));
    }
}

std::string RowReader::LineText(const char* begin, const char* end) const
{
    if (static_cast<size_t>(end - begin) > kMaxLineLength)
        throw RecordingError(mLine, "the line is too long");
    return std::string(begin, end);
}

void RowReader::Reserve()
{
    // Room for the rows that the first ones' length promises, so that the arrays grow
    // without copies on long files.
    const double perRow = static_cast<double>(mAt - mBegin) / static_cast<double>(mRows);
    // If 256 rows took 5120 bytes, a row is 20 bytes, and a range of 1,000,000 bytes reserves
    // about 51,000 places: 50,000 rows, 2 % more and 16.
    const size_t expected = static_cast<size_t>(static_cast<double>(mEnd - mBegin) / perRow * 1.02) + 16;
    for (auto& samples : mSamples)
        samples.reserve(expected);
    if (mLayout.hasTime)
        mTimes.reserve(expected);
}

const char* RowReader::ReadPlainRow(const char* p)
{
    const char separator = mLayout.separator;
    for (size_t c = 0; c < mLayout.columns; ++c) {
        int lastDigit = 0;
        const char* e = ParseDecimal(p, mEnd, mLayout.decimalComma, mRow[c], lastDigit);
        if (!e)
            return nullptr;
        // Kept for the first column whether or not it is the time; CommitRow uses it only when
        // there is a time column.
        if (c == 0)
            mRowDigit = lastDigit;
        p = e;
        if (c + 1 < mLayout.columns) {
            if (p == mEnd || *p != separator)
                return nullptr;
            ++p;
        }
    }
    // One separator may end the row. A second one fails the newline test below, and the slower
    // path then reports the count.
    if (p < mEnd && *p == separator)
        ++p;
    if (p < mEnd && *p == '\r')
        ++p;
    if (p == mEnd)
        return p;
    return *p == '\n' ? p + 1 : nullptr;
}

// False means only that a cell starts with a quote: its text may contain the separator, so
// splitting at each separator no longer holds. A wrong number of cells throws instead.
bool RowReader::ReadRowInPlace(const char* begin, const char* end)
{
    const char* p = begin;
    bool more = true;
    for (size_t c = 0; c < mLayout.columns; ++c) {
        // The previous cell had no separator after it, so the row is short: with three columns,
        // "1,2" throws at the third.
        if (!more)
            throw CountError(begin, end);
        const void* found = std::memchr(p, mLayout.separator, static_cast<size_t>(end - p));
        const char* fieldEnd = found ? static_cast<const char*>(found) : end;
        more = found != nullptr;
        const char* b = p;
        const char* e = fieldEnd;
        while (b < e && IsBlank(*b))
            ++b;
        while (e > b && IsBlank(e[-1]))
            --e;
        if (b < e && *b == '"')
            return false;
        ReadCell(c, b, e);
        p = fieldEnd + (more ? 1 : 0);
    }
    if (more) {
        // A separator after the last column: the end of the line may follow, nothing else.
        while (p < end && IsBlank(*p))
            ++p;
        if (p < end)
            throw CountError(begin, end);
    }
    return true;
}

void RowReader::ReadQuotedRow(const char* begin, const char* end)
{
    std::vector<std::string> fields = SplitFields(LineText(begin, end), mLayout.separator, mLine);
    // With two columns "1,2," splits into three fields and the empty one is dropped; with three
    // columns the same text fits, and its last cell becomes NaN.
    if (fields.size() == mLayout.columns + 1 && fields.back().empty())
        fields.pop_back();
    if (fields.size() != mLayout.columns)
        throw CountError(begin, end);
    for (size_t c = 0; c < mLayout.columns; ++c)
        ReadCell(c, fields[c].data(), fields[c].data() + fields[c].size());
}

RecordingError RowReader::CountError(const char* begin, const char* end) const
{
    std::vector<std::string> fields = SplitFields(LineText(begin, end), mLayout.separator, mLine);
    if (fields.size() > 1 && fields.back().empty())
        fields.pop_back();
    const char* separator = mLayout.separator == '\t'  ? "tabs"
                            : mLayout.separator == ';' ? "semicolons"
                                                       : "commas";
    return RecordingError(mLine, std::to_string(fields.size()) + " values where the header has " +
                                     std::to_string(mLayout.columns) + " titles (both split at " + separator +
                                     ", as the header is)");
}

RecordingError RowReader::NotANumber(size_t column, const char* b, const char* e) const
{
    return RecordingError(mLine, ColumnPrefix(column) + "\"" +
                                     std::string(b, std::min<size_t>(static_cast<size_t>(e - b), 40)) +
                                     "\" is not a number (numbers are written as -65, 0.5 or 1.5e-3" +
                                     (mLayout.decimalComma ? ", or with a decimal comma, 0,5" : "") +
                                     "; an empty cell or NaN is a sample that is no number)");
}

void RowReader::ReadCell(size_t column, const char* b, const char* e)
{
    double& value = mRow[column];
    int lastDigit = 0;
    const bool isTime = mLayout.hasTime && column == 0;
    if (b == e) {
        if (isTime)
            throw RecordingError(mLine, ColumnPrefix(column) + "the time is missing");
        value = std::numeric_limits<double>::quiet_NaN();
    } else if (ParseDecimal(b, e, mLayout.decimalComma, value, lastDigit) != e) {
        if (isTime || !IsNaNWord(b, e))
            throw NotANumber(column, b, e);
        value = std::numeric_limits<double>::quiet_NaN();
    }
    if (isTime) {
        if (!std::isfinite(value))
            throw NotANumber(column, b, e);
        mRowDigit = lastDigit;
    }
}

void RowReader::NoteLine()
{
    const size_t row = mRows - 1;
    const int64_t offset = static_cast<int64_t>(mLine) - static_cast<int64_t>(row);
    if (mLinesLost || (!mLineOffsets.empty() && mLineOffsets.back().offset == offset))
        return;
    // Past the limit the whole map is given up, as a truncated one would give wrong lines for
    // later rows.
    if (mLineOffsets.size() == kMostLineOffsets) {
        mLinesLost = true;
        mLineOffsets = {};
        return;
    }
    mLineOffsets.push_back({row, offset});
}

void RowReader::CommitRow()
{
    if (mLayout.hasTime) {
        // Needed for rows from ReadPlainRow, which does not test its numbers for being finite.
        if (!std::isfinite(mRow[0]))
            throw RecordingError(mLine, ColumnPrefix(0) + "the time is out of range");
        const double time = mRow[0] * mLayout.timeScale;
        // Only steps forward are counted; a repeated or earlier time is stored but adds no step.
        if (!mTimes.empty() && time > mTimes.back())
            mSteps.Count(static_cast<float>(time - mTimes.back()));
        mTimes.push_back(time);
        // Counts the times by the place of their last digit, with places beyond either limit
        // counted at that limit.
        ++mLastDigits[static_cast<size_t>(std::clamp(mRowDigit, kFinestDigit, kCoarsestDigit) -
                                          kFinestDigit)];
    }
    for (size_t channel = 0; channel < mSamples.size(); ++channel) {
        const size_t column = mLayout.channelColumn[channel];
        const Scale& scale = mLayout.scales[channel];
        const double value = mRow[column];
        // Dividing by 1000 rounds once, while 0.001 has no exact double to multiply by: -65 with
        // power 1000 and divide set gives -0.065.
        const double si = scale.divide ? value / scale.power : value * scale.power;
        // Tested before the cast, which is undefined for a double beyond float's range. NaN
        // compares false and so passes as a missing sample.
        if (std::fabs(si) > std::numeric_limits<float>::max())
            throw RecordingError(mLine, ColumnPrefix(column) + "the value is out of range");
        mSamples[channel].push_back(static_cast<float>(si));
    }
    ++mRows;
}

} // namespace Host::Csv
