// A session of many analyses on one document does not grow by what the host's progress keeps
// of them: 60 runs over 10,000 records hold the progress logs and the process's private bytes
// of one run, within 2 MB.
#include "module/tests/chain/RunOnHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace SessionMemoryTests {

using ChainTests::RunOnHost;

// records of 100 samples at 10 kHz, one action potential in each on -65 mV with a little noise.
Host::Recording SpikePerRecord(int records)
{
    Host::Recording recording;
    recording.channels.push_back({L"Vm", Host::SplitUnit(L"mV")});
    uint32_t noise = 777;
    for (int r = 0; r < records; ++r) {
        Host::Record& record = recording.AddRecord(0.0001, r * 0.01);
        record.samples[0].reserve(100);
        for (int i = 0; i < 100; ++i) {
            const double d = i - 40;
            noise = noise * 1664525u + 1013904223u;
            const double mv = -65.0 + 100.0 * std::exp(-(d / 2.5) * (d / 2.5)) +
                              (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.2;
            record.samples[0].push_back(static_cast<float>(mv * 0.001));
        }
    }
    return recording;
}

// The process's private bytes: its committed private memory, walked region by region (the
// counters' PrivateUsage reads 0 under Wine).
double PrivateMegabytes()
{
    double bytes = 0.0;
    MEMORY_BASIC_INFORMATION region{};
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            bytes += static_cast<double>(region.RegionSize);
        if (region.RegionSize == 0)
            break;
    }
    return bytes / (1 << 20);
}

TEST(SessionMemory, SixtyRunsOnTenThousandRecordsKeepTheProgressLogsAndPrivateBytesOfOne)
{
    constexpr int kRecords = 10000;
    constexpr int kRuns = 60;
    RunOnHost run(SpikePerRecord(kRecords));
    run.SetType(NX::Doc::kActionPotential);
    // Spikes of about 1 ms at the base.
    run.Settings().SetDouble(NX::Doc::Id::kMinPeakWidthAP, 0.3);
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    const size_t logsAfterOne = RunOnHost::Progress().LogBytes();
    const double privateAfterOne = PrivateMegabytes();
    for (int r = 2; r <= kRuns; ++r)
        ASSERT_TRUE(run.Doc().RunAnalysis(false, true)) << "run " << r;
    const size_t logsAfterAll = RunOnHost::Progress().LogBytes();
    const double privateAfterAll = PrivateMegabytes();
    std::printf("after 1 run: private %.2f MB, progress logs %.3f MB; after %d runs: private %.2f MB, "
                "progress logs %.3f MB (%d records)\n",
                privateAfterOne, logsAfterOne / 1048576.0, kRuns, privateAfterAll, logsAfterAll / 1048576.0,
                kRecords);

    EXPECT_EQ(static_cast<uint64_t>(kRecords), run.Runner().GetEventCount());
    const Host::ProgressLog& last = *RunOnHost::Progress().Opened().back();
    EXPECT_EQ(static_cast<size_t>(kRecords) + 2, last.texts.Count());
    EXPECT_EQ(L"Updating Views", last.texts.Last());
    EXPECT_EQ(static_cast<size_t>(kRecords), last.StepCount());
    EXPECT_LE(RunOnHost::Progress().Opened().size(), Host::ProgressService::kKeptLogs);
    EXPECT_LT(logsAfterAll - logsAfterOne, size_t{2} << 20);
    ASSERT_GT(privateAfterOne, 0.0);
    EXPECT_LT(privateAfterAll - privateAfterOne, 2.0)
        << "MB of private bytes more after " << kRuns << " runs";
}

} // namespace SessionMemoryTests
