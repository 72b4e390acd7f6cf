// The host's sample enumerator: float samples of one channel in one record.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"

// Slot 8 (Read) is the host's; the others are ordered by the stand-in.
struct IEnumFloatEx : public IUnknown
{
    // Slot 3: the tick of the next sample that Read gives.
    virtual HRESULT STDMETHODCALLTYPE GetPosition(LONG* tick) = 0;
    // Slot 4: moves by a signed number of samples. S_OK when it moved that far; S_FALSE
    // when it stopped at the record's start or at the end of a record that is complete.
    // In a record that is still being sampled it may stand beyond the samples there yet.
    virtual HRESULT STDMETHODCALLTYPE Skip(LONG count) = 0;
    // Slot 5: back to the first sample the enumerator was opened at.
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    // Slot 6: a second enumerator at the same position.
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumFloatEx** copy) = 0;
    // Slot 7: the channel's sample timing ({1, 1, 0.0}: a sample every tick).
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(HostSampleTiming* info) = 0;
    // Slot 8: copies up to count samples into buffer and gives the number copied. S_OK
    // while more may come (also with 0 copied, in a record still being sampled); S_FALSE
    // when nothing more will come: the read ended at the end of a complete record or
    // at the enumerator's limit.
    virtual HRESULT STDMETHODCALLTYPE Read(LONG count, float* buffer, LONG* read) = 0;
};
NORVEX_HOSTAPI_IID(IEnumFloatEx, 0xF3555F6D, 0x75FF, 0x4368, 0x8A, 0xD2, 0xC8, 0x54, 0xA4, 0x1B, 0xDF, 0x6C)
