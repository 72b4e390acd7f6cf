/*
 * Fills a caller-sized vector in three parts: zeros before tick 0, samples read in chunks, then
 * zeros for whatever the host did not deliver.
 */
#include "document/DrevikBuffer.h"

#include "platform/hostapi/IHostRecordData.h"

#include <algorithm>

namespace NX::Doc {

namespace {

// Samples asked of the reader at a time.
constexpr size_t kReadChunk = 0x10000;

} // namespace

void DrevikBuffer::Read(HostPosition start, std::vector<float>& values)
{
    const size_t n = values.size();
    // Start tick -100 gives 100 leading zeros; widening before negating keeps the lowest 32-bit
    // tick from overflowing.
    const size_t skip = start.tick < 0 ? static_cast<size_t>(-static_cast<int64_t>(start.tick)) : 0;
    if (n <= skip)
        return;
    std::fill(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(skip), 0.0f);

    mReader.Reset();
    ComRef<IHostRecordData> data;
    if (mHostData)
        mHostData->QueryInterface(IID_IHostRecordData, data.OutVoid());
    const LONG tick = start.tick < 0 ? 0 : start.tick;
    if (!data ||
        data->OpenSampleReader(static_cast<LONG>(mChannelFlags), mChannel,
                               MakeHostPosition(start.record, tick), kReadNoLimit, 0,
                               mReader.Out()) != S_OK ||
        !mReader) {
        values.clear();
        mReader.Reset();
        return;
    }
    size_t filled = skip;
    while (filled < n) {
        // For 150000 samples the requests are 65536, 65536 and 18928.
        const LONG want = static_cast<LONG>(std::min<size_t>(n - filled, kReadChunk));
        LONG got = 0;
        const HRESULT hr = mReader->Read(want, values.data() + filled, &got);
        // A count above the request would push filled past n, and zero would loop forever.
        if (FAILED(hr) || got <= 0 || got > want)
            break;
        filled += static_cast<size_t>(got);
        // A success code other than S_OK ends the reading, but its samples already count.
        if (hr != S_OK)
            break;
    }
    std::fill(values.begin() + static_cast<std::ptrdiff_t>(filled), values.end(), 0.0f);
    mReader.Reset();
}

} // namespace NX::Doc
