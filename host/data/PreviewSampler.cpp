/*
 * Plays a synthetic signal, over and over, into the data object that is attached. Attach chooses
 * the target, a start opens a record on it, Feed appends samples to its channels, and Stop ends
 * sampling. The sampling flag ties these calls together: Feed refuses while it is off, and a start
 * reads it to tell a first record from a following one. The place in the signal is kept across
 * records and targets, so a new record goes on where the last one left off.
 */
#include "host/data/PreviewSampler.h"

#include "host/com/ComGuard.h"
#include "host/data/DataFile.h"
#include "host/data/PaneDataSource.h"
#include "host/data/SyntheticRecording.h"

namespace Host {

namespace {

BSTR TextOrNull(const std::wstring& text)
{
    return text.empty() ? nullptr : ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// The stand-in's own data objects are the only targets it can sample into.
DataFile* FileOf(IHostDataSourceDoc* target)
{
    // The pane source is tried first because it only leads to a file; a null target fails both
    // casts and comes out as null.
    if (auto* source = dynamic_cast<PaneDataSource*>(target))
        return &source->GetFile();
    return dynamic_cast<DataFile*>(target);
}

} // namespace

PreviewSampler::PreviewSampler(double sampleRate) : mSampleRate(sampleRate)
{
    SyntheticRecipe recipe;
    recipe.sampleRate = sampleRate;
    recipe.recordSeconds = 1.0;
    recipe.eventRate = 8.0;
    recipe.noiseRms = 0.0005;
    mSignal = GenerateSynthetic(recipe).recording.records.at(0)->samples.at(0);
}

PreviewSampler::~PreviewSampler()
{
    // The body runs before the members go, so the target is still held when its sampling is ended.
    Stop();
}

void PreviewSampler::SetStartFailure(HRESULT code, std::wstring text)
{
    mStartFailure = code;
    mStartFailureText = std::move(text);
}

HRESULT PreviewSampler::Feed(LONG ticks)
{
    if (!mSampling || !mTarget)
        return E_UNEXPECTED;
    if (ticks <= 0)
        return S_FALSE;
    return Guard([&] {
        const size_t channels = mTarget->GetRecording().channels.size();
        std::vector<std::vector<float>> chunk(channels);
        for (LONG i = 0; i < ticks; ++i) {
            const float value = mSignal[mNextTick];
            // Wraps at the end: in a signal of 10000 values, tick 9999 is followed by tick 0.
            mNextTick = (mNextTick + 1) % mSignal.size();
            for (auto& channel : chunk)
                channel.push_back(value);
        }
        mTarget->AppendSamples(chunk);
        return S_OK;
    });
}

void PreviewSampler::Stop()
{
    if (mSampling && mTarget)
        mTarget->EndSampling();
    mSampling = false;
}

HRESULT PreviewSampler::Step(LONG, LONG, LONG)
{
    ++mSteps;
    if (!mSampling)
        return S_FALSE;
    // What arrived since the last feed goes in; then sampling stops until the next start.
    const HRESULT hr = Feed(kStepTicks);
    // Runs even when the feed failed; the caller still gets the feed's result.
    Stop();
    return hr;
}

HRESULT PreviewSampler::Attach(LONG, IHostDataSourceDoc* target)
{
    DataFile* file = FileOf(target);
    if (!file)
        return target ? E_NOINTERFACE : E_POINTER;
    if (file == mTarget.Get())
        return S_FALSE;
    // Must come before the target is replaced, or the end of sampling would go to the new object
    // instead of the old one.
    Stop();
    mTarget = ComRef<DataFile>(file);
    return S_OK;
}

HRESULT PreviewSampler::Detach(LONG, IHostDataSourceDoc* target)
{
    DataFile* file = FileOf(target);
    if (!file || file != mTarget.Get())
        return S_FALSE;
    Stop();
    mTarget.Reset();
    return S_OK;
}

HRESULT PreviewSampler::Prepare(LONG, LONG, LONG)
{
    ++mPrepares;
    return S_OK;
}

HRESULT PreviewSampler::StartNow(BSTR* text)
{
    if (text)
        *text = nullptr;
    // Failed starts count too, as this comes before the checks.
    ++mStarts;
    if (FAILED(mStartFailure)) {
        if (text)
            *text = TextOrNull(mStartFailureText);
        return mStartFailure;
    }
    if (!mTarget)
        return E_UNEXPECTED;
    return Guard([&] {
        // A start while sampling begins a new record.
        if (!mSampling) {
            mTarget->BeginSampling();
            // Set before the record is begun, so that if that throws, Stop still ends the sampling
            // already begun.
            mSampling = true;
        } else {
            mTarget->EndRecord();
        }
        // The first argument is the time between samples: 10000 per second gives 0.0001.
        mTarget->BeginRecord(1.0 / mSampleRate, 0.0, false);
        ++mRecords;
        return S_OK;
    });
}

HRESULT PreviewSampler::QueryStart(LONG, int* useStart, BSTR* text)
{
    if (!useStart)
        return E_POINTER;
    *useStart = mUseSecondStart ? 1 : 0;
    // Nothing has started or been counted on this path; the caller has to call Start, which
    // ignores this setting.
    if (mUseSecondStart) {
        if (text)
            *text = nullptr;
        return S_OK;
    }
    return StartNow(text);
}

HRESULT PreviewSampler::Start(LONG, LONG, BSTR* text)
{
    return StartNow(text);
}

HRESULT PreviewSampler::IsSampling(LONG, short* sampling)
{
    return IsSampling(sampling);
}

HRESULT PreviewSampler::SetDisplay(LONG, LONG mode)
{
    mDisplayMode = mode;
    return S_OK;
}

// The answer takes the VARIANT_BOOL form, where true is -1.
HRESULT PreviewSampler::IsSampling(short* sampling)
{
    if (!sampling)
        return E_POINTER;
    *sampling = mSampling ? -1 : 0;
    return S_OK;
}

HRESULT PreviewSampler::GetRecordCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = mRecords;
    return S_OK;
}

HRESULT PreviewSampler::GetDrawable(IUnknown** drawable)
{
    if (!drawable)
        return E_POINTER;
    *drawable = static_cast<IHostPreviewSampler*>(this);
    // The caller receives its own reference and has to release it.
    AddRef();
    return S_OK;
}

} // namespace Host
