// The progress service's logs over a session of many long runs: each display keeps a tail of its
// texts and steps, the service the logs of its last displays, so the session does not grow by
// them however many runs it makes.
#include "host/data/Progress.h"
#include "platform/owl/UniqueHandle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Host::ProgressLog;
using Host::ProgressService;
using Host::TextLog;

// One run as the analysis reports it: the opening text, a text and a step for every record,
// then "Updating Views" and the last step.
void RunOf(ProgressService& service, int records)
{
    IHostProgress* progress = nullptr;
    const OWL::TBstrHandle title(SysAllocString(L"Processing"));
    ASSERT_EQ(S_OK, service.Open(1, title.Get(), nullptr, nullptr, 1, &progress));
    for (int r = 0; r < records; ++r) {
        const OWL::TBstrHandle text(SysAllocString((L"Block " + std::to_wstring(r + 1)).c_str()));
        progress->SetText(text.Get());
        progress->Step(static_cast<LONG>((r + 1) * 100LL / records));
    }
    const OWL::TBstrHandle last(SysAllocString(L"Updating Views"));
    progress->SetText(last.Get());
    progress->Release();
}

TEST(ProgressLog, ATextLogKeepsItsTailAndCountsEveryText)
{
    const struct
    {
        size_t added;
        size_t first; // the first text kept
    } cases[] = {{0, 0},
                 {1, 0},
                 {TextLog::kKept, 0},
                 {2 * TextLog::kKept, 0},
                 {2 * TextLog::kKept + 1, TextLog::kKept},
                 {10002, 8 * TextLog::kKept}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.added);
        TextLog log;
        for (size_t i = 0; i < c.added; ++i)
            log.Add(L"Block " + std::to_wstring(i));
        EXPECT_EQ(c.added, log.Count());
        EXPECT_EQ(c.first, log.First());
        const std::vector<std::wstring> all = log.All();
        ASSERT_EQ(c.added - c.first, all.size());
        for (size_t i = c.first; i < c.added; ++i)
            ASSERT_EQ(L"Block " + std::to_wstring(i), all[i - c.first]) << i;
        EXPECT_EQ(c.added ? L"Block " + std::to_wstring(c.added - 1) : L"", log.Last());
        EXPECT_EQ(L"", log.At(c.added)) << "past the end";
        if (c.first > 0) {
            EXPECT_EQ(L"", log.At(c.first - 1)) << "let go";
        }
    }
}

TEST(ProgressLog, SixtyRunsOfTenThousandRecordsHoldNoMoreThanTheLastDisplays)
{
    auto service = ComRef<ProgressService>::Adopt(new ProgressService);
    constexpr int kRecords = 10000;
    RunOf(*service.Get(), kRecords);
    const size_t afterOne = service->LogBytes();
    std::vector<size_t> bytes;
    for (int run = 2; run <= 60; ++run) {
        RunOf(*service.Get(), kRecords);
        bytes.push_back(service->LogBytes());
    }
    // The logs of the last displays, each a bounded tail: the same from the kept number on.
    EXPECT_EQ(ProgressService::kKeptLogs, service->Opened().size());
    EXPECT_EQ(60u, service->OpenedCount());
    EXPECT_EQ(bytes[ProgressService::kKeptLogs], bytes.back()) << "no growth once the kept logs are full";
    EXPECT_LT(bytes.back() - afterOne, size_t{2} << 20) << "within 2 MB of one run's";
    EXPECT_EQ(nullptr, service->OpenedAt(0)) << "the first run's log was let go";
    ASSERT_NE(nullptr, service->OpenedAt(59));

    // The last run's log still says what a display and a report read of it.
    const ProgressLog& last = *service->OpenedAt(59);
    EXPECT_EQ(&last, service->Opened().back().get());
    EXPECT_EQ(static_cast<size_t>(kRecords) + 2, last.texts.Count());
    EXPECT_EQ(L"Updating Views", last.texts.Last());
    EXPECT_EQ(L"Block " + std::to_wstring(kRecords), last.texts.At(last.texts.Count() - 2));
    EXPECT_EQ(static_cast<size_t>(kRecords), last.StepCount());
    EXPECT_EQ(100, last.steps.back());
    EXPECT_LE(last.steps.size(), 2 * ProgressLog::kKeptSteps);
    EXPECT_FALSE(last.open);
    std::printf("progress logs: %zu bytes after 1 run, %zu after 60 runs of %d records\n", afterOne,
                bytes.back(), kRecords);

    // A short run keeps all it was given.
    RunOf(*service.Get(), 3);
    EXPECT_EQ((std::vector<std::wstring>{L"", L"Block 1", L"Block 2", L"Block 3", L"Updating Views"}),
              service->Opened().back()->texts.All());
    EXPECT_EQ((std::vector<LONG>{33, 66, 100}), service->Opened().back()->steps);
}

} // namespace
