// What a preview asks of the host to sample live data into a scratch data object: the data
// source's factory of new data objects and the sampler that feeds them. The interface ids and
// argument forms the callers leave open are the stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IHostDataSourceDoc.h"

#include <objidl.h>

// Answered by a document's data source and by the data objects it creates.
struct IHostDataObjectFactory : public IUnknown
{
    // Slot 3: a new empty data object of the source's kind; reserved is null.
    virtual HRESULT STDMETHODCALLTYPE CreateDataObject(IUnknown* reserved, IUnknown** object) = 0;
    // Slot 4: the storage the object keeps its data in; reserved is null.
    virtual HRESULT STDMETHODCALLTYPE SetStorage(IUnknown* reserved, IStorage* storage) = 0;
};
NORVEX_HOSTAPI_IID(IHostDataObjectFactory, 0xE1FF25DA, 0xF9CE, 0x4DC2, 0x83, 0x68, 0xF0, 0x9F, 0x6A, 0xB4,
                   0x24, 0xA3)

// The host object that samples into a data object's sampling sink.
struct IHostPreviewSampler : public IUnknown
{
    // Slot 3: advances sampling by what arrived (a and b as the caller's).
    virtual HRESULT STDMETHODCALLTYPE Step(LONG reserved, LONG a, LONG b) = 0;
    // Slot 4: samples into target from the next start on.
    virtual HRESULT STDMETHODCALLTYPE Attach(LONG reserved, IHostDataSourceDoc* target) = 0;
    // Slot 5: stops sampling into target.
    virtual HRESULT STDMETHODCALLTYPE Detach(LONG reserved, IHostDataSourceDoc* target) = 0;
    // Slot 6: before a start.
    virtual HRESULT STDMETHODCALLTYPE Prepare(LONG reserved, LONG a, LONG b) = 0;
    // Slot 7: starts; useStart non-zero asks the caller to call Start instead. text: why it
    // failed, or null.
    virtual HRESULT STDMETHODCALLTYPE QueryStart(LONG reserved, int* useStart, BSTR* text) = 0;
    // Slot 8: the second way to start.
    virtual HRESULT STDMETHODCALLTYPE Start(LONG reserved, LONG a, BSTR* text) = 0;
    // Slot 9: whether it samples now (a 16-bit boolean).
    virtual HRESULT STDMETHODCALLTYPE IsSampling(LONG reserved, short* sampling) = 0;
};
NORVEX_HOSTAPI_IID(IHostPreviewSampler, 0x5D0C39A1, 0x7E44, 0x4B8E, 0x9A, 0x61, 0x2C, 0x83, 0x0F, 0x5B, 0xD4,
                   0x17)

// A start that failed for a reason the user already knows: no message.
inline constexpr HRESULT kSamplingSilentFailure = static_cast<HRESULT>(0xA004820Fu);
