/*
 * Computes a formula's values tick by tick from several input readers that may deliver at
 * different speeds. Read tops up one buffer per input, evaluates as many ticks as all of them can
 * supply, and keeps the surplus for the next round. An input's reader therefore stands ahead of
 * the formula's position by the size of its buffer, which MoveTo has to allow for when Skip or
 * Reset moves everything to another tick.
 */
#include "host/calc/FormulaSamples.h"

#include "host/data/SampleEnumerator.h"

#include <algorithm>
#include <new>

namespace Host::Calc {

namespace {

// Reads ask for no more than this at once, so that a large request does not size buffers.
constexpr LONG kMaxBlock = 65536;

} // namespace

// mPending and mEnded take their size from mInputs, not from the moved-from parameter, which
// relies on mInputs being declared before them. mExpr is a bare pointer, so it must belong to the
// program that mProgram keeps alive.
FormulaSamples::FormulaSamples(std::shared_ptr<const Program> program, const SampleExpr* expr,
                               std::vector<ComRef<IEnumFloatEx>> inputs, double secondsPerTick, int32_t start,
                               int64_t limit)
    : mProgram(std::move(program)), mExpr(expr), mInputs(std::move(inputs)), mPending(mInputs.size()),
      mEnded(mInputs.size(), false), mSecondsPerTick(secondsPerTick), mStart(start), mLimit(limit),
      mPosition(start)
{
}

HRESULT FormulaSamples::GetPosition(LONG* tick)
{
    if (!tick)
        return E_POINTER;
    *tick = static_cast<LONG>(mPosition);
    return S_OK;
}

// Moves the formula and its inputs to target, or to the nearest tick they can all reach, and
// returns S_FALSE when that is not the tick asked for. Buffered samples are dropped and ended
// inputs may be read again.
HRESULT FormulaSamples::MoveTo(int64_t target)
{
    bool clipped = false;
    if (target < 0) {
        target = 0;
        clipped = true;
    }
    if (mLimit != kUnbounded && target > mLimit) {
        target = mLimit;
        clipped = true;
    }
    int64_t reached = target;
    for (size_t i = 0; i < mInputs.size(); ++i) {
        // The reader stands past the samples still buffered. With the formula at 100 and 20
        // samples pending it is at 120, so a move to 50 skips by -70.
        const int64_t inputAt = mPosition + static_cast<int64_t>(mPending[i].size());
        mPending[i].clear();
        mEnded[i] = false;
        const int64_t delta = std::clamp<int64_t>(target - inputAt, INT32_MIN, INT32_MAX);
        mInputs[i]->Skip(static_cast<LONG>(delta));
        LONG at = 0;
        if (SUCCEEDED(mInputs[i]->GetPosition(&at)))
            reached = std::min<int64_t>(reached, at);
    }
    // Inputs that moved further than the slowest one keep the difference as a gap that a
    // move back closes; they all stand at reached afterwards.
    for (size_t i = 0; i < mInputs.size(); ++i) {
        LONG at = 0;
        if (SUCCEEDED(mInputs[i]->GetPosition(&at)) && at != reached)
            mInputs[i]->Skip(static_cast<LONG>(reached - at));
    }
    clipped = clipped || reached != target;
    mPosition = reached;
    return clipped ? S_FALSE : S_OK;
}

HRESULT FormulaSamples::Skip(LONG count)
{
    try {
        return MoveTo(mPosition + count);
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT FormulaSamples::Reset()
{
    try {
        return MoveTo(mStart) == S_OK ? S_OK : S_FALSE;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT FormulaSamples::Clone(IEnumFloatEx** copy)
{
    if (copy)
        *copy = nullptr;
    return E_NOTIMPL;
}

HRESULT FormulaSamples::GetTypeInfo(HostSampleTiming* info)
{
    if (!info)
        return E_POINTER;
    *info = {1, 1, 0.0};
    return S_OK;
}

HRESULT FormulaSamples::Read(LONG count, float* buffer, LONG* read)
{
    if (const HRESULT checked = CheckReadArguments(count, buffer, read); FAILED(checked))
        return checked;
    try {
        LONG total = 0;
        std::vector<double> values;
        std::vector<const float*> inputs(mInputs.size());
        while (total < count) {
            int64_t want = std::min<int64_t>(count - total, kMaxBlock);
            if (mLimit != kUnbounded)
                want = std::min<int64_t>(want, mLimit - mPosition);
            if (want <= 0)
                break;
            for (size_t i = 0; i < mInputs.size(); ++i) {
                auto& pending = mPending[i];
                const int64_t missing = want - static_cast<int64_t>(pending.size());
                // An input that was ahead in the last round may already have enough buffered, and
                // an ended one is not asked again until MoveTo clears its mark.
                if (missing <= 0 || mEnded[i])
                    continue;
                const size_t had = pending.size();
                pending.resize(had + static_cast<size_t>(missing));
                LONG got = 0;
                const HRESULT hr = mInputs[i]->Read(static_cast<LONG>(missing), pending.data() + had, &got);
                // The reported count is forced into the range asked for, and a failed read counts
                // as nothing, so the buffer never keeps values that were not delivered.
                got = std::clamp<LONG>(FAILED(hr) ? 0 : got, 0, static_cast<LONG>(missing));
                pending.resize(had + static_cast<size_t>(got));
                if (hr != S_OK)
                    mEnded[i] = true;
            }
            // The shortest buffer decides. If 1000 ticks are wanted and two inputs hold 1000 and
            // 600, 600 are evaluated and the first keeps 400. Without inputs n stays at want.
            int64_t n = want;
            for (size_t i = 0; i < mInputs.size(); ++i) {
                n = std::min<int64_t>(n, static_cast<int64_t>(mPending[i].size()));
                // Taken only now, since the resizing above may have moved the buffer.
                inputs[i] = mPending[i].data();
            }
            if (n <= 0)
                break;
            values.resize(static_cast<size_t>(n));
            Evaluate(*mExpr, mPosition, mSecondsPerTick, inputs, static_cast<size_t>(n), values.data());
            for (int64_t k = 0; k < n; ++k)
                buffer[total + k] = static_cast<float>(values[static_cast<size_t>(k)]);
            for (auto& pending : mPending)
                pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(n));
            total += static_cast<LONG>(n);
            mPosition += n;
            if (n < want)
                break;
        }
        *read = total;
        // S_FALSE can accompany values: with the position at 0 and a limit of 100, a request for
        // 150 gives 100 and S_FALSE. An ended input finishes the formula only once its buffer is
        // used up.
        bool done = mLimit != kUnbounded && mPosition >= mLimit;
        for (size_t i = 0; i < mInputs.size(); ++i)
            done = done || (mEnded[i] && mPending[i].empty());
        return done ? S_FALSE : S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace Host::Calc
