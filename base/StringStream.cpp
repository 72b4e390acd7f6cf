/*
 * Wide stream buffer and output stream that write straight into the character block of a
 * reference-counted string, so finished text can be handed out without copying it. The base buffer
 * does the position arithmetic and asks the derived class for a block on the first write and for a
 * larger one when it is full. GetString stores the length in the string, hands it out and empties
 * the put area, so the next write or seek must first go through MakePrivate. Positions are carried
 * across any block change as offsets, because the characters may move.
 */
#include "base/StringStream.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace KVT {

namespace {

using Traits = std::char_traits<wchar_t>;

constexpr int kIn = static_cast<int>(std::ios_base::in);
constexpr int kOut = static_cast<int>(std::ios_base::out);
constexpr int kApp = static_cast<int>(std::ios_base::app);
// The longest narrow text widened in one piece, NUL included.
constexpr size_t kMaxNarrowUnits = 0x3FFFFFFF;

} // namespace

// --- MemStreamBufBase ---

void MemStreamBufBase::SetAreas(const Block& block, int put, int get, int getEnd)
{
    mBlock = block;
    setp(block.data, block.data + block.capacity);
    pbump(put);
    if (mMode & kIn)
        setg(block.data, block.data + get, block.data + getEnd);
}

// With null pointers the next write has no room, so it reaches overflow, which fetches a block
// afresh.
void MemStreamBufBase::ClearAreas()
{
    mBlock = Block();
    setp(nullptr, nullptr);
    setg(nullptr, nullptr, nullptr);
}

MemStreamBufBase::int_type MemStreamBufBase::overflow(int_type c)
{
    if (!(mMode & kOut))
        return Traits::eof();
    if (!HasPutArea()) {
        // First write: continue behind the text already in the block.
        const Block block = GetBlock();
        SetAreas(block, block.used, 0, 0);
    } else if (pptr() >= epptr()) {
        if (mBlock.capacity >= INT_MAX)
            return Traits::eof();
        const int written = PutPosition();
        const int get = (mMode & kIn) ? static_cast<int>(gptr() - eback()) : 0;
        const int getEnd = (mMode & kIn) ? static_cast<int>(egptr() - eback()) : 0;
        // Doubling is done in 64 bits and cut to INT_MAX: 16 units become 32, while a block
        // already at INT_MAX was refused above.
        const int capacity = static_cast<int>(std::min<long long>(2LL * mBlock.capacity, INT_MAX));
        const Block block = GrowBlock(written, capacity);
        SetAreas(block, written, get, getEnd);
        Hook();
    }
    // An eof argument only asks for room; nothing is stored and the result still signals success.
    if (Traits::eq_int_type(c, Traits::eof()))
        return Traits::not_eof(c);
    if (pptr() >= epptr())
        return Traits::eof();
    *pptr() = Traits::to_char_type(c);
    pbump(1);
    return c;
}

// The read area lags behind the writes and is extended here on demand: with "abc" written and one
// unit read, its end moves to 3. Before a block is set up, nothing can be read, not even text
// given to the constructor.
MemStreamBufBase::int_type MemStreamBufBase::underflow()
{
    if (!(mMode & kIn) || !HasPutArea() || gptr() == nullptr)
        return Traits::eof();
    // Everything written so far can be read.
    if (gptr() < pptr()) {
        setg(eback(), gptr(), pptr());
        return Traits::to_int_type(*gptr());
    }
    return Traits::eof();
}

// Steps back only over an identical character, or over any character for eof; the text itself is
// never changed.
MemStreamBufBase::int_type MemStreamBufBase::pbackfail(int_type c)
{
    if (gptr() == nullptr || gptr() <= eback())
        return Traits::eof();
    if (Traits::eq_int_type(c, Traits::eof())) {
        gbump(-1);
        return Traits::not_eof(c);
    }
    if (Traits::eq(gptr()[-1], Traits::to_char_type(c))) {
        gbump(-1);
        return c;
    }
    return Traits::eof();
}

bool MemStreamBufBase::SeekOut(off_type off, std::ios_base::seekdir dir, off_type& result)
{
    if (!(mMode & kOut))
        return false;
    if (!HasPutArea()) {
        const Block block = GetBlock();
        SetAreas(block, block.used, 0, 0);
    }
    if (mMode & kApp) {
        // Appending always writes at the end: nothing moves.
        result = PutPosition();
        return true;
    }
    const off_type base = dir == std::ios_base::beg ? 0 : PutPosition();
    const off_type target = base + off;
    if (target < 0 || target > mBlock.capacity)
        return false;
    // setp puts the write position back to the start of the block, so the target is applied
    // afterwards with pbump.
    setp(mBlock.data, mBlock.data + mBlock.capacity);
    pbump(static_cast<int>(target));
    // Text behind the write position no longer counts. After seeking from 10 back to 4, reading
    // ends at 4 and a read position beyond that is pulled back to it.
    if ((mMode & kIn) && egptr() > pptr())
        setg(eback(), std::min(gptr(), pptr()), pptr());
    result = target;
    return true;
}

bool MemStreamBufBase::SeekIn(off_type off, std::ios_base::seekdir dir, off_type& result)
{
    if (!(mMode & kIn))
        return false;
    if (!HasPutArea()) {
        if (off != 0)
            return false;
        result = 0;
        return true;
    }
    const off_type base = dir == std::ios_base::beg ? 0 : gptr() - eback();
    const off_type target = base + off;
    // Reading may be placed at the write position but not past it: with 5 units written, 5 is
    // accepted and 6 fails.
    if (target < 0 || target > PutPosition())
        return false;
    setg(mBlock.data, mBlock.data + target, pptr());
    result = target;
    return true;
}

MemStreamBufBase::pos_type MemStreamBufBase::seekoff(off_type off, std::ios_base::seekdir dir,
                                                     std::ios_base::openmode which)
{
    const pos_type fail(off_type(-1));
    if (dir == std::ios_base::end)
        return fail;
    const bool in = (which & std::ios_base::in) != 0;
    const bool out = (which & std::ios_base::out) != 0;
    off_type result = -1;
    if (in && out) {
        if (dir != std::ios_base::beg)
            return fail;
        // The write side goes first because SeekIn checks its target against the new write
        // position. If SeekIn then fails, the write position has already moved.
        if (!SeekOut(off, dir, result) || !SeekIn(off, dir, result))
            return fail;
        return pos_type(result);
    }
    if (out)
        return SeekOut(off, dir, result) ? pos_type(result) : fail;
    if (in)
        return SeekIn(off, dir, result) ? pos_type(result) : fail;
    return fail;
}

MemStreamBufBase::pos_type MemStreamBufBase::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

// --- StringStreamBuf ---

StringStreamBuf::StringStreamBuf() : MemStreamBufBase(kIn | kOut) {}

StringStreamBuf::StringStreamBuf(const KVT::String& text) : MemStreamBufBase(kIn | kOut), mText(text) {}

void StringStreamBuf::SetTextLength(int units)
{
    // Only ever called on the private block: the length field is ours to set.
    KVTString::StringRepBase::FromText(mText.CStr())->mLength = static_cast<std::uint32_t>(units);
}

MemStreamBufBase::Block StringStreamBuf::GetBlock()
{
    mText.Reserve(mText.Capacity());
    Block block;
    block.data = const_cast<wchar_t*>(mText.CStr());
    block.capacity = static_cast<int>(mText.Capacity());
    // The used length leaves out the NUL, so the first write lands on it: "ab" continues at index
    // 2.
    block.used = mText.Length();
    return block;
}

MemStreamBufBase::Block StringStreamBuf::GrowBlock(int written, int capacity)
{
    // The characters went directly into the block, so the string's length must be brought up to
    // date before Reserve works on the text.
    SetTextLength(written);
    mText.Reserve(static_cast<unsigned>(capacity));
    Block block;
    block.data = const_cast<wchar_t*>(mText.CStr());
    block.capacity = static_cast<int>(mText.Capacity());
    block.used = written;
    return block;
}

void StringStreamBuf::MakePrivate()
{
    // The handed-out text has length = put position; copy it, with room to go on writing.
    const int put = PutPosition();
    const int get = (mMode & kIn) && gptr() ? static_cast<int>(gptr() - eback()) : 0;
    const int getEnd = (mMode & kIn) && gptr() ? static_cast<int>(egptr() - eback()) : 0;
    const long long capacity = mText.Capacity();
    // Fewer than 8 free units doubles the capacity: at capacity 16, position 10 asks for 32,
    // position 4 keeps 16.
    const long long wanted = capacity - put < 8 ? std::min<long long>(2 * capacity, INT_MAX) : capacity;
    mText.Reserve(static_cast<unsigned>(wanted));
    Block block;
    block.data = const_cast<wchar_t*>(mText.CStr());
    block.capacity = static_cast<int>(mText.Capacity());
    block.used = put;
    SetAreas(block, put, get, getEnd);
    mShared = false;
}

StringStreamBuf::int_type StringStreamBuf::overflow(int_type c)
{
    if (mShared && HasPutArea())
        MakePrivate();
    return MemStreamBufBase::overflow(c);
}

StringStreamBuf::pos_type StringStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                   std::ios_base::openmode which)
{
    // Seeking would reopen the whole block for writing without passing through overflow, so the
    // copy is made first, even for a mere position query.
    if (mShared && HasPutArea())
        MakePrivate();
    return MemStreamBufBase::seekoff(off, dir, which);
}

StringStreamBuf::pos_type StringStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

KVT::String StringStreamBuf::GetString()
{
    if (!HasPutArea() || mShared)
        return mText;
    int written = PutPosition();
    if (written == 0) {
        // Nothing written (or all of it emptied): the empty text on this block.
        mBlock.data[0] = 0;
        written = 1;
    } else if (pptr()[-1] != 0) {
        // The NUL counts in the stored length: "abc" gives 4, which Length() reports as 3. In a
        // full block sputc grows it, so the position is read again afterwards.
        sputc(0);
        written = PutPosition();
    }
    SetTextLength(written);
    // An empty put area forces the next character into overflow, which makes a private copy before
    // the handed-out text could change.
    setp(pptr(), pptr());
    mShared = true;
    return mText;
}

void StringStreamBuf::Reset()
{
    if (HasPutArea() && !mShared) {
        // Keep the private block for the next text.
        mBlock.data[0] = 0;
        SetTextLength(1);
        SetAreas(mBlock, 0, 0, 0);
        return;
    }
    // A shared block also belongs to the strings handed out, so it is let go rather than emptied.
    mText = KVT::String();
    mShared = false;
    ClearAreas();
}

// --- OStringStream ---

OStringStream::OStringStream() : std::basic_ostream<wchar_t>()
{
    // The buffer is a member and is built after the stream base, so it can only be connected here.
    init(&mBuf);
}

OStringStream::OStringStream(const KVT::String& text) : std::basic_ostream<wchar_t>(), mBuf(text)
{
    init(&mBuf);
}

OStringStream::~OStringStream() = default;

void OStringStream::Reset()
{
    mBuf.Reset();
    // Error bits left by a failed write would block later output; format flags and locale stay as
    // they are.
    clear();
}

Automation::ClassicOStringStream::ClassicOStringStream()
{
    // Numbers get a decimal point and no grouping, whatever the global locale is.
    imbue(std::locale::classic());
}

// --- narrow text ---

std::wostream& InsertNarrowText(std::wostream& out, const char* text)
{
    if (text == nullptr)
        return out;
    const size_t length = std::strlen(text);
    if (length + 1 > kMaxNarrowUnits)
        return out;
    std::vector<wchar_t> wide(length + 1);
    // The NUL is converted too, so a double-byte character of 2 bytes gives one unit and its NUL,
    // within the 3 units reserved. A failed conversion inserts nothing and sets no stream error.
    const int count = MultiByteToWideChar(CP_THREAD_ACP, 0, text, static_cast<int>(length + 1), wide.data(),
                                          static_cast<int>(length + 1));
    if (count == 0)
        return out;
    wide[length] = 0;
    return out << wide.data();
}

} // namespace KVT
