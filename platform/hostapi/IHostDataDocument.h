// What the module asks of the host's data document about its channels and data, the
// document's typed child objects, its default view range, and its channel value ranges.
// Interface ids and slot orders are the stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"

struct IHostDataDocument : public IUnknown
{
    // Slots 3 to 5: the three channel counts the document knows (the channels of its data,
    // those it shows, those of a view; the last takes 0 first).
    virtual HRESULT STDMETHODCALLTYPE GetChannelCount(LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetShownChannelCount(LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetViewChannelCount(LONG view, LONG* count) = 0;
    // Slot 6: the channel-data object (the data file: IHostRecordData, IHostChannelList,
    // IHostDataFile), with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetChannelData(IUnknown** data) = 0;
    // Slot 7: the selection object (IHostSelection), with a reference; S_FALSE without one.
    virtual HRESULT STDMETHODCALLTYPE GetSelectionObject(IUnknown** selection) = 0;
    // Slot 8: a range source (kind 2: IHostValueRange), with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetRangeSource(LONG kind, IUnknown** source) = 0;
    // Slot 9: a boolean of the document (16-bit).
    virtual HRESULT STDMETHODCALLTYPE GetFlag(LONG which, short* value) = 0;
};
NORVEX_HOSTAPI_IID(IHostDataDocument, 0x6F0D3A52, 0x1C4B, 0x4E7A, 0x9B, 0x2E, 0x51, 0x7C, 0x3D, 0x80, 0xA4,
                   0x19)

// The document's child objects, by type id.
struct IHostDocumentChildren : public IUnknown
{
    // Slot 3: the index-th child of the type, with a reference; S_FALSE and null for none.
    virtual HRESULT STDMETHODCALLTYPE GetChildObject(unsigned long typeId, LONG index, IUnknown** child) = 0;
};
NORVEX_HOSTAPI_IID(IHostDocumentChildren, 0x2B8E6C14, 0x7A5D, 0x4F09, 0x8C, 0x31, 0xE4, 0x5A, 0x90, 0x6B,
                   0x12, 0x7D)

// The document's record-info child: the range its views show at first, and their span.
struct IHostRecordInfo : public IUnknown
{
    // Slot 3
    virtual HRESULT STDMETHODCALLTYPE GetViewRange(HostPosition* start, HostPosition* end) = 0;
    // Slot 4: time units per division.
    virtual HRESULT STDMETHODCALLTYPE GetSpan(double* span) = 0;
};
NORVEX_HOSTAPI_IID(IHostRecordInfo, 0x91C4E2A7, 0x3F68, 0x4B1D, 0xA5, 0x0C, 0x6E, 0x27, 0xD9, 0x84, 0x3B,
                   0x52)

// Lowest and highest value of a channel in a record, in its sample units.
struct IHostValueRange : public IUnknown
{
    // Slot 3: minimum and maximum are updated (they come in as +max and -max double).
    virtual HRESULT STDMETHODCALLTYPE GetChannelRange(LONG channel, LONG record, double* minimum,
                                                      double* maximum) = 0;
};
NORVEX_HOSTAPI_IID(IHostValueRange, 0x4A7D9E03, 0xC25B, 0x41F6, 0xB8, 0x93, 0x0D, 0x6E, 0x15, 0xA2, 0xC7,
                   0x38)
