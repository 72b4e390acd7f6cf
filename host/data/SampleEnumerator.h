// The host's sample enumerator over one channel of one record. Reads copy straight from
// the record's sample array; the record may still grow while it is being sampled.
#pragma once

#include "host/com/ComObject.h"
#include "host/data/Recording.h"
#include "platform/hostapi/IEnumFloatEx.h"

namespace Host {

// What a sample reader's Read checks of its arguments before it reads: S_OK, with read set to 0,
// when it may read.
inline HRESULT CheckReadArguments(LONG count, const float* buffer, LONG* read)
{
    if (!read)
        return E_POINTER;
    *read = 0;
    if (count < 0)
        return E_INVALIDARG;
    return count > 0 && !buffer ? E_POINTER : S_OK;
}

class SampleEnumerator : public ComObject<IEnumFloatEx>
{
public:
    // Reads channel of record from tick start, at most maxCount samples (>= 0).
    SampleEnumerator(RecordPtr record, size_t channel, int32_t start, int32_t maxCount);

    HRESULT STDMETHODCALLTYPE GetPosition(LONG* tick) override;
    HRESULT STDMETHODCALLTYPE Skip(LONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumFloatEx** copy) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(HostSampleTiming* info) override;
    HRESULT STDMETHODCALLTYPE Read(LONG count, float* buffer, LONG* read) override;

    // Starts again as a new reader of channel of record from tick start, when the caller holds
    // the only reference (false, and nothing changes, when another holder may still read it).
    bool Reseat(RecordPtr record, size_t channel, int32_t start, int32_t maxCount);

    // A run opens and lets go of readers for every record it reads: the memory of a few is
    // kept for the next ones rather than handed back to the heap each time.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

private:
    // Reads channel of record from tick start, at most maxCount samples.
    void Seat(RecordPtr record, size_t channel, int32_t start, int32_t maxCount);
    int64_t Available() const; // samples there now, up to the limit
    bool Complete() const;     // nothing more will come

    RecordPtr mRecord;
    size_t mChannel = 0;
    int32_t mStart = 0;
    int64_t mLimit = 0; // tick after the last sample this enumerator may give
    int32_t mPosition = 0;
};

} // namespace Host
