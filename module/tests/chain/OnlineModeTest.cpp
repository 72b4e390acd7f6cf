// Online mode on the stand-in host: the document as the data file's sink while a synthetic
// recording is sampled in chunks, against an offline run over the same records; switching
// online mode on and off with and without a stored analysis; the host events that remove or
// replace data.
#include "module/tests/chain/RunOnHost.h"
#include "platform/hostapi/IHUXCommandHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using ChainTests::RunOnHost;
using ChainTests::SyntheticNamed;
namespace OnlineId = NX::Doc::Id;

// The "ap" recording without its records, to be sampled.
Host::Recording ChannelsOnly(const Host::Recording& full)
{
    // With the same channels and no records, the samples of the full recording can be appended
    // channel by channel.
    Host::Recording empty;
    empty.channels = full.channels;
    return empty;
}

// Sets the action potential analysis on construction, so offline and online runs detect with the
// same settings.
struct OnlineRun : RunOnHost
{
    explicit OnlineRun(Host::Recording recording) : RunOnHost(std::move(recording)) { SetActionPotentials(); }
    // A failed ASSERT leaves this helper but not the calling test, so the tests check Online()
    // themselves afterwards.
    void ToggleOnline()
    {
        ComRef<IHUXCommandHandler> handler;
        ASSERT_EQ(S_OK, document->QueryInterface(IID_IHUXCommandHandler, handler.OutVoid()));
        EXPECT_EQ(S_OK, handler->ExecuteCommand(GetNXDocCommandId6()));
    }
    bool Online() { return Settings().GetBool(OnlineId::kOnline); }
    HostPosition Latest()
    {
        HostPosition latest{};
        EXPECT_EQ(S_OK, file->GetLatestPosition(static_cast<LONG>(0x80000000u), &latest));
        return latest;
    }
};

TEST(OnlineMode, SamplingInChunksStoresTheEventsOfAnOfflineRun)
{
    const Host::Recording full = SyntheticNamed(L"ap");
    ASSERT_GE(full.records.size(), 1u);
    std::vector<NX::Doc::StoredEvent> offline;
    {
        // The reference run lives in its own scope: its events are copied out and it is gone
        // before the online run is built.
        OnlineRun run(full);
        ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
        for (uint64_t i = 0; i < run.Runner().GetEventCount(); ++i)
            offline.push_back(run.Runner().GetEvent(i));
    }
    // The current event checks below need a chunk that adds events when two or more are already
    // stored, so fewer than three could not reach them.
    ASSERT_GT(offline.size(), 2u);

    OnlineRun run(ChannelsOnly(full));
    run.ToggleOnline();
    ASSERT_TRUE(run.Online());
    EXPECT_TRUE(RunOnHost::Boxes().Boxes().empty());
    // The order is start record, start tick, end record, end tick; -1, -1 is an open end.
    EXPECT_EQ((std::vector<int32_t>{0, 0, -1, -1}), run.StoredRegion());
    ASSERT_EQ(1u, run.file->SinkCount());

    run.file->BeginSampling();
    // A record the host marks as not to be analysed is skipped, whatever 2009 says.
    run.file->BeginRecord(full.records[0]->secondsPerTick, 0.0, false);
    // The same samples come again below with the flag true, so the data alone cannot explain a
    // count of zero.
    run.file->AppendSamples(full.records[0]->samples);
    run.file->EndRecord();
    EXPECT_EQ(0u, run.Runner().GetEventCount());

    const int32_t chunk = 2500;
    bool followedOnce = false, stayedOnce = false;
    for (size_t r = 0; r < full.records.size(); ++r) {
        const Host::Record& source = *full.records[r];
        // The shift puts these records after the skipped one, which started at 0.0. It must not
        // show in the event bytes, which are compared whole below.
        run.file->BeginRecord(source.secondsPerTick, source.startTime + 1000.0, true);
        for (int32_t at = 0; at < source.LengthTicks(); at += chunk) {
            // The last chunk may be shorter: 6000 ticks would arrive as 2500, 2500 and 1000.
            const int32_t n = std::min(chunk, source.LengthTicks() - at);
            std::vector<std::vector<float>> part;
            for (const auto& channel : source.samples)
                part.emplace_back(channel.begin() + at, channel.begin() + at + n);
            // The current event on the last one, or on the first, in turn.
            const uint64_t before = run.Runner().GetEventCount();
            // Chunks at 0 and 5000 select the last event, the one at 2500 the first. With no
            // events yet, index 0 is set.
            const bool onLast = before > 0 && (at / chunk) % 2 == 0;
            run.Doc().SetCurrentEvent(onLast ? before - 1 : 0, 0);
            run.file->AppendSamples(part);
            // With a single event the first is also the last, so following and staying could not
            // be told apart.
            if (run.Runner().GetEventCount() != before && before > 1) {
                // With 3 events and event 2 current, new events must move the selection to 3, the
                // first of them. With event 0 current it must stay at 0.
                EXPECT_EQ(onLast ? before : 0u, run.Doc().GetCurrentEvent()) << at;
                (onLast ? followedOnce : stayedOnce) = true;
            }
        }
        run.file->EndRecord();
    }
    run.file->EndSampling();
    // The check in the loop runs just where a chunk adds events, so these prove that both cases
    // occurred.
    EXPECT_TRUE(followedOnce);
    EXPECT_TRUE(stayedOnce);

    ASSERT_EQ(offline.size(), run.Runner().GetEventCount());
    for (size_t i = 0; i < offline.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "event " << i);
        const NX::Doc::StoredEvent& online = run.Runner().GetEvent(i);
        // One record later: the skipped one comes first.
        EXPECT_EQ(offline[i].mRecord + 1, online.mRecord);
        EXPECT_EQ(offline[i].mIndex, online.mIndex);
        // A byte comparison allows no rounding tolerance: chunk borders must leave no trace in the
        // computed values.
        EXPECT_EQ(0, std::memcmp(&offline[i].mEvent, &online.mEvent, sizeof online.mEvent));
    }
    // The start has moved from record 0 to record 1, the first one sampled with the flag true, and
    // the end is still open.
    EXPECT_EQ((std::vector<int32_t>{1, 0, -1, -1}), run.StoredRegion());

    // Switching off closes the region at the latest position.
    run.ToggleOnline();
    EXPECT_FALSE(run.Online());
    const HostPosition latest = run.Latest();
    EXPECT_EQ((std::vector<int32_t>{1, 0, latest.record, latest.tick}), run.StoredRegion());
    EXPECT_EQ(0u, run.file->SinkCount());
}

TEST(OnlineMode, SwitchingOnKeepsAContinuingRegionAndAsksBeforeClearingAnEarlierOne)
{
    const Host::Recording full = SyntheticNamed(L"ap");
    {
        // Ends at the latest position: start kept, end opened, no message.
        OnlineRun run(full);
        ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
        const std::vector<int32_t> before = run.StoredRegion();
        run.ToggleOnline();
        EXPECT_TRUE(run.Online());
        EXPECT_TRUE(RunOnHost::Boxes().Boxes().empty());
        EXPECT_EQ((std::vector<int32_t>{before[0], before[1], -1, -1}), run.StoredRegion());
    }
    // 0: the box cannot be shown, which must count as Cancel.
    for (int answer : {IDCANCEL, IDOK, 0}) {
        SCOPED_TRACE(answer);
        OnlineRun run(full);
        // The tick comes before the record here, the reverse of StoredRegion. The region ends at
        // tick 1000 of record 0, short of the latest position, so new data would leave a gap.
        run.SetRegion({0, 0}, {1000, 0});
        ASSERT_TRUE(run.Doc().RunAnalysis(true, true));
        const std::vector<int32_t> before = run.StoredRegion();
        const uint64_t events = run.Runner().GetEventCount();
        RunOnHost::Boxes().SetAnswer(answer);
        RunOnHost::Boxes().SetRefuse(answer == 0);
        run.ToggleOnline();
        // Boxes() is reached through the class and not through this run, so a refusal left on
        // could carry over into later cases.
        RunOnHost::Boxes().SetRefuse(false);
        if (answer == 0) {
            // A refused box leaves no entry, so this case checks the unchanged state and skips the
            // text checks below.
            EXPECT_TRUE(RunOnHost::Boxes().Boxes().empty());
            EXPECT_FALSE(run.Online());
            EXPECT_EQ(before, run.StoredRegion());
            EXPECT_EQ(events, run.Runner().GetEventCount());
            continue;
        }
        ASSERT_EQ(1u, RunOnHost::Boxes().Boxes().size());
        const Host::MessageBoxAnswerer::Box& box = RunOnHost::Boxes().Boxes()[0];
        EXPECT_EQ(
            L"Online data would be discontinuous with the existing analysis region.\r\nTo allow sampling, "
            L"the existing analysis will be cleared.",
            box.text);
        EXPECT_EQ(L"Norvex", box.caption);
        EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING | MB_OKCANCEL), box.style);
        if (answer == IDCANCEL) {
            EXPECT_FALSE(run.Online());
            EXPECT_EQ(before, run.StoredRegion());
            EXPECT_EQ(events, run.Runner().GetEventCount());
        } else {
            EXPECT_TRUE(run.Online());
            // Sampling goes on in a new record, whose index equals the number of existing ones:
            // after 3 records the region starts at {3, 0}.
            EXPECT_EQ((std::vector<int32_t>{static_cast<int32_t>(full.records.size()), 0, -1, -1}),
                      run.StoredRegion());
        }
    }
}

TEST(OnlineMode, RemovedDataClearsOnlyAtOrBeforeTheRegionEndAndReplacedDataHidesMarkers)
{
    const Host::Recording full = SyntheticNamed(L"ap");
    struct Case
    {
        // Held as a function and called for each case, since the host event's id is obtained by a
        // call.
        unsigned long (*event)();
        int32_t tick;
        bool cleared;
        bool markersStay;
    };
    // Ticks are in record 0 and straddle the region end at 1000, to pin down that the end itself
    // still counts as inside.
    const Case cases[] = {
        {&GetHostDocEventId14, 1000, true, false}, // at the end
        {&GetHostDocEventId14, 999, true, false},
        {&GetHostDocEventId14, 1001, false, true},  // after it: left in place
        {&GetHostDocEventId16, 1001, false, false}, // replaced after it: markers hidden all the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.event() << std::dec << " at " << c.tick);
        OnlineRun run(full);
        run.Settings().SetBool(OnlineId::kShowPeakMarkers, true);
        run.SetRegion({0, 0}, {1000, 0});
        ASSERT_TRUE(run.Doc().RunAnalysis(true, true));
        // Events and linked objects must exist before the event is fired, or the checks for their
        // removal would pass with nothing done.
        ASSERT_GT(run.Runner().GetEventCount(), 0u);
        ASSERT_FALSE(run.LinkedObjects().empty());
        const LONGLONG position = MakeHostPosition(0, c.tick);
        // The 64-bit position travels as two 32-bit parameters, low half first.
        run.Fire(c.event(),
                 {static_cast<uint32_t>(position & 0xFFFFFFFF), static_cast<uint32_t>(position >> 32)});
        EXPECT_EQ(c.cleared, run.Runner().GetEventCount() == 0);
        // The analysed flag must go together with the events: set while they are kept, unset once
        // they are cleared.
        EXPECT_EQ(!c.cleared, run.Settings().GetBool(OnlineId::kRegionAnalysed));
        // Checked apart from the events, because replaced data after the region keeps the analysis
        // and still removes the markers.
        EXPECT_EQ(c.markersStay, !run.LinkedObjects().empty());
    }
}

} // namespace
