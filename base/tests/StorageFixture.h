// A compound file in memory with its top-level table, and helpers that do what
// a stream does through the allocator.
#pragma once

#include "base/XKVT.h"
#include "base/storage/ElementTable.h"
#include "base/tests/MemoryLockBytes.h"
#include "base/storage/StorageAllocator.h"
#include "base/tests/StorageTestFile.h"
#include "platform/hostapi/ComRef.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace StorageTest {

// A position at the end of its cluster.
constexpr uint32_t kAtEnd = ClusterPosition::kAtClusterEnd;

inline ComRef<MemoryLockBytes> NewMemoryLockBytes()
{
    return ComRef<MemoryLockBytes>::Adopt(new MemoryLockBytes);
}

inline std::vector<uint8_t> Pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 15));
    return bytes;
}

class StorageFixture : public ::testing::Test
{
protected:
    const ComRef<MemoryLockBytes> file = NewMemoryLockBytes();
    StorageAllocator alloc{file.Get()};
    ElementTable top{alloc.RootElement()};

    Element& AddStream(const wchar_t* name)
    {
        auto element = std::make_unique<Element>(name, StorageFormat::kTypeStream);
        Element& added = *element;
        EXPECT_TRUE(top.Append(std::move(element)));
        return added;
    }

    // A position at offset, extending the element when it lies beyond the end.
    ClusterPosition At(Element& e, int64_t offset)
    {
        EXPECT_EQ(S_OK, alloc.EnsureFirstCluster(e));
        ClusterPosition pos = e.start;
        EXPECT_EQ(S_OK, alloc.Advance(pos, e.start, e.end, offset));
        return pos;
    }

    void Write(Element& e, int64_t offset, const std::vector<uint8_t>& bytes)
    {
        ClusterPosition pos = At(e, offset);
        uint32_t done = 0;
        ASSERT_EQ(S_OK, alloc.WriteElement(e, pos, bytes.data(), static_cast<uint32_t>(bytes.size()), &done));
        ASSERT_EQ(bytes.size(), done);
    }

    std::vector<uint8_t> Read(Element& e)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(e.Size()));
        ClusterPosition pos = e.start;
        uint32_t done = 0;
        EXPECT_EQ(S_OK, alloc.ReadElement(e, pos, bytes.data(), static_cast<uint32_t>(bytes.size()), &done));
        EXPECT_EQ(bytes.size(), done);
        return bytes;
    }

    // What committing the root storage does: its table, then the header part.
    void Commit(DWORD flags = 0)
    {
        ASSERT_EQ(S_OK, top.Store(alloc));
        alloc.CommitRoot(flags);
        StorageAllocator::MarkCommitted(alloc.RootElement());
    }

    CommittedState OnDisk() { return ReadCommitted(file->Bytes()); }

    // The committed data of a top-level element, read from the file's bytes.
    std::vector<uint8_t> CommittedData(const CommittedState& state, size_t index)
    {
        const auto table = state.Table(state.Root());
        return state.Data(table.at(index));
    }

    bool OnList(const std::vector<uint32_t>& list, uint32_t c)
    {
        return std::find(list.begin(), list.end(), c) != list.end();
    }
};

// Runs f and returns the code of the XKVT it throws (0 when none), keeping its text.
template <class F> HRESULT ThrownCode(F&& f, std::wstring* text = nullptr)
{
    try {
        f();
    } catch (const XKVT& error) {
        if (text)
            *text = error.GetText().ToWString();
        return error.GetCode();
    }
    return 0;
}

} // namespace StorageTest
