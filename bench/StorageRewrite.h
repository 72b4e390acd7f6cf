// The scratch compound file under a long rewrite: a committed stream written over
// from its start, so that every cluster is copied once to keep the committed data,
// then committed. Its cost must grow in proportion to the stream's size.
#pragma once

#include <cstdint>
#include <vector>

namespace Bench {

struct RewriteFigure
{
    int64_t mebibytes = 0;
    double seconds = 0.0; // median of the runs: the rewrite and the commit after it
};

// Where the compound file lies: the module's scratch file on disk, or lock bytes held
// in memory, which time the storage's own work without the disk's.
enum class RewriteStore { ScratchFile, Memory };

// For each size, a fresh compound file with a committed stream of that size,
// rewritten whole in 1 MiB writes and committed again. Throws std::runtime_error
// when the storage reports a failure.
std::vector<RewriteFigure> TimeStorageRewrites(const std::vector<int64_t>& mebibytes, int runs,
                                               RewriteStore store);

} // namespace Bench
