// Area of the after-hyperpolarisation: between the signal and the baseline from the end of
// the peak up to its return to the baseline ("AHPArea", parameter id 54).
#pragma once

#include "engine/CalcPlugin.h"

namespace NX::Enum {

// Sums signal minus baseline over the range and scales the sum by the tick interval in Store.
// Begin has to come first, because the sum otherwise continues from the previous event.
template <class S, class P, class O> class CalcAHPArea : public CalcPlugin<S, P, O>
{
public:
    using typename CalcPlugin<S, P, O>::TickRange;

    void GetRange(TickRange& range, const S& state, const P&) const override
    {
        range = {state.GetInput().mEndPercentTick, state.GetInput().mReturnToBaselineTick};
    }
    bool IsApplicable(const S& state, const P&) const override
    {
        // A negative value in any of the three ticks, or an end not after the start, makes the
        // area not measurable.
        const auto& in = state.GetInput();
        return 0 <= in.mStartPercentTick && in.mStartPercentTick < in.mEndPercentTick &&
               in.mReturnToBaselineTick >= 0;
    }

    void Begin(const S&, const P&) override { mSum = 0.0; }

    void AddSample(const S& state, const P&, const CalcSample& sample) override
    {
        // The difference is narrowed to float before it joins the double sum.
        mSum += static_cast<float>(sample.mValue - state.GetInput().mBaseline);
    }

    void AddSamples(const S& state, const P&, int32_t, const float* values, int32_t n) override
    {
        AddDifferences(mSum, values, n, state.GetInput().mBaseline);
    }

    void Store(const S& state, const P& params, O& out) override
    {
        // The area is signed: an interval of 0.5 and a sum of -40 give -20.
        out.mAHPArea =
            IsApplicable(state, params) ? static_cast<float>(params.mTickInterval * mSum) : NotMeasurable();
    }

    std::unique_ptr<CalcPlugin<S, P, O>> Clone() const override
    {
        // The copy takes the running sum along, so it can go on in mid-event.
        return std::make_unique<CalcAHPArea>(*this);
    }
    void AssignFrom(const CalcPlugin<S, P, O>& other) override
    {
        *this = static_cast<const CalcAHPArea&>(other);
    }

private:
    double mSum = 0.0;
};

} // namespace NX::Enum
