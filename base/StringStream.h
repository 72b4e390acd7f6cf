// Wide output streams that write straight into the block of a KVT::String.
#pragma once

#include "base/String.h"

#include <ostream>
#include <streambuf>

namespace KVT {

// A stream buffer over one growable block of characters. Derived classes own the block.
class MemStreamBufBase : public std::wstreambuf
{
public:
    struct Block
    {
        wchar_t* data = nullptr;
        int capacity = 0; // characters
        int used = 0;     // characters in use, without a closing NUL
    };

protected:
    explicit MemStreamBufBase(int mode) : mMode(mode) {}

    // Makes the block private; returns its address, capacity and characters in use.
    virtual Block GetBlock() = 0;
    // Records that `written` characters are in use and grows the block to `capacity`.
    virtual Block GrowBlock(int written, int capacity) = 0;
    virtual void Hook() {}

    int_type overflow(int_type c) override;
    int_type underflow() override;
    int_type pbackfail(int_type c) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

    bool HasPutArea() const { return mBlock.data != nullptr; }
    int PutPosition() const { return static_cast<int>(pptr() - mBlock.data); }
    // Puts the areas on a (new) block: put position and get positions as offsets.
    void SetAreas(const Block& block, int put, int get, int getEnd);
    void ClearAreas();

    int mMode;    // std::ios_base openmode bits: in, out, app
    Block mBlock; // the block the areas lie on

private:
    bool SeekOut(off_type off, std::ios_base::seekdir dir, off_type& result);
    bool SeekIn(off_type off, std::ios_base::seekdir dir, off_type& result);
};

// Writes into a KVT::String. GetString hands the text out without copying;
// writing afterwards first makes the block private again.
class StringStreamBuf : public MemStreamBufBase
{
public:
    StringStreamBuf();
    // Appends to the given text.
    explicit StringStreamBuf(const KVT::String& text);

    StringStreamBuf(const StringStreamBuf&) = delete;
    StringStreamBuf& operator=(const StringStreamBuf&) = delete;

    // The text written so far, closed by a NUL written through the buffer.
    KVT::String GetString();
    // Starts again with an empty text.
    void Reset();

    // The characters written so far (no closing NUL is added).
    const wchar_t* Data() const { return mText.CStr(); }
    int WrittenCount() const { return HasPutArea() ? PutPosition() : mText.Length(); }

protected:
    Block GetBlock() override;
    Block GrowBlock(int written, int capacity) override;
    int_type overflow(int_type c) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    void MakePrivate();
    void SetTextLength(int units);

    KVT::String mText;
    bool mShared = false; // the text was handed out: copy before the next write
};

// Wide output stream into a KVT::String, in the global locale.
class OStringStream : public std::basic_ostream<wchar_t>
{
public:
    OStringStream();
    explicit OStringStream(const KVT::String& text);
    ~OStringStream() override;

    KVT::String GetString() { return mBuf.GetString(); }
    // Empties the text and the stream state so that the stream can be written again.
    void Reset();

    StringStreamBuf* rdbuf() { return &mBuf; }

private:
    StringStreamBuf mBuf;
};

namespace Automation {

// For texts that must not depend on the user's locale (stored settings, expressions).
class ClassicOStringStream : public OStringStream
{
public:
    ClassicOStringStream();
};

} // namespace Automation

// Writes a narrow NUL-terminated text in the thread's ANSI code page; a null text writes nothing.
std::wostream& InsertNarrowText(std::wostream& out, const char* text);

} // namespace KVT
