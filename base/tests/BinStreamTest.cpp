// Byte forms, round trips and hostile input of the binary streams, over real
// OLE memory streams and over a stream that misbehaves on demand.
#include "base/BinIStream.h"
#include "base/BinOStream.h"
#include "base/StorageBinIStreamLite.h"
#include "base/StorageBinOStreamLite.h"
#include "base/WindowPlacement.h"
#include "base/XKVT.h"
#include "base/tests/BinStreamTestStream.h"
#include "base/tests/support/AllocationWatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using namespace bin_stream_test;
using KVT::BinStream;
using TestSupport::AllocationWatch;

// The version is the third byte, so read as a little-endian word version 21 is 0x5515AAAA.
std::string Header(int version)
{
    return Bytes({0xAA, 0xAA, version, 0x55});
}

std::string Hex(const std::string& bytes)
{
    std::string out;
    char b[4];
    // Unsigned, so that 0xAA prints as AA and is not sign-extended to FFFFFFAA, which would not
    // fit in b.
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    return out;
}

// Everything a Lite writer produces, header included.
template <class F> std::string WrittenBy(F&& write)
{
    const ComRef<IStream> stream = NewMemoryStream();
    {
        // The inner scope ends the writer before the bytes are fetched, because its last buffer
        // goes out only when it is destroyed.
        StorageBinOStreamLite out(stream.Get());
        write(out);
        EXPECT_EQ(out.GetState(), BinStream::kStateGood);
    }
    return StreamBytes(stream.Get());
}

// A buffer that can neither seek nor tell its size.
class PipeBuf : public std::streambuf
{
public:
    explicit PipeBuf(std::string data) : mData(std::move(data))
    {
        // The whole text is the get area and underflow is not overridden, so reading past it
        // reports the end. The pointers go into mData, so they are set only once it holds the
        // data.
        setg(mData.data(), mData.data(), mData.data() + mData.size());
    }

private:
    std::string mData;
};

// A reader over bytes that begin with a header word, its header read: over an
// OLE memory stream, which can tell how much is left, or over a pipe, which cannot.
class Reader
{
public:
    // Both sources are built from the same bytes, but only the one chosen by storage is read.
    Reader(const std::string& bytes, bool storage) : mMemory(NewMemoryStream(bytes)), mPipe(bytes)
    {
        if (storage) {
            // The storage reader reads the header in its constructor; the plain reader below needs
            // the explicit ReadHeader call.
            mIn = std::make_unique<StorageBinIStreamLite>(mMemory.Get());
        } else {
            mIn = std::make_unique<KVT::BinIStream>(&mPipe);
            mIn->ReadHeader();
        }
    }
    KVT::BinIStream& In() { return *mIn; }

private:
    ComRef<IStream> mMemory;
    PipeBuf mPipe;
    // Declared last and so destroyed first, while the stream or buffer it reads from still exists.
    std::unique_ptr<KVT::BinIStream> mIn;
};

TEST(BinStream, HeaderWordGivesVersionAndHeaderlessStreamIsReadFromItsStart)
{
    // A writer that was given no values still leaves its header behind.
    EXPECT_EQ(Hex(WrittenBy([](KVT::BinOStream&) {})), "AA AA 15 55 ");

    struct Case
    {
        std::string bytes;
        uint32_t version;
        int32_t state;
        int32_t first;
    };
    // The third and fourth cases hold no header: the last byte must be 0x55, and 0x56 makes the
    // word plain data. The reader then reports version 1 and steps back, so the first value read
    // is that very word. The last two have fewer than the 4 bytes a header needs and end short.
    const Case cases[] = {
        {Header(21) + Int32(7), 21, BinStream::kStateGood, 7},
        {Header(9) + Int32(7), 9, BinStream::kStateGood, 7},
        {Int32(1) + Int32(7), 1, BinStream::kStateGood, 1},
        {Bytes({0xAA, 0xAA, 0x15, 0x56}) + Int32(7), 1, BinStream::kStateGood, 0x5615AAAA},
        {"", 1, BinStream::kStateShort, 0},
        {Bytes({0xAA, 0xAA, 0x15}), 1, BinStream::kStateShort, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.bytes));
        const ComRef<IStream> stream = NewMemoryStream(c.bytes);
        StorageBinIStreamLite in(stream.Get());
        EXPECT_EQ(in.GetStreamVersion(), c.version);
        EXPECT_EQ(in.GetState(), c.state);
        // A short stream has no first value to compare.
        if (c.state != BinStream::kStateGood)
            continue;
        int32_t first = -1;
        EXPECT_EQ(in.ReadLong(&first), S_OK);
        EXPECT_EQ(first, c.first);
    }
}

TEST(BinStream, StringRecordsHaveTheirExactBytes)
{
    struct Case
    {
        const wchar_t* text;
        std::string bytes;
    };
    // A record is a marker word 0x80000001, the count of UTF-16 units with the terminator, the
    // negated count as a check, and the units. For "abc" the count is 4 and the check -4, stored
    // as FC FF FF FF; the empty text still has count 1 and its terminator.
    const Case cases[] = {
        {L"", Bytes({0x01, 0, 0, 0x80, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0})},
        {L"abc",
         Bytes({0x01, 0, 0, 0x80, 4, 0, 0, 0, 0xFC, 0xFF, 0xFF, 0xFF, 0x61, 0, 0x62, 0, 0x63, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        const std::string bytes =
            WrittenBy([&](KVT::BinOStream& out) { out.WriteString(KVT::String(c.text)); });
        EXPECT_EQ(Hex(bytes), Hex(Header(21) + c.bytes));
    }
    // The interface slot writes the same record; null is the empty text.
    const std::string viaSlot = WrittenBy([](KVT::BinOStream& out) {
        IBinOutStream* face = &out;
        EXPECT_EQ(face->WriteString(nullptr), S_OK);
    });
    // The null passed through the slot gives the 14 bytes of the empty record, not a missing one.
    EXPECT_EQ(viaSlot, Header(21) + cases[0].bytes);
}

TEST(BinStream, ReadsMarkedNarrowRecordAndRefusesBadCheck)
{
    // Marker 5 announces single bytes: count 3, check -3, then three characters without a
    // terminator. The 42 behind them shows that exactly those bytes were consumed.
    const std::string abc = Int32(5) + Int32(3) + Int32(-3) + "abc" + Int32(42);
    const ComRef<IStream> good = NewMemoryStream(Header(21) + abc);
    StorageBinIStreamLite in(good.Get());
    KVT::String text(L"old");
    EXPECT_TRUE(in.ReadString(text));
    EXPECT_EQ(text, L"abc");
    int32_t after = 0;
    EXPECT_EQ(in.ReadLong(&after), S_OK);
    EXPECT_EQ(after, 42);

    // A count of 3 needs the check -3, so -2 marks the record as damaged although all its
    // characters are there.
    const ComRef<IStream> bad = NewMemoryStream(Header(21) + Int32(5) + Int32(3) + Int32(-2) + "abc");
    StorageBinIStreamLite badIn(bad.Get());
    try {
        badIn.ReadString(text);
        FAIL() << "no exception";
    } catch (const XKVT& e) {
        EXPECT_EQ(static_cast<uint32_t>(e.GetCode()), 0xA0048203u);
    }
    // Still the text of the good record: the failed read did not touch its target.
    EXPECT_EQ(text, L"abc");
    // The exception alone is not enough; the reader must be bad as well, so that a caller who
    // catches it cannot read on from the middle of a record.
    EXPECT_EQ(badIn.GetStatus(), E_FAIL);
}

TEST(BinStream, OldRecordsAreNarrowAndLimitedTo64000Bytes)
{
    const std::string big(64000, 'x');
    // Version 9 records have no marker or check, only a byte count and the characters. The short
    // second record is found only if the first consumed all its 64000 bytes.
    const ComRef<IStream> stream = NewMemoryStream(Header(9) + Int32(64000) + big + Int32(3) + "hi!");
    StorageBinIStreamLite in(stream.Get());
    KVT::String text;
    ASSERT_TRUE(in.ReadString(text));
    EXPECT_EQ(text.Length(), 64000);
    EXPECT_EQ(text.CStr()[63999], L'x');
    ASSERT_TRUE(in.ReadString(text));
    EXPECT_EQ(text, L"hi!");

    // All 64001 announced bytes are present, so the refusal comes from the limit and not from the
    // end of the stream.
    const ComRef<IStream> tooBig = NewMemoryStream(Header(9) + Int32(64001) + big + "x");
    StorageBinIStreamLite tooBigIn(tooBig.Get());
    EXPECT_THROW(tooBigIn.ReadString(text), XKVT);
    EXPECT_EQ(tooBigIn.GetState(), BinStream::kStateShort);
}

// Every record form with counts that are negative, huge or run past the end, and
// byte reads of up to 0xFFFFFFFF bytes: each ends with the reader bad, the target
// as it was, and no allocation sized by the count, whether the buffer can tell
// how much data is left (a storage stream) or not (a pipe).
TEST(BinStream, HostileInputEndsBadWithoutAllocatingByTheCount)
{
    // 64 bytes follow each damaged record, and they are all that the byte reads can get, so a read
    // of 65 is the smallest that must fail.
    const std::string tail(64, 'z');
    // The three words that open a version 21 record; consistent ones have check equal to -n.
    auto marked = [](int32_t marker, int32_t n, int32_t check) {
        return Int32(marker) + Int32(n) + Int32(check);
    };
    struct Case
    {
        const char* name;
        int version;
        std::string bytes;      // after the header
        bool throws = false;    // the record is damaged, not merely cut short
        uint32_t readBytes = 0; // a byte read of this count instead of a string record
    };
    // Two outcomes are told apart. A negative count, a check that disagrees or an old count above
    // 64000 means damage and throws. A consistent count that the data cannot satisfy, such as
    // 100000 with 64 bytes left, returns false without an exception.
    const Case cases[] = {
        {"UTF-16, negative count", 21, marked(-1, -2, 2) + tail, true},
        {"UTF-16, count and check disagree", 21, marked(-1, 100000, -99999) + tail, true},
        {"UTF-16, past the end", 21, marked(-1, 100000, -100000) + tail},
        {"UTF-16, beyond the limit", 21, marked(-1, 16777217, -16777217) + tail},
        {"UTF-16, largest count", 21, marked(-1, 0x7FFFFFFF, -0x7FFFFFFF) + tail},
        {"ANSI, negative count", 21, marked(1, -3, 3) + tail, true},
        {"ANSI, past the end", 21, marked(5, 100000, -100000) + tail},
        {"ANSI, largest count", 21, marked(0, 0x7FFFFFFF, -0x7FFFFFFF) + tail},
        {"old form, negative count", 9, Int32(-1) + tail, true},
        {"old form, too long", 9, Int32(64001) + tail, true},
        {"old form, past the end", 9, Int32(64000) + tail},
        {"cut inside the record", 21, Int32(-1) + Int32(4)},
        {"bytes, one too many", 21, tail, false, 65},
        {"bytes, 65537", 21, tail, false, 65537},
        {"bytes, 0x7FFFFFFF", 21, tail, false, 0x7FFFFFFFu},
        {"bytes, 0x80000000", 21, tail, false, 0x80000000u},
        {"bytes, 0xFFFFFFF0", 21, tail, false, 0xFFFFFFF0u},
        {"bytes, 0xFFFFFFFF", 21, tail, false, 0xFFFFFFFFu},
    };
    // Leaves room for small working buffers, yet lies far below 64000, the smallest count among
    // the overlong string records.
    constexpr size_t kSmall = 4096;
    for (const Case& c : cases) {
        for (const bool storage : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (storage ? ", storage stream" : ", pipe"));
            Reader reader(Header(c.version) + c.bytes, storage);
            KVT::BinIStream& in = reader.In();
            ASSERT_EQ(in.GetStreamVersion(), static_cast<uint32_t>(c.version));
            KVT::String text(L"kept");
            char target[80];
            // A known fill makes any write beyond the delivered bytes visible.
            std::memset(target, 0x5A, sizeof target);
            bool threw = false;
            size_t largest = 0;
            {
                // Started only after the reader, the text and the target exist, so their own
                // allocations do not count.
                AllocationWatch watch;
                try {
                    if (c.readBytes)
                        EXPECT_EQ(in.ReadBytes(target, c.readBytes), E_FAIL);
                    else
                        EXPECT_FALSE(in.ReadString(text));
                } catch (const XKVT& e) {
                    threw = true;
                    EXPECT_EQ(static_cast<uint32_t>(e.GetCode()), 0xA0048203u);
                }
                // Taken after the handler, so allocations on the failing path are included.
                largest = watch.Largest();
            }
            EXPECT_LT(largest, kSmall);
            // Cases marked as damaged must throw, and the others must not.
            EXPECT_EQ(threw, c.throws);
            EXPECT_EQ(text, L"kept");
            EXPECT_EQ(in.GetState(), BinStream::kStateShort);
            if (c.readBytes) {
                // The caller's buffer holds at most what the stream had.
                const size_t had = c.bytes.size();
                // For a tail of 64 the last 16 of the 80 bytes must still be 0x5A, even when
                // 0xFFFFFFFF bytes were asked for.
                EXPECT_EQ(std::string(target + had, sizeof target - had),
                          std::string(sizeof target - had, 0x5A));
            }
            // Bad stays bad: nothing more is read, the target keeps its value.
            int32_t value = 55;
            EXPECT_EQ(in.ReadLong(&value), E_FAIL);
            EXPECT_EQ(value, 55);
        }
    }
}

// A UTF-16 record keeps all its n units, NULs inside included; only a last
// unit of 0 is the terminator.
TEST(BinStream, Utf16RecordKeepsEmbeddedNuls)
{
    struct Case
    {
        const char* name;
        std::string units;
        std::wstring text;
    };
    // The counts are 4, 3 and 2 units. One trailing 0 is dropped, giving lengths 3, 3 and 1: the
    // second record has no terminator and loses nothing, and of two NULs the first remains as
    // text.
    const Case cases[] = {
        {"terminated", Bytes({'a', 0, 0, 0, 'b', 0, 0, 0}), std::wstring(L"a\0b", 3)},
        {"unterminated", Bytes({'a', 0, 0, 0, 'b', 0}), std::wstring(L"a\0b", 3)},
        {"only NULs", Bytes({0, 0, 0, 0}), std::wstring(L"\0", 1)},
    };
    for (const Case& c : cases) {
        for (const bool storage : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (storage ? ", storage stream" : ", pipe"));
            const int32_t n = static_cast<int32_t>(c.units.size() / 2);
            // The value 77 behind the units shows that the reader consumed all n of them, the
            // terminator included.
            Reader reader(Header(21) + Int32(-1) + Int32(n) + Int32(-n) + c.units + Int32(77), storage);
            KVT::String text;
            ASSERT_TRUE(reader.In().ReadString(text));
            EXPECT_EQ(text.ToWString(), c.text);
            // Length must count past the embedded NUL; a length found by searching for the first 0
            // would give 1 here.
            EXPECT_EQ(text.Length(), static_cast<int>(c.text.size()));
            // The text is terminated in memory even when its record was not.
            EXPECT_EQ(text.CStr()[text.Length()], L'\0');
            int32_t after = 0;
            EXPECT_EQ(reader.In().ReadLong(&after), S_OK);
            EXPECT_EQ(after, 77);
        }
    }
}

// A buffer under which every transfer throws, as a stream of another module might.
class ThrowingBuf : public std::streambuf
{
protected:
    // The class sets up no get or put area, so the first byte read lands in underflow and the
    // first byte written in overflow.
    int_type underflow() override { throw std::bad_alloc(); }
    int_type overflow(int_type) override { throw std::runtime_error("write"); }
    // Position queries and moves both arrive here, which lets the GetPosition and SetPosition
    // slots fail too.
    pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override
    {
        throw std::bad_alloc();
    }
    pos_type seekpos(pos_type, std::ios_base::openmode) override { throw std::bad_alloc(); }
    int sync() override { throw std::runtime_error("sync"); }
};

// Calls each slot on a fresh stream of type S over a throwing buffer.
template <class S, class Face>
void ExpectSlotsKeepExceptionsInside(
    const std::vector<std::pair<const char*, std::function<HRESULT(Face*)>>>& slots)
{
    for (const auto& [name, slot] : slots) {
        SCOPED_TRACE(name);
        ThrowingBuf buffer;
        // A new stream for every slot: one that is already bad would return E_FAIL without
        // reaching the buffer and prove nothing.
        S stream(&buffer);
        // Starts as success, so a slot that lets an exception out also fails the comparison below.
        HRESULT hr = S_OK;
        try {
            hr = slot(&stream);
        } catch (...) {
            ADD_FAILURE() << "an exception left the slot";
        }
        EXPECT_EQ(hr, E_FAIL);
        // The result tells this caller; the status keeps the failure for later calls.
        EXPECT_EQ(stream.GetStatus(), E_FAIL);
    }
}

// No exception leaves a slot: it becomes the slot's result and the stream goes bad.
TEST(BinStream, EverySlotKeepsExceptionsInside)
{
    ExpectSlotsKeepExceptionsInside<KVT::BinIStream, IBinInStream>({
        {"GetPosition",
         [](IBinInStream* s) {
             int32_t v;
             return s->GetPosition(&v);
         }},
        {"ReadByte",
         [](IBinInStream* s) {
             uint8_t v;
             return s->ReadByte(&v);
         }},
        {"ReadShort",
         [](IBinInStream* s) {
             int16_t v;
             return s->ReadShort(&v);
         }},
        {"ReadLong",
         [](IBinInStream* s) {
             int32_t v;
             return s->ReadLong(&v);
         }},
        {"ReadFloat",
         [](IBinInStream* s) {
             float v;
             return s->ReadFloat(&v);
         }},
        {"ReadDouble",
         [](IBinInStream* s) {
             double v;
             return s->ReadDouble(&v);
         }},
        {"ReadBytes",
         [](IBinInStream* s) {
             char v[300];
             return s->ReadBytes(v, sizeof v);
         }},
        {"ReadString",
         [](IBinInStream* s) {
             IAutoKVTString* text = nullptr;
             // The result is held back until received has taken over whatever text the slot handed
             // out, so that it is released on the failing path as well.
             const HRESULT hr = s->ReadString(&text);
             KVT::String received;
             received.Attach(text);
             return hr;
         }},
        {"ReadUShort",
         [](IBinInStream* s) {
             uint16_t v;
             return s->ReadUShort(&v);
         }},
        {"ReadULong",
         [](IBinInStream* s) {
             uint32_t v;
             return s->ReadULong(&v);
         }},
        {"ReadLongLong",
         [](IBinInStream* s) {
             int64_t v;
             return s->ReadLongLong(&v);
         }},
        {"ReadULongLong",
         [](IBinInStream* s) {
             uint64_t v;
             return s->ReadULongLong(&v);
         }},
    });

    // The WriteBytes entry captures this by reference, so it has to outlive the call below.
    const std::string big(3000, 'x');
    ExpectSlotsKeepExceptionsInside<KVT::BinOStream, IBinOutStream>({
        {"GetPosition",
         [](IBinOutStream* s) {
             int32_t v;
             return s->GetPosition(&v);
         }},
        {"SetPosition", [](IBinOutStream* s) { return s->SetPosition(12); }},
        {"WriteByte", [](IBinOutStream* s) { return s->WriteByte(1); }},
        {"WriteShort", [](IBinOutStream* s) { return s->WriteShort(1); }},
        {"WriteLong", [](IBinOutStream* s) { return s->WriteLong(1); }},
        {"WriteFloat", [](IBinOutStream* s) { return s->WriteFloat(1); }},
        {"WriteDouble", [](IBinOutStream* s) { return s->WriteDouble(1); }},
        {"WriteBytes", [&](IBinOutStream* s) { return s->WriteBytes(big.data(), 3000); }},
        {"WriteString", [](IBinOutStream* s) { return s->WriteString(KVT::String(L"text").GetInterface()); }},
        {"WriteLongLong", [](IBinOutStream* s) { return s->WriteLongLong(1); }},
        {"Flush", [](IBinOutStream* s) { return s->Flush(); }},
        {"Close", [](IBinOutStream* s) { return s->Close(); }},
    });
}

TEST(BinStream, StringSlotHandsOutEmptyTextAndTheCodeOnFailure)
{
    // Count 2 with check -3 is a damaged record, the case in which the C++ ReadString throws.
    const ComRef<IStream> stream = NewMemoryStream(Header(21) + Int32(-1) + Int32(2) + Int32(-3));
    StorageBinIStreamLite in(stream.Get());
    IBinInStream* face = &in;
    IAutoKVTString* out = nullptr;
    // The slot turns the exception into its own code; other failures come back as plain E_FAIL.
    EXPECT_EQ(static_cast<uint32_t>(face->ReadString(&out)), 0xA0048203u);
    // Even on failure the caller gets a text object and need not test for null.
    ASSERT_NE(out, nullptr);
    KVT::String received;
    // Attach makes received the owner of the text the slot handed out.
    received.Attach(out);
    EXPECT_TRUE(received.IsEmpty());
    // The status stays E_FAIL whatever code the slot itself returned.
    EXPECT_EQ(face->GetStatus(), E_FAIL);
}

TEST(BinStream, TruncatedValuesLeaveTheirTargetsUnchanged)
{
    // Each read asks for more bytes than the stream holds after the header.
    const ComRef<IStream> stream = NewMemoryStream(Header(21) + Bytes({1, 2, 3}));
    StorageBinIStreamLite in(stream.Get());
    IBinInStream* face = &in;
    int32_t value = 99;
    // Three bytes are there and four are needed; the part that could be read must not show up in
    // value.
    EXPECT_EQ(face->ReadLong(&value), E_FAIL);
    EXPECT_EQ(value, 99);
    EXPECT_EQ(in.GetState(), BinStream::kStateShort);

    struct Probe
    {
        const char* name;
        std::function<bool()> readKeepsTarget;
    };
    // The failed ReadLong has left the reader bad, so every probe fails whatever its width, even
    // the single byte.
    const Probe probes[] = {
        {"byte",
         [&] {
             uint8_t v = 7;
             return face->ReadByte(&v) == E_FAIL && v == 7;
         }},
        {"short",
         [&] {
             int16_t v = 7;
             return face->ReadShort(&v) == E_FAIL && v == 7;
         }},
        {"float",
         [&] {
             float v = 7;
             return face->ReadFloat(&v) == E_FAIL && v == 7;
         }},
        {"double",
         [&] {
             double v = 7;
             return face->ReadDouble(&v) == E_FAIL && v == 7;
         }},
        {"long long",
         [&] {
             int64_t v = 7;
             return face->ReadLongLong(&v) == E_FAIL && v == 7;
         }},
        {"bytes",
         [&] {
             char v[2] = {7, 7};
             return face->ReadBytes(v, 2) == E_FAIL && v[0] == 7 && v[1] == 7;
         }},
        {"position",
         [&] {
             int32_t v = 7;
             // The exception among the probes: a failed GetPosition does write its target, setting
             // it to -1.
             return face->GetPosition(&v) == E_FAIL && v == -1;
         }},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(p.readKeepsTarget()) << p.name;

    // A value cut short at the end of a fresh stream keeps its target too.
    for (int have = 0; have < 8; ++have) {
        const ComRef<IStream> cut = NewMemoryStream(Header(21) + std::string(have, '\x11'));
        StorageBinIStreamLite cutIn(cut.Get());
        double d = 1.5;
        // From 0 to 7 bytes are present, always fewer than the 8 of a double, so each possible cut
        // is tried on a reader that was good until then.
        EXPECT_EQ(cutIn.ReadDouble(&d), E_FAIL);
        EXPECT_EQ(d, 1.5);
    }
}

TEST(BinStream, ReadsBackWhatWasWritten)
{
    const ComRef<IStream> stream = NewMemoryStream();
    KVT::WindowPlacement placed;
    placed.hasRect = true;
    placed.rect = RECT{10, 20, 110, 220};
    // 3000 units and a terminator take 6002 bytes, so this record spans several buffers in both
    // directions.
    const std::wstring longText(3000, L'\x263A');
    {
        StorageBinOStreamLite out(stream.Get());
        IBinOutStream* face = &out;
        // Only the low byte is stored, so 0xFF is expected back.
        face->WriteByte(0x1FF);
        face->WriteShort(-2);
        face->WriteLong(-123456);
        face->WriteFloat(1.25f);
        face->WriteDouble(-2.5e300);
        face->WriteBytes("xyz", 3);
        // Written signed and read back unsigned below: the 8 bytes are the same, only their
        // interpretation differs.
        face->WriteLongLong(-0x123456789ALL);
        out.WriteString(KVT::String(L"Gr\x00FC\x00DF"));
        out.WriteString(KVT::String(longText));
        out.WriteString(KVT::String(L""));
        out.WriteWindowPlacement(placed);
        int32_t at = 0;
        EXPECT_EQ(face->GetPosition(&at), S_OK);
        // The terms follow the order of the writes, from the 4 header bytes on. Each string takes
        // 12 bytes of words plus its units: 10 for four characters and a terminator, 6002 for the
        // long text, 14 in all for the empty one. The window placement takes 28, and the sum is
        // 6112.
        EXPECT_EQ(at, 4 + 1 + 2 + 4 + 4 + 8 + 3 + 8 + (12 + 10) + (12 + 6002) + 14 + 28);
        EXPECT_EQ(face->Flush(), S_OK);
    }
    LARGE_INTEGER zero{};
    // The writer left the stream at its end, and a reader starts wherever the stream stands.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    StorageBinIStreamLite in(stream.Get());
    IBinInStream* face = &in;
    int32_t version = 0;
    EXPECT_EQ(face->GetVersion(&version), S_OK);
    EXPECT_EQ(version, 21);
    uint8_t b = 0;
    int16_t s = 0;
    int32_t l = 0;
    float f = 0;
    double d = 0;
    // Sized for exactly the three characters written, since WriteBytes stores neither a length nor
    // a terminator.
    char bytes[3] = {};
    uint64_t ll = 0;
    EXPECT_EQ(face->ReadByte(&b), S_OK);
    EXPECT_EQ(face->ReadShort(&s), S_OK);
    EXPECT_EQ(face->ReadLong(&l), S_OK);
    EXPECT_EQ(face->ReadFloat(&f), S_OK);
    EXPECT_EQ(face->ReadDouble(&d), S_OK);
    EXPECT_EQ(face->ReadBytes(bytes, 3), S_OK);
    EXPECT_EQ(face->ReadULongLong(&ll), S_OK);
    EXPECT_EQ(b, 0xFF);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(l, -123456);
    EXPECT_EQ(f, 1.25f);
    EXPECT_EQ(d, -2.5e300);
    EXPECT_EQ(std::string(bytes, 3), "xyz");
    EXPECT_EQ(ll, static_cast<uint64_t>(-0x123456789ALL));
    KVT::String text;
    ASSERT_TRUE(in.ReadString(text));
    EXPECT_EQ(text, L"Gr\x00FC\x00DF");
    IAutoKVTString* viaSlot = nullptr;
    EXPECT_EQ(face->ReadString(&viaSlot), S_OK);
    // The slot's text replaces the one from the previous read, and text becomes its owner.
    text.Attach(viaSlot);
    EXPECT_EQ(text.ToWString(), longText);
    ASSERT_TRUE(in.ReadString(text));
    EXPECT_TRUE(text.IsEmpty());
    KVT::WindowPlacement back;
    in.ReadWindowPlacement(back);
    // readError is the only sign of a failed placement here, as the call's result is not used.
    EXPECT_FALSE(back.readError);
    EXPECT_TRUE(back.hasRect);
    EXPECT_TRUE(EqualRect(&back.rect, &placed.rect));
    // Every read consumed exactly what its write produced, so not one byte is left over.
    EXPECT_EQ(face->ReadByte(&b), E_FAIL); // nothing more
}

TEST(BinStream, WorksOverAnySeekableStreamBuffer)
{
    // The first word is no header, so the stream counts as version 1. In version 21 the words -1,
    // 3, -3 would open a UTF-16 record holding "hi"; here the -1 itself is taken as the count.
    std::stringbuf buffer(Int32(1) + Int32(-1) + Int32(3) + Int32(-3) + Bytes({'h', 0, 'i', 0, 0, 0}),
                          std::ios_base::in);
    KVT::BinIStream in(&buffer);
    // Finding no header, this must move the buffer back by 4 bytes, which is why it has to be
    // seekable.
    in.ReadHeader();
    EXPECT_EQ(in.GetStreamVersion(), 1u);
    int32_t first = 0;
    EXPECT_TRUE(in.Read(first));
    // The word that was examined as a header comes back as the first value.
    EXPECT_EQ(first, 1);
    // Version 1 streams carry old string records: this one's count is too large.
    EXPECT_THROW(
        {
            KVT::String t;
            in.ReadString(t);
        },
        XKVT);

    // A null buffer is accepted and gives a reader that is bad from the start.
    KVT::BinIStream none(nullptr);
    EXPECT_EQ(none.GetState(), BinStream::kStateNoBuffer);
}

TEST(BinStream, UnknownSizeBufferGrowsOnlyWithTheDataThatArrives)
{
    // Three units, 6 bytes: the text "ok" and its terminator.
    const std::string body = Bytes({'o', 0, 'k', 0, 0, 0});
    // The pipe cannot say how much is left, so the count cannot be compared with the remaining
    // data beforehand.
    PipeBuf good(Header(21) + Int32(-1) + Int32(3) + Int32(-3) + body);
    KVT::BinIStream in(&good);
    in.ReadHeader();
    EXPECT_EQ(in.GetStreamVersion(), 21u);
    KVT::String text;
    EXPECT_TRUE(in.ReadString(text));
    EXPECT_EQ(text, L"ok");

    // 16777216 is one below the count that the cases above call beyond the limit, and its check
    // agrees. Nothing speaks against the record until the data ends after 6 bytes.
    PipeBuf cut(Header(21) + Int32(-1) + Int32(16777216) + Int32(-16777216) + body);
    KVT::BinIStream cutIn(&cut);
    cutIn.ReadHeader();
    // The data ran out, which counts as short and not as damage, so the result is false without an
    // exception.
    EXPECT_FALSE(cutIn.ReadString(text));
    EXPECT_EQ(cutIn.GetState(), BinStream::kStateShort);
    // The units that did arrive spell the same word, but text still holds the earlier result; a
    // partial text is not handed over.
    EXPECT_EQ(text, L"ok");
}

} // namespace
