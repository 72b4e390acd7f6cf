/*
 * Times how long a compound file takes to overwrite data it has already committed. Each run builds
 * a new root storage, fills one stream and commits it untimed, then rewrites the same stream and
 * commits again under the stopwatch. One 1 MiB buffer serves all runs and sizes, and the median of
 * the runs is the figure for a size. A failed storage call or a short write throws, which abandons
 * the whole series.
 */
#include "bench/StorageRewrite.h"

#include "bench/Stopwatch.h"

#include "base/String.h"
#include "base/storage/CreateRootStorage.h"
#include "base/storage/KVTStorage.h"
#include "base/tests/MemoryLockBytes.h"
#include "platform/hostapi/ComRef.h"

#include <objidl.h>

#include <stdexcept>
#include <string>

namespace Bench {

namespace {

constexpr ULONG kChunk = 1 << 20;

void Check(HRESULT hr, const char* what)
{
    if (FAILED(hr))
        throw std::runtime_error(std::string("storage rewrite: ") + what + " failed");
}

void WriteWhole(IStream* stream, int64_t mebibytes, std::vector<char>& chunk, char seed)
{
    // Without going back to the start, the second pass would append to the stream instead of
    // overwriting it.
    LARGE_INTEGER start{};
    Check(stream->Seek(start, STREAM_SEEK_SET, nullptr), "Seek");
    for (int64_t i = 0; i < mebibytes; ++i) {
        // The first byte sets each chunk apart: chunk 4 begins with 5 in the pass with seed 1 and
        // with 6 in the pass with seed 2, so every rewritten chunk differs from the committed one.
        chunk[0] = static_cast<char>(seed + i);
        ULONG written = 0;
        Check(stream->Write(chunk.data(), kChunk, &written), "Write");
        if (written != kChunk)
            throw std::runtime_error("storage rewrite: short write");
    }
}

ComRef<IStorage> NewRoot(RewriteStore store)
{
    ComRef<IStorage> root;
    if (store == RewriteStore::ScratchFile) {
        Check(KVT::CreateRootStorage(KVT::String(), root.Out()), "CreateRootStorage");
        return root;
    }
    const auto bytes = ComRef<MemoryLockBytes>::Adopt(new MemoryLockBytes);
    return ComRef<IStorage>::Adopt(KVTStorage::CreateRoot(bytes.Get()).Detach());
}

double TimeOne(int64_t mebibytes, std::vector<char>& chunk, RewriteStore store)
{
    ComRef<IStorage> root = NewRoot(store);
    ComRef<IStream> stream;
    Check(root->CreateStream(L"Data", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.Out()),
          "CreateStream");
    WriteWhole(stream.Get(), mebibytes, chunk, 1);
    // This commit must come before the watch starts: it makes the first pass the committed data
    // that the timed pass has to preserve.
    Check(root->Commit(STGC_DEFAULT), "Commit");
    Stopwatch watch;
    WriteWhole(stream.Get(), mebibytes, chunk, 2);
    Check(root->Commit(STGC_DEFAULT), "Commit");
    return watch.Seconds();
}

} // namespace

std::vector<RewriteFigure> TimeStorageRewrites(const std::vector<int64_t>& mebibytes, int runs,
                                               RewriteStore store)
{
    std::vector<char> chunk(kChunk);
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>(i * 31 + 7);
    std::vector<RewriteFigure> figures;
    for (int64_t size : mebibytes) {
        std::vector<double> times;
        for (int r = 0; r < runs; ++r)
            times.push_back(TimeOne(size, chunk, store));
        figures.push_back({size, Median(times)});
    }
    return figures;
}

} // namespace Bench
