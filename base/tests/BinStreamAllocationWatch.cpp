#include "base/tests/BinStreamAllocationWatch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> gWatching{false};
std::atomic<std::size_t> gLargest{0};
} // namespace

// Replaces the global allocation functions of the test program; they only
// record sizes while a watch is active.
void* operator new(std::size_t size)
{
    if (gWatching.load(std::memory_order_relaxed)) {
        std::size_t seen = gLargest.load(std::memory_order_relaxed);
        while (size > seen && !gLargest.compare_exchange_weak(seen, size)) {}
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace bin_stream_test {

AllocationWatch::AllocationWatch()
{
    gLargest = 0;
    gWatching = true;
}

AllocationWatch::~AllocationWatch()
{
    gWatching = false;
}

std::size_t AllocationWatch::Largest() const
{
    return gLargest;
}

} // namespace bin_stream_test
