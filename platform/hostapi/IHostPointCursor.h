// What the host's record data hands the trace drawers: a channel's scaling object (its
// information object) and a point cursor that turns a record's samples into line points.
#pragma once

#include "platform/hostapi/HostApiIid.h"

// The scaling of a channel's values on a value axis.
struct IHostChannelScaling : public IUnknown
{
    // Slot 3: the (factor, offset) pair of the channel's display units, as an axis control
    // takes it: the shown value is (SI value + offset) x factor, so (1000, 0) for mV.
    virtual HRESULT STDMETHODCALLTYPE GetScale(double* pair) = 0;
    // Slot 4: the same pair as the flags ask for it (an axis mode's own scaling).
    virtual HRESULT STDMETHODCALLTYPE GetScalePair(ULONG flags, double* pair) = 0;
    // Slot 5: the channel's range {max, min} in values.
    virtual HRESULT STDMETHODCALLTYPE GetRange(ULONG flags, double* range) = 0;
};
NORVEX_HOSTAPI_IID(IHostChannelScaling, 0xC45D3537, 0xCCCB, 0x498A, 0xA7, 0xC3, 0x4F, 0x32, 0x30, 0x62, 0x6A,
                   0xC3)

// Walks one record's samples pixel column by pixel column. Its position is a pixel offset
// from the pixel at which the record's data begins.
struct IHostPointCursor : public IUnknown
{
    // Slot 3
    virtual HRESULT STDMETHODCALLTYPE GetPosition(LONGLONG* pixel) = 0;
    // Slot 4: moves by pixels (either way); moved receives how far it went, S_FALSE when
    // that is not the whole way (the record ends or begins first).
    virtual HRESULT STDMETHODCALLTYPE Move(LONGLONG pixels, LONGLONG* moved) = 0;
    // Slot 5: goes to a pixel offset in the record; E_INVALIDARG outside it.
    virtual HRESULT STDMETHODCALLTYPE Seek(LONGLONG pixel) = 0;
    // Slot 6: points for at most pixels columns from the position, the first at x, in pairs
    // (one segment each: the rows of the column's lowest and highest value, in the order the
    // two come; the second point is not drawn), at most maxPoints of them.
    // count receives the points, consumed the columns passed; the position moves on by it.
    // S_FALSE when the record's data ends before the columns asked for.
    virtual HRESULT STDMETHODCALLTYPE FetchPoints(int x, LONG pixels, LONG maxPoints, POINT* points,
                                                  LONG* count, LONG* consumed) = 0;
};
NORVEX_HOSTAPI_IID(IHostPointCursor, 0x3F023398, 0x17BE, 0x441B, 0xA0, 0x8F, 0xD0, 0x9E, 0xF7, 0x25, 0x7E,
                   0xE1)
