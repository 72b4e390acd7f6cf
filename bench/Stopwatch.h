// Wall-clock timing and process memory for the benchmarks.
#pragma once

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace Bench {

class Stopwatch
{
public:
    // steady_clock never steps back, so a change of the system time during a run cannot distort
    // the figure.
    Stopwatch() : mStart(std::chrono::steady_clock::now()) {}
    double Seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
    }

private:
    std::chrono::steady_clock::time_point mStart;
};

// Sorts its own copy, so the caller's runs keep their order. {4, 1, 3, 2} becomes 1, 2, 3, 4 and
// gives 0.5 * (2 + 3) = 2.5; no values give 0.
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

struct Memory
{
    double workingSet = 0.0;     // bytes
    double peakWorkingSet = 0.0; // the process's high-water mark
    double privateBytes = 0.0;
};

inline Memory ProcessMemory()
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    // The size tells the call that the longer EX form is passed, which alone has PrivateUsage.
    // When the call fails, all three figures stay 0.
    counters.cb = sizeof counters;
    Memory m;
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof counters)) {
        m.workingSet = static_cast<double>(counters.WorkingSetSize);
        m.peakWorkingSet = static_cast<double>(counters.PeakWorkingSetSize);
        m.privateBytes = static_cast<double>(counters.PrivateUsage);
    }
    return m;
}

} // namespace Bench
