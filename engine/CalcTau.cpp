#include "engine/CalcTau.h"

#include "engine/ExactExp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace ExtLib {

namespace {

constexpr int kParams = 3;
constexpr int kMaxIterations = 100;
constexpr double kMaxLambda = 1e10;

// The times of the samples, s_n = n / rate, and the exponentials exp(-(s_n / Tau)) of the last
// Tau the model was evaluated at: a step that leaves Tau as it was reuses them. They are the
// runtime's std::exp bit for bit, computed together (ExactExp).
struct Exponentials
{
    Exponentials(size_t n, double rate, FitRoom& room)
        : mSeconds(room.seconds), mArguments(room.arguments), mValues(room.values)
    {
        mSeconds.resize(n);
        mArguments.resize(n);
        mValues.resize(n);
        for (size_t i = 0; i < n; ++i)
            mSeconds[i] = static_cast<double>(i) / rate;
    }

    const std::vector<double>& At(double tau)
    {
        if (!mValid || std::memcmp(&tau, &mTau, sizeof tau) != 0) {
            for (size_t i = 0; i < mValues.size(); ++i)
                mArguments[i] = -(mSeconds[i] / tau);
            ExactExp(mArguments.data(), mValues.data(), mValues.size());
            mTau = tau;
            mValid = true;
        }
        return mValues;
    }

    std::vector<double>& mSeconds;
    std::vector<double>& mArguments;
    std::vector<double>& mValues;
    double mTau = 0.0;
    bool mValid = false;
};

// The sums of one evaluation over the samples, with A and Tau fitted and B where kFitB: the
// fitted set is fixed per call, so that nothing branches per sample. Every sum adds its terms
// in sample order; the derivative by B is 1, whose products are the other factor itself.
template <bool kFitB>
void AddSampleSums(const std::vector<double>& y, const std::vector<double>& seconds,
                   const std::vector<double>& exps, const FitVector& p, FitMatrix& alpha, FitVector& beta,
                   double& chisq)
{
    const double a = p[0], tau = p[1], b = p[2];
    const double tauSquared = tau * tau;
    double aa = 0.0, ta = 0.0, tt = 0.0, ba = 0.0, bt = 0.0, bb = 0.0;
    double ga = 0.0, gt = 0.0, gb = 0.0, c = 0.0;
    for (size_t n = 0; n < y.size(); ++n) {
        const double e = exps[n];
        const double dTau = (a * seconds[n] * e) / tauSquared;
        const double dy = y[n] - (a * e + b);
        aa += e * e;
        ta += dTau * e;
        tt += dTau * dTau;
        ga += dy * e;
        gt += dy * dTau;
        if constexpr (kFitB) {
            ba += e;
            bt += dTau;
            bb += 1.0;
            gb += dy;
        }
        c += dy * dy;
    }
    alpha[0][0] = aa;
    alpha[1][0] = alpha[0][1] = ta;
    alpha[1][1] = tt;
    beta[0] = ga;
    beta[1] = gt;
    if constexpr (kFitB) {
        alpha[2][0] = alpha[0][2] = ba;
        alpha[2][1] = alpha[1][2] = bt;
        alpha[2][2] = bb;
        beta[2] = gb;
    }
    chisq = c;
}

// The model at the parameters: curvature (fitted block), gradient and chi-square. A and Tau
// are always fitted.
void Evaluate(const std::vector<double>& y, Exponentials& exponentials, const FitVector& p,
              const std::array<bool, 3>& fitted, FitMatrix& alpha, FitVector& beta, double& chisq)
{
    const std::vector<double>& exps = exponentials.At(p[1]);
    if (fitted[2])
        AddSampleSums<true>(y, exponentials.mSeconds, exps, p, alpha, beta, chisq);
    else
        AddSampleSums<false>(y, exponentials.mSeconds, exps, p, alpha, beta, chisq);
}

// Spreads the fitted block of a matrix back over the parameter positions, zeros for the
// fixed ones.
void SortCovariance(FitMatrix& m, const std::array<bool, 3>& fitted, int mfit)
{
    for (int i = mfit; i < kParams; ++i)
        for (int j = 0; j <= i; ++j)
            m[i][j] = m[j][i] = 0.0;
    int k = mfit - 1;
    for (int j = kParams - 1; j >= 0; --j) {
        if (!fitted[j])
            continue;
        for (int i = 0; i < kParams; ++i)
            std::swap(m[i][k], m[i][j]);
        for (int i = 0; i < kParams; ++i)
            std::swap(m[k][i], m[j][i]);
        --k;
    }
}

// One fit: its parameters, matrices and the work state of its steps.
class LevenbergMarquardt
{
public:
    LevenbergMarquardt(const std::vector<double>& y, double rate, const FitVector& guess,
                       const std::array<bool, 3>& fitted, FitRoom& room)
        : mY(y), mExponentials(y.size(), rate, room), mParams(guess), mFitted(fitted)
    {
        for (bool f : fitted)
            mFit += f ? 1 : 0;
    }

    // Initial step: the curvature at the guesses, then a first trial.
    void Start()
    {
        mLambda = 0.1;
        Evaluate(mY, mExponentials, mParams, mFitted, mAlpha, mBeta, mChisq);
        mOldChisq = mChisq;
        mTrial = mParams;
        Step(false);
    }

    // One Levenberg-Marquardt step at the current damping (final: the damping is 0 and the
    // covariance is kept instead of trying a new point).
    void Step(bool final)
    {
        // Marquardt's damping, relative to each parameter's own curvature: an absolute term
        // would swamp the curvature of Tau, whose size goes with the square of the values.
        // The largest curvature seen so far keeps a step damped where the present one is 0.
        for (int j = 0; j < mFit; ++j) {
            for (int k = 0; k < mFit; ++k)
                mCovar[j][k] = mAlpha[j][k];
            mDamping[j] = std::max(mDamping[j], mAlpha[j][j]);
            mCovar[j][j] = mAlpha[j][j] + mLambda * mDamping[j];
            mRhs[j] = mBeta[j];
        }
        const bool singular = GaussJordan(mCovar, mRhs, mFit);
        FitVector da = mRhs;
        if (final) {
            SortCovariance(mCovar, mFitted, mFit);
            SortCovariance(mAlpha, mFitted, mFit);
            const int dof = static_cast<int>(mY.size()) - mFit;
            for (int i = 0; i < kParams; ++i)
                mSigma[i] = dof == 0 ? 0.0 : std::sqrt(mCovar[i][i] * mChisq / dof);
            return;
        }
        if (singular) {
            mChisq = mOldChisq;
            mLambda *= 10.0;
            return;
        }
        for (int l = 0, j = 0; l < kParams; ++l)
            if (mFitted[l])
                mTrial[l] = mParams[l] + da[j++];
        FitMatrix curvature{};
        FitVector gradient{};
        Evaluate(mY, mExponentials, mTrial, mFitted, curvature, gradient, mChisq);
        if (mOldChisq >= mChisq) {
            mLambda *= 0.25;
            mOldChisq = mChisq;
            mAlpha = curvature;
            mBeta = gradient;
            mParams = mTrial;
        } else {
            mLambda *= 10.0;
            mChisq = mOldChisq;
        }
    }

    bool Run()
    {
        Start();
        for (int i = 0;; ++i) {
            const double lastLambda = mLambda;
            const double lastChisq = mChisq;
            Step(false);
            const bool small = mChisq * 0.001 == 0.0 || mChisq * 0.001 > lastChisq - mChisq;
            const bool converged = small && mLambda < lastLambda && mLambda < 0.1;
            const bool stop = i >= kMaxIterations || mLambda > kMaxLambda;
            if (stop)
                return false;
            if (converged) {
                mLambda = 0.0;
                Step(true);
                // A NaN error does not fail the fit; one larger than its parameter does.
                return !(mSigma[0] > std::fabs(mParams[0])) && !(mSigma[1] > std::fabs(mParams[1]));
            }
        }
    }

    const FitVector& GetParams() const { return mParams; }
    const FitVector& GetSigma() const { return mSigma; }

private:
    const std::vector<double>& mY;
    Exponentials mExponentials;
    FitVector mParams;
    std::array<bool, 3> mFitted;
    int mFit = 0;
    FitMatrix mAlpha{};
    FitMatrix mCovar{};
    FitVector mBeta{};
    FitVector mRhs{};
    FitVector mTrial{};
    FitVector mSigma{};
    FitVector mDamping{};
    double mChisq = 0.0;
    double mOldChisq = 0.0;
    double mLambda = -1.0;
};

} // namespace

bool GaussJordan(FitMatrix& a, FitVector& b, int n)
{
    int indxc[kParams] = {}, indxr[kParams] = {}, ipiv[kParams] = {};
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        int irow = -1, icol = -1;
        for (int j = 0; j < n; ++j) {
            if (ipiv[j] == 1)
                continue;
            for (int k = 0; k < n; ++k) {
                if (ipiv[k] == 0) {
                    // A later element wins a tie; a zero can be chosen, a NaN cannot.
                    if (std::fabs(a[j][k]) >= big) {
                        big = std::fabs(a[j][k]);
                        irow = j;
                        icol = k;
                    }
                } else if (ipiv[k] > 1) {
                    return true;
                }
            }
        }
        if (irow < 0)
            throw TauMuntedException();
        if (++ipiv[icol] > 1)
            return true;
        if (irow != icol) {
            std::swap(a[irow], a[icol]);
            std::swap(b[irow], b[icol]);
        }
        indxr[i] = irow;
        indxc[i] = icol;
        if (a[icol][icol] == 0.0)
            return true;
        const double pivinv = 1.0 / a[icol][icol];
        a[icol][icol] = 1.0;
        for (int l = 0; l < n; ++l)
            a[icol][l] *= pivinv;
        b[icol] *= pivinv;
        for (int ll = 0; ll < n; ++ll) {
            if (ll == icol)
                continue;
            const double dum = a[ll][icol];
            a[ll][icol] = 0.0;
            for (int l = 0; l < n; ++l)
                a[ll][l] -= a[icol][l] * dum;
            b[ll] -= b[icol] * dum;
        }
    }
    for (int l = n - 1; l >= 0; --l) {
        if (indxr[l] != indxc[l])
            for (int k = 0; k < n; ++k)
                std::swap(a[k][indxr[l]], a[k][indxc[l]]);
    }
    return false;
}

bool FitExponential(const std::vector<double>& y, double rate, bool fitB, double& a, double& tau, double& b,
                    FitVector* sigma, FitRoom* room)
{
    const size_t need = fitB ? 3 : 2;
    if (y.size() < need)
        return false;
    try {
        FitRoom own;
        FitRoom& work = room ? *room : own;
        // The fit works on the values divided by their largest size, so that every step and
        // test of it sees numbers of order 1 whatever the unit (a current is about 1e-11).
        double scale = 0.0;
        for (double v : y)
            if (std::isfinite(v))
                scale = std::max(scale, std::fabs(v));
        if (!(scale > 0.0) || !std::isfinite(1.0 / scale))
            scale = 1.0;
        work.scaled.resize(y.size());
        for (size_t i = 0; i < y.size(); ++i)
            work.scaled[i] = y[i] / scale;
        LevenbergMarquardt fit(work.scaled, rate, {a / scale, tau, b / scale}, {true, true, fitB}, work);
        const bool ok = fit.Run();
        if (sigma) {
            *sigma = fit.GetSigma();
            (*sigma)[0] *= scale;
            (*sigma)[2] *= scale;
        }
        if (!ok)
            return false;
        a = fit.GetParams()[0] * scale;
        tau = fit.GetParams()[1];
        b = fit.GetParams()[2] * scale;
        return true;
    } catch (const TauMuntedException&) {
        return false;
    }
}

} // namespace ExtLib

namespace NX::Enum {

bool MeasureTau(const std::vector<double>& values, double tickInterval, int32_t mode, double baseline,
                double fixedValue, TauFitResult& result, ExtLib::FitRoom* room)
{
    const size_t n = values.size();
    if (n == 0)
        return false;
    double b = 0.0;
    if (mode == 1)
        b = baseline;
    else if (mode == 2)
        b = fixedValue;
    const bool fitB = mode == 0;
    if (n < 2 || (fitB && n < 3))
        return false;
    const double y0 = values.front();
    const double yLast = values.back();
    if (fitB)
        b = yLast;
    double a = y0 - b;
    double tau = (static_cast<double>(n) - 2.0) / 10.0 * tickInterval;
    // First guess of Tau: where the signal has passed 1/e of its way to the asymptote.
    const bool falling = y0 - yLast > 0.0;
    const double level = static_cast<float>((y0 - b) * 0.36788 + b);
    for (size_t i = 0; i < n; ++i) {
        if (falling ? level > values[i] : values[i] > level) {
            tau = static_cast<double>(i) * tickInterval;
            break;
        }
    }
    if (!ExtLib::FitExponential(values, 1.0 / tickInterval, fitB, a, tau, b, nullptr, room))
        return false;
    result = {tau, a, b};
    return true;
}

} // namespace NX::Enum
