// A computed channel reads a record the last run walked whole from the run's own events, and
// gives exactly what the chain gives for it; any other record, and every record once the data
// or the results change, is read through the chain.
#include "module/tests/chain/ChannelCalcOnHost.h"
#include "module/tests/chain/PicoampCurrents.h"

#include "document/ChanCalc.h"
#include "document/ChanCalcRunValues.h"
#include "document/DrevikDataChildData.h"
#include "engine/KVTEventBase.h"
#include "platform/hostapi/ICalcEnumClass2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ChannelRunValuesTests {

using ChainTests::RunOnHost;

struct RecordRead
{
    bool served = false;
    std::vector<SelectorEvent> events;
};

ComRef<ICalcEnum> NewFormulaSource(Host::DataFile& file)
{
    ComRef<ICalcEnumClass2> formulas;
    EXPECT_EQ(S_OK, ModuleTests::Loaded().host->GetFramework().Objects().GetObject(
                        GetFormulaSourceTypeId(), IID_ICalcEnumClass2, formulas.OutVoid()));
    ComRef<ICalcEnum> source;
    if (formulas) {
        EXPECT_EQ(S_OK, formulas->CreateEnum(static_cast<IHostDataFile*>(&file), source.Out()));
    }
    return source;
}

// A record's events as the channel's part reads them: the text given, the record initialised,
// from tick 0 to the record's end.
RecordRead ReadRecord(ICalcEnum* source, const std::wstring& text, LONG record, double seconds,
                      const NX::ChanCalc::RunValuesEnum* runValues = nullptr)
{
    RecordRead read;
    long flags = 0;
    EXPECT_EQ(S_OK, source->SetArgumentText(KVT::String(text).GetInterface(), &flags));
    ComRef<IEnumEventEx> events;
    EXPECT_EQ(S_OK, source->QueryInterface(IID_IEnumEventEx, events.OutVoid()));
    long size = 0;
    EXPECT_EQ(S_OK, events->GetEventSize(&size));
    EXPECT_EQ(static_cast<long>(sizeof(SelectorEvent)), size);
    EXPECT_EQ(S_OK, source->Initialise(record, 0, nullptr, nullptr, seconds, 0));
    read.served = runValues && runValues->ServesRunValues();
    EXPECT_EQ(S_OK, source->SetStartPosition(0));
    // A small buffer: the events come over many calls.
    SelectorEvent buffer[7];
    for (int guard = 0; guard < 100000; ++guard) {
        ULONG count = 0;
        long next = 0;
        const HRESULT hr = events->Next(sizeof buffer, kRecordEndOffset, buffer, &count, &next);
        EXPECT_TRUE(SUCCEEDED(hr));
        read.events.insert(read.events.end(), buffer, buffer + count);
        if (hr != S_OK || count == 0)
            break;
    }
    source->ReleaseSources();
    return read;
}

bool SameBits(const SelectorEvent& a, const SelectorEvent& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every record of the file read through the run's values and through the chain alone: the
// same events, bit for bit; served says which records the run's values gave.
std::vector<bool> ExpectRunValuesAreTheChains(RunOnHost& run, int32_t param)
{
    std::vector<bool> served;
    IHostDataFile* const dataFile = static_cast<IHostDataFile*>(run.file.Get());
    KVT::String text;
    NX::ChanCalc::GetSelectorText(param, text, dataFile);
    LONG records = 0;
    EXPECT_EQ(S_OK, run.file->GetRecordCount(0, &records));
    for (LONG record = 0; record < records; ++record) {
        SCOPED_TRACE(testing::Message() << "parameter " << param << ", record " << record);
        double seconds = 0.0;
        run.file->GetSecondsPerTick(0, record, &seconds);
        const ComRef<ICalcEnum> plain = NewFormulaSource(*run.file.Get());
        auto runValues = ComRef<NX::ChanCalc::RunValuesEnum>::Adopt(
            new NX::ChanCalc::RunValuesEnum(NewFormulaSource(*run.file.Get()).Get(), dataFile, param));
        const RecordRead chain = ReadRecord(plain.Get(), text.ToWString(), record, seconds);
        const RecordRead taken = ReadRecord(static_cast<ICalcEnum*>(runValues.Get()), text.ToWString(),
                                            record, seconds, runValues.Get());
        served.push_back(taken.served);
        EXPECT_EQ(chain.events.size(), taken.events.size());
        for (size_t i = 0; i < std::min(chain.events.size(), taken.events.size()); ++i)
            EXPECT_TRUE(SameBits(chain.events[i], taken.events[i]))
                << "event " << i << ": tick " << chain.events[i].mTick << " value " << chain.events[i].mValue
                << " against tick " << taken.events[i].mTick << " value " << taken.events[i].mValue;
    }
    return served;
}

// The "ap" recording's records, then the same again beginning inside a spike's rise, the
// first of them with its baseline 10 mV higher from its middle on: four records.
Host::Recording FourApRecords()
{
    Host::Recording r = ChainTests::SyntheticNamed(L"ap");
    const size_t given = r.records.size();
    for (size_t i = 0; i < given; ++i) {
        const Host::Record copy = *r.records[i];
        const Host::Record& last = *r.records.back();
        Host::Record& added =
            r.AddRecord(copy.secondsPerTick, last.startTime + last.LengthTicks() * last.secondsPerTick + 1.0);
        const std::vector<float>& from = copy.samples[0];
        const auto peak = std::max_element(from.begin(), from.end()) - from.begin();
        added.samples[0].assign(from.begin() + std::max<std::ptrdiff_t>(peak - 3, 0), from.end());
        if (i == 0)
            for (size_t t = added.samples[0].size() / 2; t < added.samples[0].size(); ++t)
                added.samples[0][t] += 0.010f;
    }
    return r;
}

// Whether the channel's enumerator reads the record from the run's values.
bool Served(RunOnHost& run, int32_t param, LONG record)
{
    IHostDataFile* const dataFile = static_cast<IHostDataFile*>(run.file.Get());
    KVT::String text;
    NX::ChanCalc::GetSelectorText(param, text, dataFile);
    auto runValues = ComRef<NX::ChanCalc::RunValuesEnum>::Adopt(
        new NX::ChanCalc::RunValuesEnum(NewFormulaSource(*run.file.Get()).Get(), dataFile, param));
    long flags = 0;
    runValues->SetArgumentText(text.GetInterface(), &flags);
    double seconds = 0.0;
    run.file->GetSecondsPerTick(0, record, &seconds);
    runValues->Initialise(record, 0, nullptr, nullptr, seconds, 0);
    const bool served = runValues->ServesRunValues();
    runValues->ReleaseSources();
    return served;
}

struct RunCase
{
    const char* name;
    std::function<Host::Recording()> recording;
    std::function<void(RunOnHost&)> settings;
    // Records the run walks whole, by record.
    std::vector<bool> whole;
};

} // namespace ChannelRunValuesTests

using namespace ChannelRunValuesTests;

TEST(ChannelRunValues, ARecordTheRunWalkedWholeIsReadFromItsEventsAsTheChainGivesThemAnyOtherThroughTheChain)
{
    const std::vector<RunCase> cases = {
        {"action potentials in mV",
         [] { return ChainTests::SyntheticNamed(L"ap"); },
         [](RunOnHost& run) { run.SetActionPotentials(); },
         {}},
        {"synaptic currents in pA on a drifting baseline",
         [] { return ChainTests::PicoampCurrents(); },
         [](RunOnHost& run) { ChainTests::SetPicoampSynaptic(run.Settings()); },
         {true, true}},
        {"cardiac action potentials",
         [] { return ChainTests::SyntheticNamed(L"cardiac"); },
         [](RunOnHost& run) { run.SetType(NX::Doc::kCardiacActionPotential); },
         {}},
        // A region from the middle of the first record to the middle of the last: only the
        // records between are walked whole.
        {"a region that begins and ends inside records",
         [] { return FourApRecords(); },
         [](RunOnHost& run) {
             run.SetActionPotentials();
             LONG records = 0;
             run.file->GetRecordCount(0, &records);
             LONG length = 0;
             run.file->GetRecordLength(0, records - 1, &length);
             run.SetRegion({1000, 0}, {length / 2, records - 1});
         },
         {false, true, true, false}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunOnHost run(c.recording());
        c.settings(run);
        const bool region = std::string(c.name).find("region") != std::string::npos;
        ASSERT_TRUE(run.Doc().RunAnalysis(region, true));
        ASSERT_GT(run.Runner().GetEventCount(), 2u);
        // Each record the run walks whole has events to compare.
        const std::vector<int32_t>& perRecord = run.Runner().GetEventsPerRecord();
        for (size_t r = 0; r < c.whole.size(); ++r) {
            if (c.whole[r]) {
                EXPECT_GT(r < perRecord.size() ? perRecord[r] : 0, 0) << "record " << r;
            }
        }
        // Where the event is, its size and shape, its Tau (a fit: on currents its values are
        // 1e-11), and the last parameter of the record.
        for (int32_t param : {0, 3, 5, 10, 33, 57}) {
            const std::vector<bool> served = ExpectRunValuesAreTheChains(run, param);
            if (!c.whole.empty())
                EXPECT_EQ(c.whole, served);
            else
                EXPECT_EQ(std::vector<bool>(served.size(), true), served);
        }
    }
}

TEST(ChannelRunValues, AChangeOfTheDataOrClearedResultsSendTheReadBackToTheChain)
{
    RunOnHost run(ChainTests::SyntheticNamed(L"ap"));
    run.SetActionPotentials();
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    const int32_t param = ChanCalcChain::kHeight;
    EXPECT_EQ(std::vector<bool>(2, true), ExpectRunValuesAreTheChains(run, param));

    // Another channel's data changing (a channel the module computes, say) leaves them; the
    // analysed channel's does not: what the run measured may no longer stand.
    NX::Doc::DrevikDataChildData* child =
        NX::Doc::DrevikDataChildData::GetOrCreate(static_cast<IHostDataFile*>(run.file.Get()));
    ASSERT_NE(nullptr, child);
    child->OnChannelChanged(0, 0, MakeChannelReference(1, kRefKindChannel), 0, 0, 0, 0, 2);
    EXPECT_TRUE(Served(run, param, 0));
    child->OnChannelChanged(0, 0, MakeChannelReference(0, kRefKindChannel), 0, 0, 0, 1, 2);
    EXPECT_EQ(std::vector<bool>(2, false), ExpectRunValuesAreTheChains(run, param));

    // The host tells of a new text on one of the chain's objects, as the settings dialog's
    // preview puts one on the detector's.
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    EXPECT_TRUE(Served(run, param, 1));
    run.Doc().PutDetectorFormula();
    EXPECT_EQ(std::vector<bool>(2, false), ExpectRunValuesAreTheChains(run, param));

    // A new run measures the data as it is now and is read again.
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    EXPECT_EQ(std::vector<bool>(2, true), ExpectRunValuesAreTheChains(run, param));
    child->OnRecordsMoved(0, 2, 3);
    EXPECT_EQ(std::vector<bool>(2, false), ExpectRunValuesAreTheChains(run, param));

    // Cleared results leave nothing to read (the chain's object then gives nothing either).
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    EXPECT_TRUE(Served(run, param, 0));
    EXPECT_FALSE(Served(run, param, 2)); // no such record
    run.Doc().ClearAnalysis();
    EXPECT_FALSE(Served(run, param, 0));
    EXPECT_FALSE(Served(run, param, 1));
}

TEST(ChannelRunValues, FindStandsWhereTheChainsFindStandsAndTheNextEventIsTheSame)
{
    RunOnHost run(ChainTests::SyntheticNamed(L"ap"));
    run.SetActionPotentials();
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    const int32_t param = ChanCalcChain::kHeight;
    IHostDataFile* const dataFile = static_cast<IHostDataFile*>(run.file.Get());
    KVT::String text;
    NX::ChanCalc::GetSelectorText(param, text, dataFile);
    double seconds = 0.0;
    run.file->GetSecondsPerTick(0, 0, &seconds);
    LONG length = 0;
    run.file->GetRecordLength(0, 0, &length);
    const ComRef<ICalcEnum> plain = NewFormulaSource(*run.file.Get());
    auto runValues = ComRef<NX::ChanCalc::RunValuesEnum>::Adopt(
        new NX::ChanCalc::RunValuesEnum(NewFormulaSource(*run.file.Get()).Get(), dataFile, param));
    std::vector<ComRef<IEnumEventEx>> streams;
    for (ICalcEnum* source : {plain.Get(), static_cast<ICalcEnum*>(runValues.Get())}) {
        long flags = 0;
        ASSERT_EQ(S_OK, source->SetArgumentText(text.GetInterface(), &flags));
        ASSERT_EQ(S_OK, source->Initialise(0, 0, nullptr, nullptr, seconds, 0));
        ComRef<IEnumEventEx> events;
        ASSERT_EQ(S_OK, source->QueryInterface(IID_IEnumEventEx, events.OutVoid()));
        streams.push_back(events);
    }
    ASSERT_TRUE(runValues->ServesRunValues());
    const RecordRead all = ReadRecord(plain.Get(), text.ToWString(), 0, seconds);
    ASSERT_GT(all.events.size(), 2u);
    ASSERT_EQ(S_OK, plain->Initialise(0, 0, nullptr, nullptr, seconds, 0));
    const long event = all.events[1].mTick;
    // From before, on and after an event, and from the ends; forwards up to a bound before or
    // past the next event, backwards down to one before or past the last.
    const struct
    {
        long direction, from, lower, upper;
    } finds[] = {{0, 0, 0, -1},
                 {0, event, 0, -1},
                 {0, event + 1, 0, -1},
                 {0, event - 5, 0, event - 1},
                 {0, length - 1, 0, -1},
                 {1, event, 0, length},
                 {1, event + 3, event + 1, length},
                 {1, event + 3, 0, length},
                 {1, 0, 0, length}};
    for (const auto& f : finds) {
        SCOPED_TRACE(testing::Message() << "direction " << f.direction << " from " << f.from << " lower "
                                        << f.lower << " upper " << f.upper);
        HRESULT found[2];
        long position[2];
        std::vector<SelectorEvent> next[2];
        // Each from a record served afresh.
        ASSERT_EQ(S_OK, plain->Initialise(0, 0, nullptr, nullptr, seconds, 0));
        ASSERT_EQ(S_OK, runValues->Initialise(0, 0, nullptr, nullptr, seconds, 0));
        ASSERT_TRUE(runValues->ServesRunValues());
        for (int i = 0; i < 2; ++i) {
            found[i] = streams[static_cast<size_t>(i)]->Find(f.direction, f.from, f.lower, f.upper);
            streams[static_cast<size_t>(i)]->GetPosition(&position[i]);
            SelectorEvent one[1];
            ULONG count = 0;
            long reached = 0;
            streams[static_cast<size_t>(i)]->Next(sizeof one, kRecordEndOffset, one, &count, &reached);
            next[i].assign(one, one + count);
        }
        EXPECT_EQ(found[0], found[1]);
        EXPECT_EQ(position[0], position[1]);
        ASSERT_EQ(next[0].size(), next[1].size());
        if (!next[0].empty()) {
            EXPECT_TRUE(SameBits(next[0][0], next[1][0]));
        }
    }
}
