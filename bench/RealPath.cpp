/*
 * Drives event expressions through the calls a host makes, either to collect their events or to
 * time searches among them. A HostWithModule is built first and fills a function table; a RealPath
 * then pairs that table with one recording. Each public reading or timing method compiles its
 * expression afresh, builds its own chain over the recording, uses it and releases the chain's
 * sources. Reading goes through one shared loop that initialises the chain and pulls events in
 * batches, while the timing methods issue Find and Next themselves. Problems that stop a run
 * surface as std::runtime_error.
 */
#include "bench/RealPath.h"

#include "bench/Stopwatch.h"

#include "engine/CAPPWF.h"
#include "engine/CalcEnumClassBase2.h"
#include "engine/CalcEnumDescriptor.h"
#include "engine/CalcEnumNumericParamsClass.h"
#include "engine/ERPeakDet.h"
#include "engine/ERStimDet.h"
#include "engine/PSCalcBase.h"
#include "engine/PSPeakDet.h"
#include "base/String.h"
#include "host/calc/CalcService.h"
#include "host/calc/EventChain.h"
#include "host/calc/Program.h"
#include "host/vy/CycleExtension.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace Bench {

namespace {

// Tells the compiler there is one channel, without consulting the recording that the chain later
// runs over.
struct Context : Host::Calc::TableContext
{
    using TableContext::TableContext;
    int ChannelCount() override { return 1; }
};

std::shared_ptr<const Host::Calc::Program> CompileEvents(const std::wstring& expression,
                                                         const Host::Calc::FunctionTable& functions)
{
    Context context(functions);
    auto program = std::make_shared<Host::Calc::Program>(Host::Calc::Compile(expression, context));
    // A formula has no events to step through, so it is turned away before a chain is built from
    // it.
    if (program->IsFormula())
        throw std::runtime_error("the expression gives samples, not events");
    return program;
}

} // namespace

HostWithModule::HostWithModule()
{
    // No person answers a box while a benchmark runs.
    mHost.AnswerMessageBoxes();
    Host::Calc::InstallCalcService(mHost.GetFramework());
    // The sibling cycle-measuring extension, as the main job has it: the General analysis
    // detects with its "VYDetect".
    Host::VY::InstallCycleExtension(mHost.GetFramework());
    if (FAILED(mHost.Register()))
        throw std::runtime_error("the stand-in host could not register its objects");
    // The module receives the framework pointer here, so the services installed above must already
    // be in place. The class objects are collected only after this call, once the module has had
    // its chance to register them.
    mModule.Load(Host::ModulePathBesideHost(), static_cast<IUnknown*>(&mHost.GetFramework()));
    for (const auto& classObject : mHost.GetFramework().Objects().ClassObjects())
        mFunctions.Add(classObject.Get());
    if (mFunctions.Count() == 0)
        throw std::runtime_error("norvex.dll registered no functions");
    // Functions that the module does not register yet are taken from the engine linked into
    // the benchmark (the same code), so that their chains can be measured the host's way.
    using CalcEnums::CalcEnumFunction;
    using CalcEnums::GetCalcEnumDescriptor;
    // Static objects are made when the first HostWithModule is constructed, shared by later ones
    // and kept until the program exits, so pointers to them stay valid for any table that holds
    // them.
    static CalcEnums::CalcEnumNumericParamsClass<NX::Enum::ERStimDet::Enumerator> stim(
        GetCalcEnumDescriptor(CalcEnumFunction::ERStimDet));
    static CalcEnums::CalcEnumNumericParamsClass<NX::Enum::ERPeakDet::Enumerator> er(
        GetCalcEnumDescriptor(CalcEnumFunction::ERPeakDet));
    static CalcEnums::CalcEnumNumericParamsClass<NX::Enum::PSPeakDet::Enumerator> ps(
        GetCalcEnumDescriptor(CalcEnumFunction::PSPeakDet));
    static CalcEnums::CalcEnumNumericParamsClass<NX::Enum::PSCalc::Enumerator> psCalc(
        GetCalcEnumDescriptor(CalcEnumFunction::PSCalcBase));
    static CalcEnums::CalcEnumNumericParamsClass<NX::Enum::CalcCAPPeakWidthFilter::Enumerator> widthFilter(
        GetCalcEnumDescriptor(CalcEnumFunction::CAPPWF));
    CalcEnums::CalcEnumClassBase2* linked[] = {&stim, &er, &ps, &psCalc, &widthFilter};
    for (CalcEnums::CalcEnumClassBase2* c : linked) {
        KVT::String name;
        {
            // The inner block ends the wrapper's life before name is read below.
            KVT::StringOutParam out(name);
            c->GetFunctionName(out);
        }
        // Find comes first, so a function that the module registered itself takes precedence and
        // Add is not attempted for the linked one. Only names whose Add succeeded are listed in
        // mLinkedIn.
        if (!mFunctions.Find(name.ToWString()) && mFunctions.Add(static_cast<ICalcEnumClass2*>(c)))
            mLinkedIn.push_back(name.ToWString());
    }
}

// The table is held by reference, not copied, so the HostWithModule must outlive this object. The
// recording is moved into a DataFile that the ComRef takes over.
RealPath::RealPath(const HostWithModule& host, Host::Recording recording)
    : mFunctions(host.Functions()),
      mFile(ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording))))
{
}

RealPath::~RealPath() = default;

namespace {

// Starts the chain on record 0 and reads every event; keeps them in kept when given.
RealPath::Outcome ReadChain(Host::Calc::EventChain& chain, std::vector<unsigned char>* kept = nullptr)
{
    const long size = chain.EventSize();
    // The loop below divides by this size and copies four bytes from the start of a record, so
    // zero, negative or tiny sizes must not get past here.
    if (size < 16)
        throw std::runtime_error("records too small for events");
    // Room for 256 events per call. Next is given the capacity in bytes: 16-byte records make it
    // 4096.
    std::vector<unsigned char> buffer(static_cast<size_t>(size) * 256);
    chain.Initialise(0, 0);
    RealPath::Outcome outcome;
    for (;;) {
        ULONG count = 0;
        long next = 0;
        const HRESULT hr = chain.Events()->Next(static_cast<ULONG>(buffer.size()), kRecordEndOffset,
                                                buffer.data(), &count, &next);
        if (FAILED(hr))
            throw std::runtime_error("Next failed");
        // Limits the reported count to what the buffer holds, so the copies below stay inside it.
        // With 16-byte records, a report of 300 becomes 4096 / 16 = 256.
        count = std::min<ULONG>(count, static_cast<ULONG>(buffer.size() / static_cast<size_t>(size)));
        outcome.events += count;
        if (kept)
            kept->insert(kept->end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(size) * count);
        // The tick is taken from the first four bytes of the batch's last record: with 3 events of
        // 16 bytes, from offset 32. An empty batch leaves the earlier value, which is -1 if no
        // event has come at all.
        if (count > 0)
            std::memcpy(&outcome.lastTick, buffer.data() + static_cast<size_t>(size) * (count - 1), 4);
        // Tested after the batch is counted, so events delivered together with the end signal are
        // included. A success code other than S_OK also ends the read.
        if (hr != S_OK || next == kRecordEndOffset)
            break;
        // Without this, a source that keeps answering S_OK with no events and no end would loop
        // forever.
        if (count == 0)
            throw std::runtime_error("Next delivered nothing before the end");
    }
    return outcome;
}

} // namespace

RealPath::Outcome RealPath::ReadAll(const std::wstring& expression)
{
    const auto program = CompileEvents(expression, mFunctions);
    Host::Calc::EventChain chain(program, mFunctions, mFile.Get());
    const Outcome outcome = ReadChain(chain);
    chain.ReleaseSources();
    return outcome;
}

RealPath::Records RealPath::ReadRecords(const std::wstring& expression)
{
    const auto program = CompileEvents(expression, mFunctions);
    Host::Calc::EventChain chain(program, mFunctions, mFile.Get());
    Records records;
    records.size = chain.EventSize();
    // The same limited count drives both the total and the copying, so bytes holds exactly size *
    // count bytes: 3 events of 16 bytes give 48.
    records.count = ReadChain(chain, &records.bytes).events;
    chain.ReleaseSources();
    return records;
}

std::vector<double> RealPath::SecondsPerFind(const std::wstring& expression, int32_t direction,
                                             const std::vector<int32_t>& from, int passes)
{
    const auto program = CompileEvents(expression, mFunctions);
    Host::Calc::EventChain chain(program, mFunctions, mFile.Get());
    // Room for a single event, which limits each timed Next to one record.
    std::vector<unsigned char> buffer(static_cast<size_t>(chain.EventSize()));
    // Compiling, building the chain and initialising it all happen before the clock starts, so the
    // times cover only the searches and reads.
    chain.Initialise(0, 0);
    std::vector<double> perFind;
    for (int pass = 0; pass < passes; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        for (int32_t tick : from) {
            const HRESULT hr = chain.Events()->Find(direction, tick, 0, kRecordEndOffset);
            // Only a Find that answers S_OK is followed by a read. Other outcomes still count in
            // the average, so ticks with no event to find lower the cost per call.
            if (hr == S_OK) {
                ULONG count = 0;
                long next = 0;
                chain.Events()->Next(static_cast<ULONG>(buffer.size()), kRecordEndOffset, buffer.data(),
                                     &count, &next);
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Total time divided by the number of ticks: 0.002 s over 1000 ticks gives 0.000002 s. An
        // empty list gives 0.0 instead of dividing by zero.
        perFind.push_back(from.empty() ? 0.0 : seconds / static_cast<double>(from.size()));
    }
    chain.ReleaseSources();
    return perFind;
}

std::vector<double> RealPath::SecondsPerFindAfterRead(const std::wstring& expression,
                                                      const std::vector<std::vector<int32_t>>& sets,
                                                      int passes)
{
    const auto program = CompileEvents(expression, mFunctions);
    Host::Calc::EventChain chain(program, mFunctions, mFile.Get());
    // Also initialises the chain. It is not initialised again afterwards, so the searches meet
    // whatever state the full read left behind.
    ReadChain(chain);
    std::vector<unsigned char> buffer(static_cast<size_t>(chain.EventSize()));
    std::vector<std::vector<double>> times(sets.size());
    for (int pass = 0; pass < passes; ++pass) {
        // The sets take turns within each pass instead of running all their passes in a row, so a
        // slow spell of the machine is spread over them and not charged to one set.
        for (size_t i = 0; i < sets.size(); ++i) {
            Stopwatch watch;
            for (int32_t tick : sets[i]) {
                if (chain.Events()->Find(0, tick, 0, kRecordEndOffset) == S_OK) {
                    ULONG count = 0;
                    long next = 0;
                    chain.Events()->Next(static_cast<ULONG>(buffer.size()), kRecordEndOffset, buffer.data(),
                                         &count, &next);
                }
            }
            times[i].push_back(sets[i].empty() ? 0.0 : watch.Seconds() / static_cast<double>(sets[i].size()));
        }
    }
    chain.ReleaseSources();
    std::vector<double> medians;
    // Results keep the order of sets. The median keeps one disturbed pass from skewing a figure:
    // passes of 1, 2 and 9 microseconds give 2, where the mean would be 4.
    for (const auto& t : times)
        medians.push_back(Median(t));
    return medians;
}

} // namespace Bench
