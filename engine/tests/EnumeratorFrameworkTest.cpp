// The enumerator framework driven by a small peak detector over a recording of a million
// ticks (ten chunks, so that snapshots exist): reading, searching, limits, clones, resuming
// from snapshots, and the COM faces.
#include "engine/CAPPeakDet.h"
#include "engine/CalcEnumNumericParamsClass.h"
#include "engine/EngineAssert.h"
#include "engine/tests/EnumeratorTestAlgorithm.h"
#include "engine/tests/EnumeratorTestSources.h"

#include "base/String.h"
#include "platform/hostapi/ICalcEnum.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace EnumeratorTest {
namespace {

constexpr int32_t kTicks = 1000000;
constexpr int32_t kEnd = kRecordEndOffset;
constexpr ULONG kEventSize = sizeof(NX::Enum::EventPkStm);

// Peak ticks: some near chunk borders (99999 is completed in the next chunk), and a gap of
// more than five chunks between 350000 and 900000.
const std::vector<int32_t> kPeaks = {10,     5000,   99999,  100100, 150000, 199998, 250000,
                                     299999, 310000, 350000, 900000, 950000, 999990};

float PeakValue(size_t i)
{
    return 1.0f + 0.01f * static_cast<float>(i);
}

std::shared_ptr<const std::vector<float>> Recording()
{
    static const auto samples = [] {
        auto v = std::make_shared<std::vector<float>>(kTicks, 0.0f);
        const float shape[] = {0.6f, 0.8f, 0.0f, 0.8f, 0.6f};
        for (size_t i = 0; i < kPeaks.size(); ++i)
            for (int d = -2; d <= 2; ++d)
                (*v)[static_cast<size_t>(kPeaks[i] + d)] = d == 0 ? PeakValue(i) : shape[d + 2];
        return v;
    }();
    return samples;
}

std::vector<int32_t> PeaksFrom(int32_t first, int32_t end = kEnd)
{
    std::vector<int32_t> ticks;
    for (int32_t t : kPeaks)
        if (t >= first && t < end)
            ticks.push_back(t);
    return ticks;
}

// One enumerator over its own sample source.
class Harness
{
public:
    explicit Harness(const wchar_t* arguments = L"peak 0 0.5", int32_t record = 0, bool open = false)
        : mSource(Recording(), open), mEnum(new PeakEnumerator(nullptr, nullptr))
    {
        SetArguments(arguments);
        Initialise(record, open);
    }
    ~Harness() { Calc()->Release(); }

    void SetArguments(const wchar_t* arguments)
    {
        long flags = 0;
        ASSERT_EQ(S_OK, Calc()->SetArgumentText(KVT::String(arguments).GetInterface(), &flags));
        EXPECT_EQ(0x40000000, flags);
    }
    void Initialise(int32_t record, bool open = false)
    {
        IUnknown* sources[] = {&mSource};
        ASSERT_EQ(S_OK,
                  Calc()->Initialise(record, 1, sources, nullptr, 0.001, open ? kInitialiseOpenEnded : 0));
    }

    ICalcEnum* Calc() { return mEnum; }
    IEnumEventEx* Events() { return mEnum; }
    long Position()
    {
        long p = -7;
        Events()->GetPosition(&p);
        return p;
    }

    SampleSource mSource;
    PeakEnumerator* mEnum;
};

// Reads with Next until S_FALSE, recordsPerCall records at a time; endTick moves on by step
// ticks per call (step 0: no end tick). S_FALSE must come with kRecordEndOffset only.
std::vector<int32_t> ReadAll(IEnumEventEx* events, ULONG recordsPerCall, int32_t step = 0,
                             std::vector<NX::Enum::EventPkStm>* records = nullptr)
{
    std::vector<int32_t> ticks;
    std::vector<NX::Enum::EventPkStm> buffer(recordsPerCall);
    int64_t endTick = step;
    for (int guard = 0; guard < 100000; ++guard) {
        ULONG n = 99;
        long next = -7;
        const long end = step ? static_cast<long>(std::min<int64_t>(endTick, kEnd)) : kEnd;
        const HRESULT hr = events->Next(recordsPerCall * kEventSize, end, buffer.data(), &n, &next);
        EXPECT_LE(n, recordsPerCall);
        for (ULONG i = 0; i < n; ++i) {
            ticks.push_back(buffer[i].mTick);
            if (records)
                records->push_back(buffer[i]);
        }
        if (hr == S_FALSE) {
            EXPECT_EQ(kEnd, next);
            return ticks;
        }
        EXPECT_EQ(S_OK, hr);
        EXPECT_NE(kEnd, next);
        if (n < recordsPerCall) {
            EXPECT_EQ(end, next); // not full: the stream has looked up to the end tick
            endTick += step;
        }
    }
    ADD_FAILURE() << "Next did not reach the end of the record";
    return ticks;
}

TEST(EnumeratorFramework, NextOneAtATimeInBulkAndInWindowsGivesTheSameEvents)
{
    std::vector<NX::Enum::EventPkStm> records;
    Harness bulk;
    EXPECT_EQ(kPeaks, ReadAll(bulk.Events(), 64, 0, &records));
    ASSERT_EQ(kPeaks.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_FLOAT_EQ(PeakValue(i), static_cast<float>(records[i].mValue));
        EXPECT_EQ(NX::Enum::EventPkStm::kPeak, records[i].mKind);
    }

    Harness single;
    EXPECT_EQ(kPeaks, ReadAll(single.Events(), 1));
    Harness windows;
    EXPECT_EQ(kPeaks, ReadAll(windows.Events(), 3, 37000));

    // At the end: S_FALSE again, nothing delivered.
    NX::Enum::EventPkStm e;
    ULONG n = 5;
    long next = 0;
    EXPECT_EQ(S_FALSE, bulk.Events()->Next(kEventSize, kEnd, &e, &n, &next));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(kEnd, next);
}

TEST(EnumeratorFramework, NextAtOrBelowThePositionDeliversNothing)
{
    Harness h;
    ASSERT_EQ(S_OK, h.Calc()->SetStartPosition(6000));
    NX::Enum::EventPkStm e[2];
    ULONG n = 5;
    long next = 0;
    EXPECT_EQ(S_OK, h.Events()->Next(sizeof e, 4000, e, &n, &next));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(4000, next);
    EXPECT_EQ(PeaksFrom(4000), ReadAll(h.Events(), 2));
}

TEST(EnumeratorFramework, NextWithABufferTooSmallForOneRecordWritesNothing)
{
    Harness h;
    unsigned char buffer[2 * kEventSize];
    std::memset(buffer, 0xCD, sizeof buffer);
    ULONG n = 5;
    long next = 0;
    EXPECT_EQ(E_INVALIDARG, h.Events()->Next(kEventSize - 1, kEnd, buffer, &n, &next));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(0, next);
    for (unsigned char b : buffer)
        ASSERT_EQ(0xCD, b);
    // The enumerator is unharmed.
    EXPECT_EQ(kPeaks, ReadAll(h.Events(), 4));
}

struct FindCase
{
    long direction, from, lower, upper;
    HRESULT result;
    long position;
};

TEST(EnumeratorFramework, FindForwardsAndBackwardsAcrossChunkBorders)
{
    const FindCase cases[] = {
        {0, 0, 0, kEnd, S_OK, 10},
        {0, 11, 0, kEnd, S_OK, 5000},
        {0, 99000, 0, kEnd, S_OK, 99999},   // completed in the next chunk
        {0, 100000, 0, kEnd, S_OK, 100100}, // 99999 lies before the start
        {0, 100000, 0, 100100, S_FALSE, 100100},
        {0, 360000, 0, kEnd, S_OK, 900000}, // five chunks without events
        {0, 999991, 0, kEnd, S_FALSE, kEnd},
        {0, 500, 0, 0, S_FALSE, 0},
        {0, 500, 700, 700, S_FALSE, 700},
        {1, 0, 40, kEnd, S_FALSE, 40},
        {1, 20, 0, kEnd, S_OK, 10},
        {1, 5000, 0, kEnd, S_OK, 10}, // upper end exclusive
        {1, 100010, 0, kEnd, S_OK, 99999},
        {1, 100000, 0, kEnd, S_OK, 99999}, // completed only after the start
        {1, 200000, 0, kEnd, S_OK, 199998},
        {1, 200000, 199999, kEnd, S_FALSE, 200000},
        {1, 899999, 0, kEnd, S_OK, 350000}, // back over five chunks
        {1, 899999, 360000, kEnd, S_FALSE, 899999},
        {1, 9, 0, kEnd, S_FALSE, 9},
    };
    // Once on a fresh enumerator (no snapshots), once after a whole pass (every snapshot).
    for (bool warm : {false, true}) {
        Harness h;
        if (warm)
            ReadAll(h.Events(), 64);
        for (const FindCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "warm " << warm << " direction " << c.direction << " from "
                                            << c.from << " lower " << c.lower << " upper " << c.upper);
            EXPECT_EQ(c.result, h.Events()->Find(c.direction, c.from, c.lower, c.upper));
            EXPECT_EQ(c.position, h.Position());
        }
    }
}

TEST(EnumeratorFramework, NextAfterFindDeliversTheFoundEventAndGoesOn)
{
    Harness h;
    ASSERT_EQ(S_OK, h.Events()->Find(0, 140000, 0, kEnd));
    EXPECT_EQ(PeaksFrom(150000), ReadAll(h.Events(), 1));

    ASSERT_EQ(S_OK, h.Events()->Find(1, 899999, 0, kEnd));
    EXPECT_EQ(350000, h.Position());
    EXPECT_EQ(PeaksFrom(350000), ReadAll(h.Events(), 64));

    // A failed Find leaves no event behind.
    ASSERT_EQ(S_OK, h.Events()->Find(0, 0, 0, kEnd));
    ASSERT_EQ(S_FALSE, h.Events()->Find(0, 400000, 400000, 800000));
    EXPECT_EQ(PeaksFrom(800000), ReadAll(h.Events(), 64));
}

TEST(EnumeratorFramework, BackwardFindWalksEachChunkOnce)
{
    Harness h;
    ReadAll(h.Events(), 64); // every snapshot exists
    h.mSource.mSamplesRead = 0;
    ASSERT_EQ(S_OK, h.Events()->Find(1, 899999, 0, kEnd));
    EXPECT_EQ(350000, h.Position());
    // Six chunks (300000 to 900000) lie between the event and the start; reading each chunk
    // again for every step back would read more than three times as much.
    EXPECT_GT(h.mSource.mSamplesRead, 500000u);
    EXPECT_LT(h.mSource.mSamplesRead, 620000u);
}

TEST(EnumeratorFramework, AWalkResumedFromASnapshotGivesTheSameEvents)
{
    Harness warm;
    ReadAll(warm.Events(), 64);
    for (int32_t start : {250000, 100000, 199999, 120000}) {
        SCOPED_TRACE(start);
        warm.mSource.mSamplesRead = 0;
        ASSERT_EQ(S_OK, warm.Calc()->SetStartPosition(start));
        EXPECT_EQ(PeaksFrom(start), ReadAll(warm.Events(), 2));
        // Resumed at the start of the chunk, not at the start of the record.
        EXPECT_LE(warm.mSource.mSamplesRead, static_cast<size_t>(kTicks - start / 100000 * 100000 + 1024));

        Harness cold;
        ASSERT_EQ(S_OK, cold.Calc()->SetStartPosition(start));
        EXPECT_EQ(PeaksFrom(start), ReadAll(cold.Events(), 2));
    }
}

// Spikes of 1.0 every 300 ticks from tick 500, over `ticks` ticks.
std::shared_ptr<const std::vector<float>> Spikes(int32_t ticks)
{
    auto v = std::make_shared<std::vector<float>>(static_cast<size_t>(ticks), 0.0f);
    for (int32_t t = 500; t < ticks; t += 300)
        (*v)[static_cast<size_t>(t)] = 1.0f;
    return v;
}

std::vector<int32_t> SpikesFrom(int32_t first, int32_t ticks)
{
    std::vector<int32_t> out;
    for (int32_t t = 500; t < ticks; t += 300)
        if (t >= first)
            out.push_back(t);
    return out;
}

TEST(EnumeratorFramework, SetStartPositionInTheMiddleOfAReadStartsThereOnce)
{
    // The sample cursor has read a buffer from tick 0 when the host's sample enumerator is
    // moved to 600: what it still holds must not be taken for what follows.
    SampleSource source(Spikes(5000));
    auto* e = new PeakEnumerator(nullptr, nullptr);
    long flags = 0;
    ASSERT_EQ(S_OK, e->SetArgumentText(KVT::String(L"peak 0 0.5").GetInterface(), &flags));
    IUnknown* sources[] = {&source};
    ASSERT_EQ(S_OK, e->Initialise(0, 1, sources, nullptr, 0.001, 0));
    NX::Enum::EventPkStm first;
    ULONG n = 0;
    long next = 0;
    ASSERT_EQ(S_OK, e->Next(kEventSize, kEnd, &first, &n, &next));
    ASSERT_EQ(1u, n);
    EXPECT_EQ(500, first.mTick);
    ASSERT_EQ(S_OK, static_cast<ICalcEnum*>(e)->SetStartPosition(600));
    EXPECT_EQ(SpikesFrom(600, 5000), ReadAll(e, 2));
    static_cast<ICalcEnum*>(e)->Release();
}

struct LimitsCase
{
    const wchar_t* arguments;
    int32_t record;
    std::vector<int32_t> ticks;
};

TEST(EnumeratorFramework, InitialisedAgainWithoutALetGoReadsOnlyTheNewSource)
{
    // A host may give a stage the next record's sources without letting go of the last ones:
    // the stage reads the new ones, never goes on over the old ones.
    auto other = std::make_shared<std::vector<float>>(kTicks, 0.0f);
    const float shape[] = {0.6f, 0.8f, 2.0f, 0.8f, 0.6f};
    for (int d = -2; d <= 2; ++d)
        (*other)[static_cast<size_t>(500 + d)] = shape[d + 2];
    SampleSource second(other); // outlives the stage, which holds it
    Harness h;
    ASSERT_EQ(PeaksFrom(0), ReadAll(h.Events(), 4));
    IUnknown* sources[] = {&second};
    ASSERT_EQ(S_OK, h.Calc()->Initialise(1, 1, sources, nullptr, 0.001, 0));
    ASSERT_EQ(S_OK, h.Calc()->SetStartPosition(0));
    EXPECT_EQ(std::vector<int32_t>{500}, ReadAll(h.Events(), 4));
}

TEST(EnumeratorFramework, LimitsSelectTheAnalysedStretch)
{
    const std::vector<int32_t> none;
    const LimitsCase cases[] = {
        {L"peak 0 0.5 0 0 0 0", 0, kPeaks}, // all zero: the whole recording
        {L"peak 0 0.5", 0, kPeaks},
        {L"peak 0 -1", 0, kPeaks}, // -1: the default threshold
        {L"peak 0 1.05 0 0 0 0", 0, PeaksFrom(199998)},
        {L"peak 0 0.5 0 120000 0 320000", 0, PeaksFrom(120000, 320000)},
        {L"peak 0 0.5 0 120000 0 320000", 1, none},
        {L"peak 0 0.5 1 0 3 0", 0, none},
        {L"peak 0 0.5 1 0 3 0", 2, kPeaks},
        // The walk begins at the limit: the tail of the peak at 299999 is a run of its own.
        {L"peak 0 0.5 1 300000 3 0", 1, {300000, 310000, 350000, 900000, 950000, 999990}},
        {L"peak 0 0.5 1 300000 3 0", 3, none},
    };
    for (const LimitsCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<const wchar_t*>(c.arguments) << " record " << c.record);
        Harness h(c.arguments, c.record);
        EXPECT_EQ(c.ticks, ReadAll(h.Events(), 5));
    }

    Harness limited(L"peak 0 0.5 0 120000 0 320000");
    ASSERT_EQ(S_OK, limited.Calc()->SetStartPosition(0));
    EXPECT_EQ(120000, limited.Position()); // never before the start limit
    EXPECT_EQ(S_OK, limited.Events()->Find(0, 50000, 0, kEnd));
    EXPECT_EQ(150000, limited.Position());
    EXPECT_EQ(S_FALSE, limited.Events()->Find(0, 320000, 0, kEnd));
    EXPECT_EQ(kEnd, limited.Position());
}

TEST(EnumeratorFramework, NoSearchWalksFromBeforeTheStartLimit)
{
    // Peaks rising from tick p - 5 to p, at 500, 1500, ...: with the start limit at 499 the
    // first one has begun before the record's walk does, and is not seen.
    auto samples = std::make_shared<std::vector<float>>(300000, 0.0f);
    std::vector<int32_t> peaks;
    for (int32_t p = 500; p < 300000; p += 1000) {
        for (int32_t d = -5; d <= 5; ++d)
            (*samples)[static_cast<size_t>(p + d)] = static_cast<float>(5 - std::abs(d));
        peaks.push_back(p);
    }
    const std::vector<int32_t> fromSecond(peaks.begin() + 1, peaks.end());
    SampleSource source(samples);
    auto* e = new NX::Enum::CAPPeakDet::Enumerator(nullptr, nullptr);
    long flags = 0;
    ASSERT_EQ(S_OK, e->SetArgumentText(KVT::String(L"cappeakdet 0 1 -1 0 499 -1 -1").GetInterface(), &flags));
    IUnknown* sources[] = {&source};
    ASSERT_EQ(S_OK, e->Initialise(0, 1, sources, nullptr, 0.001, 0));
    ASSERT_EQ(S_OK, static_cast<ICalcEnum*>(e)->SetStartPosition(0));
    EXPECT_EQ(fromSecond, ReadAll(e, 16));

    // A backward search and a forward one from below the limit walk from the limit too.
    EXPECT_EQ(S_FALSE, e->Find(1, 1000, 0, kEnd));
    ASSERT_EQ(S_OK, static_cast<ICalcEnum*>(e)->SetStartPosition(0));
    EXPECT_EQ(fromSecond, ReadAll(e, 16));
    EXPECT_EQ(S_OK, e->Find(0, 0, 0, kEnd));
    EXPECT_EQ(1500, [&] {
        long p = 0;
        e->GetPosition(&p);
        return p;
    }());
    EXPECT_EQ(fromSecond, ReadAll(e, 16));
    static_cast<ICalcEnum*>(e)->Release();
}

TEST(EnumeratorFramework, AnOpenEndedRecordStopsWhereTheDataEndsAndGoesOnLater)
{
    Harness h(L"peak 0 0.5", 0, true);
    h.mSource.mAvailable = 400000;
    NX::Enum::EventPkStm e[64];
    ULONG n = 0;
    long next = 0;
    ASSERT_EQ(S_OK, h.Events()->Next(sizeof e, kEnd, e, &n, &next));
    EXPECT_EQ(PeaksFrom(0, 400000).size(), n);
    EXPECT_LT(next, kEnd);
    EXPECT_GE(next, 399000);

    h.mSource.mAvailable = SIZE_MAX;
    h.mSource.mOpen = false;
    std::vector<int32_t> ticks;
    HRESULT hr = S_OK;
    for (int guard = 0; hr == S_OK && guard < 100; ++guard) {
        hr = h.Events()->Next(sizeof e, kEnd, e, &n, &next);
        for (ULONG i = 0; i < n; ++i)
            ticks.push_back(e[i].mTick);
    }
    EXPECT_EQ(S_FALSE, hr);
    EXPECT_EQ(PeaksFrom(400000), ticks);
}

int gBrokenContracts = 0;
void CountBrokenContract(const char*, const char*, int)
{
    ++gBrokenContracts;
}

TEST(EnumeratorFramework, AnEventReturnedAtOrBeyondTheStepEndIsABrokenContract)
{
    SampleSource source(Recording());
    auto* e = new CarelessPeakEnumerator(nullptr, nullptr);
    long flags = 0;
    ASSERT_EQ(S_OK, e->SetArgumentText(KVT::String(L"careless 0 0.5").GetInterface(), &flags));
    IUnknown* sources[] = {&source};
    ASSERT_EQ(S_OK, e->Initialise(0, 1, sources, nullptr, 0.001, 0));
    const EEH3::AssertionHandler previous = EEH3::SetAssertionHandler(&CountBrokenContract);
    gBrokenContracts = 0;
    // Read up to 99998: the peak at 99999 is completed in that step and returned.
    NX::Enum::EventPkStm buffer[4];
    ULONG n = 0;
    long next = 0;
    e->Next(sizeof buffer, 99998, buffer, &n, &next);
    EEH3::SetAssertionHandler(previous);
    EXPECT_EQ(1, gBrokenContracts);
    static_cast<ICalcEnum*>(e)->Release();
}

template <class I> I* Query(IUnknown* object)
{
    void* p = nullptr;
    EXPECT_EQ(S_OK, object->QueryInterface(__uuidof(I), &p));
    return static_cast<I*>(p);
}

TEST(EnumeratorFramework, ACloneSharesThePendingEventAndGoesOnByItself)
{
    Harness h;
    ASSERT_EQ(S_OK, h.Events()->Find(0, 140000, 0, kEnd));

    // Without sources: the shared event, then the end.
    IUnknown* bare = nullptr;
    ASSERT_EQ(S_OK, h.Calc()->Clone(nullptr, &bare));
    auto* bareEvents = Query<IEnumEventEx>(bare);
    long position = 0;
    bareEvents->GetPosition(&position);
    EXPECT_EQ(150000, position);
    EXPECT_EQ(std::vector<int32_t>{150000}, ReadAll(bareEvents, 4));
    bareEvents->Release();
    EXPECT_EQ(0u, bare->Release());

    // With sources of its own: the shared event, then the rest, independently of the
    // enumerator it was copied from.
    IEnumEventEx* copy = nullptr;
    ASSERT_EQ(S_OK, h.Events()->CloneEnum(&copy));
    SampleSource source(Recording());
    IUnknown* sources[] = {&source};
    auto* copyCalc = Query<ICalcEnum>(copy);
    ASSERT_EQ(S_OK, copyCalc->Initialise(0, 1, sources, nullptr, 0.001, 0));
    std::vector<int32_t> fromCopy = ReadAll(copy, 1);
    std::vector<int32_t> fromOriginal = ReadAll(h.Events(), 3);
    EXPECT_EQ(PeaksFrom(150000), fromCopy);
    EXPECT_EQ(PeaksFrom(150000), fromOriginal);
    copyCalc->Release();
    EXPECT_EQ(0u, copy->Release());
    EXPECT_EQ(1u, source.mRefs); // the copy's cursor let go of its source
}

TEST(EnumeratorFramework, FixedAnswersOfBothFaces)
{
    FakeTypeRegistry& registry = InstallFakeTypeRegistry();
    Harness h(L"peak 3 0.75 0 0 0 0");
    ICalcEnum* calc = h.Calc();
    IEnumEventEx* events = h.Events();

    long value = 0;
    EXPECT_EQ(S_OK, calc->GetCapabilities(&value));
    EXPECT_EQ(0x10008000, value);
    EXPECT_EQ(S_OK, calc->GetEnumTypeId(&value));
    EXPECT_EQ(static_cast<long>(0x801B0002u), value);
    EXPECT_EQ(S_OK, calc->GetArgumentFlags(0, 0, &value));
    EXPECT_EQ(0, value);
    EXPECT_EQ(S_OK, calc->GetArgumentFlags(0, 2, &value));
    EXPECT_EQ(0x40000000, value);
    EXPECT_EQ(S_OK, calc->Reserved12());
    EXPECT_EQ(S_OK, calc->Reserved13());
    EXPECT_EQ(S_OK, events->GetEventSize(&value));
    EXPECT_EQ(24, value);
    value = 9;
    EXPECT_EQ(E_NOTIMPL, events->Reserved6(1, 2, &value));
    EXPECT_EQ(0, value);
    value = 9;
    EXPECT_EQ(E_NOTIMPL, events->Reserved10(&value));
    EXPECT_EQ(0, value);
    EXPECT_EQ(S_OK, events->GetEventDrawType(&value));
    EXPECT_EQ(static_cast<long>(registry.IndexOf(NX::NXEventDrawGUID)) << 16, value);
    EXPECT_EQ(3, h.mEnum->GetParams().mArgumentInteger);

    double interval = 0;
    IAutoKVTString* units = nullptr;
    EXPECT_EQ(S_OK, calc->GetTickInterval(&interval, &units));
    EXPECT_DOUBLE_EQ(0.001, interval);
    KVT::String unitsText;
    unitsText.Attach(units);
    EXPECT_EQ(KVT::String(L"?"), unitsText);

    IAutoKVTString* text = nullptr;
    ASSERT_EQ(S_OK, calc->GetArgumentText(&text));
    KVT::String argumentText;
    argumentText.Attach(text);
    EXPECT_EQ(0, argumentText.Find(L"0.75"));

    // Type information: the first source's, or {1, 1, 0} without sources.
    using TypeInfo = HostSampleTiming;
    const TypeInfo fromSource = {7, 9, 0.25};
    const TypeInfo none = {1, 1, 0.0};
    TypeInfo info{};
    EXPECT_EQ(S_OK, events->GetEventTypeInfo(&info));
    EXPECT_EQ(0, std::memcmp(&info, &fromSource, sizeof info));
    EXPECT_EQ(S_OK, calc->ReleaseSources());
    EXPECT_EQ(1u, h.mSource.mRefs);
    EXPECT_EQ(S_OK, calc->GetEventTypeInfo(&info));
    EXPECT_EQ(0, std::memcmp(&info, &none, sizeof info));
}

TEST(EnumeratorFramework, QueryInterfaceAnswersBothFacesAndCountsReferences)
{
    auto* e = new PeakEnumerator(nullptr, nullptr);
    ICalcEnum* calc = e;
    IEnumEventEx* events = e;
    void* p = nullptr;
    EXPECT_EQ(S_OK, events->QueryInterface(IID_IUnknown, &p));
    EXPECT_EQ(static_cast<void*>(calc), p);
    EXPECT_EQ(S_OK, calc->QueryInterface(IID_IEnumEventEx, &p));
    EXPECT_EQ(static_cast<void*>(events), p);
    EXPECT_EQ(S_OK, events->QueryInterface(IID_ICalcEnum, &p));
    EXPECT_EQ(static_cast<void*>(calc), p);
    EXPECT_EQ(E_NOINTERFACE, calc->QueryInterface(IID_IEnumFloatEx, &p));
    EXPECT_EQ(nullptr, p);
    EXPECT_EQ(3u, events->Release());
    EXPECT_EQ(2u, calc->Release());
    EXPECT_EQ(1u, events->Release());
    long position = 0;
    EXPECT_EQ(S_OK, events->GetPosition(&position));
    EXPECT_EQ(-1, position); // no arguments yet
    EXPECT_EQ(0u, calc->Release());
}

} // namespace
} // namespace EnumeratorTest
