// Reads a stretch of the source channel's samples from the host for one picture of the
// Analysis View. A stretch that begins before its record is filled with zeros up to tick 0.
#pragma once

#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/HostDataTypes.h"
#include "platform/hostapi/IEnumFloatEx.h"

#include <cstdint>
#include <vector>

namespace NX::Doc {

class DrevikBuffer
{
public:
    // The reader flags the view asks for: the channel as the host shows it, offline.
    static constexpr uint32_t kChannelFlags = 0xC0001000u;

    // hostData answers IHostRecordData (not owned, may be null); channel is setting 2001.
    DrevikBuffer(IUnknown* hostData, int32_t channel) : mHostData(hostData), mChannel(channel) {}
    virtual ~DrevikBuffer() = default;
    DrevikBuffer(const DrevikBuffer&) = delete;
    DrevikBuffer& operator=(const DrevikBuffer&) = delete;

    // Fills all of values from start on: ticks before 0 as zeros, a short read padded with
    // zeros. When the host gives no reader the vector is emptied; when the stretch lies
    // wholly before tick 0 it is left as it is.
    void Read(HostPosition start, std::vector<float>& values);

private:
    IUnknown* mHostData;
    ComRef<IEnumFloatEx> mReader;
    uint32_t mChannelFlags = kChannelFlags;
    int32_t mChannel;
};

} // namespace NX::Doc
