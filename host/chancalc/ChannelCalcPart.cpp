#include "host/chancalc/ChannelCalcPart.h"

#include "base/String.h"
#include "host/chancalc/ComputedValues.h"
#include "host/chancalc/HostCalculation.h"
#include "host/com/ComObject.h"
#include "host/com/PlainClassObject.h"
#include "host/data/DataFile.h"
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

ChannelCalcPart::ChannelCalcPart(IUnknown* outer, ComRef<ProgressService> progress)
    : mInner(*this), mOuter(outer ? outer : &mInner), mOuterFace(outer), mProgress(std::move(progress))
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
    // run) reads the same events: the file keeps them by class and expression.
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

// The samples of an expression that gives samples; false when a stop cut the read short.
bool ReadSamples(IEnumFloatEx* samples, Extremes& found)
{
    float buffer[1024];
    for (int guard = 0; guard < 1000000; ++guard) {
        LONG read = 0;
        const HRESULT hr = samples->Read(1024, buffer, &read);
        if (Progress::ReadsCutOnThread())
            return false;
        for (LONG i = 0; i < read && i < 1024; ++i)
            found.Add(buffer[i]);
        if (hr != S_OK || read <= 0)
            return true;
    }
    return true;
}

// The data file behind the host object a part was given (the host's calculation, or the data
// file's channel list); null for any other.
DataFile* DataFileOf(IUnknown* host)
{
    if (auto* site = dynamic_cast<HostCalculation*>(host))
        return &site->File();
    ComRef<IHostRecordData> data;
    if (host && SUCCEEDED(host->QueryInterface(IID_IHostRecordData, data.OutVoid())))
        return dynamic_cast<DataFile*>(data.Get());
    return nullptr;
}

} // namespace

ComputedEvents::Source ChannelCalcPart::ReadSource() const
{
    ComputedEvents::Source source;
    if (mEnum)
        mEnum->GetClassId(&source.enumClass);
    source.expression = mExpression;
    return source;
}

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
        long size = 0;
        const bool givesEvents = events && SUCCEEDED(events->GetEventSize(&size)) && size >= 16;
        // The events read are the file's: the channel that is scaled here reads them from there.
        DataFile* file = dynamic_cast<DataFile*>(data.Get());
        ComputedEvents unkept;
        ComputedEvents& store = file ? file->Computed() : unkept;
        const uint64_t changes = file ? file->GetObjects().ValueChanges() : 0;
        // A long read shows its progress and hears Stop (a new channel's scale is measured here,
        // after its dialog has closed).
        const ComRef<Progress> own = mProgress && !Progress::OpenOnThread()
                                         ? mProgress->OpenOwn(L"Reading the events")
                                         : ComRef<Progress>();

        Extremes found;
        const LONGLONG from = std::max<LONGLONG>(first, 0);
        const LONGLONG to = std::min<LONGLONG>(last, records - 1);
        for (LONGLONG record = from; record <= to; ++record) {
            double seconds = 0.0;
            LONG length = 0;
            data->GetSecondsPerTick(0, static_cast<LONG>(record), &seconds);
            if (FAILED(data->GetRecordLength(0, static_cast<LONG>(record), &length)))
                continue;
            if (givesEvents) {
                HRESULT read = S_OK;
                const auto kept = store.ReadOn(
                    *mEnum.Get(), ReadSource(), static_cast<int32_t>(record), length, seconds, changes,
                    [file] { return file != nullptr; }, read);
                if (!kept)
                    continue;
                for (const ComputedEvent& e : kept->events)
                    found.Add(e.value);
                if (kept->stopped)
                    break; // what was read so far gives the scale
                continue;
            }
            if (!samples ||
                FAILED(mEnum->Initialise(static_cast<long>(record), 0, nullptr, nullptr, seconds, 0)) ||
                FAILED(mEnum->SetStartPosition(0)))
                continue;
            const bool through = ReadSamples(samples.Get(), found);
            mEnum->ReleaseSources();
            if (!through)
                break;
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

double ChannelCalcPart::CountOf(double value) const
{
    // A count is the value itself, whatever the scale: the output description bounds no value
    // (largest +infinity), so a value beyond the scale reads as what it is and the view shows it
    // as out of scale. A value that is no number stays no value.
    const double c = std::nearbyint((value + mPair[1]) * mPair[0]);
    return std::isfinite(c) ? c : std::numeric_limits<double>::quiet_NaN();
}

std::shared_ptr<const ComputedRecord> ChannelCalcPart::Events(LONG record, bool readOn, HRESULT& hr)
{
    hr = S_OK;
    DataFile* file = DataFileOf(mHost);
    if (!mEnum || record < 0) {
        hr = E_UNEXPECTED;
        return nullptr;
    }
    double seconds = 0.0;
    LONG length = 0;
    if (file) {
        file->GetSecondsPerTick(0, record, &seconds);
        if (FAILED(file->GetRecordLength(0, record, &length)))
            length = 0;
    }
    // Without the data file nothing says when the objects change: nothing is kept.
    ComputedEvents unkept;
    ComputedEvents& store = file ? file->Computed() : unkept;
    const uint64_t changes = file ? file->GetObjects().ValueChanges() : 0;
    if (!readOn)
        return store.Kept(ReadSource(), record, length, changes);
    const auto* site = dynamic_cast<const HostCalculation*>(mHost);
    // Events read while a read came back round to a calculation being computed are not kept:
    // the next read must meet the loop again.
    return store.ReadOn(
        *mEnum.Get(), ReadSource(), record, length, seconds, changes,
        [file, site] { return file && !(site && site->ReadCameBack()); }, hr);
}

HRESULT ChannelCalcPart::ReadCounts(LONG record, LONG first, LONG count, double* counts)
{
    if (!counts || first < 0 || count < 0 || record < 0)
        return E_INVALIDARG;
    if (!mEnum)
        return E_UNEXPECTED;
    try {
        HRESULT hr = S_OK;
        const std::shared_ptr<const ComputedRecord> events = Events(record, true, hr);
        if (!events)
            return FAILED(hr) ? hr : E_FAIL;
        ComputedValues steps(events->length, events->readTo, events->stopped);
        for (const ComputedEvent& e : events->events)
            steps.Add(e.tick, CountOf(e.value));
        steps.Fill(first, count, counts);
        // Ticks a stop left unread hold no value yet.
        return first + count <= events->readTo || events->Whole() ? S_OK : S_FALSE;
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
        const ComRef<ProgressService> progress = FindProgressService(framework);
        auto partClass = ComRef<PlainClassObject>::Adopt(new PlainClassObject(
            (static_cast<unsigned long>(index) << 16) | 17, L"Channel calculation part",
            [progress](IUnknown* outer, REFIID iid, void** object) {
                if (outer && iid != IID_IUnknown)
                    return CLASS_E_NOAGGREGATION;
                const auto inner = ComRef<IUnknown>::Adopt((new ChannelCalcPart(outer, progress))->Inner());
                return inner->QueryInterface(iid, object);
            }));
        return framework.Objects().RegisterClassObject(static_cast<IGenericClassObject*>(partClass.Get()));
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace Host
