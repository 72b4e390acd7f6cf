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
#include <string>
#include <vector>

namespace KVTStorageTest {

// The mode the tests open and create with.
constexpr DWORD kMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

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
        CoTaskMemFree(stat.pwcsName);
    }
    return names;
}

class KVTStorageFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(S_OK, KVT::CreateRootStorage(KVT::String(), root.Out())); }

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
        return stream ? ReadRest(stream.Get()) : std::vector<uint8_t>{};
    }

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
        EXPECT_EQ(S_OK, lockBytes->ReadAt(Size(0), bytes.data(), static_cast<ULONG>(bytes.size()), &read));
        EXPECT_EQ(bytes.size(), read);
        return bytes;
    }

    void Poke(uint64_t offset, const void* data, ULONG count)
    {
        ULONG written = 0;
        ASSERT_EQ(S_OK, LockBytes()->WriteAt(Size(offset), data, count, &written));
        ASSERT_EQ(count, written);
    }

    ComRef<IStorage> root;
};

// The committed record named name in a table read from the file.
inline const ElementRecord* FindRecord(const std::vector<ElementRecord>& table, const wchar_t* name)
{
    for (const auto& record : table)
        if (std::wcscmp(record.name, name) == 0)
            return &record;
    return nullptr;
}

} // namespace KVTStorageTest
