/*
 * Puts an extension's calculation on a recorded channel and turns its counts into the samples the
 * channel reads. InstallModuleCalculation makes the site and the calculation; Attach takes the
 * counts and SetOutput the object that says how they map to values. With both in place, Values
 * builds the steps of a record, and OpenSamples hands them out through a reader. A stack kept per
 * thread lets Values notice a read that loops back to a calculation still being computed. The
 * command that turns a calculation off is registered here too.
 */
#include "host/chancalc/HostCalculation.h"

#include "base/ScopeExit.h"
#include "base/String.h"
#include "host/calc/FormulaSource.h"
#include "host/chancalc/ChannelCalcPart.h"
#include "host/data/DataDocument.h"
#include "host/com/KVTText.h"
#include "host/com/PlainClassObject.h"
#include "host/data/Progress.h"
#include "host/data/SampleEnumerator.h"
#include "host/framework/Framework.h"
#include "host/framework/Message.h"
#include "platform/hostapi/ICalcEnumClass2.h"
#include "platform/hostapi/ICalculation.h"
#include "platform/hostapi/IHUXClassObject.h"
#include "platform/hostapi/IHostChannelCommand.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace Host {

namespace {

// Incremented before use, so the first serial is 1 and 0 is never handed out at the start; atomic,
// so that two threads making calculations get different numbers.
std::atomic<uint64_t> sSerials{0};

// The calculations whose values this thread is computing, innermost last, each with whether a
// read of it came back while it was computed.
struct Computing
{
    // Only compared, never followed; the entry is gone before the Values call that pushed it
    // returns.
    const HostCalculation* calculation;
    bool circular;
};
// A loop is a matter of one call chain, so each thread has its own stack: the same calculation
// computed on two threads at once does not count as circular.
thread_local std::vector<Computing> tComputing;

// Ticks of counts read at a time from a calculation that is not the host's own part.
constexpr LONG kCountsPiece = 32768;

// A reader of a computed channel's samples: each is computed as it is read, from the record's
// values as they change.
class CalcSampleReader : public ComObject<IEnumFloatEx>
{
public:
    // mLimit is the tick after the last one to give, summed in 64 bits so that a large start and
    // count cannot overflow: start 90 and maxCount 50 in a record of 100 ticks give 100. It asks
    // mValues for the length, not the parameter, which has been moved from by then; this needs
    // mValues declared before mLimit.
    CalcSampleReader(ComRef<HostCalculation> calculation, LONG record,
                     std::shared_ptr<const ComputedValues> values, int32_t start, int32_t maxCount)
        : mCalculation(std::move(calculation)), mRecord(record), mValues(std::move(values)), mStart(start),
          mLimit(std::min<int64_t>(int64_t(start) + std::max(maxCount, 0), mValues->Length())),
          mPosition(start)
    {
    }

    HRESULT STDMETHODCALLTYPE GetPosition(LONG* tick) override
    {
        if (!tick)
            return E_POINTER;
        *tick = mPosition;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Skip(LONG count) override
    {
        // The count may be negative, and going back is bounded by tick 0, not by mStart. With
        // position 10 and limit 100, Skip(-5) gives 5 and S_OK, while Skip(95) aims at 105, stops
        // at 100 and answers S_FALSE.
        const int64_t target = int64_t(mPosition) + count;
        const int64_t clamped = std::clamp<int64_t>(target, 0, std::max<int64_t>(mLimit, 0));
        mPosition = static_cast<int32_t>(clamped);
        return clamped == target ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        mPosition = mStart;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFloatEx** copy) override
    {
        if (!copy)
            return E_POINTER;
        // The count of 0 is only a placeholder: limit and position are copied over right after.
        // The copy shares the steps and keeps the same start, so Reset takes both readers to the
        // same tick.
        auto* other = new CalcSampleReader(mCalculation, mRecord, mValues, mStart, 0);
        other->mLimit = mLimit;
        other->mPosition = mPosition;
        *copy = other;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(HostSampleTiming* info) override
    {
        if (!info)
            return E_POINTER;
        *info = {1, 1, 0.0};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Read(LONG count, float* buffer, LONG* read) override
    {
        if (const HRESULT checked = CheckReadArguments(count, buffer, read); FAILED(checked))
            return checked;
        // A read that a stop left short goes on once the reader gets there (never while the
        // reads of a stopped run are cut: nothing is there yet, as in a record still sampled).
        if (mPosition >= mValues->ReadTo() && !mValues->Whole() && !Progress::ReadsCutOnThread()) {
            // Values may give null without a failure, as after TurnOff. The old steps then stay,
            // and the read gives 0 samples because the position is already at their end.
            HRESULT hr = S_OK;
            if (auto more = mCalculation->Values(mRecord, true, hr))
                mValues = std::move(more);
            else if (FAILED(hr))
                return hr;
        }
        // The samples end at the limit or at what has been read, whichever comes first. Position
        // 90, count 50, limit 100 and ReadTo 95 give 5 samples.
        const int64_t end = std::min<int64_t>(mLimit, mValues->ReadTo());
        const auto n = static_cast<int32_t>(std::clamp<int64_t>(end - mPosition, 0, count));
        mValues->Fill(mPosition, n, buffer);
        mPosition += n;
        *read = n;
        // S_FALSE means the limit is reached, not that the read was short: the 5 samples above
        // leave the position at 95 and answer S_OK, so a caller has to look at the number read.
        return mPosition >= mLimit ? S_FALSE : S_OK;
    }

private:
    ComRef<HostCalculation> mCalculation;
    LONG mRecord;
    // Shared with clones and never changed in place: reading on swaps in a new set, and a clone
    // keeps the one it has.
    std::shared_ptr<const ComputedValues> mValues;
    int32_t mStart;
    int64_t mLimit;
    int32_t mPosition;
};

} // namespace

HostCalculation::HostCalculation(DataDocument& document, LONG channel)
    : mDocument(&document), mChannel(channel), mSerial(++sSerials)
{
}

HostCalculation::~HostCalculation() = default;

DataFile& HostCalculation::File() const
{
    return mDocument->File();
}

// Null or an object of another make leaves mOutput empty, and Values then answers S_FALSE for
// every record.
void HostCalculation::SetOutput(IUnknown* output)
{
    // Only outputs of this host read back.
    mOutput = ComRef<CalcOutput>(dynamic_cast<CalcOutput*>(output));
}

uint64_t HostCalculation::ObjectChanges() const
{
    return mDocument->File().GetObjects().ValueChanges();
}

// Values refuses a calculation that is already on the stack, so there is at most one entry to
// find. Asked outside a computation on this thread, the answer is false.
bool HostCalculation::ReadCameBack() const
{
    for (auto c = tComputing.rbegin(); c != tComputing.rend(); ++c)
        if (c->calculation == this)
            return c->circular;
    return false;
}

unsigned long HostCalculation::ClassId() const
{
    ComRef<ICalculation> calculation;
    unsigned long id = 0;
    // A failing GetTypeId may still have written to id, hence the reset to 0.
    if (mCalculation && SUCCEEDED(mCalculation->QueryInterface(IID_ICalculation, calculation.OutVoid())) &&
        calculation && FAILED(calculation->GetTypeId(&id)))
        id = 0;
    return id;
}

std::wstring HostCalculation::Title() const
{
    ComRef<IChannelCalc> calculation;
    ComRef<IAutoKVTString> title;
    if (!mCalculation || FAILED(mCalculation->QueryInterface(IID_IChannelCalc, calculation.OutVoid())) ||
        !calculation || FAILED(calculation->GetTitle(0, title.Out())))
        return {};
    return TextOf(title.Get());
}

// Without counts and output, Values has nothing to compute from and answers S_FALSE. Readers
// already open keep the steps they hold.
void HostCalculation::TurnOff()
{
    mCounts.Reset();
    mOutput.Reset();
    mCalculation.Reset();
}

HRESULT HostCalculation::GetDocument(IUnknown** document)
{
    if (!document)
        return E_POINTER;
    *document = static_cast<IHostDrevikDocument*>(mDocument);
    (*document)->AddRef();
    return S_OK;
}

HRESULT HostCalculation::GetDataFile(IUnknown** file)
{
    if (!file)
        return E_POINTER;
    *file = static_cast<IHostDataFile*>(&mDocument->File());
    (*file)->AddRef();
    return S_OK;
}

HRESULT HostCalculation::CreateOutput(const HostCalcOutputDescription* description, IAutoKVTString* units,
                                      LONG, LONG, IUnknown** output)
{
    if (!output)
        return E_POINTER;
    *output = nullptr;
    if (!description)
        return E_POINTER;
    try {
        *output = new CalcOutput(*description, KVT::String(units).ToWString());
        // Counted after the construction, so an output that could not be allocated is not
        // included.
        ++mOutputsMade;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// The checks come before the members are touched: a refused call leaves an earlier attachment as
// it was, and an accepted one replaces it.
HRESULT HostCalculation::Attach(LONGLONG channel, ULONG flags, IUnknown* counts)
{
    if (!counts)
        return E_POINTER;
    if (ReferenceIndex(channel) != mChannel)
        return E_INVALIDARG;
    ComRef<IHostCalcCounts> face;
    if (FAILED(counts->QueryInterface(IID_IHostCalcCounts, face.OutVoid())) || !face)
        return E_NOINTERFACE;
    mCounts = face;
    mAttachFlags = flags;
    return S_OK;
}

HRESULT HostCalculation::OpenSamples(LONG record, LONG tick, LONG maxCount, IEnumFloatEx** reader)
{
    if (!reader)
        return E_POINTER;
    *reader = nullptr;
    LONG length = 0;
    if (!mCounts || !mOutput || tick < 0 || maxCount <= 0 ||
        FAILED(mDocument->File().GetRecordLength(0, record, &length)) || tick >= length)
        return S_FALSE;
    try {
        HRESULT hr = S_OK;
        // Computed when the reader is opened, so a circular read or a failing calculation shows
        // here rather than at the first Read.
        std::shared_ptr<const ComputedValues> values = Values(record, true, hr);
        if (!values)
            return FAILED(hr) ? hr : S_FALSE;
        *reader =
            new CalcSampleReader(ComRef<HostCalculation>(this), record, std::move(values), tick, maxCount);
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// Null comes with a failure in hr or with a success code when there is simply nothing to give, so
// callers test the pointer first. Counts that are not from the host's own part can only be had by
// reading them, which is why readOn false gives null for them.
std::shared_ptr<const ComputedValues> HostCalculation::Values(LONG record, bool readOn, HRESULT& hr)
{
    hr = S_OK;
    LONG length = 0;
    if (!mCounts || !mOutput || FAILED(mDocument->File().GetRecordLength(0, record, &length))) {
        hr = S_FALSE;
        return nullptr;
    }
    // Back at a calculation being computed: every one from there on reads itself, and none
    // of them has values (the readers between may take a failed read for an empty channel).
    const auto again = std::find_if(tComputing.begin(), tComputing.end(),
                                    [this](const Computing& c) { return c.calculation == this; });
    if (again != tComputing.end()) {
        // If C reads A, A reads B and B reads A again, the stack is C, A, B: A and B are marked, C
        // is not, since it only looks at the loop from outside.
        for (auto c = again; c != tComputing.end(); ++c)
            c->circular = true;
        hr = kCircularRead;
        return nullptr;
    }
    // A count c reads back as (c + offset) x scale, a sample of the channel's type.
    const HostCalcOutputDescription d = mOutput->Description();
    // The offset is added before scaling: count 6 with offset 10 and scale 0.5 gives 8. Going
    // through float rounds each value as a stored sample would be. The description is a copy, so
    // the mapping stays the same even if the output is replaced while counts are read.
    const auto valueOf = [&d](double count) {
        return static_cast<double>(static_cast<float>((count + d.offset) * d.scale));
    };
    tComputing.push_back({this, false});
    // Takes the entry off on every way out, exceptions included; without it a later read on this
    // thread would be taken for a circular one.
    const KVT::ScopeExit done([]() noexcept { tComputing.pop_back(); });
    if (auto* part = dynamic_cast<ChannelCalcPart*>(mCounts.Get())) {
        const std::shared_ptr<const ComputedRecord> events = part->Events(record, readOn, hr);
        // Calculations computed during the call have removed their entries, so the last one is
        // this calculation's again. Its mark outweighs a success reported by Events.
        if (tComputing.back().circular)
            hr = kCircularRead;
        if (!events || FAILED(hr))
            return nullptr;
        // A record cut short by a stop is still a result: ReadTo and Stopped carry over, and the
        // caller sees how far the values go.
        auto values = std::make_shared<ComputedValues>(events->length, events->readTo, events->stopped);
        for (const ComputedEvent& e : events->events)
            values->Add(e.tick, valueOf(part->CountOf(e.value)));
        return values;
    }
    // Another calculation's counts come a piece at a time, kept as they change.
    if (!readOn)
        return nullptr;
    // Marked as read whole from the start, because this branch has no partial result: a failure in
    // any piece drops everything.
    auto values = std::make_shared<ComputedValues>(length, length, false);
    std::vector<double> counts(static_cast<size_t>(std::min<LONG>(length, kCountsPiece)));
    double last = 0.0;
    for (LONG first = 0, count = 0; first < length; first += count) {
        // A record of 70000 ticks comes as 32768, 32768 and 4464. One of length 0 never enters the
        // loop and gives a result without steps.
        count = std::min<LONG>(length - first, kCountsPiece);
        hr = mCounts->ReadCounts(record, first, count, counts.data());
        if (tComputing.back().circular)
            hr = kCircularRead;
        if (FAILED(hr))
            return nullptr;
        for (LONG i = 0; i < count; ++i) {
            // A step is added only where the value changes: 5, 5, 7, 7, NaN, NaN gives steps at 0,
            // 2 and 4. NaN differs from itself, so a run of it needs its own test. Tick 0 always
            // starts a step, as last holds no real value yet; last then lives on across pieces, so
            // a piece border adds none.
            const double v = valueOf(counts[static_cast<size_t>(i)]);
            if (first + i == 0 || !(v == last || (std::isnan(v) && std::isnan(last))))
                values->Add(first + i, v);
            last = v;
        }
    }
    // ReadCounts may have left another success code in hr.
    hr = S_OK;
    return values;
}

bool HostCalculation::ReadSource(ComputedEvents::Source& source) const
{
    const auto* part = dynamic_cast<const ChannelCalcPart*>(mCounts.Get());
    if (!part)
        return false;
    source = part->ReadSource();
    return true;
}

// Gives an empty list both when nothing is attached and when no formula source can be had, so
// empty does not prove that the calculation reads no channel.
std::vector<LONG> HostCalculation::ChannelsRead() const
{
    // The host's own part computes the values: its expression names what they are read from.
    const auto* part = dynamic_cast<const ChannelCalcPart*>(mCounts.Get());
    ICalcEnum* enumerator = part ? part->Enumerator() : nullptr;
    const auto* source = dynamic_cast<const Calc::FormulaSource*>(enumerator);
    // An enumerator of the calculation's own make names the class it reads through: a formula
    // source of that class for the file reads the text as it would.
    ComRef<ICalcEnum> made;
    // made is declared outside this block because source only borrows from it and is used after
    // the block ends.
    if (enumerator && !source) {
        ComRef<IHUXClassObject> classObject;
        ComRef<ICalcEnumClass2> formulas;
        if (SUCCEEDED(enumerator->GetClassObject(classObject.Out())) && classObject &&
            SUCCEEDED(classObject->QueryInterface(IID_ICalcEnumClass2, formulas.OutVoid())) && formulas &&
            SUCCEEDED(formulas->CreateEnum(static_cast<IHostDataFile*>(&mDocument->File()), made.Out())))
            source = dynamic_cast<const Calc::FormulaSource*>(made.Get());
    }
    // A source can only have come from the part's enumerator, so part is not null wherever source
    // is set.
    std::vector<LONG> channels;
    if (source)
        for (int channel : source->ChannelsRead(part->Expression()))
            channels.push_back(channel);
    return channels;
}

HRESULT InstallModuleCalculation(Framework& framework, DataDocument& document, LONG channel,
                                 unsigned long classId, IPersistObject* settings)
{
    try {
        ComRef<ICalculationClass> calcClass;
        HRESULT hr = framework.Objects().GetObject(classId, IID_ICalculationClass, calcClass.OutVoid());
        if (FAILED(hr) || !calcClass)
            return FAILED(hr) ? hr : E_FAIL;
        auto site = ComRef<HostCalculation>::Adopt(new HostCalculation(document, channel));
        ComRef<IUnknown> calculation;
        // The calculation gets the site here, through which it can reach the document, make its
        // output and attach its counts.
        hr = calcClass->CreateCalculation(MakeChannelReference(channel, kRefKindChannel),
                                          static_cast<IHostCalculation*>(site.Get()), calculation.Out());
        if (FAILED(hr) || !calculation)
            return FAILED(hr) ? hr : E_FAIL;
        site->SetCalculation(calculation.Get());
        // The data file gets the site before the settings and Begin. If one of those fails, the
        // site stays on the channel without an output, and reads of it give no values.
        document.File().SetChannelCalculation(channel, site);
        ComRef<IChannelCalc> channelCalc;
        if (FAILED(hr = calculation->QueryInterface(IID_IChannelCalc, channelCalc.OutVoid())))
            return hr;
        if (FAILED(hr = channelCalc->SetSettings(settings)))
            return hr;
        ComRef<IUnknown> output;
        HostCalcRange range{};
        LONG began = 0;
        hr = channelCalc->Begin(0, nullptr, output.Out(), &range, 0, &began);
        if (FAILED(hr))
            return hr;
        // Values needs this output, so the channel gives computed samples only from here on, and
        // only if counts were attached too.
        site->SetOutput(output.Get());
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

namespace {

// The command that turns a channel's calculation off: a framework message of the command's
// class id that names its channel.
class ChannelCommand : public Message, public IHostChannelCommand
{
public:
    explicit ChannelCommand(unsigned long id) : Message(id, 0, 0, nullptr) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        // Both bases declare the IUnknown methods; sending all three to Message keeps one
        // reference count and one identity for the object.
        return Message::QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Message::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Message::Release(); }

    HRESULT STDMETHODCALLTYPE Set(LONG, LONG channel, LONG) override
    {
        // Only the channel is kept; the other two arguments are ignored.
        mChannel = channel;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetChannel(LONG* channel) override
    {
        if (!channel)
            return E_POINTER;
        *channel = mChannel;
        return S_OK;
    }

protected:
    void* FindInterface(REFIID iid) override
    {
        // The command's own interface is answered first and everything else is left to Message.
        if (iid == IID_IHostChannelCommand)
            return static_cast<IHostChannelCommand*>(this);
        return Message::FindInterface(iid);
    }

private:
    // GetChannel gives -1 until Set has named a channel.
    LONG mChannel = -1;
};

} // namespace

HRESULT InstallChannelCommands(Framework& framework)
{
    try {
        // Index 0 stands for no usable type and ends the registration, since the class id is built
        // from the index.
        const unsigned short index = framework.Types().IndexOf(kHostChannelCommandGUID);
        if (index == 0)
            return E_FAIL;
        // The type index fills the upper 16 bits and the command is added below it: index 5 gives
        // 0x50000 plus the command.
        const unsigned long classId = (static_cast<unsigned long>(index) << 16) + kChannelCalcOffCommand;
        auto commands = ComRef<PlainClassObject>::Adopt(new PlainClassObject(
            classId, L"Channel calculation off", [classId](IUnknown* outer, REFIID iid, void** object) {
                if (outer)
                    return CLASS_E_NOAGGREGATION;
                // The temporary holds the first reference and drops it at the end of the
                // statement. The caller is left with the one QueryInterface added; if the
                // interface is refused, the command is destroyed.
                return ComRef<ChannelCommand>::Adopt(new ChannelCommand(classId))
                    ->QueryInterface(iid, object);
            }));
        return framework.Objects().RegisterClassObject(static_cast<IGenericClassObject*>(commands.Get()));
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace Host
