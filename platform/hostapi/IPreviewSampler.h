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
    // Slot 5: the data source of a kind (kPreviewDataProvider: what trace panes show), with a
    // reference.
    virtual HRESULT STDMETHODCALLTYPE GetDataSource(ULONG kind, IUnknown** source) = 0;
};
NORVEX_HOSTAPI_IID(IHostDataObjectFactory, 0xE1FF25DA, 0xF9CE, 0x4DC2, 0x83, 0x68, 0xF0, 0x9F, 0x6A, 0xB4,
                   0x24, 0xA3)

// The kind of data source that a preview's data window shows.
inline constexpr ULONG kPreviewDataProvider = 0xC0000000u;

// Prepare's first value before a preview starts, and SetDisplay's mode of an overlay that a
// preview draws over its data (both the host's).
inline constexpr LONG kSamplerPreparePreview = static_cast<LONG>(0x80000000u);
inline constexpr LONG kSamplerDisplayOverlay = static_cast<LONG>(0x80000000u);

// The host object that samples into a data object's sampling sink.
struct IHostPreviewSampler : public IUnknown
{
    // Slot 3: takes in what arrived and stops sampling (a and b as the caller's); the
    // preview pauses, leaves live data and stops for a while with it.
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
    // Slot 10: how it is drawn as an overlay (mode as the host's).
    virtual HRESULT STDMETHODCALLTYPE SetDisplay(LONG reserved, LONG mode) = 0;
};

// The host's recording source of a document (the object that samples for it).
struct IHostRecordingSource : public IUnknown
{
    // Slot 3: whether it samples now (a 16-bit boolean).
    virtual HRESULT STDMETHODCALLTYPE IsSampling(short* sampling) = 0;
    // Slot 4: how many records it has made.
    virtual HRESULT STDMETHODCALLTYPE GetRecordCount(LONG* count) = 0;
    // Slot 5: its drawable object (an IHostPreviewSampler), with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetDrawable(IUnknown** drawable) = 0;
};
NORVEX_HOSTAPI_IID(IHostRecordingSource, 0x2A6F1D83, 0x94C0, 0x4E27, 0xB1, 0x5D, 0x0E, 0x73, 0xC8, 0x26, 0x9F,
                   0x41)

// The display side of a host data document (asked of the document).
struct IHostDocumentDisplay : public IUnknown
{
    // Slot 3: the document's display mode (2 until it is changed).
    virtual HRESULT STDMETHODCALLTYPE GetDisplayMode(LONG* mode) = 0;
    // Slot 4: its display values (IHostDisplayValues), with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetDisplayValues(IUnknown** values) = 0;
    // Slot 5: its recording source (IHostRecordingSource), with a reference; S_FALSE and null
    // without one.
    virtual HRESULT STDMETHODCALLTYPE GetRecordingSource(IUnknown** source) = 0;
};
NORVEX_HOSTAPI_IID(IHostDocumentDisplay, 0x6B3E2C95, 0x0F7A, 0x4D18, 0x86, 0xE4, 0x3B, 0x59, 0xA1, 0x0C, 0x7D,
                   0x22)
NORVEX_HOSTAPI_IID(IHostPreviewSampler, 0x5D0C39A1, 0x7E44, 0x4B8E, 0x9A, 0x61, 0x2C, 0x83, 0x0F, 0x5B, 0xD4,
                   0x17)

// A start that failed for a reason the user already knows: no message.
inline constexpr HRESULT kSamplingSilentFailure = static_cast<HRESULT>(0xA004820Fu);
