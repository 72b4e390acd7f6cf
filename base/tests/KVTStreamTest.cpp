/*
 * Drives streams created under one root storage through the COM IStream calls and checks return
 * codes, reported counts, positions, sizes and the bytes read back. The fixture supplies the root
 * and the helpers that make, fill and reread streams; several tests then commit the root and
 * reread by name, and two of them also parse the raw file, so the data is checked beyond the
 * object that wrote it. Two rules run through the tests: a seek past the end grows the stream, so
 * it meets the same refusals as SetSize, and a refused call leaves size and position as they were.
 * Streams, clones and second openings share data but keep their own positions.
 */
#include "base/StorageBinOStreamLite.h"
#include "base/storage/StorageFormat.h"
#include "base/tests/KVTStorageFixture.h"
#include "base/tests/support/AllocationWatch.h"
#include "platform/hostapi/IKVTStream.h"

#include <string>
#include <thread>
#include <vector>

using namespace KVTStorageTest;

namespace {

// Adds two probes to the fixture. Both only ask and change nothing, so they can stand between the
// steps of a test.
class KVTStreamTest : public KVTStorageFixture
{
protected:
    // A relative seek by zero returns the current offset without moving it. It needs no write
    // access, and it also answers when another stream object has cut the data short of this
    // position.
    uint64_t Position(IStream* s)
    {
        ULARGE_INTEGER at{};
        EXPECT_EQ(S_OK, s->Seek(Move(0), STREAM_SEEK_CUR, &at));
        return at.QuadPart;
    }
    // The size of the scratch file on disk.
    uint64_t FileSize()
    {
        STATSTG stat{};
        EXPECT_EQ(S_OK, LockBytes()->Stat(&stat, STATFLAG_NONAME));
        return stat.cbSize.QuadPart;
    }
};

TEST_F(KVTStreamTest, ReadStopsAtTheEnd)
{
    auto stream = NewStream(root.Get(), L"S", {1, 2, 3, 4});
    ASSERT_EQ(S_OK, stream->Seek(Move(0), STREAM_SEEK_SET, nullptr));
    uint8_t buffer[10] = {};
    // Counts start at 99 in these tests, so an expected 0 proves that the call stored it.
    ULONG read = 99;
    // Reaching the end is no error: 10 bytes are asked for, 4 come back with S_OK, and the next
    // read gives S_OK with 0. Callers must look at the count to find the end.
    EXPECT_EQ(S_OK, stream->Read(buffer, 10, &read));
    EXPECT_EQ(4u, read);
    EXPECT_EQ(3, buffer[2]);
    EXPECT_EQ(S_OK, stream->Read(buffer, 10, &read));
    EXPECT_EQ(0u, read);
    ASSERT_EQ(S_OK, stream->Seek(Move(2), STREAM_SEEK_SET, nullptr));
    // The count pointer is optional. From offset 2 only two bytes are left, so the position ends
    // at 4.
    EXPECT_EQ(S_OK, stream->Read(buffer, 10, nullptr));
    EXPECT_EQ(4u, Position(stream.Get()));

    auto empty = NewStream(root.Get(), L"Empty");
    EXPECT_EQ(S_OK, empty->Read(buffer, 10, &read));
    EXPECT_EQ(0u, read);
    ULONG written = 99;
    // Writing nothing succeeds and must not grow the empty stream.
    EXPECT_EQ(S_OK, empty->Write(buffer, 0, &written));
    EXPECT_EQ(0u, written);
    EXPECT_EQ(0u, StreamSize(empty.Get()));
}

TEST_F(KVTStreamTest, WritesAcrossClustersReadBackFromAnyOffset)
{
    // Five full clusters of 32768 bytes and 77 bytes in a sixth, 163917 in all.
    const auto data = Pattern(5 * 32768 + 77, 3);
    auto stream = NewStream(root.Get(), L"S");
    // In pieces that straddle cluster boundaries.
    for (size_t at = 0; at < data.size(); at += 10007) {
        // The last piece is shorter: sixteen pieces of 10007 make 160112 bytes, which leaves 3805.
        // The fourth piece, from 30021 to 40028, is the first to cross a boundary, at 32768.
        const size_t n = std::min<size_t>(10007, data.size() - at);
        WriteAll(stream.Get(), std::vector<uint8_t>(data.begin() + at, data.begin() + at + n));
    }
    EXPECT_EQ(data.size(), StreamSize(stream.Get()));
    // The offsets take in both sides of the first cluster boundary, the start of the third
    // cluster, a place inside a cluster and the very last byte, where the rest is one byte long.
    for (int64_t at : {0, 32767, 32768, 65536, 100000, 5 * 32768 + 76}) {
        ASSERT_EQ(S_OK, stream->Seek(Move(at), STREAM_SEEK_SET, nullptr));
        EXPECT_EQ(std::vector<uint8_t>(data.begin() + at, data.end()), ReadRest(stream.Get())) << at;
    }
}

TEST_F(KVTStreamTest, SeekFromEachOriginAndBeyondTheEnd)
{
    auto stream = NewStream(root.Get(), L"S", Pattern(10, 0));
    ULARGE_INTEGER at{};
    ASSERT_EQ(S_OK, stream->Seek(Move(-1), STREAM_SEEK_END, &at));
    EXPECT_EQ(9u, at.QuadPart);
    ASSERT_EQ(S_OK, stream->Seek(Move(-4), STREAM_SEEK_CUR, &at));
    EXPECT_EQ(5u, at.QuadPart);
    // From 5, going back 6 would land at -1. Seeking before the start is refused, as is an origin
    // other than the three defined ones (0 to 2), and the position must still be 5 afterwards.
    EXPECT_EQ(STG_E_INVALIDPOINTER, stream->Seek(Move(-6), STREAM_SEEK_CUR, &at));
    EXPECT_EQ(STG_E_INVALIDPOINTER, stream->Seek(Move(-1), STREAM_SEEK_SET, &at));
    EXPECT_EQ(STG_E_INVALIDFUNCTION, stream->Seek(Move(0), 3, &at));
    EXPECT_EQ(5u, Position(stream.Get()));

    // No write is needed to grow the stream: 5 past the end of 10 bytes makes it 15 long at once.
    ASSERT_EQ(S_OK, stream->Seek(Move(5), STREAM_SEEK_END, &at));
    EXPECT_EQ(15u, at.QuadPart);
    EXPECT_EQ(15u, StreamSize(stream.Get()));
    // Far beyond: the stream grows to that offset over new clusters.
    ASSERT_EQ(S_OK, stream->Seek(Move(100000), STREAM_SEEK_SET, &at));
    EXPECT_EQ(100000u, StreamSize(stream.Get()));
    // The position is 100000, the new end, so this byte makes the size 100001 and is the one found
    // at end - 1.
    WriteAll(stream.Get(), {0xAB});
    ASSERT_EQ(S_OK, stream->Seek(Move(-1), STREAM_SEEK_END, nullptr));
    EXPECT_EQ(std::vector<uint8_t>{0xAB}, ReadRest(stream.Get()));
    // The first ten bytes must have survived the growth.
    ASSERT_EQ(S_OK, stream->Seek(Move(0), STREAM_SEEK_SET, nullptr));
    auto head = Pattern(10, 0);
    std::vector<uint8_t> got(10);
    ULONG read = 0;
    ASSERT_EQ(S_OK, stream->Read(got.data(), 10, &read));
    EXPECT_EQ(head, got);
}

TEST_F(KVTStreamTest, SetSizeGrowsShrinksAndMovesThePosition)
{
    auto stream = NewStream(root.Get(), L"S", Pattern(70000, 1));
    // After this commit the shrinking below works on data that the committed file also holds.
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    ASSERT_EQ(S_OK, stream->SetSize(Size(40000)));
    EXPECT_EQ(40000u, StreamSize(stream.Get()));
    // Shrinking pulls a position beyond the new end back to it. Growing to 50000 afterwards leaves
    // the position at 40000.
    EXPECT_EQ(40000u, Position(stream.Get()));
    ASSERT_EQ(S_OK, stream->SetSize(Size(50000)));
    EXPECT_EQ(40000u, Position(stream.Get()));
    ASSERT_EQ(S_OK, stream->Seek(Move(0), STREAM_SEEK_SET, nullptr));
    auto data = ReadRest(stream.Get());
    ASSERT_EQ(50000u, data.size());
    // Only the bytes that the shrink kept are compared. The test does not fix what the 10000
    // regrown bytes hold.
    EXPECT_EQ(Pattern(40000, 1), std::vector<uint8_t>(data.begin(), data.begin() + 40000));

    // Down to nothing and one byte again, in a fresh first cluster.
    ASSERT_EQ(S_OK, stream->SetSize(Size(0)));
    EXPECT_EQ(0u, Position(stream.Get()));
    WriteAll(stream.Get(), {0x5A});
    EXPECT_EQ(1u, StreamSize(stream.Get()));
    ASSERT_EQ(S_OK, stream->Seek(Move(0), STREAM_SEEK_SET, nullptr));
    EXPECT_EQ(std::vector<uint8_t>{0x5A}, ReadRest(stream.Get()));
    stream.Reset();
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    EXPECT_EQ(std::vector<uint8_t>{0x5A}, ReadStream(root.Get(), L"S"));
}

// A stream opened or created without write access refuses every change and
// keeps its data; a binary writer over it goes bad.
TEST_F(KVTStreamTest, StreamWithoutWriteAccessRefusesChanges)
{
    NewStream(root.Get(), L"S", Pattern(100, 1));
    // Three ways to get a stream without write access: opening an existing one, cloning such a
    // stream, and creating a new one with STGM_READ. The first two see 100 bytes, the created one
    // is empty.
    ComRef<IStream> reader, clone, created;
    ASSERT_EQ(S_OK, root->OpenStream(L"S", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, reader.Out()));
    ASSERT_EQ(S_OK, reader->Clone(clone.Out()));
    ASSERT_EQ(S_OK, root->CreateStream(L"New", STGM_READ | STGM_SHARE_EXCLUSIVE, 0, 0, created.Out()));
    for (IStream* stream : {reader.Get(), clone.Get(), created.Get()}) {
        const uint64_t size = StreamSize(stream);
        ULONG written = 99;
        EXPECT_EQ(STG_E_ACCESSDENIED, stream->Write("x", 1, &written));
        EXPECT_EQ(0u, written);
        EXPECT_EQ(STG_E_ACCESSDENIED, stream->SetSize(Size(size + 10)));
        // One past the end would grow the stream, so this seek counts as a change and is refused
        // like SetSize. Seeks within the data stay allowed, as the one to 60 below shows.
        EXPECT_EQ(STG_E_ACCESSDENIED, stream->Seek(Move(1), STREAM_SEEK_END, nullptr));
        EXPECT_EQ(0u, Position(stream));
        EXPECT_EQ(size, StreamSize(stream));
    }
    ASSERT_EQ(S_OK, reader->Seek(Move(60), STREAM_SEEK_SET, nullptr));
    EXPECT_EQ(40u, ReadRest(reader.Get()).size());
    // Shrunk under it by a writer, the reader still tells where it stands.
    ComRef<IStream> writer;
    ASSERT_EQ(S_OK, root->OpenStream(L"S", nullptr, kMode, 0, writer.Out()));
    ASSERT_EQ(S_OK, writer->SetSize(Size(50)));
    // The writer's shrink moves the writer's own position only. The reader stays at 100 with 50
    // bytes left, and asking for its position must not be taken for a growing seek.
    EXPECT_EQ(100u, Position(reader.Get()));
    EXPECT_EQ(50u, StreamSize(reader.Get()));
    // Regrow the stream and write bytes 50 to 99 of the pattern again, so that the last comparison
    // with the full pattern shows whether the refused writes changed anything.
    ASSERT_EQ(S_OK, writer->SetSize(Size(100)));
    ASSERT_EQ(S_OK, writer->Seek(Move(50), STREAM_SEEK_SET, nullptr));
    const auto original = Pattern(100, 1);
    WriteAll(writer.Get(), std::vector<uint8_t>(original.begin() + 50, original.end()));
    writer.Reset();
    ASSERT_EQ(S_OK, reader->Seek(Move(0), STREAM_SEEK_SET, nullptr));
    {
        // The writer reports E_FAIL, not the stream's own STG_E_ACCESSDENIED, and keeps it as its
        // status. The block ends its life before the streams are released and the data is
        // compared.
        StorageBinOStreamLite out(reader.Get());
        const std::string data(3000, 'x');
        EXPECT_EQ(E_FAIL, out.WriteBytes(data.data(), 3000));
        EXPECT_EQ(E_FAIL, out.GetStatus());
    }
    reader.Reset();
    clone.Reset();
    EXPECT_EQ(Pattern(100, 1), ReadStream(root.Get(), L"S"));
}

// A stream is at most kMaxStreamSize bytes long, so that its cluster map stays
// small: larger sizes are refused at once with STG_E_MEDIUMFULL, before the
// map grows, and leave the stream as it was.
TEST_F(KVTStreamTest, SizesBeyondTheMaximumAreRefusedAtOnce)
{
    constexpr int64_t kMax = StorageFormat::kMaxStreamSize;
    auto stream = NewStream(root.Get(), L"S", Pattern(100, 1));
    ASSERT_EQ(S_OK, stream->Seek(Move(40), STREAM_SEEK_SET, nullptr));
    {
        TestSupport::AllocationWatch watch;
        // The first size is one byte too many; INT64_MAX is the largest offset a seek can express.
        for (const int64_t size : {kMax + 1, int64_t{1} << 38, int64_t{1} << 46, INT64_MAX}) {
            SCOPED_TRACE(size);
            ASSERT_EQ(STG_E_MEDIUMFULL, stream->SetSize(Size(static_cast<uint64_t>(size))));
            ULARGE_INTEGER at{};
            EXPECT_EQ(STG_E_MEDIUMFULL, stream->Seek(Move(size), STREAM_SEEK_SET, &at));
            // Each origin aims at the same offset: the end is at 100 and the position at 40, so
            // size - 100 and size - 40 both lead to size. The subtraction also keeps the sum for
            // INT64_MAX from overflowing.
            EXPECT_EQ(STG_E_MEDIUMFULL, stream->Seek(Move(size - 100), STREAM_SEEK_END, &at));
            EXPECT_EQ(STG_E_MEDIUMFULL, stream->Seek(Move(size - 40), STREAM_SEEK_CUR, &at));
        }
        // Error codes alone would not show that the map stayed small. The bound on the largest
        // allocation does.
        EXPECT_LT(watch.Largest(), 65536u);
    }
    EXPECT_EQ(100u, StreamSize(stream.Get()));
    EXPECT_EQ(40u, Position(stream.Get()));
    // A write may not run past the maximum either.
    ASSERT_EQ(S_OK, stream->SetSize(Size(kMax - 1)));
    ASSERT_EQ(S_OK, stream->Seek(Move(0), STREAM_SEEK_END, nullptr));
    ULONG written = 99;
    // Two bytes from kMax - 1 would end at kMax + 1. The write is refused as a whole, with no byte
    // stored, and one byte then fits exactly.
    EXPECT_EQ(STG_E_MEDIUMFULL, stream->Write("ab", 2, &written));
    EXPECT_EQ(0u, written);
    EXPECT_EQ(S_OK, stream->Write("a", 1, &written));
    EXPECT_EQ(static_cast<uint64_t>(kMax), StreamSize(stream.Get()));
    // Back to the first size, where the original 100 bytes must have outlived the growth and the
    // refusals.
    ASSERT_EQ(S_OK, stream->SetSize(Size(100)));
    ASSERT_EQ(S_OK, stream->Seek(Move(0), STREAM_SEEK_SET, nullptr));
    EXPECT_EQ(Pattern(100, 1), ReadRest(stream.Get()));
}

// All streams of a file share one budget of clusters, so that no file puts more cluster map
// in memory than two largest streams need: growth beyond it is refused at once, before the
// map grows, and changes nothing. The map and the tables still have room at a commit.
TEST_F(KVTStreamTest, TheFilesBudgetRefusesLargeStreamsBeyondIt)
{
    using namespace StorageFormat;
    constexpr int64_t kMax = kMaxStreamSize;
    static_assert(kMaxFileClusters == 2 * (kMax / kClusterSize));
    std::vector<ComRef<IStream>> streams;
    for (const wchar_t* name : {L"A", L"B", L"C", L"D"})
        streams.push_back(NewStream(root.Get(), name));
    // Two largest streams take the whole budget.
    ASSERT_EQ(S_OK, streams[0]->SetSize(Size(kMax)));
    // The budget counts whole clusters. Ten bytes less than the maximum still takes as many
    // clusters as A, so nothing is left, yet B has ten bytes of room in its last one.
    ASSERT_EQ(S_OK, streams[1]->SetSize(Size(kMax - 10)));
    {
        TestSupport::AllocationWatch watch;
        ULONG written = 99;
        for (size_t i = 2; i < streams.size(); ++i) {
            SCOPED_TRACE(i);
            IStream* stream = streams[i].Get();
            EXPECT_EQ(STG_E_MEDIUMFULL, stream->SetSize(Size(kMax)));
            // Even a single byte needs a cluster of its own in an empty stream.
            EXPECT_EQ(STG_E_MEDIUMFULL, stream->SetSize(Size(1)));
            EXPECT_EQ(STG_E_MEDIUMFULL, stream->Seek(Move(40000), STREAM_SEEK_SET, nullptr));
            EXPECT_EQ(STG_E_MEDIUMFULL, stream->Write("ab", 2, &written));
            EXPECT_EQ(0u, written);
            EXPECT_EQ(0u, StreamSize(stream));
            EXPECT_EQ(0u, Position(stream));
        }
        EXPECT_EQ(0u, FileSize()); // nothing was written
        // B's last cluster holds its last 10 bytes, and no more.
        ASSERT_EQ(S_OK, streams[1]->Seek(Move(0), STREAM_SEEK_END, nullptr));
        // These ten bytes fall into a cluster already counted, so the write succeeds with the
        // budget used up.
        EXPECT_EQ(S_OK, streams[1]->Write("0123456789", 10, &written));
        EXPECT_EQ(STG_E_MEDIUMFULL, streams[1]->Write("x", 1, &written));
        EXPECT_EQ(static_cast<uint64_t>(kMax), StreamSize(streams[1].Get()));
        EXPECT_LT(watch.Largest(), 65536u);
    }
    // A commit finds room for the table and the map beside the full budget: the file ends
    // within the map's reserve.
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    EXPECT_GT(FileSize(), static_cast<uint64_t>(ClusterOffset(kMaxFileClusters)));
    EXPECT_LE(FileSize(), static_cast<uint64_t>(ClusterOffset(kMaxMapEntries)));
    // What a stream gives back is there for the others after the next commit. The root's
    // table takes one cluster of the budget too.
    ASSERT_EQ(S_OK, streams[0]->SetSize(Size(0)));
    // A is empty now, but the last commit still holds its clusters, so they count against the
    // budget until the next one.
    EXPECT_EQ(STG_E_MEDIUMFULL, streams[2]->SetSize(Size(1)));
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    ASSERT_EQ(S_OK, streams[2]->SetSize(Size(kMax / 2)));
    // With n clusters to a largest stream the budget is 2n. B holds n, C n / 2 and the root's
    // table 1, which leaves n / 2 - 1: half a maximum is one cluster too many, and one cluster
    // less fits exactly.
    EXPECT_EQ(STG_E_MEDIUMFULL, streams[3]->SetSize(Size(kMax / 2)));
    EXPECT_EQ(S_OK, streams[3]->SetSize(Size(kMax / 2 - kClusterSize)));
}

TEST_F(KVTStreamTest, StatReportsTheElement)
{
    ComRef<IStream> stream;
    ASSERT_EQ(S_OK, root->CreateStream(L"Named", STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.Out()));
    WriteAll(stream.Get(), Pattern(1234, 0));
    STATSTG stat{};
    // With STATFLAG_DEFAULT the name is allocated for the caller, who must free it with
    // CoTaskMemFree.
    ASSERT_EQ(S_OK, stream->Stat(&stat, STATFLAG_DEFAULT));
    EXPECT_STREQ(L"Named", stat.pwcsName);
    CoTaskMemFree(stat.pwcsName);
    EXPECT_EQ(static_cast<DWORD>(STGTY_STREAM), stat.type);
    EXPECT_EQ(1234u, stat.cbSize.QuadPart);
    // The mode comes back as it was given at creation, here without read access.
    EXPECT_EQ(static_cast<DWORD>(STGM_WRITE | STGM_SHARE_EXCLUSIVE), stat.grfMode);
    // The same structure is used again, so its name pointer still holds the freed address. The
    // call must overwrite it with null.
    ASSERT_EQ(S_OK, stream->Stat(&stat, STATFLAG_NONAME));
    EXPECT_EQ(nullptr, stat.pwcsName);
}

TEST_F(KVTStreamTest, CopyToMovesTheAskedCountFromThePosition)
{
    const auto data = Pattern(90000, 8);
    auto from = NewStream(root.Get(), L"From", data);
    ComRef<IStorage> sub;
    ASSERT_EQ(S_OK, root->CreateStorage(L"Sub", kMode, 0, 0, sub.Out()));
    auto to = NewStream(sub.Get(), L"To");

    ASSERT_EQ(S_OK, from->Seek(Move(100), STREAM_SEEK_SET, nullptr));
    ULARGE_INTEGER read{}, written{};
    // The copy starts at 100 and moves both positions by 40000, so the next copy goes on at 40100
    // in the source and appends in the target.
    ASSERT_EQ(S_OK, from->CopyTo(to.Get(), Size(40000), &read, &written));
    EXPECT_EQ(40000u, read.QuadPart);
    EXPECT_EQ(40000u, written.QuadPart);
    // Asking for more than there is copies what is left, 90000 - 40100 = 49900 bytes, and still
    // succeeds.
    ASSERT_EQ(S_OK, from->CopyTo(to.Get(), Size(~0ull), &read, &written));
    EXPECT_EQ(data.size() - 40100, read.QuadPart);
    EXPECT_EQ(data.size() - 40100, written.QuadPart);
    ASSERT_EQ(S_OK, to->Seek(Move(0), STREAM_SEEK_SET, nullptr));
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + 100, data.end()), ReadRest(to.Get()));
    EXPECT_EQ(STG_E_INVALIDPOINTER, from->CopyTo(nullptr, Size(1), nullptr, nullptr));
}

TEST_F(KVTStreamTest, ClonesShareTheDataWithTheirOwnPositions)
{
    const auto data = Pattern(100000, 2);
    auto stream = NewStream(root.Get(), L"S", data);
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    ASSERT_EQ(S_OK, stream->Seek(Move(40000), STREAM_SEEK_SET, nullptr));
    ComRef<IStream> clone;
    ASSERT_EQ(S_OK, stream->Clone(clone.Out()));
    EXPECT_EQ(40000u, Position(clone.Get()));

    // The original overwrites committed data: its clusters move to copies.
    // The clone, still standing in the old cluster, must see and extend the
    // live data, not the committed copy.
    ASSERT_EQ(S_OK, stream->Seek(Move(0), STREAM_SEEK_SET, nullptr));
    const std::vector<uint8_t> patch(50000, 0xC3);
    WriteAll(stream.Get(), patch);
    std::vector<uint8_t> expected = data;
    std::copy(patch.begin(), patch.end(), expected.begin());
    uint8_t buffer[20000];
    ULONG read = 0;
    // Reads 40000 to 59999. The patch ends at 50000, so half of the buffer must be new bytes and
    // half old ones.
    ASSERT_EQ(S_OK, clone->Read(buffer, 20000, &read));
    ASSERT_EQ(20000u, read);
    EXPECT_TRUE(std::equal(buffer, buffer + 20000, expected.begin() + 40000));
    // The read left the clone at 60000, so this fills 60000 to 89999.
    WriteAll(clone.Get(), std::vector<uint8_t>(30000, 0x11));
    std::fill(expected.begin() + 60000, expected.begin() + 90000, 0x11);
    ASSERT_EQ(S_OK, stream->SetSize(Size(95000)));
    expected.resize(95000);
    // The clone's position lay beyond what is left: it reads nothing there.
    ASSERT_EQ(S_OK, clone->Seek(Move(99000), STREAM_SEEK_SET, nullptr));
    ASSERT_EQ(S_OK, stream->SetSize(Size(95000 - 1)));
    expected.resize(95000 - 1);
    ASSERT_EQ(S_OK, clone->Read(buffer, 100, &read));
    EXPECT_EQ(0u, read);

    stream.Reset();
    clone.Reset();
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    const auto file = FileBytes();
    const auto state = StorageTest::ReadCommitted(file);
    // S is the root's only element, so it is entry 0 of the table.
    EXPECT_EQ(expected, state.Data(state.Table(state.Root()).at(0)));
    EXPECT_EQ(expected, ReadStream(root.Get(), L"S"));
}

TEST_F(KVTStreamTest, InterfacesAndFixedAnswers)
{
    auto stream = NewStream(root.Get(), L"S", {1});
    struct Case
    {
        const IID* iid;
        HRESULT expected;
    } const cases[] = {{&IID_IUnknown, S_OK},
                       {&IID_IStream, S_OK},
                       {&IID_IKVTStream, S_OK},
                       {&IID_ISequentialStream, E_NOINTERFACE},
                       {&IID_IStorage, E_NOINTERFACE}};
    for (const auto& c : cases) {
        IUnknown* out = nullptr;
        EXPECT_EQ(c.expected, stream->QueryInterface(*c.iid, reinterpret_cast<void**>(&out)));
        // Each interface handed out carries a reference that must be given back.
        if (out)
            out->Release();
    }
    EXPECT_EQ(S_OK, stream->Commit(STGC_DEFAULT));
    EXPECT_EQ(E_NOTIMPL, stream->Revert());
    EXPECT_EQ(E_NOTIMPL, stream->LockRegion(Size(0), Size(1), LOCK_WRITE));
    ComRef<IKVTStream> kvt;
    ASSERT_EQ(S_OK, stream->QueryInterface(IID_IKVTStream, kvt.OutVoid()));
    // Starts as a non-null value to show that the call clears it. S_FALSE with a null pointer
    // means that there is no direct access and the caller has to read.
    void* direct = reinterpret_cast<void*>(1);
    EXPECT_EQ(S_FALSE, kvt->GetDirectPointer(Size(0), 1, &direct));
    EXPECT_EQ(nullptr, direct);
    ComRef<ILockBytes> lockBytes;
    EXPECT_EQ(S_OK, kvt->GetLockBytes(lockBytes.Out()));
    EXPECT_NE(nullptr, lockBytes.Get());
    int info = 5;
    EXPECT_EQ(S_OK, kvt->GetExtendedInfo(&info, nullptr));
    EXPECT_EQ(0, info);
}

// Two threads write through one root at once, each into its own stream and
// into one shared stream at its own offsets, committing as they go.
TEST_F(KVTStreamTest, TwoThreadsWriteThroughOneRootWithoutCorruption)
{
    constexpr int kChunks = 60;
    // 7000 does not divide the cluster size, so chunks of both threads meet in the same clusters
    // of the shared stream.
    constexpr size_t kChunk = 7000;
    auto shared = NewStream(root.Get(), L"Shared");
    // Sized in advance to 840000 bytes, so that neither thread's seeks or writes have to grow it.
    ASSERT_EQ(S_OK, shared->SetSize(Size(2 * kChunks * kChunk)));
    HRESULT results[2] = {E_FAIL, E_FAIL};
    auto work = [&](int id) {
        HRESULT hr = S_OK;
        ComRef<IStream> own, mine;
        const std::wstring name = L"Own" + std::to_wstring(id);
        // The clone gives each thread a position of its own. With one shared position, the other
        // thread could move it between Seek and Write.
        if (FAILED(hr = root->CreateStream(name.c_str(), kMode, 0, 0, own.Out())) ||
            FAILED(hr = shared->Clone(mine.Out()))) {
            results[id] = hr;
            return;
        }
        for (int i = 0; i < kChunks && SUCCEEDED(hr); ++i) {
            // The seeds run from 0 to 59 and from 100 to 159, so they fit a byte and no two chunks
            // share one.
            const auto bytes = Pattern(kChunk, static_cast<uint8_t>(id * 100 + i));
            ULONG written = 0;
            hr = own->Write(bytes.data(), kChunk, &written);
            if (SUCCEEDED(hr))
                hr = mine->Seek(Move(static_cast<int64_t>((2 * i + id) * kChunk)), STREAM_SEEK_SET, nullptr);
            if (SUCCEEDED(hr))
                hr = mine->Write(bytes.data(), kChunk, &written);
            // Thread 0 commits at i = 0, 10, 20 and so on, thread 1 at 5, 15, 25, so commits fall
            // among the other thread's writes.
            if (SUCCEEDED(hr) && i % 10 == id * 5)
                hr = root->Commit(STGC_DEFAULT);
        }
        // Each thread writes only its own slot, and the slots are read after both joins, so they
        // need no lock.
        results[id] = hr;
    };
    std::thread first(work, 0), second(work, 1);
    first.join();
    second.join();
    ASSERT_EQ(S_OK, results[0]);
    ASSERT_EQ(S_OK, results[1]);
    shared.Reset();
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));

    const auto all = ReadStream(root.Get(), L"Shared");
    ASSERT_EQ(2 * kChunks * kChunk, all.size());
    for (int id = 0; id < 2; ++id) {
        const auto own = ReadStream(root.Get(), (L"Own" + std::to_wstring(id)).c_str());
        ASSERT_EQ(kChunks * kChunk, own.size());
        for (int i = 0; i < kChunks; ++i) {
            const auto bytes = Pattern(kChunk, static_cast<uint8_t>(id * 100 + i));
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), own.begin() + i * kChunk)) << id << " " << i;
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), all.begin() + (2 * i + id) * kChunk))
                << id << " " << i;
        }
    }
    // The committed file agrees.
    const auto file = FileBytes();
    const auto state = StorageTest::ReadCommitted(file);
    const auto table = state.Table(state.Root());
    // The shared stream and one per thread. Shared was created before the threads started and is
    // looked up as entry 0; the other two may have been created in either order, so they are not
    // compared by index.
    ASSERT_EQ(3u, table.size());
    EXPECT_EQ(all, state.Data(table[0]));
}

} // namespace
