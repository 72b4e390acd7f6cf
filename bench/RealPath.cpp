#include "bench/RealPath.h"

#include "engine/CAPPeakDet.h"
#include "engine/CalcAMax.h"
#include "engine/CalcBase.h"
#include "engine/CalcBase2.h"
#include "engine/CalcEnumClassBase2.h"
#include "host/calc/EventChain.h"
#include "host/calc/Program.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace Bench {

namespace {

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
    if (program->IsFormula())
        throw std::runtime_error("the expression gives samples, not events");
    return program;
}

} // namespace

RealPath::RealPath(Host::Recording recording)
    : mFile(ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording))))
{
    // The engine's class objects, as the module registers them with the framework.
    CalcEnums::CalcEnumClassBase2* classes[] = {
        &NX::Enum::CAPPeakDet::GetClassObject(), &NX::Enum::CalcBase::GetClassObject(),
        &NX::Enum::CalcAMax::GetClassObject(), &NX::Enum::CalcBase2::GetClassObject()};
    for (CalcEnums::CalcEnumClassBase2* c : classes)
        mFunctions.Add(static_cast<ICalcEnumClass2*>(c));
    mFunctionSource = "the engine's class objects, linked in";
}

RealPath::~RealPath() = default;

RealPath::Outcome RealPath::ReadAll(const std::wstring& expression)
{
    const auto program = CompileEvents(expression, mFunctions);
    Host::Calc::EventChain chain(program, mFunctions, mFile.Get());
    const long size = chain.EventSize();
    if (size < 16)
        throw std::runtime_error("records too small for events");
    std::vector<unsigned char> buffer(static_cast<size_t>(size) * 256);
    chain.Initialise(0, 0);
    Outcome outcome;
    for (;;) {
        ULONG count = 0;
        long next = 0;
        const HRESULT hr = chain.Events()->Next(static_cast<ULONG>(buffer.size()), kRecordEndOffset, buffer.data(),
                                                &count, &next);
        if (FAILED(hr))
            throw std::runtime_error("Next failed");
        count = std::min<ULONG>(count, static_cast<ULONG>(buffer.size() / static_cast<size_t>(size)));
        outcome.events += count;
        if (count > 0)
            std::memcpy(&outcome.lastTick, buffer.data() + static_cast<size_t>(size) * (count - 1), 4);
        if (hr != S_OK || next == kRecordEndOffset)
            break;
        if (count == 0)
            throw std::runtime_error("Next delivered nothing before the end");
    }
    chain.ReleaseSources();
    return outcome;
}

double RealPath::SecondsPerFind(const std::wstring& expression, int32_t direction, const std::vector<int32_t>& from)
{
    const auto program = CompileEvents(expression, mFunctions);
    Host::Calc::EventChain chain(program, mFunctions, mFile.Get());
    std::vector<unsigned char> buffer(static_cast<size_t>(chain.EventSize()));
    chain.Initialise(0, 0);
    const auto start = std::chrono::steady_clock::now();
    for (int32_t tick : from) {
        const HRESULT hr = chain.Events()->Find(direction, tick, 0, kRecordEndOffset);
        if (hr == S_OK) {
            ULONG count = 0;
            long next = 0;
            chain.Events()->Next(static_cast<ULONG>(buffer.size()), kRecordEndOffset, buffer.data(), &count, &next);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    chain.ReleaseSources();
    return from.empty() ? 0.0 : seconds / static_cast<double>(from.size());
}

} // namespace Bench
