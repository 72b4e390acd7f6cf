// The steepest fall of the repolarisation: the largest negated least-squares slope over
// consecutive, non-overlapping windows from a time after the peak to its end
// ("MaxNegSlope", parameter id 52).
// Params: mTickInterval, mMaxNegSlopeStartMs (integer), mMaxNegSlopeSmoothMs.
#pragma once

#include "engine/CalcPlugin.h"

namespace NX::Enum {

template <class S, class P, class O> class CalcMaxNegSlope : public CalcPlugin<S, P, O>
{
public:
    using typename CalcPlugin<S, P, O>::TickRange;

    static constexpr int32_t kMinWindow = 3;
    static constexpr int32_t kMaxWindow = 1000;

    void GetRange(TickRange& range, const S&, const P&) const override { range = {mRangeStart, mRangeEnd}; }
    bool IsApplicable(const S& state, const P&) const override
    {
        const auto& in = state.GetInput();
        return std::isfinite(in.mValue) && 0 <= in.mStartPercentTick &&
               in.mStartPercentTick < in.mEndPercentTick;
    }

    void Begin(const S& state, const P& params) override
    {
        const auto& in = state.GetInput();
        const double t = params.mTickInterval;
        mFound = false;
        mRangeStart = SaturatingAdd(
            in.mTick, TicksOverSecondsPerTick(static_cast<double>(params.mMaxNegSlopeStartMs), t));
        mRangeEnd = in.mEndPercentTick;
        mWindow = std::clamp(TicksOverSecondsPerTick(params.mMaxNegSlopeSmoothMs, t), kMinWindow, kMaxWindow);
        mRingIndex = 0;
        mFull = false;
        mRing.assign(static_cast<size_t>(mWindow), 0.0f);
        mMax = UnsetFloat();
    }

    // As AddSample for each: the samples go through the ring up to the start of a window,
    // the whole windows of the block are read where they stand, and the rest goes through
    // the ring again.
    void AddSamples(const S& state, const P& params, int32_t first, const float* values, int32_t n) override
    {
        int32_t i = 0;
        for (; i < n && mRingIndex != 0; ++i)
            CalcMaxNegSlope::AddSample(state, params, CalcSample{first + i, values[i]});
        for (; i + mWindow <= n; i += mWindow)
            TakeWindow(SlopeOfPieces(values + i, mWindow, nullptr, 0), params);
        for (; i < n; ++i)
            CalcMaxNegSlope::AddSample(state, params, CalcSample{first + i, values[i]});
    }

    void AddSample(const S&, const P& params, const CalcSample& sample) override
    {
        mRing[static_cast<size_t>(mRingIndex)] = sample.mValue;
        if (++mRingIndex == mWindow)
            mRingIndex = 0;
        mFull = mFull || mRingIndex == 0;
        if (!mFull)
            return;
        TakeWindow(RingSlope(mRing, mRingIndex), params);
        // The next slope comes from the next window of samples.
        mRingIndex = 0;
        mFull = false;
    }

    void Store(const S& state, const P& params, O& out) override
    {
        // Without one complete window the maximum is still unset: not measurable.
        out.mMaxNegSlope = IsApplicable(state, params) && mFound ? mMax : NotMeasurable();
    }

    std::unique_ptr<CalcPlugin<S, P, O>> Clone() const override
    {
        return std::make_unique<CalcMaxNegSlope>(*this);
    }
    void AssignFrom(const CalcPlugin<S, P, O>& other) override
    {
        *this = static_cast<const CalcMaxNegSlope&>(other);
    }

private:
    void TakeWindow(double slope, const P& params)
    {
        const double g = -(slope / params.mTickInterval);
        if (!mFound || g > static_cast<double>(mMax)) {
            mMax = static_cast<float>(g);
            mFound = true;
        }
    }

    int32_t mRangeStart = -1;
    int32_t mRangeEnd = -1;
    std::vector<float> mRing;
    int32_t mRingIndex = 0;
    int32_t mWindow = 1;
    bool mFull = false;
    float mMax = 0.0f;
    bool mFound = false;
};

} // namespace NX::Enum
