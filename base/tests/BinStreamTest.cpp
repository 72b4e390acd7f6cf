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

#include <functional>
#include <cstring>
#include <sstream>

namespace {

using namespace bin_stream_test;
using TestSupport::AllocationWatch;
using KVT::BinStream;

// A COM reference that the test owns.
struct StreamRef
{
    explicit StreamRef(IStream* s) : p(s) {}
    ~StreamRef() { p->Release(); }
    IStream* p;
};

std::string Int32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string Header(int version) { return Bytes({0xAA, 0xAA, version, 0x55}); }

std::string Hex(const std::string& bytes)
{
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    return out;
}

// Everything a Lite writer produces, header included.
template <class F>
std::string WrittenBy(F&& write)
{
    StreamRef stream(NewMemoryStream());
    {
        StorageBinOStreamLite out(stream.p);
        write(out);
        EXPECT_EQ(out.GetState(), BinStream::kStateGood);
    }
    return StreamBytes(stream.p);
}

TEST(BinStream, HeaderWordGivesVersionAndHeaderlessStreamIsReadFromItsStart)
{
    EXPECT_EQ(Hex(WrittenBy([](KVT::BinOStream&) {})), "AA AA 15 55 ");

    struct Case { std::string bytes; uint32_t version; int32_t state; int32_t first; };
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
        StreamRef stream(NewMemoryStream(c.bytes));
        StorageBinIStreamLite in(stream.p);
        EXPECT_EQ(in.GetStreamVersion(), c.version);
        EXPECT_EQ(in.GetState(), c.state);
        if (c.state != BinStream::kStateGood)
            continue;
        int32_t first = -1;
        EXPECT_EQ(in.ReadLong(&first), S_OK);
        EXPECT_EQ(first, c.first);
    }
}

TEST(BinStream, StringRecordsHaveTheirExactBytes)
{
    struct Case { const wchar_t* text; std::string bytes; };
    const Case cases[] = {
        {L"", Bytes({0x01, 0, 0, 0x80, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0})},
        {L"abc", Bytes({0x01, 0, 0, 0x80, 4, 0, 0, 0, 0xFC, 0xFF, 0xFF, 0xFF,
                        0x61, 0, 0x62, 0, 0x63, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        const std::string bytes = WrittenBy([&](KVT::BinOStream& out) { out.WriteString(KVT::String(c.text)); });
        EXPECT_EQ(Hex(bytes), Hex(Header(21) + c.bytes));
    }
    // The interface slot writes the same record; null is the empty text.
    const std::string viaSlot = WrittenBy([](KVT::BinOStream& out) {
        IBinOutStream* face = &out;
        EXPECT_EQ(face->WriteString(nullptr), S_OK);
    });
    EXPECT_EQ(viaSlot, Header(21) + cases[0].bytes);
}

TEST(BinStream, ReadsMarkedNarrowRecordAndRefusesBadCheck)
{
    const std::string abc = Int32(5) + Int32(3) + Int32(-3) + "abc" + Int32(42);
    StreamRef good(NewMemoryStream(Header(21) + abc));
    StorageBinIStreamLite in(good.p);
    KVT::String text(L"old");
    EXPECT_TRUE(in.ReadString(text));
    EXPECT_EQ(text, L"abc");
    int32_t after = 0;
    EXPECT_EQ(in.ReadLong(&after), S_OK);
    EXPECT_EQ(after, 42);

    StreamRef bad(NewMemoryStream(Header(21) + Int32(5) + Int32(3) + Int32(-2) + "abc"));
    StorageBinIStreamLite badIn(bad.p);
    try {
        badIn.ReadString(text);
        FAIL() << "no exception";
    } catch (const XKVT& e) {
        EXPECT_EQ(static_cast<uint32_t>(e.GetCode()), 0xA0048203u);
    }
    EXPECT_EQ(text, L"abc");
    EXPECT_EQ(badIn.GetStatus(), E_FAIL);
}

TEST(BinStream, OldRecordsAreNarrowAndLimitedTo64000Bytes)
{
    const std::string big(64000, 'x');
    StreamRef stream(NewMemoryStream(Header(9) + Int32(64000) + big + Int32(3) + "hi!"));
    StorageBinIStreamLite in(stream.p);
    KVT::String text;
    ASSERT_TRUE(in.ReadString(text));
    EXPECT_EQ(text.Length(), 64000);
    EXPECT_EQ(text.CStr()[63999], L'x');
    ASSERT_TRUE(in.ReadString(text));
    EXPECT_EQ(text, L"hi!");

    StreamRef tooBig(NewMemoryStream(Header(9) + Int32(64001) + big + "x"));
    StorageBinIStreamLite tooBigIn(tooBig.p);
    EXPECT_THROW(tooBigIn.ReadString(text), XKVT);
    EXPECT_EQ(tooBigIn.GetState(), BinStream::kStateShort);
}

TEST(BinStream, HostileStringLengthsLeaveTheStreamBadWithoutAllocating)
{
    // Enough bytes after the record that a read of the body would not stop at once.
    const std::string tail(64, 'z');
    struct Case { const char* name; std::string bytes; bool throws; };
    const Case cases[] = {
        {"negative count", Header(21) + Int32(-1) + Int32(-100000) + Int32(100000) + tail, true},
        {"check mismatch", Header(21) + Int32(-1) + Int32(100000) + Int32(-99999) + tail, true},
        {"beyond the stream", Header(21) + Int32(-1) + Int32(100000) + Int32(-100000) + tail, false},
        {"narrow beyond the stream", Header(21) + Int32(1) + Int32(100000) + Int32(-100000) + tail, false},
        {"beyond the limit", Header(21) + Int32(-1) + Int32(16777217) + Int32(-16777217) + tail, false},
        {"largest count", Header(21) + Int32(-1) + Int32(0x7FFFFFFF) + Int32(-0x7FFFFFFF) + tail, false},
        {"old form too long", Header(9) + Int32(64001) + tail, true},
        {"old form beyond the stream", Header(9) + Int32(64000) + tail, false},
        {"cut inside the record", Header(21) + Int32(-1) + Int32(4), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamRef stream(NewMemoryStream(c.bytes));
        StorageBinIStreamLite in(stream.p);
        KVT::String text(L"kept");
        bool threw = false;
        {
            AllocationWatch watch;
            try {
                EXPECT_FALSE(in.ReadString(text));
            } catch (const XKVT& e) {
                threw = true;
                EXPECT_EQ(static_cast<uint32_t>(e.GetCode()), 0xA0048203u);
            }
            if (!c.throws) {
                EXPECT_LT(watch.Largest(), 1024u);
            }
        }
        EXPECT_EQ(threw, c.throws);
        EXPECT_EQ(text, L"kept");
        EXPECT_EQ(in.GetState(), BinStream::kStateShort);
        // Bad stays bad: nothing more is read, the target keeps its value.
        int32_t value = 55;
        EXPECT_EQ(in.ReadLong(&value), E_FAIL);
        EXPECT_EQ(value, 55);
    }
}

TEST(BinStream, StringSlotHandsOutEmptyTextAndTheCodeOnFailure)
{
    StreamRef stream(NewMemoryStream(Header(21) + Int32(-1) + Int32(2) + Int32(-3)));
    StorageBinIStreamLite in(stream.p);
    IBinInStream* face = &in;
    IAutoKVTString* out = nullptr;
    EXPECT_EQ(static_cast<uint32_t>(face->ReadString(&out)), 0xA0048203u);
    ASSERT_NE(out, nullptr);
    KVT::String received;
    received.Attach(out);
    EXPECT_TRUE(received.IsEmpty());
    EXPECT_EQ(face->GetStatus(), E_FAIL);
}

TEST(BinStream, TruncatedValuesLeaveTheirTargetsUnchanged)
{
    // Each read asks for more bytes than the stream holds after the header.
    StreamRef stream(NewMemoryStream(Header(21) + Bytes({1, 2, 3})));
    StorageBinIStreamLite in(stream.p);
    IBinInStream* face = &in;
    int32_t value = 99;
    EXPECT_EQ(face->ReadLong(&value), E_FAIL);
    EXPECT_EQ(value, 99);
    EXPECT_EQ(in.GetState(), BinStream::kStateShort);

    struct Probe { const char* name; std::function<bool()> readKeepsTarget; };
    const Probe probes[] = {
        {"byte", [&] { uint8_t v = 7; return face->ReadByte(&v) == E_FAIL && v == 7; }},
        {"short", [&] { int16_t v = 7; return face->ReadShort(&v) == E_FAIL && v == 7; }},
        {"float", [&] { float v = 7; return face->ReadFloat(&v) == E_FAIL && v == 7; }},
        {"double", [&] { double v = 7; return face->ReadDouble(&v) == E_FAIL && v == 7; }},
        {"long long", [&] { int64_t v = 7; return face->ReadLongLong(&v) == E_FAIL && v == 7; }},
        {"bytes", [&] { char v[2] = {7, 7}; return face->ReadBytes(v, 2) == E_FAIL && v[0] == 7 && v[1] == 7; }},
        {"position", [&] { int32_t v = 7; return face->GetPosition(&v) == E_FAIL && v == -1; }},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(p.readKeepsTarget()) << p.name;

    // A value cut short at the end of a fresh stream keeps its target too.
    for (int have = 0; have < 8; ++have) {
        StreamRef cut(NewMemoryStream(Header(21) + std::string(have, '\x11')));
        StorageBinIStreamLite cutIn(cut.p);
        double d = 1.5;
        EXPECT_EQ(cutIn.ReadDouble(&d), E_FAIL);
        EXPECT_EQ(d, 1.5);
    }
}

TEST(BinStream, ReadsBackWhatWasWritten)
{
    StreamRef stream(NewMemoryStream());
    KVT::WindowPlacement placed;
    placed.hasRect = true;
    placed.rect = RECT{10, 20, 110, 220};
    const std::wstring longText(3000, L'\x263A');
    {
        StorageBinOStreamLite out(stream.p);
        IBinOutStream* face = &out;
        face->WriteByte(0x1FF);
        face->WriteShort(-2);
        face->WriteLong(-123456);
        face->WriteFloat(1.25f);
        face->WriteDouble(-2.5e300);
        face->WriteBytes("xyz", 3);
        face->WriteLongLong(-0x123456789ALL);
        out.WriteString(KVT::String(L"Gr\x00FC\x00DF"));
        out.WriteString(KVT::String(longText));
        out.WriteString(KVT::String(L""));
        out.WriteWindowPlacement(placed);
        int32_t at = 0;
        EXPECT_EQ(face->GetPosition(&at), S_OK);
        EXPECT_EQ(at, 4 + 1 + 2 + 4 + 4 + 8 + 3 + 8 + (12 + 10) + (12 + 6002) + 14 + 28);
        EXPECT_EQ(face->Flush(), S_OK);
    }
    LARGE_INTEGER zero{};
    stream.p->Seek(zero, STREAM_SEEK_SET, nullptr);
    StorageBinIStreamLite in(stream.p);
    IBinInStream* face = &in;
    int32_t version = 0;
    EXPECT_EQ(face->GetVersion(&version), S_OK);
    EXPECT_EQ(version, 21);
    uint8_t b = 0;
    int16_t s = 0;
    int32_t l = 0;
    float f = 0;
    double d = 0;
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
    text.Attach(viaSlot);
    EXPECT_EQ(text.ToWString(), longText);
    ASSERT_TRUE(in.ReadString(text));
    EXPECT_TRUE(text.IsEmpty());
    KVT::WindowPlacement back;
    in.ReadWindowPlacement(back);
    EXPECT_FALSE(back.readError);
    EXPECT_TRUE(back.hasRect);
    EXPECT_TRUE(EqualRect(&back.rect, &placed.rect));
    EXPECT_EQ(face->ReadByte(&b), E_FAIL);   // nothing more
}

TEST(BinStream, WorksOverAnySeekableStreamBuffer)
{
    std::stringbuf buffer(Int32(1) + Int32(-1) + Int32(3) + Int32(-3) + Bytes({'h', 0, 'i', 0, 0, 0}),
                          std::ios_base::in);
    KVT::BinIStream in(&buffer);
    in.ReadHeader();
    EXPECT_EQ(in.GetStreamVersion(), 1u);
    int32_t first = 0;
    EXPECT_TRUE(in.Read(first));
    EXPECT_EQ(first, 1);
    // Version 1 streams carry old string records: this one's count is too large.
    EXPECT_THROW({ KVT::String t; in.ReadString(t); }, XKVT);

    KVT::BinIStream none(nullptr);
    EXPECT_EQ(none.GetState(), BinStream::kStateNoBuffer);
}

// A buffer that can neither seek nor tell its size.
class PipeBuf : public std::streambuf
{
public:
    explicit PipeBuf(std::string data) : mData(std::move(data)) { setg(mData.data(), mData.data(), mData.data() + mData.size()); }

private:
    std::string mData;
};

TEST(BinStream, UnknownSizeBufferGrowsOnlyWithTheDataThatArrives)
{
    const std::string body = Bytes({'o', 0, 'k', 0, 0, 0});
    PipeBuf good(Header(21) + Int32(-1) + Int32(3) + Int32(-3) + body);
    KVT::BinIStream in(&good);
    in.ReadHeader();
    EXPECT_EQ(in.GetStreamVersion(), 21u);
    KVT::String text;
    EXPECT_TRUE(in.ReadString(text));
    EXPECT_EQ(text, L"ok");

    PipeBuf cut(Header(21) + Int32(-1) + Int32(16777216) + Int32(-16777216) + body);
    KVT::BinIStream cutIn(&cut);
    cutIn.ReadHeader();
    AllocationWatch watch;
    EXPECT_FALSE(cutIn.ReadString(text));
    EXPECT_LT(watch.Largest(), 256u * 1024u);
    EXPECT_EQ(cutIn.GetState(), BinStream::kStateShort);
    EXPECT_EQ(text, L"ok");
}

} // namespace
