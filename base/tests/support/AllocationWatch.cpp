/*
 * Replaces the program's global operator new and delete and keeps figures about them in file-wide
 * atomics, which AllocationWatch resets, reads and arms. Nothing is recorded unless gWatching is
 * set.
 */
#include "base/tests/support/AllocationWatch.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {
constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

std::atomic<bool> gWatching{false};
std::atomic<std::size_t> gLargest{0};
std::atomic<std::size_t> gTotal{0};
std::atomic<std::size_t> gCount{0};
std::atomic<std::size_t> gFailAt{kNever};
std::atomic<bool> gFailed{false};
// The start of the last block freed while watching; every block is at least
// this long (operator new below hands out no less).
constexpr std::size_t kFreedBytes = TestSupport::AllocationWatch::kFreedBytes;
unsigned char gFreed[kFreedBytes];
std::atomic<bool> gAnyFreed{false};

void Free(void* p) noexcept
{
    if (p && gWatching.load(std::memory_order_relaxed)) {
        // Has to run before std::free, after which the block may no longer be read.
        std::memcpy(gFreed, p, sizeof gFreed);
        gAnyFreed = true;
    }
    std::free(p);
}
} // namespace

// The replaced allocation functions of the test program. The array and
// non-throwing forms of the runtime call this one.
void* operator new(std::size_t size)
{
    if (gWatching.load(std::memory_order_relaxed)) {
        // The count before this request, so the first one has index 0. A request chosen to fail is
        // counted too.
        const std::size_t index = gCount.fetch_add(1);
        gTotal += size;
        std::size_t seen = gLargest.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the loop ends once another thread has stored a larger
        // value.
        while (size > seen && !gLargest.compare_exchange_weak(seen, size)) {
        }
        if (index == gFailAt.load()) {
            gFailed = true;
            throw std::bad_alloc();
        }
    }
    if (void* p = std::malloc(size < kFreedBytes ? kFreedBytes : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    Free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    Free(p);
}

namespace TestSupport {

AllocationWatch::AllocationWatch()
{
    gLargest = 0;
    gTotal = 0;
    gCount = 0;
    gFailAt = kNever;
    gFailed = false;
    gAnyFreed = false;
    // Set last, so that no request is recorded before the figures are reset.
    gWatching = true;
}

AllocationWatch::~AllocationWatch()
{
    gWatching = false;
    gFailAt = kNever;
}

std::size_t AllocationWatch::Largest() const
{
    return gLargest;
}
std::size_t AllocationWatch::Total() const
{
    return gTotal;
}
std::size_t AllocationWatch::Count() const
{
    return gCount;
}

void AllocationWatch::FailAfter(std::size_t n)
{
    // With 5 requests counted and n = 2, indexes 5 and 6 succeed and 7 fails.
    gFailAt = gCount + n;
}

bool AllocationWatch::Failed() const
{
    return gFailed;
}

bool AllocationWatch::LastFreed(void* out, std::size_t n) const
{
    if (!gAnyFreed || n > kFreedBytes)
        return false;
    std::memcpy(out, gFreed, n);
    return true;
}

} // namespace TestSupport
