// What the online-offline comparison reads once a record has ended: the host tells the
// registered getter inside FinishRecord, and this reads every event the enumerator could only
// deliver then, with the last read's next tick and result.
#pragma once

#include "platform/hostapi/IEnumEventEx.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace stdtests {

struct tEndOfRecordCallback
{
    int32_t mEventBytes;
    ULONG mChunk;                       // events a read asks for
    IEnumEventEx* mStream = nullptr;    // not owned; set once the stream exists
    std::vector<unsigned char> mEvents; // every event read once the record ended
    ULONG mCount = 0;
    long mNext = 0;
    HRESULT mResult = S_OK;

    // The enumerator lets go of the record's sources after this: what it holds is read to the
    // last, however many buffers that takes.
    void OnEndOfRecord()
    {
        if (!mStream)
            return;
        std::vector<unsigned char> chunk(static_cast<size_t>(mEventBytes) * mChunk);
        for (;;) {
            ULONG n = 0;
            mResult =
                mStream->Next(static_cast<ULONG>(chunk.size()), kRecordEndOffset, chunk.data(), &n, &mNext);
            n = std::min(n, mChunk);
            mEvents.insert(mEvents.end(), chunk.begin(),
                           chunk.begin() + static_cast<ptrdiff_t>(n) * mEventBytes);
            mCount += n;
            if (FAILED(mResult) || n < mChunk)
                return;
        }
    }
};

} // namespace stdtests
