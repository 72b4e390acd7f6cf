// The largest and smallest least-squares slope of a window of the stage's slope-window
// samples sliding over the peak from its start to its end: MaxSlope, MinSlope, their times
// from the start and the signal there (parameter ids 11 to 16).
// Params: mTickInterval, mSlopeWindow (at least 2).
#pragma once

#include "engine/CalcPlugin.h"

#include <emmintrin.h>
#include <algorithm>
#include <cmath>
#include <limits>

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
        if (!mFound || Beats(s, mMax.mSlope))
            mMax = middle;
        if (!mFound || Beats(mMin.mSlope, s))
            mMin = middle;
        mFound = true;
    }

    // A later window takes an extreme's place only when its slope passes it by more than a
    // part in 1e5 of their size: nearer slopes are a tie, which the earlier window keeps. The
    // same recording written in another unit rounds its samples apart by far less, so it
    // gives the same point whatever the unit. Increasing in a, so a batch whose largest slope
    // does not beat the extreme holds none that does.
    static constexpr double kTiePart = 1e-5;
    static bool Beats(double a, double b) { return a - b > kTiePart * std::max(std::fabs(a), std::fabs(b)); }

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
        const double t = params.mTickInterval;
        auto slopeOf = [&](double numerator) { return numerator / denominator / t; };
        // Dividing by positive numbers keeps the order of the numerators: the batch's largest
        // slope is the slope of its largest numerator, and only a batch whose largest slope
        // beats the extreme so far needs its windows taken one by one.
        const bool ordered = denominator > 0.0 && t > 0.0;
        constexpr int32_t kBatch = 64;
        constexpr int32_t kGroup = 8;
        double numerators[kBatch];
        const __m128d wv = _mm_set1_pd(w), s1v = _mm_set1_pd(s1);
        // Window b ends at values[b]: it holds values[b - w + 1] .. values[b].
        for (int32_t b0 = w - 1; b0 < n; b0 += kBatch) {
            const int32_t m = std::min(kBatch, n - b0);
            // Each window summed in the order the ring would sum it, eight windows side by side
            // so that the sums stay in registers; the extreme numerators on the way (a NaN one
            // is passed over, as its slope never beats an extreme).
            __m128d hiv = _mm_set1_pd(-std::numeric_limits<double>::infinity());
            __m128d lov = _mm_set1_pd(std::numeric_limits<double>::infinity());
            int32_t q = 0;
            for (; q + kGroup <= m; q += kGroup) {
                __m128d sy[4] = {}, sxy[4] = {};
                __m128d jv = _mm_set1_pd(1.0);
                const float* y = values + (b0 + q - w + 1);
                for (int32_t j = 1; j <= w; ++j, ++y) {
                    const __m128 f0 = _mm_loadu_ps(y), f1 = _mm_loadu_ps(y + 4);
                    const __m128d v[4] = {_mm_cvtps_pd(f0), _mm_cvtps_pd(_mm_movehl_ps(f0, f0)),
                                          _mm_cvtps_pd(f1), _mm_cvtps_pd(_mm_movehl_ps(f1, f1))};
                    for (int k = 0; k < 4; ++k) {
                        sy[k] = _mm_add_pd(sy[k], v[k]);
                        sxy[k] = _mm_add_pd(sxy[k], _mm_mul_pd(jv, v[k]));
                    }
                    jv = _mm_add_pd(jv, _mm_set1_pd(1.0));
                }
                for (int k = 0; k < 4; ++k) {
                    const __m128d num = _mm_sub_pd(_mm_mul_pd(wv, sxy[k]), _mm_mul_pd(sy[k], s1v));
                    _mm_storeu_pd(numerators + q + 2 * k, num);
                    hiv = _mm_max_pd(num, hiv);
                    lov = _mm_min_pd(num, lov);
                }
            }
            double hi = std::max(_mm_cvtsd_f64(hiv), _mm_cvtsd_f64(_mm_unpackhi_pd(hiv, hiv)));
            double lo = std::min(_mm_cvtsd_f64(lov), _mm_cvtsd_f64(_mm_unpackhi_pd(lov, lov)));
            for (; q < m; ++q) {
                double sy = 0.0, sxy = 0.0;
                const float* y = values + (b0 + q - w + 1);
                for (int32_t j = 1; j <= w; ++j) {
                    const double v = y[j - 1];
                    sy += v;
                    sxy += j * v;
                }
                const double num = w * sxy - sy * s1;
                numerators[q] = num;
                hi = num > hi ? num : hi;
                lo = num < lo ? num : lo;
            }
            auto middle = [&](int32_t at, double slope) {
                const int32_t b = b0 + at;
                return Extreme{first + b - w / 2, values[b - w + 1 + w / 2], slope};
            };
            if (!ordered || !mFound) {
                for (q = 0; q < m; ++q) {
                    const double slope = slopeOf(numerators[q]);
                    if (!mFound || Beats(slope, mMax.mSlope))
                        mMax = middle(q, slope);
                    if (!mFound || Beats(mMin.mSlope, slope))
                        mMin = middle(q, slope);
                    mFound = true;
                }
                continue;
            }
            if (Beats(slopeOf(hi), mMax.mSlope))
                for (q = 0; q < m; ++q)
                    if (const double slope = slopeOf(numerators[q]); Beats(slope, mMax.mSlope))
                        mMax = middle(q, slope);
            if (Beats(mMin.mSlope, slopeOf(lo)))
                for (q = 0; q < m; ++q)
                    if (const double slope = slopeOf(numerators[q]); Beats(mMin.mSlope, slope))
                        mMin = middle(q, slope);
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
    void AssignFrom(const CalcPlugin<S, P, O>& other) override
    {
        *this = static_cast<const CalcMinMaxSlope&>(other);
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
