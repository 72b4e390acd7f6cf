/*
 * Presents one compiled formula as either a sample reader or an event reader, depending on what
 * its text yields. SetArgumentText compiles the text and, for events, builds a chain; Initialise
 * then supplies the record and sources, and Start opens the readers at a tick, which
 * SetStartPosition may change. After that Read serves sample formulas through mSamples, and Next
 * and Find serve event formulas through mChain. The start tick, last search and number of events
 * read are tracked so that Copy can bring a second reader to the same place.
 */
#include "host/calc/FormulaSource.h"

#include "base/String.h"
#include "host/com/ComGuard.h"
#include "host/calc/FormulaSamples.h"
#include "host/calc/ObjectStore.h"

#include <algorithm>
#include <new>

namespace Host::Calc {

namespace {

// The expression's names: the module's functions, the data file's channels and the host
// objects of its document (by key text and as calculated channels).
class SourceContext : public TableContext
{
public:
    // Works without a file as well: the channel count then stays at -1.
    SourceContext(const FunctionTable& table, IHostDataFile* file) : TableContext(table)
    {
        ComRef<IHostRecordData> data;
        if (file && SUCCEEDED(file->QueryInterface(IID_IHostRecordData, data.OutVoid())) && data) {
            LONG count = 0;
            if (SUCCEEDED(data->GetChannelCount(&count)))
                mChannels = count;
        }
        mStore = FindObjectStore(file, mKeepStore);
    }
    int ChannelCount() override { return mChannels; }
    bool FindObjectText(const std::wstring& key, std::wstring& text) override
    {
        // Without an object store every such name counts as not found.
        return mStore && mStore->ObjectText(key, text);
    }
    bool FindCalculatedChannel(int index, std::wstring& text) override
    {
        return mStore && mStore->ChannelText(index, text);
    }

private:
    int mChannels = -1;
    ComRef<IHostDocumentInfo> mKeepStore;
    const ObjectStore* mStore = nullptr;
};

} // namespace

// Only stores its arguments. Until SetArgumentText succeeds there is no program, and Initialise
// and Copy return E_UNEXPECTED.
FormulaSource::FormulaSource(IHostDataFile* dataFile, std::shared_ptr<const FunctionTable> functions,
                             unsigned long classId)
    : mDataFile(dataFile), mFunctions(std::move(functions)), mClassId(classId)
{
}

FormulaSource::~FormulaSource()
{
    if (mChain)
        mChain->ReleaseSources();
}

HRESULT FormulaSource::GetClassId(long* classId)
{
    if (!classId)
        return E_POINTER;
    *classId = static_cast<long>(mClassId);
    return S_OK;
}

HRESULT FormulaSource::GetClassObject(IHUXClassObject** classObject)
{
    if (!classObject)
        return E_POINTER;
    *classObject = nullptr;
    if (!mClassObject)
        return E_NOTIMPL;
    mClassObject.CopyTo(classObject);
    return S_OK;
}

// Replaces the formula and drops everything opened for the old one, so Initialise is needed again.
// After a faulty text the object keeps that text and its error message but has no program.
HRESULT FormulaSource::SetArgumentText(IAutoKVTString* text, long* flags)
{
    // Written before compiling, so the caller gets the flags for a faulty text too.
    if (flags)
        *flags = kEnumArgumentFlags;
    return Guard([&] {
        ReleaseSources();
        mChain.reset();
        mProgram.reset();
        mText = KVT::String(text).ToWString();
        try {
            SourceContext context(*mFunctions, mDataFile.Get());
            auto program = std::make_shared<Program>(Compile(mText, context));
            ++sCompiledTexts;
            if (program->events)
                mChain = std::make_unique<EventChain>(program, *mFunctions, mDataFile.Get());
            // Assigned last: if compiling or building the chain throws, mProgram stays null and
            // the source cannot be initialised.
            mProgram = std::move(program);
            mError.clear();
            return S_OK;
        } catch (const ExpressionError& e) {
            mError = e.Text();
            return E_INVALIDARG;
        }
    });
}

// Compiles the text on the side, without touching this object's own formula. Each channel is
// listed once, in order of first appearance: inputs on channels 1, 0, 1 give {1, 0}. A text that
// does not compile gives an empty list.
std::vector<int> FormulaSource::ChannelsRead(const std::wstring& text) const
{
    std::vector<int> channels;
    try {
        SourceContext context(*mFunctions, mDataFile.Get());
        for (const ChannelInput& input : Compile(text, context).inputs)
            if (std::find(channels.begin(), channels.end(), input.channel) == channels.end())
                channels.push_back(input.channel);
    } catch (const ExpressionError&) {
        channels.clear();
    }
    return channels;
}

HRESULT FormulaSource::GetArgumentText(IAutoKVTString** text)
{
    if (!text)
        return E_POINTER;
    return Guard([&] {
        *text = KVT::String(mText).GetInterfaceAddRef();
        return S_OK;
    });
}

// Makes an independent reader at the same place. A sample formula is simply reopened at its
// current tick, while an event formula is started where this one started and then led through the
// same search and the same number of events.
HRESULT FormulaSource::Copy(ComRef<FormulaSource>& copy) const
{
    if (!mProgram)
        return E_UNEXPECTED;
    // Caller-given sample sources cannot be read again from an earlier place.
    if (mInitialised && !mChain && !mGivenSources.empty())
        return E_NOTIMPL;
    return Guard([&] {
        try {
            auto c = ComRef<FormulaSource>::Adopt(new FormulaSource(mDataFile.Get(), mFunctions, mClassId));
            c->mClassObject = mClassObject;
            c->mText = mText;
            c->mProgram = mProgram;
            // The compiled program is shared, but a chain carries reading state, so the copy needs
            // its own.
            if (mProgram->events)
                c->mChain = std::make_unique<EventChain>(mProgram, *mFunctions, mDataFile.Get());
            if (mInitialised) {
                c->mRecord = mRecord;
                c->mSecondsPerTick = mSecondsPerTick;
                c->mOpen = mOpen;
                c->mInitialised = true;
                if (!mChain) {
                    LONG at = 0;
                    if (mSamples)
                        mSamples->GetPosition(&at);
                    c->Start(at);
                } else {
                    c->Start(mStartTick);
                    // The search comes before the reading because mEventsRead counts from the last
                    // Find.
                    if (mFound)
                        c->Find(mFind[0], mFind[1], mFind[2], mFind[3]);
                    long size = 0;
                    c->GetEventSize(&size);
                    if (mEventsRead > 0 && size <= 0)
                        return E_FAIL;
                    std::vector<char> scratch(static_cast<size_t>(size) * 64);
                    // Reads and discards in steps of at most 64 events, the size of scratch. With
                    // full reads, 150 events take steps of 64, 64 and 22. Going through the copy's
                    // own Next also brings its mEventsRead up to this one's, so the copy can be
                    // copied in turn.
                    for (unsigned long long left = mEventsRead; left > 0;) {
                        const unsigned long long step = std::min<unsigned long long>(left, 64);
                        ULONG count = 0;
                        long next = 0;
                        const HRESULT hr =
                            c->Next(static_cast<ULONG>(step * static_cast<unsigned long long>(size)),
                                    kRecordEndOffset, scratch.data(), &count, &next);
                        // Running dry before the count is reached would leave the copy at another
                        // event, so the whole copy fails instead.
                        if (FAILED(hr) || count == 0)
                            return E_FAIL;
                        left -= count;
                    }
                }
            }
            copy = std::move(c);
            return S_OK;
        } catch (const ExpressionError&) {
            return E_FAIL;
        }
    });
}

HRESULT FormulaSource::Clone(IUnknown* outer, IUnknown** copy)
{
    if (!copy)
        return E_POINTER;
    *copy = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    ComRef<FormulaSource> c;
    const HRESULT hr = Copy(c);
    // The caller takes over the reference. The cast names one interface because the class has
    // several, each with its own IUnknown.
    if (SUCCEEDED(hr))
        *copy = static_cast<ICalcEnum*>(c.Detach());
    return hr;
}

HRESULT FormulaSource::Initialise(long record, long sourceCount, IUnknown** sources, void*,
                                  double tickInterval, long flags)
{
    if (!mProgram)
        return E_UNEXPECTED;
    // A null array is accepted only with a count of zero; single entries may be null and are dealt
    // with in Start.
    if (sourceCount < 0 || sourceCount > 1024 || (sourceCount > 0 && !sources))
        return E_INVALIDARG;
    return Guard([&] {
        // Must come before the new sources are stored, since it empties mGivenSources and closes
        // the readers of an earlier Initialise.
        ReleaseSources();
        for (long i = 0; i < sourceCount; ++i)
            mGivenSources.emplace_back(sources[i]);
        mRecord = record;
        mSecondsPerTick = tickInterval;
        mOpen = (flags & kInitialiseOpenEnded) != 0;
        mInitialised = true;
        Start(0);
        return S_OK;
    });
}

// Opens the readers at tick and forgets earlier searches and reads. An event formula starts its
// chain; a sample formula reads the data file's channels if it has a file and inputs, and
// otherwise the sources the caller gave.
void FormulaSource::Start(long tick)
{
    mStartTick = tick;
    mFound = false;
    mEventsRead = 0;
    mChainFresh = false;
    if (mChain) {
        // A chain that still holds sources from an earlier start lets go of them before it is
        // started again.
        if (mChainHeld)
            mChain->ReleaseSources();
        mChainHeld = true; // also when a stage fails to start: the others hold theirs
        mChain->Initialise(mRecord, tick, mOpen);
        mChainFresh = true;
        return;
    }
    ComRef<IHostRecordData> data;
    if (mDataFile)
        mDataFile->QueryInterface(IID_IHostRecordData, data.OutVoid());
    if (data && mProgram->inputs.size() > 0) {
        SampleSourceFactory factory(mProgram, data.Get());
        mSamples = factory.Open(*mProgram->samples, mRecord, tick, FormulaSamples::kUnbounded);
        return;
    }
    // Without a data file the caller's sources are the inputs, in the order they are named.
    std::vector<ComRef<IEnumFloatEx>> inputs;
    int64_t limit = FormulaSamples::kUnbounded;
    for (size_t i = 0; i < mProgram->inputs.size(); ++i) {
        ComRef<IEnumFloatEx> input;
        if (i < mGivenSources.size() && mGivenSources[i])
            mGivenSources[i]->QueryInterface(IID_IEnumFloatEx, input.OutVoid());
        if (!input) {
            // One missing input makes the formula empty instead of failing the start: with the
            // limit at the start tick, the first Read returns no values and S_FALSE.
            inputs.clear();
            limit = tick;
            break;
        }
        LONG at = 0;
        input->GetPosition(&at);
        // FormulaSamples expects its inputs to stand at its start tick. A source found at 30 is
        // skipped by 70 for a start at 100, and one further on is moved back.
        input->Skip(tick - at);
        inputs.push_back(std::move(input));
    }
    double seconds = mSecondsPerTick;
    // Reached with a data file only when the formula names no channel. The interval of the file's
    // channel 0 then stands in for one the caller did not give.
    if (seconds <= 0.0 && data)
        data->GetSecondsPerTick(0, mRecord, &seconds);
    mSamples = ComRef<IEnumFloatEx>::Adopt(
        new FormulaSamples(mProgram, mProgram->samples.get(), std::move(inputs), seconds, tick, limit));
}

HRESULT FormulaSource::SetStartPosition(long tick)
{
    if (!mInitialised)
        return E_UNEXPECTED;
    if (tick < 0)
        return E_INVALIDARG;
    // Where the chain was just started, nothing read since: starting it again would only make
    // the same chain, which costs a short record as much as its samples.
    if (mChain && mChainFresh && tick == mStartTick)
        return S_OK;
    return Guard([&] {
        try {
            Start(tick);
            return S_OK;
        } catch (const ExpressionError& e) {
            mError = e.Text();
            return E_FAIL;
        }
    });
}

// Closes the readers but keeps the text, program and chain, so Initialise can follow without
// compiling again. mChainHeld keeps a repeated call from releasing the chain's sources twice.
HRESULT FormulaSource::ReleaseSources()
{
    if (mChain && mChainHeld)
        mChain->ReleaseSources();
    mChainHeld = false;
    mSamples.Reset();
    mGivenSources.clear();
    mInitialised = false;
    mChainFresh = false;
    return S_OK;
}

HRESULT FormulaSource::GetArgumentFlags(long, long index, long* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = index == 0 ? 0 : kEnumArgumentFlags;
    return S_OK;
}

HRESULT FormulaSource::GetTickInterval(double* interval, IAutoKVTString** units)
{
    if (interval)
        *interval = mSecondsPerTick;
    if (units)
        *units = nullptr;
    return S_OK;
}

HRESULT FormulaSource::GetCapabilities(long* capabilities)
{
    if (!capabilities)
        return E_POINTER;
    *capabilities = 0;
    return S_OK;
}

HRESULT FormulaSource::GetEnumTypeId(long* typeId)
{
    if (!typeId)
        return E_POINTER;
    *typeId = 0;
    return S_OK;
}

HRESULT FormulaSource::GetEventTypeInfo(HostSampleTiming* info)
{
    if (!info)
        return E_POINTER;
    // The chain is asked only once it has been started; before that, and for sample formulas, the
    // fixed answer below applies.
    if (mChain && mInitialised)
        return mChain->Events()->GetEventTypeInfo(info);
    *info = {1, 1, 0.0};
    return S_OK;
}

HRESULT FormulaSource::GetPosition(LONG* tick)
{
    if (!tick)
        return E_POINTER;
    *tick = 0;
    if (mChain)
        return mInitialised ? mChain->Events()->GetPosition(tick) : E_UNEXPECTED;
    return mSamples ? mSamples->GetPosition(tick) : E_UNEXPECTED;
}

HRESULT FormulaSource::Skip(LONG count)
{
    // mSamples exists only for an initialised sample formula, so event formulas get E_UNEXPECTED
    // here, as they do from Reset and Read.
    return mSamples ? mSamples->Skip(count) : E_UNEXPECTED;
}

HRESULT FormulaSource::Reset()
{
    return mSamples ? mSamples->Reset() : E_UNEXPECTED;
}

HRESULT FormulaSource::Clone(IEnumFloatEx** copy)
{
    if (!copy)
        return E_POINTER;
    *copy = nullptr;
    if (mChain)
        return E_NOINTERFACE;
    ComRef<FormulaSource> c;
    const HRESULT hr = Copy(c);
    if (SUCCEEDED(hr))
        *copy = static_cast<IEnumFloatEx*>(c.Detach());
    return hr;
}

HRESULT FormulaSource::GetTypeInfo(HostSampleTiming* info)
{
    if (!info)
        return E_POINTER;
    *info = {1, 1, 0.0};
    return S_OK;
}

HRESULT FormulaSource::Read(LONG count, float* buffer, LONG* read)
{
    if (read)
        *read = 0;
    return mSamples ? mSamples->Read(count, buffer, read) : E_UNEXPECTED;
}

HRESULT FormulaSource::Next(ULONG bufferBytes, long endTick, void* buffer, ULONG* count, long* nextTick)
{
    if (count)
        *count = 0;
    if (!mChain || !mInitialised)
        return E_UNEXPECTED;
    // Cleared even if the read then fails, so that a later SetStartPosition to the same tick
    // really restarts the chain.
    mChainFresh = false;
    // Calls are counted only while sFailAfterReads is not negative. With a value of 2, the first
    // two calls go through and the third and later ones fail.
    if (sFailAfterReads >= 0 && mReadCalls++ >= sFailAfterReads)
        return E_OUTOFMEMORY;
    const HRESULT hr = mChain->Events()->Next(bufferBytes, endTick, buffer, count, nextTick);
    // Copy replays this many events, so the count must cover every event handed out since the last
    // start or search.
    if (SUCCEEDED(hr) && count)
        mEventsRead += *count;
    return hr;
}

HRESULT FormulaSource::Find(long direction, long from, long lower, long upper)
{
    if (!mChain || !mInitialised)
        return E_UNEXPECTED;
    mChainFresh = false;
    const HRESULT hr = mChain->Events()->Find(direction, from, lower, upper);
    // The search is recorded whatever its result, so Copy repeats it as it was made. The event
    // count restarts because a replay begins from this search.
    mFound = true;
    mFind[0] = direction;
    mFind[1] = from;
    mFind[2] = lower;
    mFind[3] = upper;
    mEventsRead = 0;
    return hr;
}

HRESULT FormulaSource::Reserved6(long, long, long* out)
{
    if (out)
        *out = 0;
    return E_NOTIMPL;
}

HRESULT FormulaSource::CloneEnum(IEnumEventEx** copy)
{
    if (!copy)
        return E_POINTER;
    *copy = nullptr;
    // The counterpart of the sample Clone: each refuses the kind of formula that the other serves.
    if (!mChain)
        return E_NOINTERFACE;
    ComRef<FormulaSource> c;
    const HRESULT hr = Copy(c);
    if (SUCCEEDED(hr))
        *copy = static_cast<IEnumEventEx*>(c.Detach());
    return hr;
}

HRESULT FormulaSource::GetEventSize(long* bytes)
{
    if (!bytes)
        return E_POINTER;
    *bytes = 0;
    // Needs a chain but not Initialise, unlike Next and Find.
    return mChain ? mChain->Events()->GetEventSize(bytes) : E_UNEXPECTED;
}

HRESULT FormulaSource::GetEventDrawType(long* typeId)
{
    if (!typeId)
        return E_POINTER;
    *typeId = 0;
    return mChain ? mChain->Events()->GetEventDrawType(typeId) : E_UNEXPECTED;
}

HRESULT FormulaSource::Reserved10(long* out)
{
    if (out)
        *out = 0;
    return E_NOTIMPL;
}

} // namespace Host::Calc
