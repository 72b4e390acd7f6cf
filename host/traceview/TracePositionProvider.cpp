/*
 * Reports a record number and base tick, and turns them into a tick offset across the whole
 * recording by summing the lengths of the records before it.
 */
#include "host/traceview/TracePositionProvider.h"

#include <algorithm>

namespace Host {

HRESULT TracePositionProvider::GetAbsoluteRecord(LONG* record)
{
    if (!record)
        return E_POINTER;
    *record = mRecord;
    return S_OK;
}

HRESULT TracePositionProvider::GetBaseTick(LONG* tick)
{
    if (!tick)
        return E_POINTER;
    *tick = mBaseTick;
    return S_OK;
}

HRESULT TracePositionProvider::GetRecord(LONG* record)
{
    if (!record)
        return E_POINTER;
    *record = mRecord;
    return S_OK;
}

HRESULT TracePositionProvider::GetWideBase(LONGLONG* base)
{
    if (!base)
        return E_POINTER;
    LONGLONG ticks = 0;
    if (mRecording) {
        // A negative record sums nothing and one past the end sums all. Record 2 after lengths
        // 1000 and 800, base 50, gives 1850.
        const size_t last =
            mRecord < 0 ? 0 : std::min<size_t>(static_cast<size_t>(mRecord), mRecording->records.size());
        for (size_t i = 0; i < last; ++i)
            ticks += mRecording->records[i] ? mRecording->records[i]->LengthTicks() : 0;
    }
    *base = ticks + mBaseTick;
    return S_OK;
}

} // namespace Host
