// Channels computed by calculations of the host's own part, as a module's calculation puts them
// on a channel: a read that reaches the channel it computes again, directly, through another
// computed channel or through a host object, fails with kCircularRead instead of recursing,
// from every way in which the host reads a channel; the file reports which channels each
// calculation reads, and forgets that once the calculation is taken away. A long record's values
// read alike however the host pieces their computing; they are held as steps, one an event, and
// a read of them that the person stopped keeps what it read and reads on from there later.
#include "base/Bitset.h"
#include "host/chancalc/ComputedValues.h"
#include "host/chancalc/HostCalculation.h"
#include "host/data/Progress.h"
#include "host/data/DataDocument.h"
#include "host/tests/CalcHostSetup.h"
#include "hostclient/ChannelCalcBase.h"
#include "hostclient/DocumentHelpers.h"
#include "hostclient/TypeIdClass.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/ICalcEnumClass2.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IHostSourceOpener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ComputedChannelLoopTests {

// A module's calculation reduced to what the host needs of it: it aggregates the host's part.
class LoopCalc : public ChannelCalcBase
{
public:
    using ChannelCalcBase::ChannelCalcBase;

    HRESULT STDMETHODCALLTYPE Begin(LONG, void*, IUnknown** output, HostCalcRange*, LONGLONG, LONG*) override
    {
        if (output)
            *output = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetSettings(IPersistObject*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSettingsFor(LONG, IUnknown*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetSettings(IPersistObject** settings) override
    {
        *settings = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetFlags(LONG* flags) override
    {
        *flags = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValue(LONG* value) override
    {
        *value = 0;
        return E_NOTIMPL;
    }
};

// Three channels in volts: "Vm" with peaks, and two more of zeros for calculations.
ComRef<Host::DataDocument> LoopDocument()
{
    Host::Recording r;
    for (const wchar_t* title : {L"Vm", L"A", L"B"})
        r.channels.push_back({title, Host::SplitUnit(L"V")});
    for (int n = 0; n < 2; ++n) {
        Host::Record& record = r.AddRecord(0.001, n);
        record.samples[0] = {0, 1, 0, 3, 0, 2, 0, 4, 0};
        record.samples[1].assign(9, 0.0f);
        record.samples[2].assign(9, 0.0f);
    }
    auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(r)));
    return ComRef<Host::DataDocument>::Adopt(new Host::DataDocument(file));
}

// Puts a calculation on the channel whose values are the events of expression: made for the
// channel, given the host's formula source and the expression, attached, begun with an output
// that reads a count back as itself.
void Compute(Host::DataDocument& document, LONG channel, const wchar_t* expression)
{
    Host::DataFile& file = document.File();
    const LONGLONG reference = MakeChannelReference(channel, kRefKindChannel);
    auto site = ComRef<Host::HostCalculation>::Adopt(new Host::HostCalculation(document, channel));
    auto calc =
        ComRef<LoopCalc>::Adopt(new LoopCalc(nullptr, static_cast<IHostCalculation*>(site.Get()), reference));
    site->SetCalculation(static_cast<IChannelCalc*>(calc.Get()));
    file.SetChannelCalculation(channel, site);

    ComRef<ICalcEnumClass2> formulas;
    ASSERT_EQ(S_OK, HostTests::TheHost().GetFramework().Objects().GetObject(
                        GetFormulaSourceTypeId(), IID_ICalcEnumClass2, formulas.OutVoid()));
    ComRef<ICalcEnum> enumerator;
    ASSERT_EQ(S_OK, formulas->CreateEnum(static_cast<IHostDataFile*>(&file), enumerator.Out()));
    IHostChannelCalcPart* part = calc->GetHostPart();
    ASSERT_NE(nullptr, part);
    ASSERT_EQ(S_OK, part->SetSource(nullptr, reference, static_cast<IHostCalculation*>(site.Get()),
                                    enumerator.Get()));
    ASSERT_EQ(S_OK, part->SetFormula(KVT::String(expression).GetInterface(), kCalcFormulaFlags));
    ComRef<IUnknown> counts;
    ASSERT_EQ(S_OK, calc->QueryInterface(IID_IHostCalcCounts, counts.OutVoid()));
    ASSERT_EQ(S_OK, site->Attach(reference, kCalcFormulaFlags, counts.Get()));
    HostCalcOutputDescription description{};
    description.scale = 1.0;
    ComRef<IUnknown> output;
    ASSERT_EQ(S_OK, site->CreateOutput(&description, KVT::String(L"V").GetInterface(), 0, 0, output.Out()));
    site->SetOutput(output.Get());
}

// A host object holding expression, as the module makes one; its id.
LONG MakeFormulaObject(Host::DataFile& file, const wchar_t* expression)
{
    ComRef<IHostDocumentInfo> info;
    EXPECT_EQ(S_OK, file.QueryInterface(IID_IHostDocumentInfo, info.OutVoid()));
    LONGLONG reference = kUnsetReference;
    EXPECT_EQ(S_OK, info->CreateObject(0, 0, 0, nullptr, &reference));
    EXPECT_TRUE(InstallChannelCalc(static_cast<IHostDataFile*>(&file),
                                   TypeIdClass<&kFormulaCalcGUID, 0>::GetTypeId(), KVT::String(expression),
                                   KVT::String(), reference));
    return ReferenceIndex(reference);
}

// A document of one record of 0.1 ms ticks: "Vm" with the samples given, and "A" of zeros for a
// calculation.
ComRef<Host::DataDocument> VmDocument(std::vector<float> vm)
{
    Host::Recording r;
    for (const wchar_t* title : {L"Vm", L"A"})
        r.channels.push_back({title, Host::SplitUnit(L"V")});
    Host::Record& record = r.AddRecord(0.0001, 0.0);
    record.samples[1].assign(vm.size(), 0.0f);
    record.samples[0] = std::move(vm);
    auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(r)));
    return ComRef<Host::DataDocument>::Adopt(new Host::DataDocument(file));
}

// The ways the host reads a channel's samples of record 0: the result, and the samples read.
struct Read
{
    HRESULT result = E_FAIL;
    std::vector<float> samples;
};

Read ReadDirectly(Host::DataFile& file, LONG channel)
{
    Read read;
    ComRef<IEnumFloatEx> reader;
    read.result = file.OpenSampleReader(kReadChannel, channel, MakeHostPosition(0, 0), 100, 0, reader.Out());
    float buffer[16] = {};
    LONG got = 0;
    if (reader && SUCCEEDED(reader->Read(16, buffer, &got)))
        read.samples.assign(buffer, buffer + got);
    return read;
}

Read ReadThroughSourceFactory(Host::DataFile& file, LONG channel)
{
    Read read;
    ComRef<IUnknown> factory;
    ComRef<IHostSourceOpener> opener;
    ComRef<IUnknown> source;
    if (SUCCEEDED(file.GetSourceFactory(kReadChannel, 0, channel, factory.Out())) &&
        SUCCEEDED(factory->QueryInterface(IID_IHostSourceOpener, opener.OutVoid())))
        read.result = opener->Open(kReadOffline, 0, kRecordEndOffset, 0, source.Out());
    ComRef<IEnumFloatEx> reader;
    if (source)
        source->QueryInterface(IID_IEnumFloatEx, reader.OutVoid());
    float buffer[16] = {};
    LONG got = 0;
    if (reader && SUCCEEDED(reader->Read(16, buffer, &got)))
        read.samples.assign(buffer, buffer + got);
    return read;
}

// The channels the file says follow from a channel, every one reached.
std::vector<LONG> DependentsOf(Host::DataFile& file, LONG channel)
{
    KVT::Bitset first, second;
    EXPECT_EQ(S_OK, file.GetDependents(0, channel, 0xFFFF, first.ReceiveSlot(), second.ReceiveSlot()));
    first.AdoptReceived();
    second.AdoptReceived();
    std::vector<LONG> reached;
    for (LONG c = 0; c < 3; ++c)
        if (first.TestBit(static_cast<uint32_t>(c)) || second.TestBit(static_cast<uint32_t>(c)))
            reached.push_back(c);
    return reached;
}

TEST(ComputedChannelLoop, AReadThatReachesItsOwnChannelFailsFromEveryWayIn)
{
    HostTests::PrepareCalcHost();
    const struct
    {
        const char* what;
        const wchar_t* a; // channel 1's expression
        const wchar_t* b; // channel 2's (none: recorded)
    } loops[] = {
        {"A reads itself", L"TPeak(ch2, 0.5)", nullptr},
        {"A reads B, B reads A", L"TPeak(ch3, 0.5)", L"TPeak(ch2, 0.5)"},
        {"A reads itself through a host object", L"TPeak(Formula1, 0.5)", nullptr},
        {"A reads B through the calculated channel vch1, B reads A", L"TPeak(ch3, 0.5)", L"TPeak(vch1, 0.5)"},
    };
    for (const auto& loop : loops) {
        SCOPED_TRACE(loop.what);
        const ComRef<Host::DataDocument> document = LoopDocument();
        Host::DataFile& file = document->File();
        // vch1 (Formula1) reads channel A.
        EXPECT_EQ(1, MakeFormulaObject(file, L"ch2 * 2"));
        Compute(*document.Get(), 1, loop.a);
        if (loop.b)
            Compute(*document.Get(), 2, loop.b);
        for (LONG channel : loop.b ? std::vector<LONG>{1, 2} : std::vector<LONG>{1}) {
            SCOPED_TRACE(testing::Message() << "channel " << channel);
            const Read direct = ReadDirectly(file, channel);
            EXPECT_EQ(Host::kCircularRead, direct.result);
            EXPECT_TRUE(direct.samples.empty());
            EXPECT_EQ(Host::kCircularRead, ReadThroughSourceFactory(file, channel).result);
            // The file says so: the channel follows from itself.
            const std::vector<LONG> reached = DependentsOf(file, channel);
            EXPECT_NE(reached.end(), std::find(reached.begin(), reached.end(), channel));
        }
        // The host object that reads A gives no samples, and comes back.
        ComRef<IEnumFloatEx> object;
        file.OpenSampleReader(kReadVChannel, 0, MakeHostPosition(0, 0), 100, 0, object.Out());
        float sample = 0.0f;
        LONG got = 0;
        if (object)
            object->Read(1, &sample, &got);
        EXPECT_EQ(0, got);
    }
}

TEST(ComputedChannelLoop, ChainsWithoutALoopReadAndTheirDependenceGoesWithTheirCalculation)
{
    HostTests::PrepareCalcHost();
    const ComRef<Host::DataDocument> document = LoopDocument();
    Host::DataFile& file = document->File();
    // A from Vm; B from A: B's calculation reads A while A is not being computed by it.
    Compute(*document.Get(), 1, L"TPeak(ch1, 0.5)");
    Compute(*document.Get(), 2, L"TPeak(ch2, 2.5)");
    // Vm rises above 0.5 at ticks 1, 3, 5 and 7; each event's value holds until the next (what
    // a channel shows before its first event is not the point here).
    const std::vector<float> a{1, 1, 3, 3, 2, 2, 4, 4};
    for (const Read& read : {ReadDirectly(file, 1), ReadThroughSourceFactory(file, 1)}) {
        EXPECT_EQ(S_OK, read.result);
        ASSERT_EQ(9u, read.samples.size());
        EXPECT_EQ(a, std::vector<float>(read.samples.begin() + 1, read.samples.end()));
    }
    // A has no value before its first event; it rises above 2.5 at ticks 3 and 7.
    const Read b = ReadDirectly(file, 2);
    EXPECT_EQ(S_OK, b.result);
    ASSERT_EQ(9u, b.samples.size());
    for (size_t t = 0; t < 3; ++t)
        EXPECT_TRUE(std::isnan(b.samples[t])) << t;
    EXPECT_EQ((std::vector<float>{3, 3, 3, 3, 4, 4}),
              std::vector<float>(b.samples.begin() + 3, b.samples.end()));

    EXPECT_EQ((std::vector<LONG>{1, 2}), DependentsOf(file, 0));
    EXPECT_EQ((std::vector<LONG>{2}), DependentsOf(file, 1));
    EXPECT_TRUE(IsComputedFrom(static_cast<IHostDataDocument*>(document.Get()), 2, 0));
    EXPECT_FALSE(IsComputedFrom(static_cast<IHostDataDocument*>(document.Get()), 0, 2));
    // Taken away, A's calculation takes its dependence along; B still reads A.
    EXPECT_TRUE(file.TurnOffChannelCalculation(1));
    EXPECT_EQ((std::vector<LONG>{}), DependentsOf(file, 0));
    EXPECT_EQ((std::vector<LONG>{2}), DependentsOf(file, 1));
}

TEST(ComputedChannel, ALongRecordReadsEachEventsValueUpToTheNextAcrossThePiecesItIsComputedIn)
{
    // The host computes a long record's values a piece of 32768 ticks at a time: pulses just
    // before, on and after the pieces' edges, and a value held over whole pieces, read as one
    // reading of the whole record does.
    HostTests::PrepareCalcHost();
    constexpr int32_t kTicks = 100000;
    const std::vector<std::pair<int32_t, float>> pulses{{1, 7},     {32767, 3}, {32769, 11},
                                                        {65536, 5}, {65538, 9}, {99998, 2}};
    std::vector<float> vm(kTicks, 0.0f);
    for (const auto& [tick, value] : pulses)
        vm[static_cast<size_t>(tick)] = value;
    const auto document = VmDocument(std::move(vm));
    Host::DataFile& file = document->File();
    Compute(*document.Get(), 1, L"TPeak(ch1, 0.5)");

    std::vector<float> expected(kTicks, std::numeric_limits<float>::quiet_NaN());
    for (size_t p = 0; p < pulses.size(); ++p)
        std::fill(expected.begin() + pulses[p].first,
                  p + 1 < pulses.size() ? expected.begin() + pulses[p + 1].first : expected.end(),
                  pulses[p].second);
    // Twice: the second read takes the events kept from the first.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(testing::Message() << "read " << pass + 1);
        ComRef<IEnumFloatEx> reader;
        ASSERT_EQ(S_OK,
                  file.OpenSampleReader(kReadChannel, 1, MakeHostPosition(0, 0), kTicks, 0, reader.Out()));
        std::vector<float> read(kTicks + 1);
        LONG got = 0;
        ASSERT_TRUE(SUCCEEDED(reader->Read(kTicks + 1, read.data(), &got)));
        ASSERT_EQ(kTicks, got);
        for (int32_t t = 0; t < kTicks; ++t) {
            const float want = expected[static_cast<size_t>(t)], have = read[static_cast<size_t>(t)];
            if (std::isnan(want) ? !std::isnan(have) : want != have) {
                ADD_FAILURE() << "tick " << t << ": " << have << ", not " << want;
                break;
            }
        }
        // From a tick inside the record on, the same values.
        ComRef<IEnumFloatEx> inside;
        ASSERT_EQ(S_OK,
                  file.OpenSampleReader(kReadChannel, 1, MakeHostPosition(0, 65537), 4, 0, inside.Out()));
        float four[4] = {};
        ASSERT_TRUE(SUCCEEDED(inside->Read(4, four, &got)));
        ASSERT_EQ(4, got);
        EXPECT_EQ((std::vector<float>{5, 9, 9, 9}), std::vector<float>(four, four + 4));
    }
}

TEST(ComputedChannel, ReadsOfRecordsOneAfterAnotherOrHeldTogetherEachGiveTheirOwnRecordsValues)
{
    // A read takes the block of the read before once nobody reads that any more: one record's
    // values never show in another's, nor change under a reader still reading them.
    HostTests::PrepareCalcHost();
    Host::Recording r;
    for (const wchar_t* title : {L"Vm", L"A"})
        r.channels.push_back({title, Host::SplitUnit(L"V")});
    const std::vector<std::vector<float>> sources{{0, 2, 0, 0, 6, 0, 0, 0}, {0, 0, 0, 5, 0, 0, 0, 0, 0, 0}};
    for (size_t n = 0; n < sources.size(); ++n) {
        Host::Record& record = r.AddRecord(0.001, static_cast<double>(n));
        record.samples[0] = sources[n];
        record.samples[1].assign(sources[n].size(), 0.0f);
    }
    auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(r)));
    const auto document = ComRef<Host::DataDocument>::Adopt(new Host::DataDocument(file));
    Compute(*document.Get(), 1, L"TPeak(ch1, 0.5)");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<float>> expected{{nan, 2, 2, 2, 6, 6, 6, 6},
                                                   {nan, nan, nan, 5, 5, 5, 5, 5, 5, 5}};
    const auto open = [&](LONG record) {
        ComRef<IEnumFloatEx> reader;
        EXPECT_EQ(S_OK,
                  file->OpenSampleReader(kReadChannel, 1, MakeHostPosition(record, 0), 100, 0, reader.Out()));
        return reader;
    };
    const auto expectValues = [&](IEnumFloatEx* reader, LONG record) {
        SCOPED_TRACE(testing::Message() << "record " << record);
        ASSERT_NE(nullptr, reader);
        float buffer[16] = {};
        LONG got = 0;
        ASSERT_TRUE(SUCCEEDED(reader->Read(16, buffer, &got)));
        const std::vector<float>& want = expected[static_cast<size_t>(record)];
        ASSERT_EQ(static_cast<LONG>(want.size()), got);
        for (size_t t = 0; t < want.size(); ++t)
            EXPECT_TRUE(std::isnan(want[t]) ? std::isnan(buffer[t]) : want[t] == buffer[t]) << "tick " << t;
    };
    for (LONG record : {0, 1, 0, 1})
        expectValues(open(record).Get(), record);
    const ComRef<IEnumFloatEx> first = open(0);
    const ComRef<IEnumFloatEx> second = open(1);
    const ComRef<IEnumFloatEx> third = open(0);
    expectValues(first.Get(), 0);
    expectValues(second.Get(), 1);
    expectValues(third.Get(), 0);
}

TEST(ComputedChannel, ValuesHoldFromEachEventToTheNextAsFarAsTheyAreRead)
{
    // Events as a calculation may give them: two at one tick (the later holds), one without a
    // value, and one given later at an earlier tick, which takes over from its tick on; read up
    // to tick 80 only (a stop cut the read short there).
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Host::ComputedValues values(100, 80, true);
    for (const auto& [tick, value] : std::vector<std::pair<int32_t, double>>{
             {10, 1.0}, {20, 2.0}, {20, 3.0}, {40, nan}, {50, 5.0}, {45, 4.5}, {70, 7.0}, {90, 9.0}})
        values.Add(tick, value);
    EXPECT_EQ(6u, values.Steps());
    EXPECT_FALSE(values.Whole());
    const struct
    {
        int32_t tick;
        double value;
    } at[] = {{0, nan},  {9, nan},  {10, 1},   {19, 1}, {20, 3}, {39, 3},   {40, nan}, {44, nan},
              {45, 4.5}, {50, 4.5}, {69, 4.5}, {70, 7}, {79, 7}, {80, nan}, {95, nan}};
    for (const auto& c : at) {
        const double v = values.ValueAt(c.tick);
        EXPECT_TRUE(std::isnan(c.value) ? std::isnan(v) : v == c.value) << "tick " << c.tick << ": " << v;
    }
    // A column of the trace: the lowest and highest value over its ticks, with the step that holds
    // at its first; none where every one is without a value or not read.
    const struct
    {
        int32_t from, to;
        bool any;
        double low, high;
    } spans[] = {{0, 10, false, 0, 0},  {0, 11, true, 1, 1},   {15, 25, true, 1, 3},   {38, 46, true, 3, 4.5},
                 {40, 45, false, 0, 0}, {75, 100, true, 7, 7}, {80, 100, false, 0, 0}, {0, 100, true, 1, 7}};
    for (const auto& c : spans) {
        SCOPED_TRACE(testing::Message() << "ticks " << c.from << " to " << c.to);
        double low = -1, high = -1;
        ASSERT_EQ(c.any, values.Extremes(c.from, c.to, low, high));
        if (c.any) {
            EXPECT_EQ(c.low, low);
            EXPECT_EQ(c.high, high);
        }
    }
    float ten[10] = {};
    values.Fill(75, 10, ten);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(i < 5 ? ten[i] == 7.0f : std::isnan(ten[i])) << "tick " << 75 + i;
}

// The host's display of its own read, which the person stops as soon as it shows the values read.
class StopAtTheValues : public Host::ProgressView
{
public:
    void Opened(const Host::ProgressLog&) override {}
    bool Stepped(const Host::ProgressLog&) override { return false; }
    void Closed(const Host::ProgressLog&) override {}
    bool Phased(const Host::ProgressLog&, std::wstring_view what, LONG) override
    {
        return what == L"values of the computed channel";
    }
};

TEST(ComputedChannel, AReadStoppedKeepsWhatItReadAndItsReaderReadsTheRestOnceTheStopIsOver)
{
    HostTests::PrepareCalcHost();
    // A pulse every 100 ticks, each higher than the last: many events, read a block at a time.
    constexpr int32_t kTicks = 200000;
    std::vector<float> vm(kTicks, 0.0f), expected(kTicks, std::numeric_limits<float>::quiet_NaN());
    for (int32_t t = 50; t < kTicks; t += 100) {
        vm[static_cast<size_t>(t)] = static_cast<float>(t / 100 + 1);
        std::fill(expected.begin() + t, expected.end(), static_cast<float>(t / 100 + 1));
    }
    const auto document = VmDocument(std::move(vm));
    Host::DataFile* file = &document->File();
    Compute(*document.Get(), 1, L"TPeak(ch1, 0.5)");

    Host::ProgressService& service = HostTests::TheHost().GetProgress();
    Host::ProgressView* const viewBefore = service.View();
    StopAtTheValues view;
    service.SetView(&view);
    ComRef<Host::Progress> own = service.OpenOwn(L"Reading the events");
    ComRef<IEnumFloatEx> reader;
    ASSERT_EQ(S_OK, file->OpenSampleReader(kReadChannel, 1, MakeHostPosition(0, 0), kTicks, 0, reader.Out()));
    std::vector<float> read(kTicks);
    LONG got = 0;
    EXPECT_EQ(S_OK, reader->Read(kTicks, read.data(), &got)) << "more is to come";
    ASSERT_GT(got, 0) << "what was read before the stop";
    ASSERT_LT(got, kTicks / 10) << "stopped at the first answer";
    LONG more = -1;
    EXPECT_EQ(S_OK, reader->Read(kTicks, read.data() + got, &more));
    EXPECT_EQ(0, more) << "nothing more while the read stays stopped";
    HRESULT hr = S_OK;
    const std::shared_ptr<const Host::ComputedValues> kept =
        file->FindChannelCalculation(1)->Values(0, false, hr);
    ASSERT_NE(nullptr, kept);
    EXPECT_TRUE(kept->Stopped());
    EXPECT_EQ(got, kept->ReadTo());

    // The display closed: the reader reads the rest, and every tick holds its pulse's value.
    own.Reset();
    service.SetView(viewBefore);
    EXPECT_EQ(S_FALSE, reader->Read(kTicks - got, read.data() + got, &more));
    EXPECT_EQ(kTicks - got, more);
    for (int32_t t = 0; t < kTicks; ++t)
        if (std::isnan(expected[static_cast<size_t>(t)])
                ? !std::isnan(read[static_cast<size_t>(t)])
                : read[static_cast<size_t>(t)] != expected[static_cast<size_t>(t)]) {
            ADD_FAILURE() << "tick " << t << ": " << read[static_cast<size_t>(t)];
            break;
        }
    EXPECT_TRUE(file->FindChannelCalculation(1)->Values(0, false, hr)->Whole());
}

} // namespace ComputedChannelLoopTests
