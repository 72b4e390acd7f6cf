/*
 * Parses the template once into records that point at its placeholders, gathers the arguments as
 * one run of text in the collector, and then writes the result in a single pass. Parse must run
 * before the first argument, since EndArgument relies on its map and highest number. Closing the
 * last expected argument triggers Assemble, which alternates literal stretches with slices of the
 * collected text. For "%2-%1", the arguments a and b are collected as "ab" and come out as "b-a".
 */
#include "base/FormatStream.h"

#include <cwchar>

namespace KVT {

OFormatStream::OFormatStream(const KVT::String& format) : mFormat(format)
{
    mBegin = mFormat.CStr();
    mEnd = mBegin + mFormat.Length();
    for (int& entry : mMap)
        entry = -1;
}

OFormatStream::OFormatStream(const KVT::String& format, std::wstreambuf* out) : OFormatStream(format)
{
    // Parse writes a template without placeholders at once, so the buffer has to be attached
    // first.
    init(out);
    Parse();
}

OFormatStream::~OFormatStream() = default;

void OFormatStream::Parse()
{
    bool doubled = false;
    const wchar_t* p = mBegin;
    while (p < mEnd) {
        const wchar_t* percent = std::wmemchr(p, L'%', static_cast<size_t>(mEnd - p));
        if (percent == nullptr)
            break;
        // Pairs are taken before numbers, so "%%1" is literal text and no placeholder.
        if (percent + 1 < mEnd && percent[1] == L'%') {
            doubled = true;
            p = percent + 2;
            continue;
        }
        wchar_t* numberEnd = nullptr;
        const long n = std::wcstol(percent + 1, &numberEnd, 10);
        // Numbers outside 1..20, and occurrences beyond the 20 records, stay literal text
        // and are not counted as expected arguments: otherwise the result would wait for
        // arguments that can never be placed.
        if (numberEnd == percent + 1 || n < 1 || n > kMaxPlaceholders || mCount >= kMaxPlaceholders) {
            p = percent + 1;
            continue;
        }
        const wchar_t* after = numberEnd;
        // The backslash lets a digit follow: "%1\5" filled with a gives "a5", where "%15" would be
        // placeholder 15.
        if (after < mEnd && *after == L'\\')
            ++after;
        if (n > mHighest)
            mHighest = static_cast<int>(n);
        // A repeat overwrites the entry, and the earlier record keeps length 0: "%1-%1" filled
        // with a gives "-a".
        mMap[n - 1] = mCount;
        mRecords[mCount++] = Placeholder{percent, after, 0, 0, doubled};
        doubled = false;
        p = after;
    }
    mTailDoubled = doubled;
    if (mCount == 0) {
        mHighest = 0;
        Write(mBegin, mEnd - mBegin);
    }
}

void OFormatStream::EndArgument()
{
    if (mNext >= mHighest)
        return; // surplus arguments are ignored
    const int position = mCollector.rdbuf()->WrittenCount();
    const int record = mMap[mNext];
    // A number the template skips has no record: for "%1 %3" the second argument is dropped but
    // still has to be closed.
    if (record >= 0) {
        mRecords[record].start = mSaved;
        mRecords[record].length = position - mSaved;
    }
    ++mNext;
    mSaved = position;
    if (mNext == mHighest)
        Assemble();
}

void OFormatStream::Assemble()
{
    const wchar_t* arguments = mCollector.rdbuf()->Data();
    const wchar_t* current = mBegin;
    for (int i = 0; i < mCount; ++i) {
        const Placeholder& record = mRecords[i];
        WriteLiteral(current, record.percent, record.doubledBefore);
        current = record.after;
        if (record.length != 0)
            Write(arguments + record.start, record.length);
    }
    WriteLiteral(current, mEnd, mTailDoubled);
}

void OFormatStream::Write(const wchar_t* text, std::streamsize count)
{
    std::wstreambuf* out = rdbuf();
    if (out == nullptr || count <= 0)
        return;
    if (out->sputn(text, count) != count)
        setstate(std::ios_base::badbit);
}

void OFormatStream::WriteLiteral(const wchar_t* from, const wchar_t* to, bool doubled)
{
    if (!doubled) {
        Write(from, to - from);
        return;
    }
    // Each "%" is dropped and the character after it kept as it is: "%%" gives "%".
    while (from < to) {
        const wchar_t* percent = std::wmemchr(from, L'%', static_cast<size_t>(to - from));
        if (percent == nullptr) {
            Write(from, to - from);
            return;
        }
        Write(from, percent - from);
        if (percent + 1 >= to)
            return;
        Write(percent + 1, 1);
        from = percent + 2;
    }
}

OFormatStringStream::OFormatStringStream(const KVT::String& format) : OFormatStream(format)
{
    // The buffer is a member and exists only after the base is built, so attaching and parsing
    // wait until here.
    init(&mBuf);
    Parse();
}

OFormatStringStream::~OFormatStringStream() = default;

} // namespace KVT
