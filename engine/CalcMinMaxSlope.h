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
