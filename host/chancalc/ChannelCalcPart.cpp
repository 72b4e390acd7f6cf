#include "host/chancalc/ChannelCalcPart.h"

#include "base/String.h"
#include "host/chancalc/HostCalculation.h"
#include "host/com/ComObject.h"
#include "host/com/PlainClassObject.h"
#include "host/data/Progress.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IEnumFloatEx.h"
#include "platform/hostapi/IHUXClassObject.h"
#include "platform/hostapi/IHostDataDocument.h"
#include "platform/hostapi/IHostRecordData.h"
#include "platform/hostapi/IPersistObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace Host {

ChannelCalcPart::ChannelCalcPart(IUnknown* outer)
    : mInner(*this), mOuter(outer ? outer : &mInner), mOuterFace(outer)
{
}

HRESULT ChannelCalcPart::NonDelegating::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown) {
        *object = this;
        AddRef();
        return S_OK;
    }
    if (iid == IID_IHostChannelCalcPart)
        *object = static_cast<IHostChannelCalcPart*>(&mPart);
    else if (iid == IID_ICalculation)
        *object = static_cast<ICalculation*>(&mPart);
    else if (iid == IID_IHostCalcCounts)
        *object = static_cast<IHostCalcCounts*>(&mPart);
    else
        return E_NOINTERFACE;
    static_cast<IUnknown*>(*object)->AddRef();
    return S_OK;
}

ULONG ChannelCalcPart::NonDelegating::Release()
{
    const ULONG left = --mRefs;
    if (left == 0)
        delete &mPart;
    return left;
}

HRESULT ChannelCalcPart::SetSource(IUnknown* owner, LONGLONG channel, IUnknown* host, ICalcEnum* enumerator)
{
    mOwner = ComRef<IUnknown>(owner);
    mHost = host;
    mChannel = channel;
    // A new enumerator of the same class (the calculation's settings given again after each
    // run) reads the same events: those kept stay.
    long before = 0, after = 0;
    if (!mEnum || !enumerator || FAILED(mEnum->GetClassId(&before)) ||
        FAILED(enumerator->GetClassId(&after)) || before != after)
        mKept.clear();
    mEnum = ComRef<ICalcEnum>(enumerator);
    return S_OK;
}

HRESULT ChannelCalcPart::SetExpression(IAutoKVTString* text, LONG* result)
{
    if (result)
        *result = 0;
    try {
        mExpression = KVT::String(text).ToWString();
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT ChannelCalcPart::SetSourceList(LONG count, const HostFormulaSource* sources, const double* pair)
{
    if (count < 0 || (count > 0 && !sources))
        return E_INVALIDARG;
    try {
        mSources.assign(sources, sources + count);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    mSourceCount = count;
    if (pair) {
        mPair[0] = pair[0];
        mPair[1] = pair[1];
    }
    return S_OK;
}

HRESULT ChannelCalcPart::SetFormula(IAutoKVTString* text, ULONG flags)
{
    LONG unused = 0;
    const HRESULT hr = SetExpression(text, &unused);
    if (SUCCEEDED(hr))
        mFormulaFlags = flags;
    return hr;
}

namespace {

// Highest and lowest finite value seen.
struct Extremes
{
    double top = -INFINITY;
    double bottom = INFINITY;
    bool any = false;

    void Add(double v)
    {
        if (!std::isfinite(v))
            return;
        top = std::max(top, v);
        bottom = std::min(bottom, v);
        any = true;
    }
};

void ReadEvents(IEnumEventEx* events, long size, Extremes& found)
{
    std::vector<unsigned char> buffer(static_cast<size_t>(size) * 64);
    // A record ends after at most its ticks' worth of blocks; the guard stops a stream that
    // never says it has ended.
    for (int guard = 0; guard < 1000000; ++guard) {
        ULONG count = 0;
        long next = 0;
        const HRESULT hr =
            events->Next(static_cast<ULONG>(buffer.size()), kRecordEndOffset, buffer.data(), &count, &next);
        for (ULONG i = 0; i < count && i < 64; ++i) {
            double value = 0.0;
            std::memcpy(&value, buffer.data() + static_cast<size_t>(i) * static_cast<size_t>(size) + 8,
                        sizeof value);
            found.Add(value);
        }
        if (hr != S_OK || count == 0)
            return;
    }
}

void ReadSamples(IEnumFloatEx* samples, Extremes& found)
{
    float buffer[1024];
    for (int guard = 0; guard < 1000000; ++guard) {
        LONG read = 0;
        const HRESULT hr = samples->Read(1024, buffer, &read);
        for (LONG i = 0; i < read && i < 1024; ++i)
            found.Add(buffer[i]);
        if (hr != S_OK || read <= 0)
            return;
    }
}

} // namespace

HRESULT ChannelCalcPart::Setup(IUnknown* hostDocument, LONGLONG first, LONGLONG last, float* top,
                               float* bottom, ULONG)
{
    if (!top || !bottom)
        return E_POINTER;
    if (!mEnum || !hostDocument)
        return E_UNEXPECTED;
    try {
        ComRef<IHostDataDocument> doc;
        hostDocument->QueryInterface(IID_IHostDataDocument, doc.OutVoid());
        ComRef<IUnknown> dataObject;
        if (doc)
            doc->GetChannelData(dataObject.Out());
        ComRef<IHostRecordData> data;
        if (dataObject)
            dataObject->QueryInterface(IID_IHostRecordData, data.OutVoid());
        LONG records = 0;
        if (!data || FAILED(data->GetRecordCount(0, &records)))
            return E_FAIL;

        long flags = 0;
        HRESULT hr = mEnum->SetArgumentText(KVT::String(mExpression).GetInterface(), &flags);
        if (FAILED(hr))
            return hr;
        ComRef<IEnumEventEx> events;
        ComRef<IEnumFloatEx> samples;
        mEnum->QueryInterface(IID_IEnumEventEx, events.OutVoid());
        mEnum->QueryInterface(IID_IEnumFloatEx, samples.OutVoid());

        Extremes found;
        const LONGLONG from = std::max<LONGLONG>(first, 0);
        const LONGLONG to = std::min<LONGLONG>(last, records - 1);
        for (LONGLONG record = from; record <= to; ++record) {
            double seconds = 0.0;
            data->GetSecondsPerTick(0, static_cast<LONG>(record), &seconds);
            if (FAILED(mEnum->Initialise(static_cast<long>(record), 0, nullptr, nullptr, seconds, 0)) ||
                FAILED(mEnum->SetStartPosition(0)))
                continue;
            long size = 0;
            if (events && SUCCEEDED(events->GetEventSize(&size)) && size >= 16)
                ReadEvents(events.Get(), size, found);
            else if (samples)
                ReadSamples(samples.Get(), found);
            mEnum->ReleaseSources();
        }
        if (!found.any)
            return S_FALSE;
        *top = static_cast<float>(found.top);
        *bottom = static_cast<float>(found.bottom);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT ChannelCalcPart::Close()
{
    mEnum.Reset();
    return S_OK;
}

HRESULT ChannelCalcPart::GetTypeId(unsigned long* typeId)
{
    if (!typeId)
        return E_POINTER;
    // A module's calculation is of its class; a temporary one of its enumerator's.
    ComRef<IHUXClassObject> owner;
    if (mOwner && SUCCEEDED(mOwner->QueryInterface(IID_IHUXClassObject, owner.OutVoid())) && owner)
        return owner->GetClassId(typeId);
    long id = 0;
    if (mEnum)
        mEnum->GetClassId(&id);
    *typeId = static_cast<unsigned long>(id);
    return S_OK;
}

HRESULT ChannelCalcPart::Detach()
{
    mAttached = false;
    return S_OK;
}

HRESULT ChannelCalcPart::SetSettings(IUnknown* settings, LONG)
{
    mSettings = ComRef<IUnknown>(settings);
    return S_OK;
}

HRESULT ChannelCalcPart::Refresh(IUnknown* settings, LONG, LONG)
{
    ++mRefreshes;
    ComRef<IChannelCalc> calculation;
    ComRef<IPersistObject> persist;
    if (FAILED(mOuter->QueryInterface(IID_IChannelCalc, calculation.OutVoid())) || !calculation)
        return E_NOINTERFACE;
    if (settings)
        settings->QueryInterface(IID_IPersistObject, persist.OutVoid());
    HRESULT hr = calculation->SetSettings(persist.Get());
    if (FAILED(hr))
        return hr;
    // The settings may have made a new output description: the channel reads through the
    // output of a new Begin.
    ComRef<IUnknown> output;
    HostCalcRange range{};
    LONG began = 0;
    hr = calculation->Begin(0, nullptr, output.Out(), &range, 0, &began);
    if (auto* site = dynamic_cast<HostCalculation*>(mHost))
        site->SetOutput(output.Get());
    return hr;
}

bool ChannelCalcPart::ObjectChanges(uint64_t& changes) const
{
    const auto* site = dynamic_cast<const HostCalculation*>(mHost);
    changes = site ? site->ObjectChanges() : 0;
    return site != nullptr;
}

const ChannelCalcPart::KeptRecord* ChannelCalcPart::EventsOf(LONG record, LONG length, double seconds,
                                                             HRESULT& hr)
{
    // Without the host's calculation nothing says when the objects change: nothing is kept.
    uint64_t changes = 0;
    const bool keep = ObjectChanges(changes);
    if (changes != mKeptChanges || mExpression != mKeptExpression) {
        mKept.clear();
        mKeptChanges = changes;
        mKeptExpression = mExpression;
    }
    if (mKept.size() <= static_cast<size_t>(record))
        mKept.resize(static_cast<size_t>(record) + 1);
    KeptRecord& kept = mKept[static_cast<size_t>(record)];
    if (kept.read && kept.length == length) {
        hr = S_OK;
        return &kept;
    }
    kept = KeptRecord{};
    long flags = 0;
    if (FAILED(hr = mEnum->SetArgumentText(KVT::String(mExpression).GetInterface(), &flags)))
        return nullptr;
    ComRef<IEnumEventEx> events;
    mEnum->QueryInterface(IID_IEnumEventEx, events.OutVoid());
    long size = 0;
    if (!events || FAILED(events->GetEventSize(&size)) || size < 16) {
        hr = E_UNEXPECTED;
        return nullptr;
    }
    if (FAILED(hr = mEnum->Initialise(record, 0, nullptr, nullptr, seconds, 0)))
        return nullptr;
    struct ReleaseAtEnd
    {
        ICalcEnum* calc;
        ~ReleaseAtEnd() { calc->ReleaseSources(); }
    } releasing{mEnum.Get()};
    if (FAILED(hr = mEnum->SetStartPosition(0)))
        return nullptr;
    // The values of a long record take a while: the windows answer meanwhile.
    ProgressPhase phase(L"values of the computed channel", length);
    std::vector<unsigned char> buffer(static_cast<size_t>(size) * 64);
    std::vector<TickValue> found;
    for (int guard = 0; guard < 1000000; ++guard) {
        ULONG got = 0;
        long next = 0;
        hr = events->Next(static_cast<ULONG>(buffer.size()), kRecordEndOffset, buffer.data(), &got, &next);
        for (ULONG i = 0; i < got && i < 64; ++i) {
            const unsigned char* event = buffer.data() + static_cast<size_t>(i) * static_cast<size_t>(size);
            TickValue e{};
            std::memcpy(&e.tick, event, sizeof e.tick);
            std::memcpy(&e.value, event + 8, sizeof e.value);
            found.push_back(e);
        }
        if (!found.empty())
            phase.At(found.back().tick);
        if (hr != S_OK || got == 0)
            break;
    }
    if (FAILED(hr))
        return nullptr;
    hr = S_OK;
    kept.events = std::move(found);
    kept.length = length;
    kept.ordered = std::is_sorted(kept.events.begin(), kept.events.end(),
                                  [](const TickValue& a, const TickValue& b) { return a.tick < b.tick; });
    // Events read while a read came back round to a calculation being computed are not kept:
    // the next read must meet the loop again.
    const auto* site = dynamic_cast<const HostCalculation*>(mHost);
    kept.read = keep && !(site && site->ReadCameBack());
    return &kept;
}

HRESULT ChannelCalcPart::ReadCounts(LONG record, LONG first, LONG count, double* counts)
{
    if (!counts || first < 0 || count < 0 || record < 0)
        return E_INVALIDARG;
    if (!mEnum)
        return E_UNEXPECTED;
    try {
        // A count is the value itself, whatever the scale: the output description bounds no
        // value (largest +infinity), so a value beyond the scale reads as what it is and the
        // view shows it as out of scale. A value that is no number stays no value.
        const auto toCount = [this](double v) {
            const double c = std::nearbyint((v + mPair[1]) * mPair[0]);
            return std::isfinite(c) ? c : std::numeric_limits<double>::quiet_NaN();
        };
        // Before a record's first event there is no value.
        std::fill(counts, counts + count, std::numeric_limits<double>::quiet_NaN());
        ComRef<IHostRecordData> data;
        if (mHost) {
            ComRef<IHostCalculation> host;
            ComRef<IUnknown> file;
            if (SUCCEEDED(mHost->QueryInterface(IID_IHostCalculation, host.OutVoid())) && host)
                host->GetDataFile(file.Out());
            if (file)
                file->QueryInterface(IID_IHostRecordData, data.OutVoid());
        }
        double seconds = 0.0;
        LONG length = 0;
        if (data) {
            data->GetSecondsPerTick(0, record, &seconds);
            if (FAILED(data->GetRecordLength(0, record, &length)))
                length = 0;
        }
        HRESULT hr = S_OK;
        const KeptRecord* kept = EventsOf(record, length, seconds, hr);
        if (!kept)
            return FAILED(hr) ? hr : E_FAIL;
        const std::vector<TickValue>& events = kept->events;
        // Each event's count holds from its tick on, up to the next event's (they come in tick
        // order). In order, a piece of the record needs only its own events and the one before:
        // the host reads a long record a piece at a time.
        const LONG end = first + count;
        size_t i = 0;
        if (kept->ordered)
            i = static_cast<size_t>(std::max<std::ptrdiff_t>(
                std::partition_point(events.begin(), events.end(),
                                     [first](const TickValue& e) { return e.tick <= first; }) -
                    events.begin() - 1,
                0));
        for (; i < events.size(); ++i) {
            if (kept->ordered && events[i].tick >= end)
                break;
            const LONG from = std::max<LONG>(events[i].tick, first);
            const LONG to = i + 1 < events.size() ? std::max<LONG>(events[i + 1].tick, first) : end;
            if (from < end && from < to)
                std::fill(counts + (from - first), counts + (std::min(to, end) - first),
                          toCount(events[i].value));
        }
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT InstallChannelCalcPart(Framework& framework)
{
    try {
        const unsigned short index = framework.Types().IndexOf(kHostPropertyGUID);
        if (index == 0)
            return E_FAIL;
        auto partClass = ComRef<PlainClassObject>::Adopt(new PlainClassObject(
            (static_cast<unsigned long>(index) << 16) | 17, L"Channel calculation part",
            [](IUnknown* outer, REFIID iid, void** object) {
                if (outer && iid != IID_IUnknown)
                    return CLASS_E_NOAGGREGATION;
                const auto inner = ComRef<IUnknown>::Adopt((new ChannelCalcPart(outer))->Inner());
                return inner->QueryInterface(iid, object);
            }));
        return framework.Objects().RegisterClassObject(static_cast<IGenericClassObject*>(partClass.Get()));
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace Host
