// Least-squares slope over a window measured from the event's start or from its stimulus
// ("Slope", parameter id 48), with the fitted line's value one sample before the window.
// Params: mTickInterval, mAnalysisType, mSlopeStartMs, mSlopeEndMs.
#pragma once

#include "engine/CalcPlugin.h"

namespace NX::Enum {

// Running sums of a least-squares line through samples numbered k = 1, 2, ...
struct LineFitSums
{
    void Add(double v)
    {
        mN += 1.0;
        const double k = mN;
        mSumV += v;
        mSumKV += k * v;
        mSumKK += k * k;
    }
    // False when fewer than two samples make the line undetermined.
    bool Solve(double& slopePerSample, double& intercept) const
    {
        const double s1 = (mN + 1.0) * mN * 0.5;
        const double d = mSumKK * mN - s1 * s1;
        if (d == 0.0)
            return false;
        slopePerSample = (mSumKV * mN - mSumV * s1) / d;
        intercept = (mSumKK * mSumV - mSumKV * s1) / d;
        return true;
    }

    double mN = 0.0;
    double mSumKV = 0.0;
    double mSumV = 0.0;
    double mSumKK = 0.0;
};

// The reference tick of the area and slope windows: the stimulus for the analysis types
// measured from it (3 and 4), else the start of the peak.
template <class P> int32_t WindowReference(const EventBCalcBase2& input, const P& params)
{
    return params.mAnalysisType == 3 || params.mAnalysisType == 4 ? input.mStimulusTick
                                                                  : input.mStartPercentTick;
}

template <class S, class P, class O> class CalcSlope : public CalcPlugin<S, P, O>
{
public:
    using typename CalcPlugin<S, P, O>::TickRange;

    void GetRange(TickRange& range, const S&, const P&) const override { range = {mRangeStart, mRangeEnd}; }
    bool IsApplicable(const S&, const P&) const override { return mRef >= 0; }

    void Begin(const S& state, const P& params) override
    {
        mSums = LineFitSums{};
        mRef = WindowReference(state.GetInput(), params);
        const double t = params.mTickInterval;
        mRangeStart = SaturatingAdd(mRef, TicksOverSecondsPerTick(params.mSlopeStartMs, t));
        // At least two samples, so that a slope exists.
        mRangeEnd =
            std::max(SaturatingAdd(SaturatingAdd(mRef, TicksOverSecondsPerTick(params.mSlopeEndMs, t)), 1),
                     SaturatingAdd(mRangeStart, 2));
    }

    void AddSample(const S&, const P&, const CalcSample& sample) override { mSums.Add(sample.mValue); }
    void AddSamples(const S&, const P&, int32_t, const float* values, int32_t n) override
    {
        for (int32_t i = 0; i < n; ++i)
            mSums.Add(values[i]);
    }

    void Store(const S&, const P& params, O& out) override
    {
        if (mRef < 0) {
            out.mSlope = UnsetFloat();
            return;
        }
        double slope = 0.0, intercept = 0.0;
        if (!mSums.Solve(slope, intercept)) {
            out.mSlope = NotMeasurable();
            out.mSlopeIntercept = NotMeasurable();
            return;
        }
        out.mSlope = static_cast<float>(slope / params.mTickInterval);
        out.mSlopeIntercept = static_cast<float>(intercept);
    }

    std::unique_ptr<CalcPlugin<S, P, O>> Clone() const override { return std::make_unique<CalcSlope>(*this); }
    void AssignFrom(const CalcPlugin<S, P, O>& other) override
    {
        *this = static_cast<const CalcSlope&>(other);
    }

    const LineFitSums& GetSums() const { return mSums; }

private:
    LineFitSums mSums;
    int32_t mRef = -1;
    int32_t mRangeStart = 0;
    int32_t mRangeEnd = 0;
};

} // namespace NX::Enum
