// The fixed-position stimulus: one stimulus per block at Position_ms, its Next and Find
// rules, its limits (four zeros: the whole recording) and its COM faces.
#include "engine/ERPeakDet.h"
#include "engine/ERStimSOB.h"
#include "engine/tests/EvokedTestSupport.h"

#include "base/String.h"

#include <gtest/gtest.h>

namespace EvokedTest {
namespace {

using NX::Enum::EventPkStm;
using Sob = NX::Enum::ERStimSOB::Enum;

Enum MakeSob(const std::wstring& args, int32_t record = 0, double secondsPerTick = 0.001)
{
    auto e = Enum::Make<Sob>(args);
    e.Initialise(record, {}, secondsPerTick);
    return e;
}

struct NextResult
{
    HRESULT hr;
    ULONG count;
    long next;
    EventPkStm event;
};

NextResult CallNext(IEnumEventEx* events, long endTick, ULONG bufferBytes = sizeof(EventPkStm))
{
    NextResult r{};
    r.hr = events->Next(bufferBytes, endTick, &r.event, &r.count, &r.next);
    return r;
}

TEST(ERStimSOB, OneStimulusPerBlockAtPositionMs)
{
    struct Case
    {
        double ms;
        int32_t tick;
    };
    for (const Case c : {Case{5.0, 5}, Case{0.4, 0}, Case{0.5, 1}, Case{12.5, 13}}) {
        std::wostringstream args;
        args << c.ms << L" 0 0 0 0";
        for (int32_t record = 0; record < 3; ++record) {
            auto e = MakeSob(args.str(), record);
            const auto events = ReadAll<EventPkStm>(e.Events().Get());
            ASSERT_EQ(events.size(), 1u) << c.ms << " ms, block " << record;
            EXPECT_EQ(events[0].mTick, c.tick);
            EXPECT_EQ(events[0].mTickFraction, 0.0f);
            EXPECT_EQ(events[0].mValue, 1.0);
            EXPECT_EQ(events[0].mKind, EventPkStm::kStimulus);
        }
    }
}

TEST(ERStimSOB, NextDeliversOnlyFromThePositionBelowEndTick)
{
    auto e = MakeSob(L"5 0 0 0 0");
    auto events = e.Events();
    auto r = CallNext(events.Get(), 5);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.count, 0u);
    EXPECT_EQ(r.next, 5);
    r = CallNext(events.Get(), 10);
    EXPECT_EQ(r.count, 1u);
    EXPECT_EQ(r.event.mTick, 5);
    EXPECT_EQ(r.next, 10);
    // A second read over the same range delivers nothing.
    r = CallNext(events.Get(), INT_MAX);
    EXPECT_EQ(r.hr, S_FALSE);
    EXPECT_EQ(r.count, 0u);
    EXPECT_EQ(r.next, INT_MAX);

    // S_FALSE at the record's end, with the stimulus too.
    auto f = MakeSob(L"5 0 0 0 0");
    r = CallNext(f.Events().Get(), INT_MAX);
    EXPECT_EQ(r.hr, S_FALSE);
    EXPECT_EQ(r.count, 1u);

    // A buffer too small for one record is not written.
    auto g = MakeSob(L"5 0 0 0 0");
    r = CallNext(g.Events().Get(), INT_MAX, sizeof(EventPkStm) - 1);
    EXPECT_EQ(r.hr, E_INVALIDARG);
    EXPECT_EQ(r.count, 0u);
    EXPECT_EQ(r.event.mTick, 0);
    EXPECT_EQ(CallNext(g.Events().Get(), INT_MAX).count, 1u);
}

TEST(ERStimSOB, StartedPastTheStimulusStandsThereAndDeliversNothing)
{
    auto e = MakeSob(L"5 0 0 0 0");
    ASSERT_EQ(S_OK, e.Calc()->SetStartPosition(16999));
    auto events = e.Events();
    long position = 0;
    EXPECT_EQ(S_OK, events->GetPosition(&position));
    EXPECT_EQ(16999, position);
    const auto r = CallNext(events.Get(), INT_MAX);
    EXPECT_EQ(r.hr, S_FALSE);
    EXPECT_EQ(r.count, 0u);

    // Started at or before it, the stimulus comes.
    auto f = MakeSob(L"5 0 0 0 0");
    ASSERT_EQ(S_OK, f.Calc()->SetStartPosition(5));
    EXPECT_EQ(CallNext(f.Events().Get(), INT_MAX).count, 1u);
}

TEST(ERStimSOB, LimitsSelectBlocksAndTicks)
{
    struct Case
    {
        const wchar_t* args;
        int32_t record;
        ULONG expected;
    };
    const Case cases[] = {
        {L"5 0 0 0 0", 7, 1},   // four zeros: the whole recording
        {L"5", 4, 1},           // no limits given
        {L"5 1 0 2 100", 0, 0}, // before the start record
        {L"5 1 0 2 100", 3, 0}, // after the end record
        {L"5 1 5 2 100", 1, 1}, // at the start tick: delivered
        {L"5 1 6 2 100", 1, 0}, // before the start tick
        {L"5 0 0 1 5", 1, 0},   // at the end tick: not delivered
        {L"5 0 0 1 6", 1, 1},
    };
    for (const Case& c : cases) {
        auto e = MakeSob(c.args, c.record);
        EXPECT_EQ(CallNext(e.Events().Get(), INT_MAX).count, c.expected)
            << c.args << " in block " << c.record;
    }
}

TEST(ERStimSOB, FindBoundsAreExclusiveOnTheFarSide)
{
    auto e = MakeSob(L"5 0 0 0 0");
    auto events = e.Events();
    long at = 0;
    EXPECT_EQ(S_OK, events->Find(0, 5, 0, 6));
    events->GetPosition(&at);
    EXPECT_EQ(at, 5);
    EXPECT_EQ(S_FALSE, events->Find(0, 6, 0, 100));
    events->GetPosition(&at);
    EXPECT_EQ(at, 100);
    EXPECT_EQ(S_FALSE, events->Find(0, 0, 0, 5));
    EXPECT_EQ(S_OK, events->Find(1, 5, 4, 6));
    EXPECT_EQ(S_FALSE, events->Find(1, 9, 5, 10)); // lower equal to the stimulus
    events->GetPosition(&at);
    EXPECT_EQ(at, 5);
    // A found stimulus is delivered again by the next Next.
    EXPECT_EQ(S_OK, events->Find(0, 0, 0, 100));
    EXPECT_EQ(CallNext(events.Get(), INT_MAX).count, 1u);
}

TEST(ERStimSOB, ArgumentTextCloneAndFaces)
{
    auto e = MakeSob(L"2.5 1 2 3 4", 0, 0.0005);
    KVT::String text;
    {
        IAutoKVTString* raw = nullptr;
        ASSERT_EQ(S_OK, e.Calc()->GetArgumentText(&raw));
        text = KVT::String(raw);
        raw->Release();
    }
    EXPECT_EQ(text.ToWString(), L"2.5 1 2 3 4");

    auto* sob = static_cast<Sob*>(e.Calc());
    EXPECT_EQ(sob->GetStimulusTick(), 5);
    IUnknown* copy = nullptr;
    ASSERT_EQ(S_OK, e.Calc()->Clone(nullptr, &copy));
    auto* clone = static_cast<Sob*>(static_cast<ICalcEnum*>(copy));
    EXPECT_EQ(clone->GetPositionMs(), 2.5);
    EXPECT_EQ(clone->GetLimits().mLimitEndTick, 4);
    copy->Release();

    double interval = 0.0;
    EXPECT_EQ(S_OK, e.Calc()->GetTickInterval(&interval, nullptr));
    EXPECT_EQ(interval, 0.0005);
    long value = 0;
    e.Calc()->GetCapabilities(&value);
    EXPECT_EQ(value, 0x10000000);
    e.Events()->GetEventSize(&value);
    EXPECT_EQ(value, 24);
    HostSampleTiming info{};
    e.Calc()->GetEventTypeInfo(&info);
    EXPECT_EQ(info.p, 1);
    EXPECT_EQ(E_NOTIMPL, e.Calc()->Reserved12());
}

// Whole-recording analysis: the expression builder writes four zero limits, and the
// evoked-response detector answers the fixed stimulus of every block.
TEST(ERStimSOB, DrivesTheResponseDetectorInEveryBlock)
{
    const double secondsPerTick = 0.001;
    for (int32_t record = 0; record < 3; ++record) {
        std::vector<float> samples(200, 0.0f);
        const int32_t peak = 30 + 10 * record;
        for (int d = -4; d <= 4; ++d)
            samples[static_cast<size_t>(peak + d)] = 4.0f - static_cast<float>(std::abs(d));
        auto data = MakeRecord(samples, secondsPerTick);
        auto sob = Enum::Make<Sob>(L"20 0 0 0 0");
        sob.Initialise(record, {}, secondsPerTick);
        auto er = Enum::Make<NX::Enum::ERPeakDet::Enumerator>(L"erpeakdet 0 2 5 50 0 0 0 0");
        er.Initialise(record, {SampleSource(data), sob.AsSource()}, secondsPerTick);
        const auto points = Points(ReadAll<EventPkStm>(er.Events().Get()));
        const std::vector<Point> expected = {{20, 1, 1.0}, {peak, 2, 4.0}};
        EXPECT_EQ(points, expected) << "block " << record;
        ExpectConsistentReads<EventPkStm>(er.Events().Get(), er.Calc(), [](const EventPkStm& ev) {
            return Point{ev.mTick, ev.mKind, ev.mValue};
        });
    }
}

} // namespace
} // namespace EvokedTest
