// Area between the signal and the baseline over a window measured from the event's start or
// from its stimulus ("Area", parameter id 10).
// Params: mTickInterval, mAnalysisType, mAreaStartMs, mAreaEndMs.
#pragma once

#include "engine/CalcSlope.h"

namespace NX::Enum {

// Sums signal minus baseline over a window fixed per event. Begin computes the window that
// GetRange returns, so it has to run before the range is asked for.
template <class S, class P, class O> class CalcArea : public CalcPlugin<S, P, O>
{
public:
    using typename CalcPlugin<S, P, O>::TickRange;

    void GetRange(TickRange& range, const S&, const P&) const override { range = {mRangeStart, mRangeEnd}; }
    bool IsApplicable(const S& state, const P& params) const override
    {
        // A negative reference means there is no tick to measure the window from.
        return WindowReference(state.GetInput(), params) >= 0;
    }

    void Begin(const S& state, const P& params) override
    {
        mSum = 0.0;
        // A negative reference still yields a range here; Store asks IsApplicable again and then
        // discards the sum.
        const int32_t ref = WindowReference(state.GetInput(), params);
        // Both offsets count from the same reference: at 1000, offsets of 20 and 50 ticks give the
        // range 1020 to 1050.
        mRangeStart = SaturatingAdd(ref, TicksOverSecondsPerTick(params.mAreaStartMs, params.mTickInterval));
        mRangeEnd = SaturatingAdd(ref, TicksOverSecondsPerTick(params.mAreaEndMs, params.mTickInterval));
    }

    void AddSample(const S& state, const P&, const CalcSample& sample) override
    {
        mSum += static_cast<float>(sample.mValue - state.GetInput().mBaseline);
    }

    void AddSamples(const S& state, const P&, int32_t, const float* values, int32_t n) override
    {
        AddDifferences(mSum, values, n, state.GetInput().mBaseline);
    }

    void Store(const S& state, const P& params, O& out) override
    {
        // Samples below the baseline subtract, so an interval of 0.5 and a sum of 40 give 20, and
        // a sum of -40 gives -20.
        out.mArea =
            IsApplicable(state, params) ? static_cast<float>(params.mTickInterval * mSum) : NotMeasurable();
    }

    std::unique_ptr<CalcPlugin<S, P, O>> Clone() const override { return std::make_unique<CalcArea>(*this); }
    void AssignFrom(const CalcPlugin<S, P, O>& other) override
    {
        *this = static_cast<const CalcArea&>(other);
    }

private:
    double mSum = 0.0;
    int32_t mRangeStart = 0;
    int32_t mRangeEnd = 0;
};

} // namespace NX::Enum
