// Watches the largest single allocation made through operator new, so a test
// can prove that a length read from a stream never sized one by itself.
#pragma once

#include <cstddef>

namespace bin_stream_test {

class AllocationWatch
{
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;
    std::size_t Largest() const;
};

} // namespace bin_stream_test
