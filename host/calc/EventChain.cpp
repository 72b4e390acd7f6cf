/*
 * Runs a compiled function call, with the calls nested in it, as a tree of COM enumerators shaped
 * like the expression. The constructor builds the tree once; Initialise starts it for a record
 * from the innermost calls outwards, and ReleaseSources lets go from the outermost inwards.
 * SampleSourceFactory supplies the sample sources, either a channel's own reader or a formula over
 * the program's inputs, and RecordSamples wraps them so that a function can also open other
 * records. Nodes and sources point into the program, which the chain and each factory copy keep
 * alive by shared ownership.
 */
#include "host/calc/EventChain.h"

#include "base/String.h"
#include "host/calc/FormulaSamples.h"
#include "host/calc/IHostSampleRecords.h"
#include "host/com/ComObject.h"
#include "host/data/DataFile.h"

#include <cstdio>

namespace Host::Calc {

namespace {

std::wstring HResultText(HRESULT hr)
{
    wchar_t text[16];
    std::swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// Gives null both for a null object and for one without the interface. The factory accepts that
// and then reports no records and opens no channels.
ComRef<IHostRecordData> RecordDataOf(IUnknown* object)
{
    ComRef<IHostRecordData> data;
    if (object)
        object->QueryInterface(IID_IHostRecordData, data.OutVoid());
    return data;
}

// A sample source as a function is given it: its reader, and the same samples in the file's other
// records.
class RecordSamples : public ComObject<IEnumFloatEx, IHostSampleRecords>
{
public:
    RecordSamples(ComRef<IEnumFloatEx> reader, const SampleSourceFactory& factory, const SampleExpr& expr)
        : mReader(std::move(reader)), mFactory(factory), mExpr(expr)
    {
    }

    HRESULT STDMETHODCALLTYPE GetPosition(LONG* tick) override { return mReader->GetPosition(tick); }
    HRESULT STDMETHODCALLTYPE Skip(LONG count) override { return mReader->Skip(count); }
    HRESULT STDMETHODCALLTYPE Reset() override { return mReader->Reset(); }
    // The copy is the inner reader's own clone, not another RecordSamples.
    HRESULT STDMETHODCALLTYPE Clone(IEnumFloatEx** copy) override { return mReader->Clone(copy); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(HostSampleTiming* info) override
    {
        return mReader->GetTypeInfo(info);
    }
    HRESULT STDMETHODCALLTYPE Read(LONG count, float* buffer, LONG* read) override
    {
        return mReader->Read(count, buffer, read);
    }

    HRESULT STDMETHODCALLTYPE GetRecordCount(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        *count = mFactory.RecordCount();
        return S_OK;
    }
    // Opens the same expression in another record, from tick 0 and without a limit; the caller
    // owns the reader. With two records, 0 and 1 can be opened and 2 gives S_FALSE.
    HRESULT STDMETHODCALLTYPE OpenRecord(LONG record, IEnumFloatEx** reader) override
    {
        if (!reader)
            return E_POINTER;
        *reader = nullptr;
        if (record < 0 || record >= mFactory.RecordCount())
            return S_FALSE;
        try {
            ComRef<IEnumFloatEx> made = mFactory.Open(mExpr, record, 0, FormulaSamples::kUnbounded);
            if (!made)
                return S_FALSE;
            *reader = made.Detach();
            return S_OK;
        } catch (...) {
            // No C++ exception may leave a COM method, so a failure in Open is turned into a
            // result code.
            return E_FAIL;
        }
    }

private:
    ComRef<IEnumFloatEx> mReader;
    // A copy, not a reference: it shares the program and the data, so this object stays usable if
    // a function holds it longer than the chain lives.
    SampleSourceFactory mFactory;
    const SampleExpr& mExpr; // of the program the factory holds
};

} // namespace

// mFile takes no reference of its own; mData keeps the object alive. It is null for data of
// another class, and Reopen then makes new readers each time.
SampleSourceFactory::SampleSourceFactory(std::shared_ptr<const Program> program, IHostRecordData* data)
    : mProgram(std::move(program)), mData(data), mFile(dynamic_cast<DataFile*>(data))
{
}

double SampleSourceFactory::SecondsPerTick(int32_t record) const
{
    double seconds = 0.0;
    if (!mData || FAILED(mData->GetSecondsPerTick(0, record, &seconds)))
        return 0.0;
    return seconds;
}

int32_t SampleSourceFactory::RecordCount() const
{
    LONG count = 0;
    if (!mData || FAILED(mData->GetRecordCount(0, &count)))
        return 0;
    return std::max<LONG>(count, 0);
}

// Only S_OK counts as an answer, so other success codes also give -1.
int32_t SampleSourceFactory::RecordLength(int32_t record) const
{
    LONG ticks = -1;
    if (!mData || mData->GetRecordLength(0, record, &ticks) != S_OK)
        return -1;
    return ticks;
}

// The result code is dropped: callers test the reader, which stays null when there is no data or
// nothing was opened.
ComRef<IEnumFloatEx> SampleSourceFactory::OpenChannel(int channel, int32_t record, int32_t start) const
{
    ComRef<IEnumFloatEx> reader;
    if (mData)
        mData->OpenSampleReader(0, channel, MakeHostPosition(record, start), INT32_MAX, 0, reader.Out());
    return reader;
}

// Only an unlimited plain channel of the host's own file can start again on the kept reader. A
// formula, a limited read or a refused reseat goes through Open.
ComRef<IEnumFloatEx> SampleSourceFactory::Reopen(ComRef<IEnumFloatEx> kept, const SampleExpr& expr,
                                                 int32_t record, int32_t start, int64_t limit) const
{
    if (kept && mFile && expr.op == SampleExpr::Op::Input && limit == FormulaSamples::kUnbounded) {
        const ChannelInput& in = mProgram->inputs.at(static_cast<size_t>(expr.input));
        if (mFile->ReseatSampleReader(kept.Get(), 0, in.channel, MakeHostPosition(record, start),
                                      INT32_MAX) == S_OK)
            return kept;
    }
    kept.Reset(); // let go before the new one is made: its memory may be the new one's
    return Open(expr, record, start, limit);
}

// Gives a reader even where a channel cannot be opened: the formula made then has its limit at
// start and so holds no samples. A bare channel that fails to open falls through to the same
// result.
ComRef<IEnumFloatEx> SampleSourceFactory::Open(const SampleExpr& expr, int32_t record, int32_t start,
                                               int64_t limit) const
{
    if (expr.op == SampleExpr::Op::Input && limit == FormulaSamples::kUnbounded) {
        const ChannelInput& in = mProgram->inputs.at(static_cast<size_t>(expr.input));
        if (ComRef<IEnumFloatEx> reader = OpenChannel(in.channel, record, start))
            return reader;
    }
    std::vector<ComRef<IEnumFloatEx>> inputs;
    // Every input of the program is opened, in order, because an expression names its channel by
    // its index in this list. One channel that cannot be opened therefore empties the formula,
    // even if expr does not use it.
    for (const ChannelInput& in : mProgram->inputs) {
        ComRef<IEnumFloatEx> reader = OpenChannel(in.channel, record, start);
        if (!reader) {
            // Nothing to read there: a formula that ends where it starts.
            inputs.clear();
            limit = start;
            break;
        }
        inputs.push_back(std::move(reader));
    }
    return ComRef<IEnumFloatEx>::Adopt(
        new FormulaSamples(mProgram, &expr, std::move(inputs), SecondsPerTick(record), start, limit));
}

// mSamples is initialised from mProgram, not from the parameter, which has been moved from by
// then. This relies on mProgram being declared first.
EventChain::EventChain(std::shared_ptr<const Program> program, const FunctionTable& table,
                       IHostDataFile* dataFile)
    : mProgram(std::move(program)), mTable(table), mDataFile(dataFile),
      mSamples(mProgram, RecordDataOf(dataFile).Get())
{
    if (!mProgram->events)
        throw ExpressionError(L"the expression is a formula, not a call of a function");
    mRoot = Build(*mProgram->events);
    // Only the outermost enumerator is asked for its event stream; inner ones are handed on as
    // sources to the call around them.
    mRoot->enumerator->QueryInterface(IID_IEnumEventEx, mEvents.OutVoid());
    if (!mEvents)
        throw ExpressionError(mProgram->events->function->name + L" gives no event stream");
}

EventChain::~EventChain()
{
    if (mRoot)
        ReleaseNode(*mRoot);
}

// Makes the enumerator of a call, gives it its arguments, then does the same for nested calls. A
// throw at any depth frees the nodes made so far through their unique_ptrs.
std::unique_ptr<EventChain::Node> EventChain::Build(const EventCall& call)
{
    auto node = std::make_unique<Node>();
    node->call = &call;
    const FunctionInfo& f = *call.function;
    ICalcEnumClass2* classObject = mTable.GetClassObject(f);
    HRESULT hr = classObject ? classObject->CreateEnum(mDataFile.Get(), node->enumerator.Out()) : E_FAIL;
    // Success without an enumerator is refused too, as the next step calls through the pointer.
    if (FAILED(hr) || !node->enumerator)
        throw ExpressionError(f.name + L" could not be created (" + HResultText(hr) + L")", call.position);
    KVT::String text(call.argumentText);
    long flags = 0;
    hr = node->enumerator->SetArgumentText(text.GetInterface(), &flags);
    if (FAILED(hr))
        throw ExpressionError(f.name + L" refused its arguments (" + HResultText(hr) + L")", call.position);
    // A sample source gets a null entry, so that inner[i] always belongs to sources[i].
    for (const CallSource& source : call.sources)
        node->inner.push_back(source.events ? Build(*source.events) : nullptr);
    return node;
}

// Starts the nested calls before the node itself: for f(g(ch1)), g receives the samples, is
// initialised and set to start, and only then is f given g's enumerator. All levels share the
// record, start tick and seconds per tick.
void EventChain::InitialiseNode(Node& node, int32_t record, int32_t start, double secondsPerTick, bool open)
{
    // The node's own list, whose room is kept from record to record.
    std::vector<IUnknown*>& raw = node.raw;
    raw.clear();
    // Resizing leaves the readers of the previous record in place, which is what lets Reopen use
    // them again.
    node.readers.resize(node.call->sources.size());
    node.given.resize(node.call->sources.size());
    for (size_t i = 0; i < node.call->sources.size(); ++i) {
        // A source is passed as the interface it is read through (any of an object's interfaces
        // is its IUnknown to the one that queries it).
        if (Node* inner = node.inner[i].get()) {
            InitialiseNode(*inner, record, start, secondsPerTick, open);
            raw.push_back(inner->enumerator.Get());
        } else {
            ComRef<IEnumFloatEx>& samples = node.readers[i];
            // The last record's face lets go of its reader first, which may then start again.
            node.given[i].Reset();
            samples = mSamples.Reopen(std::move(samples), *node.call->sources[i].samples, record, start,
                                      FormulaSamples::kUnbounded);
            if (samples)
                node.given[i] = ComRef<IUnknown>::Adopt(static_cast<IEnumFloatEx*>(
                    new RecordSamples(samples, mSamples, *node.call->sources[i].samples)));
            // The list borrows its pointers; the references are held by given and by the inner
            // nodes.
            raw.push_back(node.given[i].Get());
        }
    }
    const long flags = open ? kInitialiseOpenEnded : 0;
    HRESULT hr =
        node.enumerator->Initialise(record, static_cast<long>(raw.size()), raw.empty() ? nullptr : raw.data(),
                                    nullptr, secondsPerTick, flags);
    // Positioned only after a successful start, so hr keeps the code of the first step that
    // failed.
    if (SUCCEEDED(hr))
        hr = node.enumerator->SetStartPosition(start);
    // The stage holds what it reads; the list keeps only its room.
    raw.clear();
    // Records are counted from 0 in the code but from 1 in this message.
    if (FAILED(hr))
        throw ExpressionError(node.call->function->name + L" could not start on record " +
                                  std::to_wstring(record + 1) + L" (" + HResultText(hr) + L")",
                              node.call->position);
}

void EventChain::Initialise(int32_t record, int32_t start, bool open)
{
    InitialiseNode(*mRoot, record, start, mSamples.SecondsPerTick(record), open);
}

// Tells the outer enumerator to let go before the inner ones it reads from. readers and given are
// left alone, for the next Initialise to reuse or replace.
void EventChain::ReleaseNode(Node& node)
{
    if (node.enumerator)
        node.enumerator->ReleaseSources();
    node.raw.clear(); // left over only when a start failed
    for (auto& inner : node.inner)
        if (inner)
            ReleaseNode(*inner);
}

void EventChain::ReleaseSources()
{
    ReleaseNode(*mRoot);
}

// The pointer is borrowed and holds good only while the chain exists; so does Enumerator's.
IEnumEventEx* EventChain::Events() const
{
    return mEvents.Get();
}

ICalcEnum* EventChain::Enumerator() const
{
    return mRoot->enumerator.Get();
}

// 0 stands for a failed query or a record too short for the 4-byte tick at its start.
long EventChain::EventSize() const
{
    long size = 0;
    if (FAILED(mEvents->GetEventSize(&size)) || size < 4)
        return 0;
    return size;
}

} // namespace Host::Calc
