// A data source that fills records of a host data object as if a recording were running:
// it opens a record through the host's sampling sink, describes its channels, adds ticks
// and checks that the host's end of the data follows. The host reads the samples of each
// channel from the derived class (GetChannelData).
#pragma once

#include "base/Bitset.h"
#include "base/CComObjectRoot.h"
#include "base/String.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostRecordData.h"
#include "selfcheck/IKVTChannelDataSource.h"

#include <cstdint>
#include <vector>

// A channel index as the adder's checks compare it.
using TChanIndex = int32_t;

class DataAdderBase : public KVT::CComObjectRoot, public IKVTChannelDataSource
{
public:
    // Opens a record: start time in seconds since 1970 (exactly 0: now, in whole seconds).
    void StartSampling(double startTime);
    // Adds up to n ticks to the open record (never past the record's length) and checks
    // that the host's end of the data lies at exactly the ticks added.
    void AddTicks(int n);
    // Ends the open record.
    void FinishRecord();

    const KVT::Bitset& GetChannels() const { return mChannels; }
    const std::vector<double>& GetSampleRates() const { return mSampleRates; }
    double GetTickRate() const { return mTickRate; }
    int32_t GetTicksAdded() const { return mTicksAdded; }
    bool IsSampling() const { return mSink.IsValid(); }

    // IDrevikDataSource
    HRESULT STDMETHODCALLTYPE GetChannelData(LONG reserved, LONG channel, IUnknown** samples) override;
    HRESULT STDMETHODCALLTYPE GetRecordLength2(LONGLONG* ticks) override;
    HRESULT STDMETHODCALLTYPE GetRecordLength(LONGLONG* ticks) override;

    // IKVTChannelDataSource
    HRESULT STDMETHODCALLTYPE SetChannels(KVT::Bitset channels) override;
    HRESULT STDMETHODCALLTYPE AddChannels(KVT::Bitset channels) override;
    HRESULT STDMETHODCALLTYPE RemoveChannels(KVT::Bitset channels) override;
    HRESULT STDMETHODCALLTYPE SetChannelRanges(const std::vector<int>& ranges) override;
    HRESULT STDMETHODCALLTYPE SetStartParam(int startParam) override;

protected:
    // dataObject: the host data object to fill, kept alive by the caller; null makes one
    // that the adder owns.
    explicit DataAdderBase(IUnknown* dataObject);

    // Runs what the host calls into the adder. A failure cannot go back through the host's
    // frames: the host hears E_FAIL, and the failure is kept until the sink has returned to
    // the adder, which raises it then (RaiseKeptFailure).
    template <class Call> HRESULT CallFromHost(Call&& call) noexcept
    {
        try {
            call();
            return S_OK;
        } catch (...) {
            KeepCurrentFailure();
            return E_FAIL;
        }
    }

    // The host's sampling sink from StartSampling to FinishRecord; the data object keeps it.
    class SinkPointer
    {
    public:
        bool IsValid() const { return mSink != nullptr; }
        explicit operator bool() const { return IsValid(); }
        IHostDataSourceDoc* operator->() const { return mSink; }
        void Set(IHostDataSourceDoc* sink) { mSink = sink; }

    private:
        IHostDataSourceDoc* mSink = nullptr;
    };

    IUnknown* mDataObject;
    ComRef<IHostRecordData> mOwnedDataObject;
    SinkPointer mSink;
    KVT::Bitset mChannels;
    std::vector<double> mSampleRates;
    double mTickRate = 0.0;
    int32_t mTicks = -1;
    std::vector<int> mChannelRanges;
    int32_t mStartParam = 0;
    int32_t mTicksAdded = 0;

private:
    void KeepCurrentFailure() noexcept;
    void RaiseKeptFailure();

    bool mHasKeptFailure = false;
    KVT::String mKeptFailure;
};
