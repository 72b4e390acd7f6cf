// The selector over scripted bulk-stage records: values by calc index, its argument text,
// how it asks its source for records, and what it does without a proper source.
#include "engine/Selector.h"
#include "engine/CAPPeakDet.h"
#include "engine/CalcBulk.h"
#include "engine/tests/ScriptedSources.h"

#include "base/String.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using NX::Enum::EventFCalc;
using NX::Enum::Selector;

// The middle record carries the two special cases, a fraction above one half and a tau that could
// not be measured, between two ordinary neighbours at ticks 100 and 300.
std::vector<EventFCalc> ThreeRecords()
{
    const float taus[] = {0.01f, NX::Enum::NotMeasurable(), 0.02f};
    std::vector<EventFCalc> records(3);
    for (int i = 0; i < 3; ++i) {
        records[static_cast<size_t>(i)].mTick = 100 * (i + 1);
        records[static_cast<size_t>(i)].mTickFraction = i == 1 ? 0.75f : 0.0f;
        records[static_cast<size_t>(i)].mCount = i + 1;
        records[static_cast<size_t>(i)].mTau = taus[i];
    }
    return records;
}

// A selector over the three scripted records.
struct Rig
{
    Rig() : source(EngineTest::ScriptedEventStream::Of(ThreeRecords())) {}
    // Not copyable, because two copies would each release the same selector.
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;
    // Runs before the members are destroyed, so the source still exists while the selector is
    // released.
    ~Rig()
    {
        if (selector)
            static_cast<ICalcEnum*>(selector)->Release();
    }

    // For one call per Rig, since a second would overwrite the pointer without releasing the first
    // selector. A failed ASSERT leaves only this helper, not the calling test.
    void Make(const wchar_t* argument)
    {
        selector = new Selector(nullptr, nullptr);
        long flags = 0;
        ASSERT_EQ(S_OK, selector->SetArgumentText(KVT::String(argument).GetInterface(), &flags));
        EXPECT_EQ(0x40000000, flags);
        IUnknown* sources[] = {static_cast<IEnumEventEx*>(&source)};
        ASSERT_EQ(S_OK, selector->Initialise(0, 1, sources, nullptr, 0.001, 0));
    }

    std::vector<SelectorEvent> ReadAll(ULONG perCall)
    {
        std::vector<SelectorEvent> out, buffer(perCall);
        // The bound ends the loop even if the selector kept answering S_OK without ever reaching
        // the end.
        for (int guard = 0; guard < 100; ++guard) {
            ULONG n = 0;
            long next = 0;
            // Room is given in bytes, and one SelectorEvent takes 16.
            const HRESULT hr = selector->Next(perCall * 16, kRecordEndOffset, buffer.data(), &n, &next);
            // Appended before the result is looked at, because the last events may arrive together
            // with S_FALSE.
            out.insert(out.end(), buffer.begin(), buffer.begin() + n);
            if (hr != S_OK)
                break;
        }
        return out;
    }

    EngineTest::ScriptedEventStream source;
    Selector* selector = nullptr;
};

// Takes Rig in as a base so that tests use its members directly, while a table test can still
// build a separate Rig for each case.
struct SelectorFixture : testing::Test, Rig
{
};

TEST_F(SelectorFixture, DeliversTheSelectedValueOfEveryEvent)
{
    // Index 33 selects mTau, so the values expected are 0.01, not a number, and 0.02.
    Make(L"33");
    const auto events = ReadAll(8);
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(100, events[0].mTick);
    // The expected value is the float widened to double; the double literal 0.01 is a different
    // number and would not compare equal.
    EXPECT_EQ(static_cast<double>(0.01f), events[0].mValue);
    EXPECT_TRUE(std::isnan(events[1].mValue));
    EXPECT_EQ(static_cast<double>(0.02f), events[2].mValue);
    // 200.75 is delivered at 201 less a quarter.
    EXPECT_EQ(201, events[1].mTick);
    EXPECT_FLOAT_EQ(-0.25f, events[1].mTickFraction);

    struct Case
    {
        const wchar_t* argument;
        double values[3];
    };
    // Index 1 selects mCount, hence 1, 2, 3. The text "0.6 and more" gives the same values: its
    // leading number rounds up to 1 and the words after it are ignored.
    const Case cases[] = {{L"1", {1.0, 2.0, 3.0}},
                          {L"58", {0.0, 0.0, 0.0}},
                          {L"7", {-1.0, -1.0, -1.0}},
                          {L"0.6 and more", {1.0, 2.0, 3.0}},
                          {L"60", {-1.0, -1.0, -1.0}}};
    for (const Case& c : cases) {
        // A new source for each case, since reading to the end leaves the scripted stream at its
        // end mark.
        Rig f;
        f.Make(c.argument);
        // Room for one event per call makes the selector resume between records, where the read of
        // eight above could take all three at once.
        const auto got = f.ReadAll(1);
        ASSERT_EQ(3u, got.size()) << static_cast<const void*>(c.argument);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.values[i], got[static_cast<size_t>(i)].mValue);
    }
}

TEST_F(SelectorFixture, ArgumentTextRoundsHalfUp)
{
    // 32.5 is the telling case: half up gives 33, where rounding to even would give 32. Text
    // without a number counts as 0.
    for (const auto& [text, index] : {std::pair{L"33.4", 33}, std::pair{L"32.5", 33}, std::pair{L"x", 0}}) {
        Selector s(nullptr, nullptr);
        long flags = 0;
        s.SetArgumentText(KVT::String(text).GetInterface(), &flags);
        EXPECT_EQ(index, s.GetCalcIndex());
        // GetArgumentText hands over a reference, which the test gives back after comparing.
        IAutoKVTString* back = nullptr;
        ASSERT_EQ(S_OK, s.GetArgumentText(&back));
        EXPECT_EQ(std::to_wstring(index), KVT::String(back).ToWString());
        back->Release();
    }
}

TEST_F(SelectorFixture, AsksTheSourceForAsManyRecordsAsFit)
{
    Make(L"33");
    SelectorEvent buffer[2];
    ULONG n = 0;
    long next = 0;
    // 40 bytes hold two 16-byte events with 8 left over. S_OK and not S_FALSE, because the third
    // record is still to come.
    ASSERT_EQ(S_OK, selector->Next(40, kRecordEndOffset, buffer, &n, &next));
    EXPECT_EQ(2u, n);
    ASSERT_FALSE(source.mNextCalls.empty());
    // Two records of 344 bytes each: the caller's room is converted into a number of events first
    // and then into source bytes, not passed on as 40.
    EXPECT_EQ(688u, source.mNextCalls.back().bytes);
    long size = 0;
    selector->GetEventSize(&size);
    EXPECT_EQ(16, size);
    long caps = 0;
    selector->GetCapabilities(&caps);
    EXPECT_EQ(0x10000000, caps);
}

TEST_F(SelectorFixture, NeedsAnEventSourceAndOnlyTrustsModuleEnumerators)
{
    Selector s(nullptr, nullptr);
    SelectorEvent buffer[1];
    // Starts at a value other than 0, so the check below proves that the failing call wrote the
    // count.
    ULONG n = 7;
    long next = 0;
    long position = 0;
    // Before Initialise there is nothing to read, find or ask.
    EXPECT_EQ(E_UNEXPECTED, s.Next(16, kRecordEndOffset, buffer, &n, &next));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(E_UNEXPECTED, s.Find(0, 0, 0, kRecordEndOffset));
    EXPECT_EQ(E_UNEXPECTED, s.GetPosition(&position));
    EXPECT_EQ(S_FALSE, s.SetStartPosition(0));

    // A sample source is not an event source.
    EngineTest::ScriptedFloatEnum samples({1.0f, 2.0f});
    IUnknown* sources[] = {static_cast<IEnumFloatEx*>(&samples)};
    EXPECT_EQ(E_FAIL, s.Initialise(0, 1, sources, nullptr, 0.001, 0));
    EXPECT_EQ(nullptr, s.GetSource());

    // A foreign event stream is read, but never taken for one of this module's enumerators.
    IUnknown* events[] = {static_cast<IEnumEventEx*>(&source)};
    ASSERT_EQ(S_OK, s.Initialise(0, 1, events, nullptr, 0.001, 0));
    double interval = -1.0;
    // S_FALSE leaves the output alone, which the -1.0 set beforehand makes visible.
    EXPECT_EQ(S_FALSE, s.GetTickInterval(&interval, nullptr));
    EXPECT_EQ(-1.0, interval);

    // Over the module's bulk stage, the stage answers.
    auto* stage = new NX::Enum::CalcBulk::Enumerator(nullptr, nullptr);
    IUnknown* stages[] = {static_cast<ICalcEnum*>(stage)};
    ASSERT_EQ(S_OK, s.Initialise(0, 1, stages, nullptr, 0.001, 0));
    EXPECT_EQ(S_OK, s.GetTickInterval(&interval, nullptr));
    // The selector gives up its hold on the stage before the test drops its own reference.
    s.ReleaseSources();
    static_cast<ICalcEnum*>(stage)->Release();
}

TEST_F(SelectorFixture, ClonesKeepIndexButNotSource)
{
    Make(L"12");
    IUnknown* copy = nullptr;
    ASSERT_EQ(S_OK, selector->Clone(nullptr, &copy));
    // A static cast checks nothing: it relies on Clone returning the IUnknown of the ICalcEnum
    // base, and has to go back through that same base.
    auto* clone = static_cast<Selector*>(static_cast<ICalcEnum*>(copy));
    EXPECT_EQ(12, clone->GetCalcIndex());
    EXPECT_EQ(nullptr, clone->GetSource());
    copy->Release();
}

TEST_F(SelectorFixture, RefusesASourceWhoseRecordsAreNotPerPeakRecords)
{
    // nxselector(cappeakdet(ch1, 3), 4): the detector's 24-byte records read at the stride of
    // the 344-byte per-peak records gave ticks 50, 0, 0, ... with the value 0.
    EngineTest::ScriptedFloatEnum samples({0, 0, 9, 0, 0, 0, 9, 0, 0, 0});
    auto* detector = new NX::Enum::CAPPeakDet::Enumerator(nullptr, nullptr);
    long flags = 0;
    ASSERT_EQ(S_OK, detector->SetArgumentText(KVT::String(L"cappeakdet 0 3").GetInterface(), &flags));
    IUnknown* channel[] = {static_cast<IEnumFloatEx*>(&samples)};
    ASSERT_EQ(S_OK, detector->Initialise(0, 1, channel, nullptr, 0.001, 0));
    Selector s(nullptr, nullptr);
    IUnknown* sources[] = {static_cast<ICalcEnum*>(detector)};
    // A different code from the E_FAIL for a sample source: this one does deliver events, but of
    // the wrong record size.
    EXPECT_EQ(E_INVALIDARG, s.Initialise(0, 1, sources, nullptr, 0.001, 0));
    EXPECT_EQ(nullptr, s.GetSource());
    SelectorEvent buffer[4];
    ULONG n = 7;
    long next = 0;
    // A refused source leaves the selector as it was before Initialise, so reading is unexpected
    // and the count is set to 0.
    EXPECT_EQ(E_UNEXPECTED, s.Next(sizeof buffer, kRecordEndOffset, buffer, &n, &next));
    EXPECT_EQ(0u, n);
    static_cast<ICalcEnum*>(detector)->Release();
}

} // namespace
