// Test support shared by the subsystems' tests: a watch over the test program's
// global operator new. While a watch lives it records the largest single
// request, the sum and the number of requests, so that a test can prove that a
// count read from outside never sized an allocation by itself; it can also make
// one chosen allocation fail, to drive the paths that handle running out of
// memory, and show what an object left in its own memory as it was freed.
//
// The test program that links this replaces the global allocation functions;
// outside a watch they only allocate. One watch at a time; what was freed is
// only meaningful while one thread allocates.
#pragma once

#include <cstddef>

namespace TestSupport {

class AllocationWatch
{
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    // In bytes, over every thread, since the watch began.
    std::size_t Largest() const;
    std::size_t Total() const;
    std::size_t Count() const;

    // After n more allocations, the next one throws std::bad_alloc; the rest succeed.
    void FailAfter(std::size_t n);
    // True once the chosen allocation was reached (and failed).
    bool Failed() const;

    // Copies the first n bytes (at most kFreedBytes) that the last block freed
    // while the watch lives held as it was freed; false when none was freed.
    static constexpr std::size_t kFreedBytes = 16;
    bool LastFreed(void* out, std::size_t n) const;
};

} // namespace TestSupport
