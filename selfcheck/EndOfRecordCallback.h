// What the online-offline comparison reads once a record has ended: the host tells the
// registered getter inside FinishRecord, and this reads the events the enumerator could only
// deliver then into the comparison's own buffer, count, next tick and result.
#pragma once

#include "platform/hostapi/IEnumEventEx.h"

#include <cstdint>

namespace stdtests {

struct tEndOfRecordCallback
{
    void* mBuffer;
    ULONG* mCount;
    long* mNext;
    HRESULT* mResult;
    int32_t mBufferBytes;
    IEnumEventEx* mStream = nullptr; // not owned; set once the stream exists

    void OnEndOfRecord()
    {
        if (mStream)
            *mResult =
                mStream->Next(static_cast<ULONG>(mBufferBytes), kRecordEndOffset, mBuffer, mCount, mNext);
    }
};

} // namespace stdtests
