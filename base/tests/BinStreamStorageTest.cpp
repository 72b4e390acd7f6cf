// The buffered IStream adapter under the binary streams: what reaches the
// IStream and when, seeks inside the buffer, and misbehaving streams.
#include "base/StorageBinIStreamLite.h"
#include "base/StorageBinOStreamLite.h"
#include "base/tests/BinStreamTestStream.h"

#include <gtest/gtest.h>

namespace {

using namespace bin_stream_test;
using KVT::BinStream;

// The word a writer puts first; its third byte, 0x15, is version 21.
const std::string kHeader = Bytes({0xAA, 0xAA, 0x15, 0x55});

std::string Pattern(size_t n)
{
    // Steps of 7 modulo 256 visit every byte value once before repeating, so bytes that are
    // slightly shifted, lost or doubled change the comparison.
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 7 + 1);
    return s;
}

TEST(BinStreamStorage, WritesWholeBuffersAndTheRestAtDetach)
{
    ScriptedStream stream;
    // With the 4 header bytes this makes 3000, which is two buffers of 1024 and a rest of 952.
    const std::string data = Pattern(2996);
    {
        StorageBinOStreamLite out(&stream);
        EXPECT_EQ(out.WriteBytes(data.data(), static_cast<uint32_t>(data.size())), S_OK);
        EXPECT_EQ(stream.writes, (std::vector<ULONG>{1024, 1024}));
        // One reference is the test's own, the other is held by the writer until it is destroyed.
        EXPECT_EQ(stream.Refs(), 2);
    }
    EXPECT_EQ(stream.writes, (std::vector<ULONG>{1024, 1024, 952}));
    EXPECT_EQ(stream.Content(), kHeader + data);
    EXPECT_EQ(stream.Refs(), 1);
}

TEST(BinStreamStorage, MovingBackInsideTheBufferRewritesTheHighWaterExtentOnce)
{
    ScriptedStream stream;
    {
        StorageBinOStreamLite out(&stream);
        out.WriteLong(1);
        out.WriteLong(2);
        out.WriteLong(3);
        // The header fills bytes 0 to 3 and the first value 4 to 7, so offset 8 is where the 2
        // stands.
        EXPECT_EQ(out.SetPosition(8), S_OK);
        int32_t at = 0;
        EXPECT_EQ(out.GetPosition(&at), S_OK);
        EXPECT_EQ(at, 8);
        out.WriteLong(99);
        EXPECT_EQ(out.GetPosition(&at), S_OK);
        EXPECT_EQ(at, 12);
        EXPECT_TRUE(stream.writes.empty());
        EXPECT_EQ(stream.seeks, 1); // only the attach asked where the stream stands
    }
    // The put pointer ended at 12, but the buffer had been filled up to 16; writing only to the
    // pointer would lose the 3.
    EXPECT_EQ(stream.writes, (std::vector<ULONG>{16}));
    EXPECT_EQ(stream.Content(), kHeader + Int32(1) + Int32(99) + Int32(3));
}

TEST(BinStreamStorage, BytesBehindAPutPointerMovedToTheStartStillGoOut)
{
    ScriptedStream stream;
    {
        StorageBinOStreamLite out(&stream);
        out.WriteLong(5);
        // The pointer is at 0 while 8 bytes are buffered, so the extent to write must come from
        // the highest position reached.
        EXPECT_EQ(out.SetPosition(0), S_OK);
    }
    EXPECT_EQ(stream.Content(), kHeader + Int32(5));
}

TEST(BinStreamStorage, SeekOutsideTheBufferWritesItOutFirst)
{
    ScriptedStream stream;
    const std::string data = Pattern(2996);
    {
        StorageBinOStreamLite out(&stream);
        out.WriteBytes(data.data(), static_cast<uint32_t>(data.size()));
        // By now the buffer covers the bytes from 2048 on, so offset 4 lies in a part that has
        // already gone out.
        EXPECT_EQ(out.SetPosition(4), S_OK);
        out.WriteLong(0x01020304);
        // 3000 is the end of everything written so far, so the next value is appended rather than
        // overwriting.
        EXPECT_EQ(out.SetPosition(3000), S_OK);
        out.WriteLong(-1);
    }
    std::string expected = kHeader + data + Int32(-1);
    expected.replace(4, 4, Int32(0x01020304));
    EXPECT_EQ(stream.Content(), expected);
}

TEST(BinStreamStorage, SeeksInsideTheReadBufferDoNotTouchTheStream)
{
    // The first word is not a header, so the reader has to step back over it; 1504 bytes also need
    // more than one fill of 1024.
    ScriptedStream stream(Int32(1) + Pattern(1500));
    StorageBinIStreamLite in(&stream);
    EXPECT_EQ(in.GetStreamVersion(), 1u);
    EXPECT_EQ(stream.seeks, 1); // the attach; the header's step back stayed in the buffer
    EXPECT_EQ(stream.reads, 1);
    int32_t at = -1;
    EXPECT_EQ(in.GetPosition(&at), S_OK);
    EXPECT_EQ(at, 0);
    char all[1504];
    EXPECT_EQ(in.ReadBytes(all, sizeof all), S_OK);
    EXPECT_EQ(std::string(all, sizeof all), Int32(1) + Pattern(1500));
    EXPECT_EQ(in.GetPosition(&at), S_OK);
    EXPECT_EQ(at, 1504);
    // The second fill continued where the first had stopped, without any seek.
    EXPECT_EQ(stream.seeks, 1);
}

// Callers read one stream with several readers in turn (the document and its
// table records): a reader that ends gives back what it read ahead, so the next
// one starts behind the last byte consumed.
TEST(BinStreamStorage, ReadersInTurnEachStartWhereTheLastStopped)
{
    // Longer than one buffer, so the second reader has to refill partway through.
    const std::string second = Pattern(3000);
    ScriptedStream stream;
    {
        StorageBinOStreamLite out(&stream);
        out.WriteString(KVT::String(L"first record"));
        out.WriteLong(11);
    }
    {
        StorageBinOStreamLite out(&stream);
        out.WriteBytes(second.data(), static_cast<uint32_t>(second.size()));
        out.WriteLong(22);
    }
    LARGE_INTEGER zero{};
    // Moves through the inner stream are not counted in stream.seeks, which keeps the later
    // comparison of seeks meaningful.
    stream.Inner()->Seek(zero, STREAM_SEEK_SET, nullptr);
    {
        StorageBinIStreamLite in(&stream);
        KVT::String text;
        int32_t value = 0;
        EXPECT_TRUE(in.ReadString(text));
        EXPECT_EQ(in.ReadLong(&value), S_OK);
        EXPECT_EQ(text, L"first record");
        EXPECT_EQ(value, 11);
    }
    ULARGE_INTEGER at{};
    stream.Inner()->Seek(zero, STREAM_SEEK_CUR, &at);
    // Header 4, the record's three words 12, twelve characters and a terminator 26, then the long
    // 4: 46 bytes in all.
    EXPECT_EQ(at.QuadPart, 4u + 12 + 26 + 4) << "the stream stands behind the first reader's last value";
    {
        StorageBinIStreamLite in(&stream);
        // The second writer put its own header at this place, so version 21 is found only if the
        // first reader gave back exactly its surplus.
        EXPECT_EQ(in.GetStreamVersion(), 21u);
        std::string back(second.size(), '\0');
        int32_t value = 0;
        EXPECT_EQ(in.ReadBytes(back.data(), static_cast<uint32_t>(back.size())), S_OK);
        EXPECT_EQ(in.ReadLong(&value), S_OK);
        EXPECT_TRUE(back == second);
        EXPECT_EQ(value, 22);
    }
    // A reader that consumed everything it fetched moves nothing.
    const int seeks = stream.seeks;
    stream.Inner()->Seek(zero, STREAM_SEEK_END, nullptr);
    {
        StorageBinIStreamLite in(&stream);
        EXPECT_EQ(in.GetState(), BinStream::kStateShort);
    }
    EXPECT_EQ(stream.seeks, seeks + 1) << "only the attach";
}

TEST(BinStreamStorage, ShortReadsFromTheStreamStillDeliverWholeValues)
{
    ScriptedStream stream;
    {
        StorageBinOStreamLite out(&stream);
        out.WriteDouble(3.75);
        out.WriteString(KVT::String(L"short reads"));
        out.WriteLongLong(-7);
    }
    LARGE_INTEGER zero{};
    stream.Inner()->Seek(zero, STREAM_SEEK_SET, nullptr);
    // Even the 4 header bytes now take two reads and a double at least three, so a fill must not
    // take a short read for the end.
    stream.maxRead = 3;
    StorageBinIStreamLite in(&stream);
    EXPECT_EQ(in.GetStreamVersion(), 21u);
    double d = 0;
    KVT::String text;
    int64_t ll = 0;
    EXPECT_EQ(in.ReadDouble(&d), S_OK);
    EXPECT_TRUE(in.ReadString(text));
    EXPECT_EQ(in.ReadLongLong(&ll), S_OK);
    EXPECT_EQ(d, 3.75);
    EXPECT_EQ(text, L"short reads");
    EXPECT_EQ(ll, -7);
}

TEST(BinStreamStorage, FailedStreamReadMakesTheReaderBad)
{
    ScriptedStream stream(kHeader + Pattern(2000));
    StorageBinIStreamLite in(&stream);
    // One fill of 1024 less the 4 header bytes; the next read has to go to the stream again.
    char first[1020];
    EXPECT_EQ(in.ReadBytes(first, sizeof first), S_OK); // the rest of the first fill
    stream.failRead = true;
    int32_t value = 31;
    EXPECT_EQ(in.ReadLong(&value), E_FAIL);
    // A failed read leaves the caller's variable alone.
    EXPECT_EQ(value, 31);
    stream.failRead = false;
    // The stream would deliver again, but the reader does not recover by itself.
    EXPECT_EQ(in.ReadLong(&value), E_FAIL); // stays bad
    EXPECT_EQ(in.GetState(), BinStream::kStateShort);
}

TEST(BinStreamStorage, FailedStreamWritesMakeTheWriterBad)
{
    const std::string data = Pattern(2000);
    {
        // A partial write is not retried: the same bytes never go out twice.
        ScriptedStream stream;
        // The stream accepts 100 bytes of the 1024 offered.
        stream.maxWrite = 100;
        {
            StorageBinOStreamLite out(&stream);
            EXPECT_EQ(out.WriteBytes(data.data(), 2000), E_FAIL);
            EXPECT_EQ(out.GetState(), BinStream::kStateShort);
        }
        // This is checked after the writer is gone, so its destructor made no second attempt
        // either.
        EXPECT_EQ(stream.writes, (std::vector<ULONG>{1024}));
        EXPECT_EQ(stream.Content().size(), 100u);
    }
    {
        ScriptedStream stream;
        StorageBinOStreamLite out(&stream);
        out.WriteLong(1);
        stream.failWrite = true;
        EXPECT_EQ(out.Flush(), E_FAIL);
        // A failed Flush ends in a different state from the failed WriteBytes above, which gave
        // kStateShort.
        EXPECT_EQ(out.GetState(), BinStream::kStateNoBuffer);
        EXPECT_EQ(out.WriteLong(2), E_FAIL);
    }
}

TEST(BinStreamStorage, StreamThatCannotBeAttachedGivesStateFour)
{
    ScriptedStream stream(kHeader + Int32(1));
    // The bytes are well formed, so the failure can come only from attaching.
    stream.failStat = true;
    {
        StorageBinIStreamLite in(&stream);
        EXPECT_EQ(in.GetState(), BinStream::kStateNoBuffer);
        // 0 means that no header was looked for; a readable stream without one gives version 1.
        EXPECT_EQ(in.GetStreamVersion(), 0u);
        int32_t v = 8;
        EXPECT_EQ(in.ReadLong(&v), E_FAIL);
        EXPECT_EQ(v, 8);
    }
    {
        StorageBinOStreamLite out(&stream);
        EXPECT_EQ(out.GetStatus(), E_FAIL);
        EXPECT_EQ(out.GetState(), BinStream::kStateNoBuffer);
    }
    // Without an attached stream not even the header goes out, and no reference is kept.
    EXPECT_TRUE(stream.writes.empty());
    EXPECT_EQ(stream.Refs(), 1);
}

TEST(BinStreamStorage, WriteOnlyStreamCannotBeRead)
{
    ScriptedStream stream(kHeader + Int32(1));
    stream.grfMode = STGM_WRITE;
    StorageBinIStreamLite in(&stream);
    // Attaching succeeds, but the header read gets no bytes, so the version falls back to 1 as for
    // an empty stream.
    EXPECT_EQ(in.GetStreamVersion(), 1u);
    EXPECT_EQ(in.GetState(), BinStream::kStateShort);
    // The open mode alone decides; the stream is never asked for data.
    EXPECT_EQ(stream.reads, 0);
}

TEST(BinStreamStorage, CloseDiscardsWhatWasWritten)
{
    // 8 bytes are still wholly in the buffer at Close, while of 3000 the first buffers have
    // already reached the stream.
    for (size_t size : {8u, 3000u}) {
        SCOPED_TRACE(size);
        ScriptedStream stream(Pattern(10));
        {
            StorageBinOStreamLite out(&stream);
            const std::string data = Pattern(size);
            out.WriteBytes(data.data(), static_cast<uint32_t>(size));
            EXPECT_EQ(out.Close(), S_OK);
        }
        // The 10 bytes that were there before the writer are gone as well, and the destructor adds
        // nothing after Close.
        EXPECT_EQ(stream.Content(), "");
    }
}

} // namespace
