// The sample at a fixed time after the stimulus ("Value", parameter id 46).
// Params: mTickInterval, mValueMs.
#pragma once

#include "engine/CalcPlugin.h"

namespace NX::Enum {

// Turns the stimulus tick plus a configured delay into one target tick, asks for just that sample
// and reports its value. Begin must run before GetRange, which only hands out the tick that Begin
// stored.
template <class S, class P, class O> class CalcValue : public CalcPlugin<S, P, O>
{
public:
    using typename CalcPlugin<S, P, O>::TickRange;

    void GetRange(TickRange& range, const S&, const P&) const override
    {
        // Half-open range of one tick: a target of 120 gives {120, 121}.
        range = {mTargetTick, SaturatingAdd(mTargetTick, 1)};
    }
    bool IsApplicable(const S& state, const P&) const override { return state.GetInput().mStimulusTick >= 0; }

    void Begin(const S& state, const P& params) override
    {
        mTargetTick = SaturatingAdd(state.GetInput().mStimulusTick,
                                    TicksOverSecondsPerTick(params.mValueMs, params.mTickInterval));
        // Without this reset, an event whose target gets no sample would report the previous
        // event's value.
        mFound = false;
    }

    void AddSample(const S&, const P&, const CalcSample& sample) override
    {
        mValue = sample.mValue;
        mFound = true;
    }
    void AddSamples(const S&, const P&, int32_t, const float* values, int32_t n) override
    {
        // The last value wins, as with AddSample called for each; an empty block changes nothing.
        if (n > 0) {
            mValue = values[n - 1];
            mFound = true;
        }
    }

    void Store(const S& state, const P& params, O& out) override
    {
        // A found sample is not enough: a stimulus tick of -1 with a delay of 50 ticks targets
        // tick 49, which may well hold a sample.
        out.mValueAt = mFound && IsApplicable(state, params) ? mValue : NotMeasurable();
    }

    std::unique_ptr<CalcPlugin<S, P, O>> Clone() const override { return std::make_unique<CalcValue>(*this); }
    void AssignFrom(const CalcPlugin<S, P, O>& other) override
    {
        *this = static_cast<const CalcValue&>(other);
    }

private:
    float mValue = 0.0f;
    int32_t mTargetTick = -1;
    bool mFound = false;
};

} // namespace NX::Enum
