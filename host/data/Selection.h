// The document's selection of data: a start and end position and a channel range.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/IHostSelection.h"

#include <cmath>

namespace Host {

// Holds a selection and a channel range side by side: setting or clearing one leaves the other
// alone. Each setter checks its arguments before it stores them, so a refused call leaves the old
// values standing.
class Selection : public ComObject<IHostSelection>
{
public:
    HRESULT STDMETHODCALLTYPE GetSelection(LONG, HostPosition* start, HostPosition* end) override
    {
        if (!start || !end)
            return E_POINTER;
        if (!mSelected)
            return S_FALSE;
        *start = mStart;
        *end = mEnd;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE HasSelection() override { return mSelected ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetSelection(LONG, const HostPosition* start, const HostPosition* end) override
    {
        if (!start || !end)
            return E_POINTER;
        // Positions compare by record first and by tick only within one record: record 2 tick 500
        // to record 3 tick 10 is in order. Equal positions pass.
        if (end->record < start->record || (end->record == start->record && end->tick < start->tick))
            return E_INVALIDARG;
        mStart = *start;
        mEnd = *end;
        mSelected = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clear() override
    {
        // Only the flag falls. GetSelection tests it before it copies the positions, so the old
        // ones are no longer given out.
        mSelected = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetChannelRange(LONG reserved, LONG channel, double high, double low) override
    {
        if (reserved != 0 || channel < 0 || std::isnan(high) || std::isnan(low))
            return E_INVALIDARG;
        mChannel = channel;
        mHigh = high;
        mLow = low;
        return S_OK;
    }

    LONG Channel() const { return mChannel; }
    double High() const { return mHigh; }
    double Low() const { return mLow; }

private:
    bool mSelected = false;
    HostPosition mStart{0, 0};
    HostPosition mEnd{0, 0};
    // Stays -1 until a range is set, as SetChannelRange takes no negative channel.
    LONG mChannel = -1;
    double mHigh = 0.0;
    double mLow = 0.0;
};

} // namespace Host
