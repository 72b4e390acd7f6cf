/*
 * Opens samples or events for one channel or host object in one record, all fixed when the factory
 * is made. Open first looks for a host object, by its id or by the calculated channel it stands
 * behind, and OpenObject then gives its expression to a FormulaSource, which is itself the source
 * when it gives events; otherwise the calculated channel's samples are. Other channels go to the
 * data file's sample reader. Each source handed out is counted on the file.
 */
#include "host/data/SourceFactory.h"

#include "base/String.h"
#include "host/calc/FormulaSource.h"
#include "host/calc/ObjectStore.h"
#include "platform/hostapi/IHostDocumentInfo.h"

#include <new>

namespace Host {

SourceFactory::SourceFactory(DataFile& file, LONG kind, LONG record, LONG index)
    : mFile(&file), mKind(kind), mRecord(record), mIndex(index)
{
}

bool SourceFactory::IsObjectKind(LONG kind)
{
    // A channel's reader flags carry kReaderFlags as the event getter asks; a reference's
    // kind word does not.
    return (static_cast<ULONG>(kind) & 0xFF) == kRefKindObject && !(kind & kReaderFlags);
}

HRESULT SourceFactory::Open(LONG, LONG tick, LONG maxCount, LONG, IUnknown** source)
{
    if (!source)
        return E_POINTER;
    *source = nullptr;
    // Exceptions must not cross the COM boundary, so they become result codes here; OpenObject
    // relies on this for its own allocations.
    try {
        if (IsObjectKind(mKind))
            return OpenObject(mFile->GetObjects().Find(mIndex).Get(), tick, maxCount, source);
        // A calculated channel with no object behind it falls through to the sample reader below.
        if ((mKind & kReadVChannel) && !(mKind & kReadChannel)) {
            const ComRef<Calc::HostObject> object = mFile->GetObjects().FindByChannel(mIndex);
            if (object)
                return OpenObject(object.Get(), tick, maxCount, source);
        }
        ComRef<IEnumFloatEx> reader;
        const HRESULT hr = mFile->OpenSampleReader(mKind, mIndex, MakeHostPosition(mRecord, tick), maxCount,
                                                   0, reader.Out());
        // S_OK promises the caller a source, so any other success code, or S_OK without a reader,
        // comes back as S_FALSE with source still null.
        if (hr != S_OK || !reader)
            return FAILED(hr) ? hr : S_FALSE;
        mFile->CountFactorySource();
        *source = reader.Detach();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT SourceFactory::OpenObject(const Calc::HostObject* object, LONG tick, LONG maxCount, IUnknown** source)
{
    if (!object || !object->HasExpression() || !object->Functions())
        return S_FALSE;
    IHostDataFile* file = mFile.Get();
    auto events = ComRef<Calc::FormulaSource>::Adopt(new Calc::FormulaSource(file, object->Functions(), 0));
    long flags = 0;
    HRESULT hr = events->SetArgumentText(KVT::String(object->Expression()).GetInterface(), &flags);
    if (FAILED(hr))
        return hr;
    // Asked only after SetArgumentText has succeeded, since the answer depends on the expression.
    if (!events->GivesEvents()) {
        // A formula: the samples of its calculated channel.
        ComRef<IEnumFloatEx> samples = mFile->GetObjects().OpenCalculatedChannel(
            object->Channel(), mFile.Get(), mRecord, tick, maxCount);
        if (!samples)
            return S_FALSE;
        mFile->CountFactorySource();
        *source = samples.Detach();
        return S_OK;
    }
    double secondsPerTick = 0.0;
    hr = mFile->GetSecondsPerTick(0, mRecord, &secondsPerTick);
    // A record still being sampled is initialised as open-ended. The start tick is set only once
    // this has succeeded.
    if (SUCCEEDED(hr))
        hr = events->Initialise(mRecord, 0, nullptr, nullptr, secondsPerTick,
                                mFile->IsRecordOpen(mRecord) ? kInitialiseOpenEnded : 0);
    if (SUCCEEDED(hr))
        hr = events->SetStartPosition(tick);
    if (FAILED(hr))
        return hr;
    mFile->CountFactorySource();
    *source = static_cast<IEnumEventEx*>(events.Detach());
    return S_OK;
}

HRESULT SourceFactory::GetTiming(LONG, HostSampleTiming* timing)
{
    if (!timing)
        return E_POINTER;
    *timing = {1, 1, 0.0};
    return S_OK;
}

} // namespace Host
