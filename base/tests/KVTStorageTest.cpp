/*
 * Checks structured storages kept in one file, driving them through IStorage, IStream and the KVT
 * interfaces beside them. A typical test builds a tree of storages and streams under a root,
 * commits the root, and then looks at the result from two sides: through reopened storages, and in
 * the committed bytes, where element tables and stream data are looked up apart from the open
 * objects. Order matters: the committed state shows a change from the root's commit on, and a
 * child storage makes a commit of its own when its last reference goes. Further tests make writes
 * fail or overwrite a stored table, then check the error and what stays usable. Data lies in
 * clusters of 32768 bytes, so a stream of 70000 bytes takes three.
 */
#include "base/XKVT.h"
#include "base/storage/FileLockBytes.h"
#include "base/storage/KVTStorage.h"
#include "base/tests/KVTStorageFixture.h"
#include "base/tests/MemoryLockBytes.h"
#include "platform/hostapi/IKVTStream.h"

#include <cwctype>
#include <functional>
#include <string>

using namespace KVTStorageTest;
using namespace StorageTest;

namespace {

// The text comes in by value, so the caller's string keeps its case while this copy is folded one
// wchar_t at a time.
std::wstring Lower(std::wstring text)
{
    for (auto& ch : text)
        ch = static_cast<wchar_t>(std::towlower(ch));
    return text;
}

// Any failure to read the attributes counts as "not there", and a folder counts as existing just
// like a file.
bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(KVTStorageRoot, TemporaryFileIsNamedReportedAndRemovedOnLastRelease)
{
    // The file's life is followed through its two holders, first the root and then a stream. It
    // must be on disk while either is held and gone after the second lets go.
    IStorage* root = nullptr;
    ASSERT_EQ(S_OK, KVT::CreateRootStorage(KVT::String(), 0, 0, &root));
    STATSTG stat{};
    ASSERT_EQ(S_OK, root->Stat(&stat, STATFLAG_DEFAULT));
    // The name is copied into a string of its own before the next line frees it: with
    // STATFLAG_DEFAULT, Stat hands out memory that the caller must give back with CoTaskMemFree.
    const std::wstring path = stat.pwcsName;
    CoTaskMemFree(stat.pwcsName);
    EXPECT_EQ(static_cast<DWORD>(STGTY_STORAGE), stat.type);
    EXPECT_EQ(0x4011012u, stat.grfMode);

    wchar_t folder[MAX_PATH + 1] = {};
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, folder));
    wchar_t full[MAX_PATH] = {};
    // The reported path is in lower case, so the temp folder is brought to its full form and
    // lowered too before the two are compared as plain text.
    ASSERT_NE(0u, GetFullPathNameW(folder, MAX_PATH, full, nullptr));
    const std::wstring expectedFolder = Lower(full);
    // This guards the two substr calls below: with a path no longer than the folder there would be
    // no file name to look at, and a shorter one would make substr throw.
    ASSERT_GT(path.size(), expectedFolder.size());
    EXPECT_EQ(expectedFolder, path.substr(0, expectedFolder.size()));
    EXPECT_EQ(L"kvt", path.substr(expectedFolder.size(), 3));
    EXPECT_EQ(Lower(path), path);
    EXPECT_TRUE(FileExists(path));

    // A stream keeps the file open after the caller dropped the root.
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, root->CreateStream(L"Data", kMode, 0, 0, &stream));
    // At 32768 bytes a cluster, 70000 bytes take three, so the later read has to follow a chain
    // and not just one cluster.
    WriteAll(stream, Pattern(70000, 1));
    root->Release();
    EXPECT_TRUE(FileExists(path));
    // Writing left the position at the end of the data, so reading it back needs a seek to the
    // start.
    ASSERT_EQ(S_OK, stream->Seek(Move(0), STREAM_SEEK_SET, nullptr));
    EXPECT_EQ(Pattern(70000, 1), ReadRest(stream));
    // A returned count of 0 shows that this was the stream's last reference. The root was released
    // before, so nothing holds the file now and it has to be gone on the next line.
    EXPECT_EQ(0u, stream->Release());
    EXPECT_FALSE(FileExists(path));
}

TEST(KVTStorageRoot, FileThatCannotBeCreatedGivesItsWin32Error)
{
    // The pointer starts as 1 and not as null, so finding null afterwards proves that the failing
    // call cleared it.
    IStorage* root = reinterpret_cast<IStorage*>(1);
    // ERROR_PATH_NOT_FOUND is 3, so the expected result is 0x80070003: the Win32 error passes
    // through and is not replaced by a general storage error.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
              KVT::CreateRootStorage(KVT::String(L"C:\\no such folder here\\x\\file.kvt"), &root));
    EXPECT_EQ(nullptr, root);
}

TEST(KVTStorageRoot, NamedFileIsCreatedAndDeleted)
{
    wchar_t folder[MAX_PATH + 1] = {};
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, folder));
    // GetTempPathW returns a folder that ends in a backslash, so the name can be appended
    // directly. Its upper-case letters are there to show, below, that the reported name is
    // lowered.
    const std::wstring path = std::wstring(folder) + L"KVTNamedTest.DAT";
    IStorage* root = nullptr;
    ASSERT_EQ(S_OK, KVT::CreateRootStorage(KVT::String(path), &root));
    STATSTG stat{};
    ASSERT_EQ(S_OK, root->Stat(&stat, STATFLAG_DEFAULT));
    // The expected name has 16 characters, 12 before the extension and 4 with it, hence the cut 16
    // from the end. Only the tail is compared because the folder part differs between machines.
    EXPECT_EQ(L"kvtnamedtest.dat",
              std::wstring(stat.pwcsName).substr(std::wstring(stat.pwcsName).size() - 16));
    CoTaskMemFree(stat.pwcsName);
    EXPECT_TRUE(FileExists(path));
    root->Release();
    EXPECT_FALSE(FileExists(path));
}

using KVTStorageTree = KVTStorageFixture;

TEST_F(KVTStorageTree, StreamsAndSubStoragesSurviveCommitAndReopen)
{
    // The tree is Top and Sub in the root, with Inner, Empty and Nothing in Sub, and Deep in
    // Inner. Top takes two clusters (40000 bytes) and Deep four (100000 bytes), so both are
    // chains.
    const auto top = Pattern(40000, 3);
    const auto deep = Pattern(100000, 9);
    const CLSID kClass = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    {
        NewStream(root.Get(), L"Top", top);
        // These references end with the block, so the child storages and their streams are closed
        // before the root commits, and the reads below have to open them again.
        ComRef<IStorage> sub, inner;
        ASSERT_EQ(S_OK, root->CreateStorage(L"Sub", kMode, 0, 0, sub.Out()));
        ASSERT_EQ(S_OK, sub->CreateStorage(L"Inner", kMode, 0, 0, inner.Out()));
        ASSERT_EQ(S_OK, inner->SetClass(kClass));
        NewStream(inner.Get(), L"Deep", deep);
        NewStream(sub.Get(), L"Empty");
        ComRef<IStorage> none;
        ASSERT_EQ(S_OK, sub->CreateStorage(L"Nothing", kMode, 0, 0, none.Out()));
    }
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));

    // Read back through the storages...
    EXPECT_EQ(top, ReadStream(root.Get(), L"Top"));
    ComRef<IStorage> sub, inner, nothing;
    ASSERT_EQ(S_OK, root->OpenStorage(L"Sub", nullptr, kMode, nullptr, 0, sub.Out()));
    // Elements are listed in the order they were created, storages and streams mixed, not sorted
    // by name or grouped by type.
    EXPECT_EQ((std::vector<std::wstring>{L"Inner", L"Empty", L"Nothing"}), Names(sub.Get()));
    ASSERT_EQ(S_OK,
              sub->OpenStorage(L"Inner", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, inner.Out()));
    EXPECT_EQ(deep, ReadStream(inner.Get(), L"Deep"));
    EXPECT_TRUE(ReadStream(sub.Get(), L"Empty").empty());
    // A storage that never held anything opens again as an empty one.
    ASSERT_EQ(S_OK, sub->OpenStorage(L"Nothing", nullptr, kMode, nullptr, 0, nothing.Out()));
    EXPECT_TRUE(Names(nothing.Get()).empty());
    STATSTG stat{};
    // STATFLAG_NONAME asks for no name, so there is no string to free after this call.
    ASSERT_EQ(S_OK, inner->Stat(&stat, STATFLAG_NONAME));
    EXPECT_EQ(kClass, stat.clsid);
    EXPECT_EQ(static_cast<DWORD>(STGTY_STORAGE), stat.type);
    // The mode is the one this handle was opened with, not the read and write mode with which
    // Inner was created.
    EXPECT_EQ(static_cast<DWORD>(STGM_READ | STGM_SHARE_EXCLUSIVE), stat.grfMode);

    // ...and in the committed state of the file itself.
    const auto file = FileBytes();
    // From here on the open storages are out of play: the committed state is parsed from a copy of
    // the file's bytes, starting at the root record and going down table by table.
    const auto state = ReadCommitted(file);
    const auto rootTable = state.Table(state.Root());
    ASSERT_EQ(2u, rootTable.size());
    const ElementRecord* topRecord = FindRecord(rootTable, L"Top");
    const ElementRecord* subRecord = FindRecord(rootTable, L"Sub");
    // A missing record comes back as null, so this has to end the test before either pointer is
    // followed.
    ASSERT_TRUE(topRecord && subRecord);
    EXPECT_EQ(top, state.Data(*topRecord));
    const auto subTable = state.Table(*subRecord);
    const ElementRecord* innerRecord = FindRecord(subTable, L"Inner");
    ASSERT_TRUE(innerRecord);
    EXPECT_EQ(kClass, innerRecord->clsid);
    const ElementRecord* deepRecord = FindRecord(state.Table(*innerRecord), L"Deep");
    ASSERT_TRUE(deepRecord);
    EXPECT_EQ(deep, state.Data(*deepRecord));
}

TEST_F(KVTStorageTree, OverwrittenDataReachesTheFileAtTheNextCommit)
{
    // 50000 bytes take two clusters. The change made later covers five bytes of the first one, so
    // most of the stream must come through the second commit unchanged.
    NewStream(root.Get(), L"S", Pattern(50000, 1));
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    {
        ComRef<IStream> stream;
        ASSERT_EQ(S_OK, root->OpenStream(L"S", nullptr, kMode, 0, stream.Out()));
        // The write covers offsets 10 to 14. The expected data further down is built from the same
        // pattern with the same five bytes replaced.
        ASSERT_EQ(S_OK, stream->Seek(Move(10), STREAM_SEEK_SET, nullptr));
        WriteAll(stream.Get(), std::vector<uint8_t>(5, 0xEE));
        // Until the commit the file still holds the old bytes.
        const auto before = FileBytes();
        const auto state = ReadCommitted(before);
        EXPECT_EQ(Pattern(50000, 1), state.Data(state.Table(state.Root()).at(0)));
    }
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    auto expected = Pattern(50000, 1);
    std::fill(expected.begin() + 10, expected.begin() + 15, 0xEE);
    const auto after = FileBytes();
    const auto state = ReadCommitted(after);
    EXPECT_EQ(expected, state.Data(state.Table(state.Root()).at(0)));
    // The live stream and the committed file must agree; checking just one of them would miss a
    // commit that wrote something other than what readers see.
    EXPECT_EQ(expected, ReadStream(root.Get(), L"S"));
}

// A root commit takes in what the open storages below it hold: else the file
// would name their last committed tables, whose clusters the data has left and
// which the commit hands back as free, to be written over by the next stream.
TEST_F(KVTStorageTree, RootCommitTakesInOpenStoragesBelowIt)
{
    ComRef<IStorage> sub;
    ASSERT_EQ(S_OK, root->CreateStorage(L"Sub", kMode, 0, 0, sub.Out()));
    // The stream stays open to the end of the test, so the root commit below has to deal with a
    // storage and a stream that are both in use.
    auto stream = NewStream(sub.Get(), L"S", Pattern(1000, 1));
    NewStream(sub.Get(), L"Gone", Pattern(70000, 2));
    // Child first, then root: this gives the file a state that names Sub's present table, the
    // older state that the next root commit has to move on from.
    ASSERT_EQ(S_OK, sub->Commit(STGC_DEFAULT));
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));

    // Changes below, not committed there; then a change in the root and its commit.
    ASSERT_EQ(S_OK, stream->Seek(Move(0), STREAM_SEEK_SET, nullptr));
    WriteAll(stream.Get(), Pattern(1000, 3));
    // Gone held three clusters (70000 bytes). They count as given back only if the file's table
    // for Sub drops the record in the same commit.
    ASSERT_EQ(S_OK, sub->DestroyElement(L"Gone"));
    NewStream(root.Get(), L"Other", Pattern(10, 4));
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    // A new stream takes free clusters.
    NewStream(root.Get(), L"Later", Pattern(200000, 5));

    // There was no commit after Later was written, so the parsed state is still that of the last
    // root commit. Had that state named clusters already handed back as free, the seven that Later
    // takes could have overwritten them.
    const auto file = FileBytes();
    const auto state = ReadCommitted(file);
    const ElementRecord* subRecord = FindRecord(state.Table(state.Root()), L"Sub");
    ASSERT_TRUE(subRecord);
    const auto table = state.Table(*subRecord);
    // One record means that the removal of Gone arrived, and the data check below shows that the
    // overwritten bytes of S did too, though Sub itself was not committed again.
    ASSERT_EQ(1u, table.size());
    EXPECT_EQ(std::wstring(L"S"), table[0].name);
    EXPECT_EQ(Pattern(1000, 3), state.Data(table[0]));
}

TEST_F(KVTStorageTree, TimesAndClassOfElementsSurviveReopen)
{
    // The braces fill the low half first: created is low 1, high 2, and modified is low 5, high 6.
    // The checks at the end take the low half of one and the high half of the other, so swapped
    // halves or swapped times would show.
    const FILETIME created{1, 2}, modified{5, 6};
    const CLSID kClass = {0xCAFE, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    ComRef<IStorage> sub;
    ASSERT_EQ(S_OK, root->CreateStorage(L"Sub", kMode, 0, 0, sub.Out()));
    NewStream(sub.Get(), L"A", Pattern(10, 0));
    sub.Reset();
    ASSERT_EQ(S_OK, root->OpenStorage(L"Sub", nullptr, kMode, nullptr, 0, sub.Out()));
    // The name is matched without case, "a" finding "A". The null in the middle stands for the
    // access time and means that it is left as it was, which the last check reads as zero.
    ASSERT_EQ(S_OK, sub->SetElementTimes(L"a", &created, nullptr, &modified));
    ASSERT_EQ(STG_E_FILENOTFOUND, sub->SetElementTimes(L"B", &created, nullptr, nullptr));
    ASSERT_EQ(S_OK, sub->SetClass(kClass));
    // The change is left to the commit that comes with the last reference, so the root's commit
    // then writes a child that nobody holds open.
    sub.Reset();
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));

    const auto file = FileBytes();
    const auto state = ReadCommitted(file);
    const auto& subRecord = state.Table(state.Root()).at(0);
    EXPECT_EQ(kClass, subRecord.clsid);
    const auto& a = state.Table(subRecord).at(0);
    EXPECT_EQ(created.dwLowDateTime, a.created.dwLowDateTime);
    EXPECT_EQ(modified.dwHighDateTime, a.modified.dwHighDateTime);
    EXPECT_EQ(0u, a.accessed.dwLowDateTime);
}

TEST_F(KVTStorageTree, OpeningAnOpenStorageAgainGivesTheSameOne)
{
    ComRef<IStorage> first, second;
    ASSERT_EQ(S_OK, root->CreateStorage(L"Sub", kMode, 0, 0, first.Out()));
    ASSERT_EQ(S_OK, root->OpenStorage(L"Sub", nullptr, kMode, nullptr, 0, second.Out()));
    // With equal access both calls return one object, so what is added through either pointer is
    // in the same table at once.
    EXPECT_EQ(first.Get(), second.Get());
    NewStream(first.Get(), L"One");
    NewStream(second.Get(), L"Two");
    // Both references have to go before the next open; while one is held, that open would return
    // the live object and say nothing about what was kept.
    first.Reset();
    second.Reset();
    ASSERT_EQ(S_OK, root->OpenStorage(L"Sub", nullptr, kMode, nullptr, 0, first.Out()));
    EXPECT_EQ((std::vector<std::wstring>{L"One", L"Two"}), Names(first.Get()));
}

// Write access belongs to the handle: opened again with it, a storage that an earlier holder
// opened without it stays read-only for that holder, while both see the one table.
TEST_F(KVTStorageTree, AReadOnlyHolderStaysReadOnlyAfterAnOpenWithWriteAccess)
{
    // Read access combined with exclusive sharing, which still lets the same storage be opened
    // several times from its parent.
    constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
    {
        ComRef<IStorage> sub;
        ASSERT_EQ(S_OK, root->CreateStorage(L"Sub", kMode, 0, 0, sub.Out()));
        NewStream(sub.Get(), L"S", Pattern(100, 1));
    }
    // Reader opens before the writer and late after it, so both orders are covered: a later writer
    // must not raise an earlier reader, and an existing writer must not pass its access to a later
    // reader.
    ComRef<IStorage> reader, writer, late;
    ASSERT_EQ(S_OK, root->OpenStorage(L"Sub", nullptr, kRead, nullptr, 0, reader.Out()));
    ASSERT_EQ(S_OK, root->OpenStorage(L"Sub", nullptr, kMode, nullptr, 0, writer.Out()));
    ASSERT_EQ(S_OK, root->OpenStorage(L"Sub", nullptr, kRead, nullptr, 0, late.Out()));
    // Written after both readers opened. They must find T as well, since access is kept for each
    // handle while the table is shared.
    NewStream(writer.Get(), L"T", Pattern(50, 2));
    for (IStorage* holder : {reader.Get(), late.Get()}) {
        EXPECT_EQ((std::vector<std::wstring>{L"S", L"T"}), Names(holder));
        EXPECT_EQ(Pattern(50, 2), ReadStream(holder, L"T"));
        ComRef<IStream> stream;
        ComRef<IStorage> storage;
        const FILETIME time{1, 2};
        EXPECT_EQ(STG_E_ACCESSDENIED, holder->CreateStream(L"U", kMode, 0, 0, stream.Out()));
        EXPECT_EQ(STG_E_ACCESSDENIED, holder->CreateStorage(L"U", kMode, 0, 0, storage.Out()));
        EXPECT_EQ(STG_E_ACCESSDENIED, holder->OpenStream(L"S", nullptr, kMode, 0, stream.Out()));
        EXPECT_EQ(STG_E_ACCESSDENIED, holder->DestroyElement(L"S"));
        EXPECT_EQ(STG_E_ACCESSDENIED, holder->RenameElement(L"S", L"V"));
        EXPECT_EQ(STG_E_ACCESSDENIED, holder->SetElementTimes(L"S", &time, &time, &time));
        // The interface id serves as a handy non-null class id; its meaning plays no part here.
        EXPECT_EQ(STG_E_ACCESSDENIED, holder->SetClass(IID_IStorage));
        // The refused calls must leave the out pointers null, or the references would later
        // release something they were never given.
        EXPECT_EQ(nullptr, stream.Get());
        EXPECT_EQ(nullptr, storage.Get());
        // What it opens for reading is read-only too.
        ASSERT_EQ(S_OK, holder->OpenStream(L"S", nullptr, kRead, 0, stream.Out()));
        // Starting at 9 shows that the refused write sets the count to 0 and does not just leave
        // it alone.
        ULONG written = 9;
        EXPECT_EQ(STG_E_ACCESSDENIED, stream->Write("x", 1, &written));
        EXPECT_EQ(0u, written);
    }
    // The writer still writes, and what it changed stays once every holder let go.
    EXPECT_EQ(S_OK, writer->RenameElement(L"T", L"W"));
    // The writer goes before late, so the last reference to leave is a read-only one. The rename
    // must still be kept, which means that the commit at the end cannot depend on the access of
    // whoever leaves last.
    reader.Reset();
    writer.Reset();
    late.Reset();
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    ComRef<IStorage> again;
    ASSERT_EQ(S_OK, root->OpenStorage(L"Sub", nullptr, kRead, nullptr, 0, again.Out()));
    EXPECT_EQ((std::vector<std::wstring>{L"S", L"W"}), Names(again.Get()));
    EXPECT_EQ(Pattern(100, 1), ReadStream(again.Get(), L"S"));
}

// Nothing reached through a read-only view changes the file: not a seek past the end or on an
// empty stream, not SetSize or Write, not its lock bytes (also a stream's), not a commit, which
// would write what holders with write access changed.
TEST_F(KVTStorageTree, AReadOnlyViewLeavesTheFilesBytesAsTheyWere)
{
    constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
    {
        ComRef<IStorage> sub;
        ASSERT_EQ(S_OK, root->CreateStorage(L"Sub", kMode, 0, 0, sub.Out()));
        // Two kinds of stream are needed: one with a chain of two clusters and one with no data,
        // because a seek or write on an empty stream would have to give it its first cluster.
        NewStream(sub.Get(), L"Full", Pattern(40000, 1));
        NewStream(sub.Get(), L"Empty");
    }
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    // The whole file is taken right after a commit, so there is no pending change that could
    // explain a difference later.
    const std::vector<uint8_t> before = FileBytes();
    // The size and a hash of the bytes are compared at the end, so a mismatch is reported as two
    // short numbers and not as a dump of the file.
    const size_t hash = std::hash<std::string>()(std::string(before.begin(), before.end()));
    {
        ComRef<IStorage> view;
        ASSERT_EQ(S_OK, root->OpenStorage(L"Sub", nullptr, kRead, nullptr, 0, view.Out()));
        for (const wchar_t* name : {L"Full", L"Empty"}) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
            ComRef<IStream> stream;
            ASSERT_EQ(S_OK, view->OpenStream(name, nullptr, kRead, 0, stream.Out()));
            const uint64_t size = StreamSize(stream.Get());
            ULARGE_INTEGER at{};
            // Seeking exactly to the end is allowed, as it needs no change. One byte further would
            // have to lengthen the stream, which is why the next seek is refused.
            EXPECT_EQ(S_OK, stream->Seek(Move(0), STREAM_SEEK_END, &at));
            EXPECT_EQ(size, at.QuadPart);
            EXPECT_EQ(STG_E_ACCESSDENIED, stream->Seek(Move(1), STREAM_SEEK_END, nullptr));
            EXPECT_EQ(STG_E_ACCESSDENIED, stream->SetSize(Size(size + 1)));
            ULONG written = 9;
            EXPECT_EQ(STG_E_ACCESSDENIED, stream->Write("x", 1, &written));
            EXPECT_EQ(0u, written);
            // The stream's lock bytes are a second way to its data, so they have to carry the same
            // refusal as Write does.
            ComRef<IKVTStream> kvt;
            ASSERT_EQ(S_OK, stream->QueryInterface(IID_IKVTStream, kvt.OutVoid()));
            ComRef<ILockBytes> streamBytes;
            ASSERT_EQ(S_OK, kvt->GetLockBytes(streamBytes.Out()));
            EXPECT_EQ(STG_E_ACCESSDENIED, streamBytes->WriteAt(Size(0), "x", 1, &written));
            EXPECT_EQ(0u, written);
            // Checked after the refused calls: an operation could return the right error and still
            // have lengthened the stream first.
            EXPECT_EQ(size, StreamSize(stream.Get()));
        }
        ComRef<IKVTStorage> kvt;
        // The same question one level up: the lock bytes reached from the storage cover the file
        // itself, where a write at offset 0 would hit its very start.
        ASSERT_EQ(S_OK, view->QueryInterface(IID_IKVTStorage, kvt.OutVoid()));
        ComRef<ILockBytes> bytes;
        ASSERT_EQ(S_OK, kvt->GetLockBytes(bytes.Out()));
        ULONG written = 9;
        EXPECT_EQ(STG_E_ACCESSDENIED, bytes->WriteAt(Size(0), "xyz", 3, &written));
        EXPECT_EQ(0u, written);
        EXPECT_EQ(STG_E_ACCESSDENIED, bytes->SetSize(Size(0)));
        // It still reads what the file holds.
        std::vector<uint8_t> head(64);
        ULONG read = 0;
        EXPECT_EQ(S_OK, bytes->ReadAt(Size(0), head.data(), 64, &read));
        EXPECT_EQ(std::vector<uint8_t>(before.begin(), before.begin() + 64), head);
        EXPECT_EQ(STG_E_ACCESSDENIED, view->Commit(STGC_DEFAULT));
    }
    // The view is closed by now. A root commit with nothing to write must leave the bytes as they
    // are, or the comparison below would fail even though the view did no harm.
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    const std::vector<uint8_t> after = FileBytes();
    EXPECT_EQ(before.size(), after.size());
    EXPECT_EQ(hash, std::hash<std::string>()(std::string(after.begin(), after.end())));
}

// The commit a child storage makes as its last reference goes has nobody to answer: a failure
// leaves a log line with its result, in words also where the system has none for the code.
TEST(KVTStorageLifetime, AFailedCommitOnTheLastReleaseIsLoggedWithItsResult)
{
    // The test keeps its own reference to the lock bytes, given up in the last line, because it
    // switches the failures on and off while the storage is using them.
    auto* bytes = new MemoryLockBytes;
    ComRef<IStorage> root = ComRef<IStorage>::Adopt(KVTStorage::CreateRoot(bytes).Detach());
    // A plain pointer, so that the last Release happens at one chosen line, after the log sink is
    // in place and before it is taken off.
    IStorage* child = nullptr;
    // A new storage's commit writes its empty table.
    ASSERT_EQ(S_OK, root->CreateStorage(L"Child", kMode, 0, 0, &child));
    // The two fields bound the range in which writes fail. From 0 up to the largest value covers
    // the file, and setting the upper bound back to 0 ends the failures.
    bytes->failFrom = 0;
    bytes->failTo = ~0ull;
    std::wstring logged;
    // The lambda captures nothing, so it can be passed as a plain function pointer. The string it
    // adds to travels as the context and must live until the sink is taken off.
    KVT::SetBootLogSink(
        [](void* context, const wchar_t* text) { *static_cast<std::wstring*>(context) += text; }, &logged);
    child->Release();
    KVT::SetBootLogSink(nullptr, &logged);
    EXPECT_NE(std::wstring::npos, logged.find(L"\"Child\"")) << testing::PrintToString(logged);
    // The text searched for has 22 characters, 12 up to the number and 10 for the number itself.
    // The substr below skips those 22 to reach what follows the code. The code is
    // STG_E_WRITEFAULT, the same one that the explicit commit returns further down.
    const size_t code = logged.find(L"failed with 0x8003001D");
    ASSERT_NE(std::wstring::npos, code) << testing::PrintToString(logged);
    // A text follows the code, the system's or the word that it has none.
    const std::wstring after = logged.substr(code + 22);
    // Which of the two forms appears depends on the system's message tables, so both are accepted:
    // the fixed phrase, or a colon followed by some text.
    EXPECT_TRUE(after == L" (the system has no text for this code)" || (after.size() > 3 && after[0] == L':'))
        << testing::PrintToString(logged);
    // An explicit commit answers with it.
    EXPECT_EQ(STG_E_WRITEFAULT, root->Commit(STGC_DEFAULT));
    // Writes work again before the root goes, so its release does not run into the failures set up
    // for the child.
    bytes->failTo = 0;
    root.Reset();
    bytes->Release();
}

TEST_F(KVTStorageTree, NamesMatchWithoutCaseAndLongNamesAreRefused)
{
    NewStream(root.Get(), L"Data", {1});
    NewStream(root.Get(), L"[x]", {2});
    // 31 characters is the longest name accepted, and the test with 32 below is the first one
    // refused.
    const std::wstring longest(31, L'n');
    NewStream(root.Get(), longest.c_str(), {3});
    // Every stream holds a single byte of its own, so the byte read back tells which element a
    // name was matched to. The pairs differ only in the bit 0x20: "[" is 0x5B and "{" is 0x7B, and
    // in "Data " the space is 0x20 where the stored name ends with 0. A comparison by real letter
    // case alone would miss the last two cases.
    struct Case
    {
        const wchar_t* asked;
        uint8_t byte;
    } const cases[] = {{L"DATA", 1}, {L"data", 1}, {L"{X}", 2}, {L"Data ", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(std::vector<uint8_t>{c.byte}, ReadStream(root.Get(), c.asked)) << c.asked;
    EXPECT_EQ(std::vector<uint8_t>{3}, ReadStream(root.Get(), std::wstring(31, L'N').c_str()));

    ComRef<IStream> stream;
    // A prefix of a name and a name with a letter added are both different names, so ignoring case
    // must not turn into comparing a part.
    EXPECT_EQ(STG_E_FILENOTFOUND, root->OpenStream(L"Dat", nullptr, kMode, 0, stream.Out()));
    EXPECT_EQ(STG_E_FILENOTFOUND, root->OpenStream(L"Datax", nullptr, kMode, 0, stream.Out()));
    const std::wstring tooLong(32, L'n');
    EXPECT_EQ(STG_E_INVALIDNAME, root->CreateStream(tooLong.c_str(), kMode, 0, 0, stream.Out()));
    EXPECT_EQ(nullptr, stream.Get());
    ComRef<IStorage> storage;
    EXPECT_EQ(STG_E_INVALIDNAME, root->CreateStorage(tooLong.c_str(), kMode, 0, 0, storage.Out()));
    EXPECT_EQ(STG_E_INVALIDNAME, root->RenameElement(L"Data", tooLong.c_str()));
    // A null name is told apart from a bad one: it gives the pointer error and not the name error.
    EXPECT_EQ(STG_E_INVALIDPOINTER, root->CreateStream(nullptr, kMode, 0, 0, stream.Out()));
    // The refused names left the neighbouring fields alone.
    EXPECT_EQ((std::vector<std::wstring>{L"Data", L"[x]", longest}), Names(root.Get()));
}

TEST_F(KVTStorageTree, CreatingAnExistingStreamNeedsCreateAndReplacesOnlyTheStream)
{
    ComRef<IStorage> storage;
    // A storage and a stream may share a name in one table, so calls that create or open look for
    // an element of their own type.
    ASSERT_EQ(S_OK, root->CreateStorage(L"Same", kMode, 0, 0, storage.Out()));
    NewStream(storage.Get(), L"Kept");
    storage.Reset();
    NewStream(root.Get(), L"Same", Pattern(100, 0));
    ComRef<IStream> stream;
    EXPECT_EQ(STG_E_FILEALREADYEXISTS, root->CreateStream(L"same", kMode, 0, 0, stream.Out()));
    EXPECT_EQ(nullptr, stream.Get());
    // With STGM_CREATE the old stream's 100 bytes go and an empty stream takes its place; the
    // storage of that name is not touched.
    ASSERT_EQ(S_OK, root->CreateStream(L"Same", kMode | STGM_CREATE, 0, 0, stream.Out()));
    EXPECT_EQ(0u, StreamSize(stream.Get()));
    // The open stream cannot be replaced under its user.
    ComRef<IStream> again;
    EXPECT_EQ(STG_E_ACCESSDENIED, root->CreateStream(L"Same", kMode | STGM_CREATE, 0, 0, again.Out()));
    // The new stream has to be closed before the end, just as its replacement was refused above
    // for being open.
    stream.Reset();
    // Two elements of one name remain, the storage and the new stream. Opening the storage next
    // shows that it still has its content.
    EXPECT_EQ((std::vector<std::wstring>{L"Same", L"Same"}), Names(root.Get()));
    ASSERT_EQ(S_OK, root->OpenStorage(L"Same", nullptr, kMode, nullptr, 0, storage.Out()));
    EXPECT_EQ(std::vector<std::wstring>{L"Kept"}, Names(storage.Get()));
    ComRef<IStorage> other;
    EXPECT_EQ(STG_E_FILEALREADYEXISTS, root->CreateStorage(L"Same", kMode, 0, 0, other.Out()));
}

TEST_F(KVTStorageTree, DestroyElementRemovesTheFirstMatchWithEverythingInIt)
{
    {
        ComRef<IStorage> storage, inner;
        ASSERT_EQ(S_OK, root->CreateStorage(L"Both", kMode, 0, 0, storage.Out()));
        ASSERT_EQ(S_OK, storage->CreateStorage(L"Inner", kMode, 0, 0, inner.Out()));
        NewStream(inner.Get(), L"Big", Pattern(200000, 5));
        NewStream(storage.Get(), L"Small", Pattern(10, 5));
    }
    // This stream comes second in the table, after the storage of the same name. DestroyElement
    // gets no type, so it takes the first match: the storage goes and the stream stays.
    NewStream(root.Get(), L"Both", Pattern(3, 1));
    NewStream(root.Get(), L"Other", Pattern(70000, 2));
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    // The baseline for the count below, taken from the committed map while the storage still holds
    // its clusters.
    const size_t freeBefore = ReadCommitted(FileBytes()).map.FreeList().size();

    EXPECT_EQ(STG_E_FILENOTFOUND, root->DestroyElement(L"Missing"));
    ASSERT_EQ(S_OK, root->DestroyElement(L"BOTH"));
    EXPECT_EQ((std::vector<std::wstring>{L"Both", L"Other"}), Names(root.Get()));
    EXPECT_EQ(Pattern(3, 1), ReadStream(root.Get(), L"Both"));
    ComRef<IStorage> gone;
    EXPECT_EQ(STG_E_FILENOTFOUND, root->OpenStorage(L"Both", nullptr, kMode, nullptr, 0, gone.Out()));

    // Its ten clusters (two tables, seven of Big, one of Small) are free once
    // a later commit no longer needs the state that used them; that commit
    // takes a few itself (the new stream, a table, the second map copy).
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    // The new stream gives the second commit something to write, so that the state before it can
    // be retired and its clusters become free.
    NewStream(root.Get(), L"New", Pattern(10, 7));
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    // Ten clusters come back and up to four may be used by the commit itself, which leaves at
    // least six more than before.
    EXPECT_GE(ReadCommitted(FileBytes()).map.FreeList().size(), freeBefore + 6);
    EXPECT_EQ(Pattern(70000, 2), ReadStream(root.Get(), L"Other"));
    EXPECT_EQ(Pattern(10, 7), ReadStream(root.Get(), L"New"));

    // What is open cannot go.
    ComRef<IStream> open;
    // An open element is refused, and after the handle is closed the same call succeeds, so the
    // refusal comes from the open handle and not from the element.
    ASSERT_EQ(S_OK, root->OpenStream(L"Other", nullptr, kMode, 0, open.Out()));
    EXPECT_EQ(STG_E_ACCESSDENIED, root->DestroyElement(L"Other"));
    open.Reset();
    EXPECT_EQ(S_OK, root->DestroyElement(L"Other"));
}

TEST_F(KVTStorageTree, RenameElementChecksBothNames)
{
    NewStream(root.Get(), L"A", Pattern(5, 1));
    NewStream(root.Get(), L"B", Pattern(5, 2));
    // The new name is checked without case, so "b" collides with the existing B. The old name is
    // looked up in the same way, as the rename of "a" below shows.
    EXPECT_EQ(STG_E_FILEALREADYEXISTS, root->RenameElement(L"A", L"b"));
    EXPECT_EQ(STG_E_FILENOTFOUND, root->RenameElement(L"C", L"D"));
    ASSERT_EQ(S_OK, root->RenameElement(L"a", L"Renamed"));
    // Renaming changes the record where it stands: the element keeps its place in the table, and
    // its data stays with it.
    EXPECT_EQ((std::vector<std::wstring>{L"Renamed", L"B"}), Names(root.Get()));
    EXPECT_EQ(Pattern(5, 1), ReadStream(root.Get(), L"Renamed"));
}

// A storage opened without write access refuses every change to its table and
// write access to what is in it; it can still be read and copied from.
TEST_F(KVTStorageTree, StorageWithoutWriteAccessRefusesChanges)
{
    {
        // The elements are made with write access and closed again, so the read-only open that
        // follows is the only handle to Sub.
        ComRef<IStorage> sub, inner;
        ASSERT_EQ(S_OK, root->CreateStorage(L"Sub", kMode, 0, 0, sub.Out()));
        NewStream(sub.Get(), L"S", Pattern(300, 4));
        ASSERT_EQ(S_OK, sub->CreateStorage(L"Inner", kMode, 0, 0, inner.Out()));
    }
    ComRef<IStorage> sub;
    ASSERT_EQ(S_OK,
              root->OpenStorage(L"Sub", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, sub.Out()));
    ComRef<IStream> stream;
    ComRef<IStorage> storage;
    const FILETIME time{1, 2};
    EXPECT_EQ(STG_E_ACCESSDENIED, sub->CreateStream(L"T", kMode, 0, 0, stream.Out()));
    // STGM_CREATE on an existing stream is a change to the table too, so it gets no further than a
    // new name does.
    EXPECT_EQ(STG_E_ACCESSDENIED, sub->CreateStream(L"S", kMode | STGM_CREATE, 0, 0, stream.Out()));
    EXPECT_EQ(STG_E_ACCESSDENIED, sub->CreateStorage(L"U", kMode, 0, 0, storage.Out()));
    EXPECT_EQ(STG_E_ACCESSDENIED, sub->DestroyElement(L"S"));
    EXPECT_EQ(STG_E_ACCESSDENIED, sub->RenameElement(L"S", L"T"));
    EXPECT_EQ(STG_E_ACCESSDENIED, sub->SetElementTimes(L"S", &time, &time, &time));
    EXPECT_EQ(STG_E_ACCESSDENIED, sub->SetClass(IID_IStorage));
    EXPECT_EQ(STG_E_ACCESSDENIED, sub->OpenStream(L"S", nullptr, kMode, 0, stream.Out()));
    // Write access cannot be gained by going down a level: Inner was created with it, but the
    // handle it is opened through now has none.
    EXPECT_EQ(STG_E_ACCESSDENIED, sub->OpenStorage(L"Inner", nullptr, kMode, nullptr, 0, storage.Out()));
    EXPECT_EQ(nullptr, stream.Get());
    EXPECT_EQ(nullptr, storage.Get());
    ComRef<IStorage> copy;
    ASSERT_EQ(S_OK, root->CreateStorage(L"Copy", kMode, 0, 0, copy.Out()));
    NewStream(copy.Get(), L"Extra");
    // The target of a copy needs write access and the source does not, so the same two storages
    // are refused in one direction and accepted in the other.
    EXPECT_EQ(STG_E_ACCESSDENIED, copy->CopyTo(0, nullptr, nullptr, sub.Get()));
    EXPECT_EQ(S_OK, sub->CopyTo(0, nullptr, nullptr, copy.Get()));
    EXPECT_EQ((std::vector<std::wstring>{L"S", L"Inner"}), Names(sub.Get()));
    EXPECT_EQ(Pattern(300, 4), ReadStream(sub.Get(), L"S"));
    EXPECT_EQ(Pattern(300, 4), ReadStream(copy.Get(), L"S"));
    STATSTG stat{};
    ASSERT_EQ(S_OK, sub->Stat(&stat, STATFLAG_NONAME));
    // The refused SetClass must have left no trace, so the class is still the null one of a new
    // storage.
    EXPECT_EQ(CLSID_NULL, stat.clsid);
}

TEST_F(KVTStorageTree, StorageHoldsAtMost1024Elements)
{
    ComRef<IStorage> sub;
    ASSERT_EQ(S_OK, root->CreateStorage(L"Sub", kMode, 0, 0, sub.Out()));
    for (int i = 0; i < 1024; ++i) {
        ComRef<IStream> stream;
        ASSERT_EQ(S_OK, sub->CreateStream((L"S" + std::to_wstring(i)).c_str(), kMode, 0, 0, stream.Out()))
            << i;
        // Eleven of the streams get data, numbers 0, 100 and so on to 1000, with sizes from 1 to
        // 1001 bytes. The pattern's seed is cut to a byte, so 300 gives 44, and the check below
        // cuts it in the same way.
        if (i % 100 == 0)
            WriteAll(stream.Get(), Pattern(i + 1, static_cast<uint8_t>(i)));
    }
    ComRef<IStream> stream;
    // Numbers 0 to 1023 fill the table, so this is the element that no longer fits. The full table
    // is reported differently by type: this error for a stream and E_FAIL for a storage.
    EXPECT_EQ(STG_E_INSUFFICIENTMEMORY, sub->CreateStream(L"S1024", kMode, 0, 0, stream.Out()));
    EXPECT_EQ(nullptr, stream.Get());
    ComRef<IStorage> storage;
    EXPECT_EQ(E_FAIL, sub->CreateStorage(L"T", kMode, 0, 0, storage.Out()));
    EXPECT_EQ(nullptr, storage.Get());

    // Closing and reopening makes the full table go through the commit on last release, where a
    // limit counted one too low would lose S1023.
    sub.Reset();
    ASSERT_EQ(S_OK, root->OpenStorage(L"Sub", nullptr, kMode, nullptr, 0, sub.Out()));
    const auto names = Names(sub.Get());
    ASSERT_EQ(1024u, names.size());
    EXPECT_EQ(L"S1023", names.back());
    for (int i = 0; i < 1024; i += 100)
        EXPECT_EQ(Pattern(i + 1, static_cast<uint8_t>(i)),
                  ReadStream(sub.Get(), (L"S" + std::to_wstring(i)).c_str()));
    // Room again after one goes.
    ASSERT_EQ(S_OK, sub->DestroyElement(L"S5"));
    // Destroying one element frees its slot, so the limit is on the elements present and not on
    // how many were ever created.
    EXPECT_EQ(S_OK, sub->CreateStream(L"Last", kMode, 0, 0, stream.Out()));
}

TEST_F(KVTStorageTree, CopyToCopiesTheTreeExceptExcludedNames)
{
    const CLSID kClass = {0xAB, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    {
        ComRef<IStorage> sub;
        ASSERT_EQ(S_OK, root->CreateStorage(L"Sub", kMode, 0, 0, sub.Out()));
        ASSERT_EQ(S_OK, sub->SetClass(kClass));
        NewStream(sub.Get(), L"Inside", Pattern(80000, 4));
    }
    NewStream(root.Get(), L"Top", Pattern(1000, 6));
    NewStream(root.Get(), L"Skipped", Pattern(10, 6));

    // The target has a file of its own, so the copy moves data between two separate roots.
    ComRef<IStorage> other;
    ASSERT_EQ(S_OK, KVT::CreateRootStorage(KVT::String(), other.Out()));
    NewStream(other.Get(), L"Top", Pattern(5, 0)); // replaced by the copy
    // The exclusion list follows the usual COM form: an array of writable strings ended by a null
    // pointer. The upper-case spelling shows that these names, too, are matched without case.
    wchar_t skipped[] = L"SKIPPED";
    wchar_t* exclude[] = {skipped, nullptr};
    ASSERT_EQ(S_OK, root->CopyTo(0, nullptr, exclude, other.Get()));
    // The replaced stream went to the end of the table.
    EXPECT_EQ((std::vector<std::wstring>{L"Sub", L"Top"}), Names(other.Get()));
    EXPECT_EQ(Pattern(1000, 6), ReadStream(other.Get(), L"Top"));
    ComRef<IStorage> copied;
    ASSERT_EQ(S_OK, other->OpenStorage(L"Sub", nullptr, kMode, nullptr, 0, copied.Out()));
    EXPECT_EQ(Pattern(80000, 4), ReadStream(copied.Get(), L"Inside"));
    STATSTG stat{};
    ASSERT_EQ(S_OK, copied->Stat(&stat, STATFLAG_NONAME));
    EXPECT_EQ(kClass, stat.clsid);

    const IID iid = IID_IStream;
    // Excluding by interface is not supported: a count of 1 is refused outright and not silently
    // ignored.
    EXPECT_EQ(STG_E_INVALIDPARAMETER, root->CopyTo(1, &iid, nullptr, other.Get()));
    EXPECT_EQ(STG_E_INVALIDPOINTER, root->CopyTo(0, nullptr, nullptr, nullptr));
    // Into itself or a storage inside it the copy would never end.
    ComRef<IStorage> sub;
    ASSERT_EQ(S_OK, root->OpenStorage(L"Sub", nullptr, kMode, nullptr, 0, sub.Out()));
    EXPECT_EQ(STG_E_ACCESSDENIED, root->CopyTo(0, nullptr, nullptr, sub.Get()));
    // The root copied onto itself is the simplest form of the same loop, and it has to be refused
    // before anything is written.
    EXPECT_EQ(STG_E_ACCESSDENIED, root->CopyTo(0, nullptr, nullptr, root.Get()));
}

TEST_F(KVTStorageTree, EnumeratorWalksTheTableWithNextAndSkip)
{
    ComRef<IEnumSTATSTG> enumerator;
    ASSERT_EQ(S_OK, root->EnumElements(0, nullptr, 0, enumerator.Out()));
    STATSTG stats[3] = {};
    // 99 is a start value that cannot be a real result here, so the 0 below was set by the call.
    ULONG fetched = 99;
    EXPECT_EQ(S_FALSE, enumerator->Next(1, stats, &fetched));
    EXPECT_EQ(0u, fetched);

    NewStream(root.Get(), L"One", Pattern(11, 0));
    ComRef<IStorage> sub;
    // Created with read access alone, so that the enumerator has a mode other than kMode to report
    // for this element.
    ASSERT_EQ(S_OK, root->CreateStorage(L"Two", STGM_READ | STGM_SHARE_EXCLUSIVE, 0, 0, sub.Out()));
    NewStream(root.Get(), L"Three", Pattern(33, 0));
    NewStream(root.Get(), L"Four");

    // Four elements are walked: Next(2) returns One and Two, Skip(1) passes over Three, and
    // Next(3) then finds just Four. Getting fewer than asked for gives S_FALSE, though the one
    // that was fetched is valid.
    ASSERT_EQ(S_OK, root->EnumElements(0, nullptr, 0, enumerator.Out()));
    ASSERT_EQ(S_OK, enumerator->Next(2, stats, &fetched));
    EXPECT_EQ(2u, fetched);
    EXPECT_STREQ(L"One", stats[0].pwcsName);
    EXPECT_EQ(static_cast<DWORD>(STGTY_STREAM), stats[0].type);
    EXPECT_EQ(11u, stats[0].cbSize.QuadPart);
    EXPECT_EQ(static_cast<DWORD>(kMode), stats[0].grfMode);
    EXPECT_STREQ(L"Two", stats[1].pwcsName);
    EXPECT_EQ(static_cast<DWORD>(STGTY_STORAGE), stats[1].type);
    EXPECT_EQ(0u, stats[1].cbSize.QuadPart);
    EXPECT_EQ(static_cast<DWORD>(STGM_READ | STGM_SHARE_EXCLUSIVE), stats[1].grfMode);
    // Each returned name is memory that now belongs to the caller. The array is used again below,
    // so the names must be freed before the next call overwrites the pointers.
    for (int i = 0; i < 2; ++i)
        CoTaskMemFree(stats[i].pwcsName);

    EXPECT_EQ(S_OK, enumerator->Skip(1));
    ASSERT_EQ(S_FALSE, enumerator->Next(3, stats, &fetched));
    ASSERT_EQ(1u, fetched);
    EXPECT_STREQ(L"Four", stats[0].pwcsName);
    CoTaskMemFree(stats[0].pwcsName);
    EXPECT_EQ(S_FALSE, enumerator->Skip(1));

    // Reset and Clone are not offered; the enumerator answers no interface.
    ASSERT_EQ(S_OK, root->EnumElements(0, nullptr, 0, enumerator.Out()));
    // Five is more than the four elements there are, so a skip that runs off the end reports
    // S_FALSE like a short Next.
    EXPECT_EQ(S_FALSE, enumerator->Skip(5));
    EXPECT_EQ(E_NOTIMPL, enumerator->Reset());
    // As with other out pointers in these tests, the value 1 makes sure that the null found later
    // was written by the call.
    IEnumSTATSTG* clone = reinterpret_cast<IEnumSTATSTG*>(1);
    EXPECT_EQ(E_NOTIMPL, enumerator->Clone(&clone));
    EXPECT_EQ(nullptr, clone);
    IUnknown* unknown = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(E_NOINTERFACE, enumerator->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    EXPECT_EQ(nullptr, unknown);
}

TEST_F(KVTStorageTree, EnumeratorOutlivesItsStorageAndDestroyedElements)
{
    ComRef<IStorage> sub;
    ASSERT_EQ(S_OK, root->CreateStorage(L"Sub", kMode, 0, 0, sub.Out()));
    NewStream(sub.Get(), L"A");
    NewStream(sub.Get(), L"B");
    NewStream(sub.Get(), L"C");
    ComRef<IEnumSTATSTG> enumerator;
    ASSERT_EQ(S_OK, sub->EnumElements(0, nullptr, 0, enumerator.Out()));
    // A goes after the enumerator was made, and yet it is not listed below: the enumerator reads
    // the table as it is at the call and holds no copy of it.
    ASSERT_EQ(S_OK, sub->DestroyElement(L"A"));
    sub.Reset();
    // With the storage and the root released, the enumerator is the last holder. It has to keep
    // alive what it reads from.
    root.Reset();
    STATSTG stats[3] = {};
    ULONG fetched = 0;
    // Three were asked for and two are left, hence S_FALSE with a count of 2 and two names to
    // free.
    EXPECT_EQ(S_FALSE, enumerator->Next(3, stats, &fetched));
    ASSERT_EQ(2u, fetched);
    EXPECT_STREQ(L"B", stats[0].pwcsName);
    EXPECT_STREQ(L"C", stats[1].pwcsName);
    CoTaskMemFree(stats[0].pwcsName);
    CoTaskMemFree(stats[1].pwcsName);
}

TEST_F(KVTStorageTree, InterfacesAndExtendedCalls)
{
    // Interfaces that are offered and refused share one loop, so that the rule for the out pointer
    // is checked in both cases.
    struct Case
    {
        const IID* iid;
        HRESULT expected;
    } const cases[] = {{&IID_IUnknown, S_OK},
                       {&IID_IStorage, S_OK},
                       {&IID_IKVTStorage, S_OK},
                       {&IID_IStream, E_NOINTERFACE},
                       {&IID_IPersist, E_NOINTERFACE}};
    for (const auto& c : cases) {
        IUnknown* out = reinterpret_cast<IUnknown*>(1);
        EXPECT_EQ(c.expected, root->QueryInterface(*c.iid, reinterpret_cast<void**>(&out)));
        // Only a real pointer is released. If the call had left the 1 in place, the else branch
        // would report it instead of calling through it.
        if (out && out != reinterpret_cast<IUnknown*>(1))
            out->Release();
        else
            EXPECT_EQ(nullptr, out);
    }
    ComRef<IKVTStorage> kvt;
    ASSERT_EQ(S_OK, root->QueryInterface(IID_IKVTStorage, kvt.OutVoid()));
    int info = 7;
    EXPECT_EQ(S_OK, kvt->GetExtendedInfo(&info, nullptr));
    EXPECT_EQ(0, info);
    EXPECT_EQ(0, kvt->SetExtendedOption(1));
    // A null out pointer is accepted here and answered with S_OK, unlike in CopyTo and
    // CreateStream, which refuse null.
    EXPECT_EQ(S_OK, kvt->GetLockBytes(nullptr));
    auto lockBytes = LockBytes();
    ComRef<IKVTLockBytes> extended;
    ASSERT_EQ(S_OK, lockBytes->QueryInterface(IID_IKVTLockBytes, extended.OutVoid()));
    // This file is not mapped into memory, so callers have to be ready for a null address.
    EXPECT_EQ(nullptr, extended->GetMappedAddress());
    STATSTG stat{};
    ASSERT_EQ(S_OK, lockBytes->Stat(&stat, STATFLAG_NONAME));
    EXPECT_EQ(static_cast<DWORD>(STGTY_LOCKBYTES), stat.type);
    EXPECT_EQ(nullptr, stat.pwcsName);
    EXPECT_EQ(E_NOTIMPL, root->Revert());
    EXPECT_EQ(E_NOTIMPL, root->MoveElementTo(L"A", nullptr, L"B", 0));
}

// Lock bytes whose writes fail on demand, in front of a new scratch file that may grow as
// large as the budget lets it (its sizes are sparse).
ComRef<MemoryLockBytes> FailingScratchFile()
{
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t name[MAX_PATH] = {};
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and so cannot be
    // used in a function that returns one.
    EXPECT_NE(0u, GetTempPathW(MAX_PATH, folder));
    // With 0 as its number, GetTempFileNameW picks an unused name and creates an empty file under
    // it, so two runs do not share a scratch file.
    EXPECT_NE(0u, GetTempFileNameW(folder, L"KVT", 0, name));
    // This reference ends with the function, so the object put in front of the file has to hold
    // its own.
    const ComRef<ILockBytes> file(new FileLockBytesImpl::FileLockBytes(KVT::String(name)));
    return ComRef<MemoryLockBytes>::Adopt(new MemoryLockBytes(file.Get()));
}

// A child storage whose commit fails as its last reference goes (the file's writes fail just
// then) keeps its committed stream and its pending rename: it stays with its parent, and what
// follows takes it as it stands. The next root commit writes it; reopening it first gives it
// back; destroying it lets it go. Beside a full budget too, where its table comes from the
// commit's reserve. The orphan never keeps the file open.
TEST(KVTStorageLifetime, AChildWhoseLastCommitFailsStaysUntilItsParentCommitsIt)
{
    using namespace StorageFormat;
    // What happens to the storage next after its failed commit. The cases below combine these
    // three with a free and with a full budget, which makes six.
    enum class Then { Commit, Reopen, Destroy };
    struct Case
    {
        const char* what;
        bool fullBudget;
        Then then;
    };
    const Case cases[] = {
        {"root commit", false, Then::Commit},          {"reopened", false, Then::Reopen},
        {"destroyed", false, Then::Destroy},           {"full budget, root commit", true, Then::Commit},
        {"full budget, reopened", true, Then::Reopen}, {"full budget, destroyed", true, Then::Destroy},
    };
    // 50000 bytes take two clusters, which matters for the budget worked out below.
    const auto kept = Pattern(50000, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ComRef<MemoryLockBytes> bytes = FailingScratchFile();
        ComRef<IStorage> root = ComRef<IStorage>::Adopt(KVTStorage::CreateRoot(bytes.Get()).Detach());
        ComRef<IStream> stream;
        {
            ComRef<IStorage> child;
            ASSERT_EQ(S_OK, root->CreateStorage(L"Child", kMode, 0, 0, child.Out()));
            ASSERT_EQ(S_OK, child->CreateStream(L"Kept", kMode, 0, 0, stream.Out()));
            WriteAll(stream.Get(), kept);
            // The stream is closed before its storage, so that leaving the block really drops the
            // last reference to the child.
            stream.Reset();
        }
        ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
        if (c.fullBudget) {
            // Two streams take what the tables and Kept leave of the budget.
            for (const wchar_t* name : {L"A", L"B"}) {
                ASSERT_EQ(S_OK, root->CreateStream(name, kMode, 0, 0, stream.Out()));
                // A takes the largest size a stream may have, and B stays four clusters below it.
                // Kept uses two clusters, and the tables of the root and of Child add to that.
                const int64_t size = *name == L'A' ? kMaxStreamSize : kMaxStreamSize - 4 * kClusterSize;
                ASSERT_EQ(S_OK, stream->SetSize(Size(static_cast<uint64_t>(size))));
            }
            // Asking for a single cluster more is refused, which proves that the budget is used up
            // and that the following commits have to live off the reserve.
            EXPECT_EQ(STG_E_MEDIUMFULL, stream->SetSize(Size(kMaxStreamSize - 3 * kClusterSize)));
            stream.Reset();
            ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
        }
        {
            ComRef<IStorage> child;
            ASSERT_EQ(S_OK, root->OpenStorage(L"Child", nullptr, kMode, nullptr, 0, child.Out()));
            // This rename is the pending change. It has not been committed when the writes begin
            // to fail, so only the storage object left behind knows the new name.
            ASSERT_EQ(S_OK, child->RenameElement(L"Kept", L"Renamed"));
            bytes->failTo = ~0ull;
            // The last reference goes while writes fail, so the commit made here cannot reach the
            // file. The caller gets no error, and the next line lets writes through again.
            child.Reset();
            bytes->failTo = 0;
        }
        ComRef<IStorage> child;
        if (c.then == Then::Reopen) {
            ASSERT_EQ(S_OK, root->OpenStorage(L"Child", nullptr, kMode, nullptr, 0, child.Out()));
            EXPECT_EQ(std::vector<std::wstring>{L"Renamed"}, Names(child.Get()));
            // Closed once more, now with writes working, so the root commit below finds a child
            // that could make its own commit.
            child.Reset();
        } else if (c.then == Then::Destroy) {
            ASSERT_EQ(S_OK, root->DestroyElement(L"Child"));
        }
        ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));

        // The file is read through the lock bytes piece by piece. A copy of it as a whole, as
        // other tests take, would be far too large in the cases with a full budget.
        CommittedFile file(bytes.Get());
        const auto top = file.Table(file.Root());
        const ElementRecord* record = FindRecord(top, L"Child");
        if (c.then == Then::Destroy) {
            EXPECT_EQ(nullptr, record);
            EXPECT_EQ(STG_E_FILENOTFOUND,
                      root->OpenStorage(L"Child", nullptr, kMode, nullptr, 0, child.Out()));
        } else {
            ASSERT_TRUE(record);
            const auto table = file.Table(*record);
            ASSERT_EQ(1u, table.size());
            EXPECT_EQ(std::wstring(L"Renamed"), table[0].name);
            EXPECT_EQ(kept, file.Bytes(table[0], 0, kept.size()));
            ASSERT_EQ(S_OK, root->OpenStorage(L"Child", nullptr, kMode, nullptr, 0, child.Out()));
            ASSERT_EQ(S_OK, child->OpenStream(L"Renamed", nullptr, kMode, 0, stream.Out()));
            EXPECT_EQ(kept, ReadRest(stream.Get()));
            stream.Reset();
            // Left an orphan again, it goes with the root, which then lets the file go.
            ASSERT_EQ(S_OK, child->RenameElement(L"Renamed", L"Kept"));
            // Writes are left failing while first the child and then the root go, so there is no
            // later commit that could rescue the child.
            bytes->failTo = ~0ull;
            child.Reset();
        }
        root.Reset();
        // Release returns the count that is left, so adding a reference and dropping it again
        // reads the counter. A result of 1 means that only the test's own reference remains and
        // that no orphan holds the file.
        bytes->AddRef();
        EXPECT_EQ(1u, bytes->Release()) << "the file is let go";
    }
}

// An object that counts its own references leaves its count at 0xC0000001 as
// its last reference goes. Here the object takes the root with it, and the
// file's lock bytes, released last, take a reference to it and drop it again:
// that must not destroy it a second time.
TEST(KVTStorageLifetime, ReferenceTakenDuringDestructionDestroysNothingTwice)
{
    // The names follow the numbers tested below: 0 is the root, 1 the child storage, 2 the stream
    // and 3 the enumerator.
    const char* kinds[] = {"root", "child storage", "stream", "enumerator"};
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kinds[kind]);
        auto* bytes = new MemoryLockBytes;
        KVTStorage* root = KVTStorage::CreateRoot(bytes).Detach();
        // The root is now the sole holder of the lock bytes, so they go at the very end of its
        // destruction, which is when the callback runs.
        bytes->Release();
        IUnknown* object = static_cast<IStorage*>(root);
        IStorage* child = nullptr;
        IStream* stream = nullptr;
        IEnumSTATSTG* enumerator = nullptr;
        if (kind == 1) {
            ASSERT_EQ(S_OK, root->CreateStorage(L"Child", kMode, 0, 0, &child));
            object = child;
        } else if (kind == 2) {
            ASSERT_EQ(S_OK, root->CreateStream(L"Stream", kMode, 0, 0, &stream));
            object = stream;
        } else if (kind == 3) {
            ASSERT_EQ(S_OK, root->EnumElements(0, nullptr, 0, &enumerator));
            object = enumerator;
        }
        // For the root itself this reference is the one under test, so it must be kept until the
        // Release at the end.
        if (kind != 0)
            root->Release(); // the object holds the root now
        ULONG during = 0;
        // The callback refers to local variables, which is sound because it runs inside the
        // Release below, while they still exist.
        bytes->onLastRelease = [&] {
            during = object->AddRef();
            // If the count had been plain 0, AddRef would return 1 and the matching Release would
            // destroy the object again. Leaving that reference in place lets the check below
            // report the wrong count and keeps the test from crashing.
            if (during != 1) // a count of 1 here means the Release would destroy it again
                object->Release();
        };
        object->Release();
        // The count stands at 0xC0000001 during destruction, and the one reference taken makes it
        // 0xC0000002.
        EXPECT_EQ(0xC0000002u, during);
    }
}

// A committed file whose sub-storage table is then damaged on disk.
class KVTStorageDamage : public KVTStorageFixture
{
protected:
    void SetUp() override
    {
        KVTStorageFixture::SetUp();
        // Both storages get the same content. Sub is the one to be damaged, and Other is there to
        // show that its neighbour stays readable.
        for (const wchar_t* name : {L"Sub", L"Other"}) {
            ComRef<IStorage> sub;
            ASSERT_EQ(S_OK, root->CreateStorage(name, kMode, 0, 0, sub.Out()));
            NewStream(sub.Get(), L"First", Pattern(1000, 1));
            NewStream(sub.Get(), L"Second", Pattern(40000, 2));
        }
        ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
        const auto file = FileBytes();
        const auto state = ReadCommitted(file);
        const ElementRecord* sub = FindRecord(state.Table(state.Root()), L"Sub");
        ASSERT_TRUE(sub);
        // The place of Sub's table is taken from the committed state, so it holds good only after
        // the commit above and as long as Sub is not written again.
        tableCluster = sub->start.cluster;
        table = static_cast<uint64_t>(StorageFormat::ClusterOffset(tableCluster));
    }

    // One overwrite: count 32-bit words from the array, written at an offset counted from the
    // start of Sub's table.
    struct Patch
    {
        uint64_t at;
        int32_t words[4];
        int count;
    };
    struct Case
    {
        const char* what;
        std::vector<Patch> patches;
    };

    // Ways of damaging Sub's table on disk.
    std::vector<Case> Cases() const
    {
        // The table starts with two words, the number of records and its negative, so 2 with -3
        // fails the check while 5000 with -5000 passes it and must be caught by the limit. The
        // records follow at offset 8. Within a record the patches write the first cluster at 72,
        // the size in two words at 80 with the low one first, and a cluster number again at 88. So
        // {0, INT32_MIN} sets just the sign bit of the size.
        constexpr uint64_t kFirstRecord = 8;
        constexpr uint64_t kSecondRecord = 8 + sizeof(ElementRecord);
        return {
            {"wrong check", {{0, {2, -3}, 2}}},
            {"count above the limit", {{0, {5000, -5000}, 2}}},
            {"count beyond the table", {{0, {3, -3}, 2}}},
            {"first cluster outside the map", {{kFirstRecord + 72, {0x7FFFFF00}, 1}}},
            {"first cluster of a free one", {{kFirstRecord + 72, {4000}, 1}, {kFirstRecord + 88, {4000}, 1}}},
            {"size beyond the chain", {{kFirstRecord + 80, {10 * 32768, 0}, 2}}},
            {"negative size", {{kSecondRecord + 80, {0, INT32_MIN}, 2}}},
            {"two records on one chain",
             {{kSecondRecord + 72, {static_cast<int32_t>(tableCluster)}, 1},
              {kSecondRecord + 80, {1000, 0, static_cast<int32_t>(tableCluster)}, 3}}},
        };
    }

    // This changes the file behind the storage's back, so Sub must be closed: the damage is met
    // when its table is next read.
    void Damage(const Case& c)
    {
        for (const auto& patch : c.patches)
            Poke(table + patch.at, patch.words, static_cast<ULONG>(patch.count * sizeof(int32_t)));
    }

    uint32_t tableCluster = 0;
    uint64_t table = 0; // file offset of Sub's element table
};

TEST_F(KVTStorageDamage, DamagedTableGivesACleanErrorAndLeavesTheRestUsable)
{
    // Taken before the first damage, so that the start of the table can be put back after each
    // case and the next one begins from an intact table.
    const auto original = FileBytes();
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.what);
        Damage(c);
        ComRef<IStorage> sub;
        // Every kind of damage gives the same error, and it comes from opening the storage and not
        // from some later read of a stream.
        EXPECT_EQ(STG_E_INSUFFICIENTMEMORY, root->OpenStorage(L"Sub", nullptr, kMode, nullptr, 0, sub.Out()));
        EXPECT_EQ(nullptr, sub.Get());
        ComRef<IStorage> other;
        ASSERT_EQ(S_OK, root->OpenStorage(L"Other", nullptr, kMode, nullptr, 0, other.Out()));
        EXPECT_EQ(Pattern(40000, 2), ReadStream(other.Get(), L"Second"));
        // Undo the damage: the table opens again.
        Poke(table, original.data() + table, 1024);
        ASSERT_EQ(S_OK, root->OpenStorage(L"Sub", nullptr, kMode, nullptr, 0, sub.Out()));
        EXPECT_EQ(Pattern(1000, 1), ReadStream(sub.Get(), L"First"));
    }
    // After the failed opens the root must still be able to commit, so none of them may leave it
    // in a state that blocks writing.
    EXPECT_EQ(S_OK, root->Commit(STGC_DEFAULT));
}

// A storage whose table cannot be read can still be destroyed: what it holds cannot be found,
// but its own chain is given back, and nothing of it can be reached.
TEST_F(KVTStorageDamage, AStorageWhoseTableCannotBeReadCanBeDestroyed)
{
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.what);
        // A destroyed element cannot be put back by restoring bytes, so each case starts over with
        // a new root. SetUp also finds the table's place again, which Damage needs.
        root.Reset();
        SetUp();
        Damage(c);
        // Destroying an intact storage frees what is in it by walking its table. Here that walk
        // cannot be done, and the call must succeed all the same.
        ASSERT_EQ(S_OK, root->DestroyElement(L"Sub"));
        EXPECT_EQ(std::vector<std::wstring>{L"Other"}, Names(root.Get()));
        ComRef<IStorage> gone;
        EXPECT_EQ(STG_E_FILENOTFOUND, root->OpenStorage(L"Sub", nullptr, kMode, nullptr, 0, gone.Out()));
        ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));

        const auto file = FileBytes();
        const CommittedState state = ReadCommitted(file);
        const auto top = state.Table(state.Root());
        EXPECT_EQ(nullptr, FindRecord(top, L"Sub"));
        const ElementRecord* other = FindRecord(top, L"Other");
        ASSERT_TRUE(other);
        const ElementRecord* second = FindRecord(state.Table(*other), L"Second");
        ASSERT_TRUE(second);
        EXPECT_EQ(Pattern(40000, 2), state.Data(*second));
        // The list looked at is the one of released clusters, not of free ones: after a single
        // commit the cluster is given back but may not be reused yet, since the state before still
        // refers to it.
        const auto released = state.map.ReleasedList();
        EXPECT_NE(released.end(), std::find(released.begin(), released.end(), tableCluster))
            << "Sub's table is given back";
    }
}

} // namespace
