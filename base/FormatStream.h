// Positional formatting: a template with placeholders %1..%20 filled with arguments
// streamed one after the other, so that translations can reorder them.
#pragma once

#include "base/String.h"
#include "base/StringStream.h"

#include <ios>
#include <ostream>

namespace KVT {

// Placeholders: "%" and a number from 1 to 20; a backslash directly after the number
// ends the placeholder and vanishes. "%%" gives "%" in a template that has a placeholder.
// A number repeated in the template is filled at its last occurrence only.
class OFormatStream : public virtual std::basic_ios<wchar_t>
{
public:
    static constexpr int kMaxPlaceholders = 20;

    // Writes the result to `out` once the last expected argument is closed.
    OFormatStream(const KVT::String& format, std::wstreambuf* out);
    ~OFormatStream() override;

    OFormatStream(const OFormatStream&) = delete;
    OFormatStream& operator=(const OFormatStream&) = delete;

    // Arguments are written here, then closed with EndArgument, in the order of their numbers.
    std::wostream& GetCollector() { return mCollector; }
    void EndArgument();

    // One insertion is one argument.
    template <class T> OFormatStream& operator<<(const T& value)
    {
        mCollector << value;
        EndArgument();
        return *this;
    }
    // Manipulators change the collector's formatting and are no argument.
    OFormatStream& operator<<(std::ios_base& (*manip)(std::ios_base&))
    {
        manip(mCollector);
        return *this;
    }

    // Arguments the template expects (its highest placeholder number).
    int GetArgumentCount() const { return mHighest; }

protected:
    // For derived streams that own their output buffer: they call init() and Parse().
    explicit OFormatStream(const KVT::String& format);
    void Parse();

private:
    struct Placeholder
    {
        const wchar_t* percent;
        const wchar_t* after; // first character behind the placeholder
        int start;            // argument text in the collector
        int length;
        bool doubledBefore; // the literal stretch before it holds "%%"
    };

    void Assemble();
    void Write(const wchar_t* text, std::streamsize count);
    void WriteLiteral(const wchar_t* from, const wchar_t* to, bool doubled);

    KVT::String mFormat;
    const wchar_t* mBegin;
    const wchar_t* mEnd;
    OStringStream mCollector;
    int mSaved = 0; // collector position where the last argument ended
    int mNext = 0;  // 0-based index of the next argument to close
    int mHighest = 0;
    int mCount = 0;
    Placeholder mRecords[kMaxPlaceholders];
    int mMap[kMaxPlaceholders]; // argument number - 1 -> record index, -1 for none
    bool mTailDoubled = false;
};

// An OFormatStream whose result is taken as a KVT::String.
class OFormatStringStream : public OFormatStream
{
public:
    explicit OFormatStringStream(const KVT::String& format);
    ~OFormatStringStream() override;

    // Empty until the last expected argument is closed (the template itself when it has none).
    KVT::String GetString() { return mBuf.GetString(); }

private:
    StringStreamBuf mBuf;
};

} // namespace KVT
