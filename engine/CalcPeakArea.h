// Area between the signal and the baseline from the start to the end of the peak
// ("PeakArea", parameter id 56). Runs after the widths plug-in, whose TEnd it reads.
#pragma once

#include "engine/CalcPlugin.h"

namespace NX::Enum {

// Sums signal minus baseline over the peak's samples and scales the sum by the tick interval, so
// signal below the baseline counts as negative area. Begin must run first for each event, since it
// clears the sum and fixes the range that GetRange returns.
template <class S, class P, class O> class CalcPeakArea : public CalcPlugin<S, P, O>
{
public:
    using typename CalcPlugin<S, P, O>::TickRange;

    void GetRange(TickRange& range, const S&, const P&) const override { range = {mRangeStart, mRangeEnd}; }
    bool IsApplicable(const S& state, const P&) const override
    {
        const auto& in = state.GetInput();
        return 0 <= in.mStartPercentTick && in.mStartPercentTick < in.mEndPercentTick;
    }

    void Begin(const S& state, const P&) override
    {
        mSum = 0.0;
        mRangeStart = state.GetInput().mStartPercentTick;
        // The range is half-open, so the extra tick takes in the end sample: start 100 and end 104
        // give five samples, 100 to 104.
        mRangeEnd = SaturatingAdd(state.GetInput().mEndPercentTick, 1);
    }

    void AddSample(const S& state, const P&, const CalcSample& sample) override
    {
        // The difference is rounded to float before it joins the double sum, as in AddDifferences,
        // so single samples and blocks give the same total.
        mSum += static_cast<float>(sample.mValue - state.GetInput().mBaseline);
    }

    void AddSamples(const S& state, const P&, int32_t, const float* values, int32_t n) override
    {
        AddDifferences(mSum, values, n, state.GetInput().mBaseline);
    }

    void Store(const S& state, const P& params, O& out) override
    {
        // Without this test an event with no valid start and end would report an area of 0.
        const bool ok = IsApplicable(state, params) && std::isfinite(out.mTEnd);
        // Each sample counts for one full tick: differences 2, 3 and 1 at 0.5 s per tick give 3.
        out.mPeakArea = ok ? static_cast<float>(params.mTickInterval * mSum) : NotMeasurable();
    }

    std::unique_ptr<CalcPlugin<S, P, O>> Clone() const override
    {
        return std::make_unique<CalcPeakArea>(*this);
    }
    void AssignFrom(const CalcPlugin<S, P, O>& other) override
    {
        *this = static_cast<const CalcPeakArea&>(other);
    }

private:
    double mSum = 0.0;
    int32_t mRangeStart = -1;
    int32_t mRangeEnd = -1;
};

} // namespace NX::Enum
