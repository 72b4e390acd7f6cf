// The largest and smallest least-squares slope of a window of the stage's slope-window
// samples sliding over the peak from its start to its end: MaxSlope, MinSlope, their times
// from the start and the signal there (parameter ids 11 to 16).
// Params: mTickInterval, mSlopeWindow (at least 2).
#pragma once

#include "engine/CalcPlugin.h"

namespace NX::Enum {

template <class S, class P, class O> class CalcMinMaxSlope : public CalcPlugin<S, P, O>
{
public:
    using typename CalcPlugin<S, P, O>::TickRange;

    struct Extreme
    {
        int32_t mTick = 0;
        float mValue = 0.0f;
        double mSlope = 0.0;
    };

    void GetRange(TickRange& range, const S&, const P&) const override { range = {mRangeStart, mRangeEnd}; }
    bool IsApplicable(const S& state, const P&) const override
    {
        const auto& in = state.GetInput();
        return 0 <= in.mStartPercentTick && in.mStartPercentTick < in.mEndPercentTick;
    }

    void Begin(const S& state, const P& params) override
    {
        mWindow = std::max<int32_t>(params.mSlopeWindow, 2);
        mRingIndex = 0;
        mFull = false;
        mRing.assign(static_cast<size_t>(mWindow), 0.0f);
        mFound = false;
        mRangeStart = state.GetInput().mStartPercentTick;
        mRangeEnd = state.GetInput().mEndPercentTick;
    }

    void AddSample(const S&, const P& params, const CalcSample& sample) override
    {
        mRing[static_cast<size_t>(mRingIndex)] = sample.mValue;
        if (++mRingIndex == mWindow)
            mRingIndex = 0;
        mFull = mFull || mRingIndex == 0;
        if (!mFull)
            return;
        const double s = RingSlope(mRing, mRingIndex) / params.mTickInterval;
        const Extreme middle{sample.mTick - mWindow / 2,
                             mRing[static_cast<size_t>((mRingIndex + mWindow / 2) % mWindow)], s};
        if (!mFound || s > mMax.mSlope)
            mMax = middle;
        if (!mFound || s < mMin.mSlope)
            mMin = middle;
        mFound = true;
    }

    // As AddSample for each. The windows that lie wholly in the block are summed side by side,
    // each in the order the ring would sum it, and the ring then holds the block's last window.
    void AddSamples(const S& state, const P& params, int32_t first, const float* values, int32_t n) override
    {
        const int32_t w = mWindow;
        const int32_t head = std::min(n, w - 1);
        for (int32_t i = 0; i < head; ++i)
            CalcMinMaxSlope::AddSample(state, params, CalcSample{first + i, values[i]});
        if (n < w)
            return;
        const double s1 = w * (w + 1) * 0.5;
        double sxx = 0.0;
        for (int32_t j = 1; j <= w; ++j)
            sxx += static_cast<double>(1.0) * j * j;
        const double denominator = w * sxx - s1 * s1;
        constexpr int32_t kBatch = 64;
        double sy[kBatch], sxy[kBatch];
        // Window b ends at values[b]: it holds values[b - w + 1] .. values[b].
        for (int32_t b0 = w - 1; b0 < n; b0 += kBatch) {
            const int32_t m = std::min(kBatch, n - b0);
            for (int32_t q = 0; q < m; ++q)
                sy[q] = sxy[q] = 0.0;
            for (int32_t j = 1; j <= w; ++j) {
                const float* y = values + (b0 - w + j);
                for (int32_t q = 0; q < m; ++q) {
                    const double v = y[q];
                    sy[q] += v;
                    sxy[q] += j * v;
                }
            }
            // The slopes side by side first (the divisions go in vector lanes), then the extremes.
            for (int32_t q = 0; q < m; ++q)
                sy[q] = (w * sxy[q] - sy[q] * s1) / denominator / params.mTickInterval;
            for (int32_t q = 0; q < m; ++q) {
                const int32_t b = b0 + q;
                const double slope = sy[q];
                const Extreme middle{first + b - w / 2, values[b - w + 1 + w / 2], slope};
                if (!mFound || slope > mMax.mSlope)
                    mMax = middle;
                if (!mFound || slope < mMin.mSlope)
                    mMin = middle;
                mFound = true;
            }
        }
        // The ring as the samples one by one would have left it, read from its index on.
        std::copy(values + (n - w), values + n, mRing.begin());
        mRingIndex = 0;
        mFull = true;
    }

    void Store(const S& state, const P& params, O& out) override
    {
        if (!mFound) {
            for (float* f : {&out.mMaxSlope, &out.mMinSlope, &out.mTMaxSlope, &out.mTMinSlope,
                             &out.mAMaxSlope, &out.mAMinSlope})
                *f = NotMeasurable();
            return;
        }
        const double t = params.mTickInterval;
        const int32_t start = state.GetInput().mStartPercentTick;
        out.mMaxSlope = static_cast<float>(mMax.mSlope);
        out.mMinSlope = static_cast<float>(mMin.mSlope);
        out.mTMaxSlope = static_cast<float>((static_cast<double>(mMax.mTick) - start) * t);
        out.mTMinSlope = static_cast<float>((static_cast<double>(mMin.mTick) - start) * t);
        out.mAMaxSlope = mMax.mValue;
        out.mAMinSlope = mMin.mValue;
    }

    // A copy continues the ring exactly where this one stands.
    std::unique_ptr<CalcPlugin<S, P, O>> Clone() const override
    {
        return std::make_unique<CalcMinMaxSlope>(*this);
    }

    const Extreme& GetMax() const { return mMax; }
    const Extreme& GetMin() const { return mMin; }

private:
    int32_t mRangeStart = -1;
    int32_t mRangeEnd = -1;
    std::vector<float> mRing;
    int32_t mRingIndex = 0;
    int32_t mWindow = 5;
    bool mFull = false;
    Extreme mMax;
    Extreme mMin;
    bool mFound = false;
};

} // namespace NX::Enum
