// A scratch compound file made as the module makes it, with helpers to write,
// read and look at what was committed to the file.
#pragma once

#include "base/storage/CreateRootStorage.h"
#include "base/tests/StorageTestFile.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IKVTLockBytes.h"
#include "platform/hostapi/IKVTStorage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace KVTStorageTest {

// The mode the tests open and create with.
constexpr DWORD kMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// The factor 13 is odd, so the values repeat only after 256 bytes, and the shift adds 1 for every
// 32768 bytes, so that blocks that far apart differ. With seed 1, byte 0 is 1, byte 1 is 14 and
// byte 32768 is 2.
inline std::vector<uint8_t> Pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 13 + (i >> 15));
    return bytes;
}

inline LARGE_INTEGER Move(int64_t n)
{
    LARGE_INTEGER v;
    v.QuadPart = n;
    return v;
}

inline ULARGE_INTEGER Size(uint64_t n)
{
    ULARGE_INTEGER v;
    v.QuadPart = n;
    return v;
}

// A failed ASSERT leaves only this helper, and the calling test goes on. The size is passed as a
// ULONG, so the data has to stay below 4 GiB.
inline void WriteAll(IStream* stream, const std::vector<uint8_t>& bytes)
{
    ULONG written = 0;
    ASSERT_EQ(S_OK, stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written));
    ASSERT_EQ(bytes.size(), written);
}

// The stream's bytes from its current position to its end.
inline std::vector<uint8_t> ReadRest(IStream* stream)
{
    std::vector<uint8_t> bytes;
    uint8_t buffer[20000];
    for (;;) {
        // Reset in each round, so a failed call that leaves it untouched ends the loop. A short
        // read does not end it; only a read of 0 bytes does.
        ULONG read = 0;
        EXPECT_EQ(S_OK, stream->Read(buffer, sizeof(buffer), &read));
        if (read == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + read);
    }
    return bytes;
}

inline uint64_t StreamSize(IStream* stream)
{
    STATSTG stat{};
    // Without the name there is no string that the caller would have to free.
    EXPECT_EQ(S_OK, stream->Stat(&stat, STATFLAG_NONAME));
    return stat.cbSize.QuadPart;
}

inline std::vector<std::wstring> Names(IStorage* storage)
{
    std::vector<std::wstring> names;
    ComRef<IEnumSTATSTG> enumerator;
    EXPECT_EQ(S_OK, storage->EnumElements(0, nullptr, 0, enumerator.Out()));
    STATSTG stat{};
    while (enumerator->Next(1, &stat, nullptr) == S_OK) {
        names.push_back(stat.pwcsName);
        // Next allocates each name for the caller, so it is freed once the text has been copied.
        CoTaskMemFree(stat.pwcsName);
    }
    return names;
}

class KVTStorageFixture : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so tests can use root without
    // checking it.
    void SetUp() override { ASSERT_EQ(S_OK, KVT::CreateRootStorage(KVT::String(), root.Out())); }

    // The returned stream stands behind the bytes just written and is still open for exclusive
    // use; release it before ReadStream opens the same name. With no bytes the stream is created
    // but not written to.
    ComRef<IStream> NewStream(IStorage* storage, const wchar_t* name, const std::vector<uint8_t>& bytes = {})
    {
        ComRef<IStream> stream;
        EXPECT_EQ(S_OK,
                  storage->CreateStream(name, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.Out()));
        if (stream && !bytes.empty())
            WriteAll(stream.Get(), bytes);
        return stream;
    }

    std::vector<uint8_t> ReadStream(IStorage* storage, const wchar_t* name)
    {
        ComRef<IStream> stream;
        EXPECT_EQ(S_OK,
                  storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.Out()));
        // A failed open is recorded above and gives no bytes instead of a null access.
        return stream ? ReadRest(stream.Get()) : std::vector<uint8_t>{};
    }

    // Reaches the bytes beneath the storage, which lets tests look at or change the file without
    // going through the storage's own streams.
    ComRef<ILockBytes> LockBytes()
    {
        ComRef<IKVTStorage> kvt;
        EXPECT_EQ(S_OK, root->QueryInterface(IID_IKVTStorage, kvt.OutVoid()));
        ComRef<ILockBytes> lockBytes;
        EXPECT_EQ(S_OK, kvt->GetLockBytes(lockBytes.Out()));
        return lockBytes;
    }

    // The whole file as it stands on disk.
    std::vector<uint8_t> FileBytes()
    {
        auto lockBytes = LockBytes();
        STATSTG stat{};
        EXPECT_EQ(S_OK, lockBytes->Stat(&stat, STATFLAG_NONAME));
        std::vector<uint8_t> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
        ULONG read = 0;
        // Reads everything in one call, so it suits only small files; CommittedFile reads larger
        // ones piece by piece.
        EXPECT_EQ(S_OK, lockBytes->ReadAt(Size(0), bytes.data(), static_cast<ULONG>(bytes.size()), &read));
        EXPECT_EQ(bytes.size(), read);
        return bytes;
    }

    // Writes straight into the file at an absolute offset, past the open root storage.
    void Poke(uint64_t offset, const void* data, ULONG count)
    {
        ULONG written = 0;
        ASSERT_EQ(S_OK, LockBytes()->WriteAt(Size(offset), data, count, &written));
        ASSERT_EQ(count, written);
    }

    ComRef<IStorage> root;
};

// The committed state read through the file's lock bytes, for files far too large to read whole:
// the copy the header's switch names, its stored map and the chains that map holds.
class CommittedFile
{
public:
    // Each step needs the one before: the header names the current copy, that copy's entry count
    // sizes the buffer, and its first cluster says where the map lies. The file is borrowed
    // without a reference and has to outlive this object.
    explicit CommittedFile(ILockBytes* file) : mFile(file)
    {
        using namespace StorageFormat;
        Read(0, &mHeader, sizeof mHeader);
        const int copy = mHeader.currentCopy;
        CheckMapEntries(mHeader, copy);
        std::vector<ClusterEntry> entries(static_cast<size_t>(mHeader.mapEntries[copy]));
        // The stored map is read as one unbroken run from its first cluster; no chain can be
        // followed until it is loaded.
        Read(ClusterOffset(static_cast<uint32_t>(mHeader.mapFirst[copy])), entries.data(),
             entries.size() * sizeof(ClusterEntry));
        mMap = ClusterMap::FromEntries(std::move(entries));
    }

    const ElementRecord& Root() const { return mHeader.root[mHeader.currentCopy]; }

    // Reads the child records of a storage. A start cluster of 0 means that it has no table, and
    // the end offset is taken as the table's length in bytes.
    std::vector<ElementRecord> Table(const ElementRecord& storage)
    {
        std::vector<ElementRecord> records;
        if (storage.start.cluster == 0)
            return records;
        const auto bytes = Bytes(storage, 0, static_cast<size_t>(storage.end.offset));
        int32_t head[2] = {};
        std::memcpy(head, bytes.data(), sizeof head);
        // Two 32-bit numbers precede the records: the record count and its negative as a check,
        // such as 3 and -3.
        EXPECT_EQ(0, head[0] + head[1]);
        records.resize(static_cast<size_t>(head[0]));
        std::memcpy(records.data(), bytes.data() + sizeof head, records.size() * sizeof(ElementRecord));
        return records;
    }

    // n bytes of an element from offset, along its committed chain.
    std::vector<uint8_t> Bytes(const ElementRecord& element, int64_t offset, size_t n)
    {
        using namespace StorageFormat;
        std::vector<uint8_t> bytes(n);
        const std::vector<uint32_t>& chain = Chain(element.start.cluster);
        // Each round stops at a cluster boundary, because neighbours in a chain need not be
        // neighbours in the file. For 30 bytes from 10 before the end of the first cluster, the
        // first round reads 10 through chain[0] and the next 20 from the start of chain[1]. Past
        // the chain's end the test fails and the remaining bytes stay 0.
        for (size_t done = 0; done < n;) {
            const int64_t at = offset + static_cast<int64_t>(done);
            const size_t index = static_cast<size_t>(at / kClusterSize);
            if (index >= chain.size()) {
                ADD_FAILURE() << "offset " << at << " beyond the chain";
                break;
            }
            const size_t chunk =
                std::min<size_t>(n - done, static_cast<size_t>(kClusterSize - at % kClusterSize));
            Read(ClusterOffset(chain[index]) + at % kClusterSize, bytes.data() + done, chunk);
            done += chunk;
        }
        return bytes;
    }

private:
    // Walks a chain once and keeps it under its first cluster, which spares repeated walks in
    // large files. The map does not change after construction, so kept chains stay right, and
    // std::map leaves references valid when more are added.
    const std::vector<uint32_t>& Chain(uint32_t first)
    {
        auto found = mChains.find(first);
        if (found == mChains.end())
            found = mChains.emplace(first, mMap.Chain(first)).first;
        return found->second;
    }

    // Bytes never written read as zeros, as they do from the file.
    void Read(int64_t offset, void* into, size_t n)
    {
        // A range may reach past the end of the file and come back short, so the buffer is cleared
        // first and the count read is not compared with n.
        std::memset(into, 0, n);
        ULONG read = 0;
        EXPECT_EQ(S_OK,
                  mFile->ReadAt(Size(static_cast<uint64_t>(offset)), into, static_cast<ULONG>(n), &read));
    }

    ILockBytes* mFile;
    RootStorageInfo mHeader{};
    ClusterMap mMap;
    std::map<uint32_t, std::vector<uint32_t>> mChains;
};

// The committed record named name in a table read from the file.
inline const ElementRecord* FindRecord(const std::vector<ElementRecord>& table, const wchar_t* name)
{
    // Names have to match exactly, including case. The result points into table, so the vector has
    // to stay alive and unchanged while it is used; null means that no record has the name.
    for (const auto& record : table)
        if (std::wcscmp(record.name, name) == 0)
            return &record;
    return nullptr;
}

} // namespace KVTStorageTest
