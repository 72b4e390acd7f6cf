// The stand-in host's sampler of live data into a scratch data object: attached to the
// object's sampling sink, it opens a record at its start and feeds a synthetic recording
// (action potentials) into it whenever a test feeds it; a step takes in one last piece and
// stops it. It also is a document's recording source, whose drawable object is itself.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IPreviewSampler.h"

#include <string>
#include <vector>

namespace Host {

class DataFile;

class PreviewSampler : public ComObject<IHostPreviewSampler, IHostRecordingSource>
{
public:
    // Ticks fed by the step that stops sampling.
    static constexpr LONG kStepTicks = 500;

    explicit PreviewSampler(double sampleRate = 10000.0);
    ~PreviewSampler() override;

    // The following starts fail with code and text (an empty text gives none); S_OK starts again.
    void SetStartFailure(HRESULT code, std::wstring text = {});
    // Starts ask the caller to use the second start operation.
    void SetUseSecondStart(bool second) { mUseSecondStart = second; }
    // Feeds ticks more of the signal into the open record; E_UNEXPECTED while not sampling.
    HRESULT Feed(LONG ticks);
    // Sampling stops; the open record is complete.
    void Stop();

    DataFile* GetTarget() const { return mTarget.Get(); }
    int Prepares() const { return mPrepares; }
    int Starts() const { return mStarts; }
    int Steps() const { return mSteps; }
    LONG DisplayMode() const { return mDisplayMode; }
    bool IsSamplingNow() const { return mSampling; }

    // IHostPreviewSampler
    HRESULT STDMETHODCALLTYPE Step(LONG reserved, LONG a, LONG b) override;
    HRESULT STDMETHODCALLTYPE Attach(LONG reserved, IHostDataSourceDoc* target) override;
    HRESULT STDMETHODCALLTYPE Detach(LONG reserved, IHostDataSourceDoc* target) override;
    HRESULT STDMETHODCALLTYPE Prepare(LONG reserved, LONG a, LONG b) override;
    HRESULT STDMETHODCALLTYPE QueryStart(LONG reserved, int* useStart, BSTR* text) override;
    HRESULT STDMETHODCALLTYPE Start(LONG reserved, LONG a, BSTR* text) override;
    HRESULT STDMETHODCALLTYPE IsSampling(LONG reserved, short* sampling) override;
    HRESULT STDMETHODCALLTYPE SetDisplay(LONG reserved, LONG mode) override;

    // IHostRecordingSource
    HRESULT STDMETHODCALLTYPE IsSampling(short* sampling) override;
    HRESULT STDMETHODCALLTYPE GetRecordCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetDrawable(IUnknown** drawable) override;

private:
    HRESULT StartNow(BSTR* text);

    double mSampleRate;
    std::vector<float> mSignal; // one second, fed round and round
    size_t mNextTick = 0;
    ComRef<DataFile> mTarget;
    bool mSampling = false;
    bool mUseSecondStart = false;
    HRESULT mStartFailure = S_OK;
    std::wstring mStartFailureText;
    int mPrepares = 0;
    int mStarts = 0;
    int mSteps = 0;
    LONG mRecords = 0;
    LONG mDisplayMode = 0;
};

} // namespace Host
