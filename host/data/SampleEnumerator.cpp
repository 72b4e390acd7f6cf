#include "host/data/SampleEnumerator.h"

#include "host/data/Progress.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace Host {

namespace {

// The memory of readers let go, to be the next ones opened: a few slots, taken and filled
// with atomic exchanges, as readers are opened and let go on any thread.
constexpr size_t kKeptBlocks = 16;
std::atomic<void*> gKept[kKeptBlocks];

} // namespace

void* SampleEnumerator::operator new(size_t size)
{
    if (size == sizeof(SampleEnumerator))
        for (auto& slot : gKept)
            if (slot.load(std::memory_order_relaxed))
                if (void* block = slot.exchange(nullptr, std::memory_order_acquire))
                    return block;
    return ::operator new(size);
}

void SampleEnumerator::operator delete(void* block, size_t size)
{
    if (block && size == sizeof(SampleEnumerator)) {
        for (auto& slot : gKept) {
            void* empty = nullptr;
            if (!slot.load(std::memory_order_relaxed) &&
                slot.compare_exchange_strong(empty, block, std::memory_order_release))
                return;
        }
    }
    ::operator delete(block);
}

SampleEnumerator::SampleEnumerator(RecordPtr record, size_t channel, int32_t start, int32_t maxCount)
{
    Seat(std::move(record), channel, start, maxCount);
}

bool SampleEnumerator::Reseat(RecordPtr record, size_t channel, int32_t start, int32_t maxCount)
{
    if (References() != 1)
        return false;
    Seat(std::move(record), channel, start, maxCount);
    return true;
}

void SampleEnumerator::Seat(RecordPtr record, size_t channel, int32_t start, int32_t maxCount)
{
    mRecord = std::move(record);
    mChannel = channel;
    mStart = start;
    mLimit = std::min<int64_t>(int64_t(start) + std::max(maxCount, 0), INT32_MAX);
    mPosition = start;
}

int64_t SampleEnumerator::Available() const
{
    return std::min<int64_t>(mRecord->SampleCount(mChannel), mLimit);
}

bool SampleEnumerator::Complete() const
{
    return !mRecord->open || int64_t{mRecord->SampleCount(mChannel)} >= mLimit;
}

HRESULT SampleEnumerator::GetPosition(LONG* tick)
{
    if (!tick)
        return E_POINTER;
    *tick = mPosition;
    return S_OK;
}

HRESULT SampleEnumerator::Skip(LONG count)
{
    // An open record may be skipped into beyond its samples: they are still to come.
    const int64_t end = Complete() ? Available() : mLimit;
    const int64_t target = int64_t(mPosition) + count;
    const int64_t clamped = std::clamp<int64_t>(target, 0, std::max<int64_t>(end, 0));
    mPosition = static_cast<int32_t>(clamped);
    return clamped == target ? S_OK : S_FALSE;
}

HRESULT SampleEnumerator::Reset()
{
    mPosition = mStart;
    return S_OK;
}

HRESULT SampleEnumerator::Clone(IEnumFloatEx** copy)
{
    if (!copy)
        return E_POINTER;
    auto* other = new SampleEnumerator(mRecord, mChannel, mStart, 0);
    other->mLimit = mLimit;
    other->mPosition = mPosition;
    *copy = other;
    return S_OK;
}

HRESULT SampleEnumerator::GetTypeInfo(HostSampleTiming* info)
{
    if (!info)
        return E_POINTER;
    *info = {1, 1, 0.0};
    return S_OK;
}

HRESULT SampleEnumerator::Read(LONG count, float* buffer, LONG* read)
{
    if (const HRESULT checked = CheckReadArguments(count, buffer, read); FAILED(checked))
        return checked;
    // A run stopped in a long pass reads nothing more before its next step, which stops it.
    // Nothing is there yet, as in a record still being sampled: every reader waits on that
    // without taking it for the record's end (which would make its results look finished).
    if (Progress::ReadsCutOnThread())
        return S_OK;
    const int64_t available = Available();
    const int64_t n = std::clamp<int64_t>(available - mPosition, 0, count);
    mRecord->ReadSamples(mChannel, mPosition, static_cast<int32_t>(n), buffer);
    mPosition += static_cast<int32_t>(n);
    *read = static_cast<LONG>(n);
    // A pass over a long record (its statistics, a computed channel's values) may come between
    // two steps of a run, or before its first: the windows answer during it all the same.
    ProgressPhase(L"reading the samples", available).At(mPosition);
    return Complete() && mPosition >= available ? S_FALSE : S_OK;
}

} // namespace Host
