// Time constant of the decay after a peak: a Levenberg-Marquardt least-squares fit of
// y(s) = A exp(-s / Tau) + B to the samples of the event's Tau window ("Tau", parameter id
// 33, with the fitted A and B in the record). A fit that does not converge, or whose result
// is not well determined, gives NaN.
// Params: mTickInterval, mTauMode, mTauFixedValue.
#pragma once

#include "engine/CalcPlugin.h"

#include <array>
#include <exception>
#include <vector>

namespace ExtLib {

// The Gauss-Jordan solver found no pivot at all (its matrix holds only NaNs).
class TauMuntedException : public std::exception
{
};

using FitMatrix = std::array<std::array<double, 3>, 3>;
using FitVector = std::array<double, 3>;

// Gauss-Jordan elimination with full pivoting of the top-left n x n block of a with one
// right-hand side: on success a holds the inverse and b the solution. True when the matrix
// is singular; throws TauMuntedException when no pivot can be chosen.
bool GaussJordan(FitMatrix& a, FitVector& b, int n);

// The room a fit works in: the values scaled to order 1, the times of the samples and the
// model's exponentials. Written afresh by each fit; one that a caller keeps saves a stage that
// fits every event from making it anew each time. A copy of its owner never shares or copies it.
struct FitRoom
{
    std::vector<double> scaled;
    std::vector<double> seconds;
    std::vector<double> arguments;
    std::vector<double> values;

    FitRoom() = default;
    FitRoom(const FitRoom&) {}
    FitRoom& operator=(const FitRoom&) { return *this; }
};

// Fits A exp(-s / Tau) + B to y, sample n at s = n / rate seconds; B is fitted only when
// fitB is set. In: the guesses; out: the fit. False when the fit fails: too few samples, no
// convergence within the iteration limit, a damping above 1e10, a standard error larger
// than its parameter, or a solver without pivot. sigma, when given, gets the standard
// errors of (A, Tau, B). The fit works in room, or in room of its own.
bool FitExponential(const std::vector<double>& y, double rate, bool fitB, double& a, double& tau, double& b,
                    FitVector* sigma = nullptr, FitRoom* room = nullptr);

} // namespace ExtLib

namespace NX::Enum {

struct TauFitResult
{
    double mTau;
    double mAmplitude;
    double mAsymptote;
};

// The Tau measurement of one window: the initial guesses of the mode (0: B fitted from the
// last sample; 1: B fixed at the baseline; 2: B fixed at fixedValue; other: B fixed at 0),
// then the fit. False (and nothing usable) on failure.
bool MeasureTau(const std::vector<double>& values, double tickInterval, int32_t mode, double baseline,
                double fixedValue, TauFitResult& result, ExtLib::FitRoom* room = nullptr);

template <class S, class P, class O> class CalcTau : public CalcPlugin<S, P, O>
{
public:
    using typename CalcPlugin<S, P, O>::TickRange;

    // Room reserved up front is capped; a longer window still grows as its samples come.
    static constexpr int32_t kMaxReserve = 1 << 20;

    void GetRange(TickRange& range, const S&, const P&) const override { range = mRange; }
    bool IsApplicable(const S& state, const P&) const override
    {
        const auto& in = state.GetInput();
        return in.mStartPercentTick >= 0 && in.mTauStartTick >= 0 && in.mTauEndTick >= 0;
    }

    void Begin(const S& state, const P&) override
    {
        const auto& in = state.GetInput();
        mValues.clear();
        mRange = {in.mTauStartTick, SaturatingAdd(in.mTauEndTick, 1)};
        if (0 <= mRange.first && mRange.first < mRange.second)
            mValues.reserve(static_cast<size_t>(std::min(mRange.second - mRange.first, kMaxReserve)));
    }

    void AddSample(const S&, const P&, const CalcSample& sample) override
    {
        mValues.push_back(sample.mValue);
    }
    void AddSamples(const S&, const P&, int32_t, const float* values, int32_t n) override
    {
        mValues.insert(mValues.end(), values, values + n);
    }

    void Store(const S& state, const P& params, O& out) override
    {
        TauFitResult fit{};
        if (MeasureTau(mValues, params.mTickInterval, params.mTauMode, state.GetInput().mBaseline,
                       params.mTauFixedValue, fit, &mRoom)) {
            mTau = fit.mTau;
            mAmplitude = fit.mAmplitude;
            mAsymptote = fit.mAsymptote;
            out.mTau = static_cast<float>(mTau);
            out.mTauA = static_cast<float>(mAmplitude);
            out.mTauB = static_cast<float>(mAsymptote);
        } else {
            mTau = mAmplitude = mAsymptote = StimulusOnlyValue();
            out.mTau = out.mTauA = out.mTauB = NotMeasurable();
        }
    }

    std::unique_ptr<CalcPlugin<S, P, O>> Clone() const override { return std::make_unique<CalcTau>(*this); }
    void AssignFrom(const CalcPlugin<S, P, O>& other) override { *this = static_cast<const CalcTau&>(other); }

private:
    std::vector<double> mValues;
    ExtLib::FitRoom mRoom;
    TickRange mRange{-1, -1};
    double mTau = StimulusOnlyValue();
    double mAmplitude = 0.0;
    double mAsymptote = 0.0;
};

} // namespace NX::Enum
