// Widths and durations of a peak from where it crosses 0 % to 90 % of its height: TStart,
// Width, Width10 to Width90, APD10 to APD90, Triangulation, AHPWidth, APDtot, TEnd and the
// two ticks of the 50 % crossing.
// Params: mTickInterval, mTriStartPercent, mTriEndPercent, mLimits, mRecord.
#pragma once

#include "engine/CalcPlugin.h"
#include "engine/SampleScan.h"

#include <array>

namespace NX::Enum {

// The APD index (1 to 9) of a triangulation percentage, or 0 when the percentage names no
// measured APD (not one of 10, 20, ... 90).
inline int TriangulationApdIndex(int32_t percent)
{
    return percent >= 10 && percent <= 90 && percent % 10 == 0 ? percent / 10 : 0;
}

template <class S, class P, class O> class CalcWidths : public CalcPlugin<S, P, O>
{
public:
    using typename CalcPlugin<S, P, O>::TickRange;
    // (first tick, last tick) of the crossing of level k x 10 % of the height.
    using Crossing = std::pair<int32_t, int32_t>;

    CalcWidths() { mCrossings.fill({-1, -1}); }

    void GetRange(TickRange& range, const S& state, const P&) const override
    {
        range = {state.GetInput().mStartPercentTick, mRangeEnd};
    }
    bool IsApplicable(const S& state, const P&) const override
    {
        return state.GetInput().mStartPercentTick >= 0 && std::isfinite(state.GetInput().mValue);
    }

    void Begin(const S& state, const P&) override
    {
        mCrossings.fill({-1, -1});
        const auto& in = state.GetInput();
        mRangeEnd = std::min(SaturatingAdd(in.mEndPercentTick, 1), in.mNextEventBound);
    }

    void AddSample(const S& state, const P&, const CalcSample& sample) override
    {
        const auto& in = state.GetInput();
        const double p = in.mPolarity;
        const double pv = p * static_cast<double>(sample.mValue);
        if (sample.mTick < in.mTick) {
            // Rising side: the tick after the last sample below each level.
            for (int k = 1; k < 10; ++k) {
                auto& [first, last] = mCrossings[static_cast<size_t>(k)];
                if (p * Level(in, k) > pv)
                    first = sample.mTick + 1;
                else if (first < 0)
                    first = sample.mTick;
            }
        } else {
            // Falling side: the first sample back at or beyond each level.
            for (int k = 0; k < 10; ++k) {
                auto& [first, last] = mCrossings[static_cast<size_t>(k)];
                if (last < 0 && p * Level(in, k) >= pv)
                    last = sample.mTick;
            }
        }
    }

    // As AddSample for each: on the rising side each level keeps the tick after the block's
    // last sample below it; on the falling side a scan finds the next sample back at the
    // highest level not yet reached, and only there are the levels tested.
    void AddSamples(const S& state, const P&, int32_t first, const float* values, int32_t n) override
    {
        const auto& in = state.GetInput();
        const double p = in.mPolarity;
        std::array<double, 10> levels;
        for (int k = 0; k < 10; ++k)
            levels[static_cast<size_t>(k)] = p * Level(in, k);
        const int32_t rising = static_cast<int32_t>(std::clamp<int64_t>(int64_t{in.mTick} - first, 0, n));
        if (rising > 0) {
            for (int k = 1; k < 10; ++k) {
                auto& [from, to] = mCrossings[static_cast<size_t>(k)];
                int32_t i = rising - 1;
                while (i >= 0 && !(levels[static_cast<size_t>(k)] > p * static_cast<double>(values[i])))
                    --i;
                if (i >= 0)
                    from = first + i + 1;
                else if (from < 0)
                    from = first;
            }
        }
        for (int32_t i = rising; i < n;) {
            double highest = -INFINITY;
            bool open = false;
            for (int k = 0; k < 10; ++k) {
                if (mCrossings[static_cast<size_t>(k)].second < 0) {
                    highest = std::max(highest, levels[static_cast<size_t>(k)]);
                    open = true;
                }
            }
            if (!open)
                return;
            i += EEH3::FindFirstScaledAtMost(values + i, n - i, p, highest);
            if (i == n)
                return;
            const double pv = p * static_cast<double>(values[i]);
            for (int k = 0; k < 10; ++k) {
                int32_t& to = mCrossings[static_cast<size_t>(k)].second;
                if (to < 0 && levels[static_cast<size_t>(k)] >= pv)
                    to = first + i;
            }
            ++i;
        }
    }

    void Store(const S& state, const P& params, O& out) override
    {
        const auto& in = state.GetInput();
        const double t = params.mTickInterval;
        const int32_t start = in.mStartPercentTick;
        const int32_t end = in.mEndPercentTick;
        const bool ok = IsApplicable(state, params);
        const float nan = NotMeasurable();
        const int32_t regionStart =
            params.mRecord == params.mLimits.mLimitStartRecord ? params.mLimits.mLimitStartTick : 0;

        int32_t& last0 = mCrossings[0].second;
        if (last0 < 0 && end > 0)
            last0 = end;
        for (int k = 1; k < 10; ++k) {
            const auto [first, last] = mCrossings[static_cast<size_t>(k)];
            out.mWidthAt[k - 1] =
                ok && first >= 0 && last >= 0 && last > first ? static_cast<float>((last - first) * t) : nan;
        }
        for (int j = 1; j < 10; ++j) {
            const int32_t last = mCrossings[static_cast<size_t>(10 - j)].second;
            out.mAPD[j - 1] =
                ok && last >= 0 ? static_cast<float>((static_cast<double>(last) - start) * t) : nan;
        }
        // A percentage without a measured APD would give a difference against -1: not measurable.
        const int ti = TriangulationApdIndex(params.mTriStartPercent);
        const int te = TriangulationApdIndex(params.mTriEndPercent);
        out.mTriangulation =
            ok && ti > 0 && te > 0 ? static_cast<float>(out.mAPD[te - 1] - out.mAPD[ti - 1]) : nan;
        out.mWidth = ok && last0 >= 0 ? static_cast<float>((static_cast<double>(end) - start) * t) : nan;
        out.mTStart = ok ? static_cast<float>((static_cast<double>(start) - regionStart) * t) : nan;
        out.mTEnd = ok && last0 >= 0 ? out.mTStart + out.mWidth : nan;
        const int32_t ret = in.mReturnToBaselineTick;
        out.mAHPWidth =
            ok && start < end && ret >= 0 ? static_cast<float>((static_cast<double>(ret) - end) * t) : nan;
        out.mAPDtot = ok && start < end ? out.mAHPWidth + out.mWidth : nan;
        out.mHalfLevelFirstTick = mCrossings[5].first;
        out.mHalfLevelLastTick = mCrossings[5].second;
    }

    std::unique_ptr<CalcPlugin<S, P, O>> Clone() const override
    {
        return std::make_unique<CalcWidths>(*this);
    }
    void AssignFrom(const CalcPlugin<S, P, O>& other) override
    {
        *this = static_cast<const CalcWidths&>(other);
    }

    const std::array<Crossing, 10>& GetCrossings() const { return mCrossings; }

private:
    // L_k = (1 - f) B + f V with f = k x 0.1.
    static double Level(const EventBCalcBase2& in, int k)
    {
        const double f = k * 0.1;
        return (1.0 - f) * static_cast<double>(in.mBaseline) + f * in.mValue;
    }

    std::array<Crossing, 10> mCrossings;
    int32_t mRangeEnd = -1;
};

} // namespace NX::Enum
