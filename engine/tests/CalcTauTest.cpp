// The Tau fit: A exp(-t / Tau) + B recovered from noisy samples in every mode, its failures
// giving NaN, the solver, and fits running side by side.
#include "engine/CalcTau.h"
#include "engine/tests/PluginHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

namespace PluginTest {
namespace {

constexpr double kT = 0.001;

// 10 exp(-t / 0.02) + 1 at 1 ms over 100 ms, with Gaussian noise of the given RMS.
std::vector<double> Decay(double noise, uint32_t seed, size_t n = 101)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<double> y(n);
    for (size_t i = 0; i < n; ++i)
        y[i] = 10.0 * std::exp(-(static_cast<double>(i) * kT) / 0.02) + 1.0 +
               (noise > 0 ? noise * gauss(rng) : 0.0);
    return y;
}

TEST(CalcTauTest, RecoversTauInEveryMode)
{
    struct Case
    {
        int32_t mode;
        double baseline, fixedValue;
        double noise;
        double tauTolerance, aTolerance;
    };
    const Case cases[] = {
        {0, 0.0, 0.0, 0.05, 4e-4, 0.1},
        {0, 0.0, 0.0, 0.001, 1e-5, 2e-3},
        {1, 1.0, 0.0, 0.05, 4e-4, 0.1},
        {2, -7.0, 1.0, 0.05, 4e-4, 0.1},
    };
    for (const Case& c : cases) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " noise " << c.noise << " seed " << seed);
            NX::Enum::TauFitResult fit{};
            ASSERT_TRUE(
                NX::Enum::MeasureTau(Decay(c.noise, seed), kT, c.mode, c.baseline, c.fixedValue, fit));
            EXPECT_NEAR(0.02, fit.mTau, c.tauTolerance);
            EXPECT_NEAR(10.0, fit.mAmplitude, c.aTolerance);
            // B is fitted in mode 0 and fixed otherwise.
            EXPECT_NEAR(1.0, fit.mAsymptote, c.mode == 0 ? 0.05 : 0.0);
        }
    }
}

// A decay written in a recording's unit and read as the module gets it: SI values as floats.
// The window starts at the decay's full height and lasts five Tau.
std::vector<float> SiDecay(double tauMs, double rate, double toSi, double noise, uint32_t seed)
{
    constexpr double kBaseline = -20.0, kHeight = -50.0;
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const double tau = tauMs * 1e-3;
    const size_t n = static_cast<size_t>(std::lround(5.0 * tau * rate));
    std::vector<float> y(n);
    for (size_t i = 0; i < n; ++i) {
        const double s = static_cast<double>(i) / rate;
        const double v = kBaseline + kHeight * std::exp(-s / tau) + noise * std::fabs(kHeight) * gauss(rng);
        y[i] = static_cast<float>(v * toSi);
    }
    return y;
}

// Tau against the truth in pA and in mV: the fit's steps and tests do not depend on how small
// the values are (a current's squares are about 1e-22).
TEST(CalcTauTest, TauIsTheTruthInEveryUnit)
{
    struct Unit
    {
        const char* name;
        double toSi;
    };
    const Unit units[] = {{"pA", 1e-12}, {"nA", 1e-9}, {"mV", 1e-3}, {"V", 1.0}};
    std::printf("%-5s %7s %7s %12s %12s %9s\n", "unit", "kHz", "Tau ms", "noise-free", "noisy median",
                "off grid");
    for (const double tauMs : {1.0, 8.03, 50.0}) {
        for (const double rate : {10000.0, 20000.0}) {
            std::vector<double> medians;
            for (const Unit& unit : units) {
                SCOPED_TRACE(testing::Message()
                             << unit.name << ", Tau " << tauMs << " ms at " << rate << " Hz");
                const double baseline = -20.0 * unit.toSi;
                auto fitTau = [&](const std::vector<float>& window) {
                    NX::Enum::TauFitResult fit{};
                    const std::vector<double> values(window.begin(), window.end());
                    if (!NX::Enum::MeasureTau(values, 1.0 / rate, 1, baseline, 0.0, fit))
                        return std::nan("");
                    return fit.mTau * 1e3;
                };
                const double clean = fitTau(SiDecay(tauMs, rate, unit.toSi, 0.0, 0));
                EXPECT_NEAR(tauMs, clean, tauMs * 1e-3);

                // In noise of a fifth of the height: the median is the truth, and the values
                // are fitted, not the first samples past 1/e.
                std::vector<double> noisy;
                int offGrid = 0;
                for (uint32_t seed = 1; seed <= 1001; ++seed) {
                    const double tau = fitTau(SiDecay(tauMs, rate, unit.toSi, 0.2, seed));
                    if (std::isnan(tau))
                        continue;
                    noisy.push_back(tau);
                    const double ticks = tau * 1e-3 * rate;
                    offGrid += std::fabs(ticks - std::round(ticks)) > 1e-3 ? 1 : 0;
                }
                ASSERT_GE(noisy.size(), 900u);
                std::nth_element(noisy.begin(), noisy.begin() + noisy.size() / 2, noisy.end());
                const double median = noisy[noisy.size() / 2];
                medians.push_back(median);
                EXPECT_NEAR(tauMs, median, tauMs * 0.02);
                EXPECT_GE(offGrid, static_cast<int>(noisy.size()) * 9 / 10);
                std::printf("%-5s %7.0f %7.2f %12.6f %12.4f %5d/%4zu\n", unit.name, rate / 1000, tauMs, clean,
                            median, offGrid, noisy.size());
            }
            // The same samples in another unit give the same Tau, to float precision.
            for (const double m : medians)
                EXPECT_NEAR(medians.front(), m, medians.front() * 1e-5);
        }
    }
}

TEST(CalcTauTest, RisingWindowIsFitted)
{
    // An after-hyperpolarisation recovering upwards: -12 exp(-t / 0.015) - 80.
    std::mt19937 rng(11);
    std::normal_distribution<double> gauss(0.0, 0.01);
    std::vector<double> y(80);
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = -12.0 * std::exp(-(static_cast<double>(i) * kT) / 0.015) - 80.0 + gauss(rng);
    NX::Enum::TauFitResult fit{};
    ASSERT_TRUE(NX::Enum::MeasureTau(y, kT, 0, 0.0, 0.0, fit));
    EXPECT_NEAR(0.015, fit.mTau, 1e-4);
    EXPECT_NEAR(-12.0, fit.mAmplitude, 0.02);
    EXPECT_NEAR(-80.0, fit.mAsymptote, 0.02);
}

TEST(CalcTauTest, FailuresAreNotMeasurable)
{
    NX::Enum::TauFitResult fit{};
    const std::vector<double> decay = Decay(0.0, 1);
    // Too few samples for the fitted parameters.
    EXPECT_FALSE(NX::Enum::MeasureTau({}, kT, 1, 1.0, 0.0, fit));
    EXPECT_FALSE(NX::Enum::MeasureTau({5.0}, kT, 1, 1.0, 0.0, fit));
    EXPECT_FALSE(NX::Enum::MeasureTau({decay[0], decay[1]}, kT, 0, 0.0, 0.0, fit));
    // A flat signal has no time constant; neither has one made of NaN.
    EXPECT_FALSE(NX::Enum::MeasureTau(std::vector<double>(50, 3.0), kT, 1, 1.0, 0.0, fit));
    EXPECT_FALSE(NX::Enum::MeasureTau(std::vector<double>(50, std::nan("")), kT, 0, 0.0, 0.0, fit));
    // Pure noise around the asymptote: the fit is not determined.
    std::mt19937 rng(4);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<double> noise(100);
    for (double& v : noise)
        v = 1.0 + gauss(rng);
    EXPECT_FALSE(NX::Enum::MeasureTau(noise, kT, 1, 1.0, 0.0, fit));

    // Exactly two samples with B fixed: no degrees of freedom, errors 0, the fit succeeds.
    // (At 30 ms per tick the second sample lies below 1/e, which gives the first guess.)
    const double t2 = 0.03;
    ASSERT_TRUE(NX::Enum::MeasureTau({11.0, 10.0 * std::exp(-t2 / 0.02) + 1.0}, t2, 1, 1.0, 0.0, fit));
    EXPECT_NEAR(0.02, fit.mTau, 1e-9);
    EXPECT_NEAR(10.0, fit.mAmplitude, 1e-9);
}

TEST(CalcTauTest, PluginStoresFitOrNaN)
{
    Harness h;
    auto& in = h.state.mInput;
    in.mStartPercentTick = 0;
    in.mTauStartTick = 20;
    in.mTauEndTick = 120;
    in.mBaseline = 1.0f;
    h.params.mTauMode = 1;
    std::vector<float> samples(200, 0.0f);
    const std::vector<double> decay = Decay(0.0, 1);
    for (size_t i = 0; i < decay.size(); ++i)
        samples[20 + i] = static_cast<float>(decay[i]);
    PluginOf<NX::Enum::CalcTau> plugin;
    EventFCalc out = h.Run(plugin, samples);
    EXPECT_NEAR(0.02, out.mTau, 1e-5);
    EXPECT_NEAR(10.0, out.mTauA, 1e-3);
    EXPECT_FLOAT_EQ(1.0f, out.mTauB);

    // A window of one sample: NaN, with the stage's NaN pattern.
    in.mTauEndTick = 20;
    out = h.Run(plugin, samples);
    for (float f : {out.mTau, out.mTauA, out.mTauB})
        EXPECT_EQ(0x7FC30000u, std::bit_cast<uint32_t>(f));
    // No start: the plug-in takes no samples at all.
    in.mTauEndTick = 120;
    in.mStartPercentTick = -1;
    EXPECT_TRUE(std::isnan(h.Run(plugin, samples).mTau));
}

TEST(CalcTauTest, FitsRunSideBySide)
{
    // Each fit keeps its work to itself, so two chains may measure at once.
    std::vector<std::vector<double>> inputs;
    std::vector<NX::Enum::TauFitResult> serial;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        inputs.push_back(Decay(0.05, seed));
        NX::Enum::TauFitResult fit{};
        ASSERT_TRUE(NX::Enum::MeasureTau(inputs.back(), kT, 0, 0.0, 0.0, fit));
        serial.push_back(fit);
    }
    std::vector<NX::Enum::TauFitResult> parallel(inputs.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < inputs.size(); ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 50; ++round)
                NX::Enum::MeasureTau(inputs[i], kT, 0, 0.0, 0.0, parallel[i]);
        });
    }
    for (auto& t : threads)
        t.join();
    for (size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(serial[i].mTau, parallel[i].mTau) << i;
        EXPECT_EQ(serial[i].mAmplitude, parallel[i].mAmplitude) << i;
        EXPECT_EQ(serial[i].mAsymptote, parallel[i].mAsymptote) << i;
    }
}

TEST(CalcTauTest, AFitInKeptRoomMeasuresAsOneInItsOwn)
{
    // Windows of other lengths, longer and shorter by turns, fitted in one room: each as alone.
    ExtLib::FitRoom room;
    for (const size_t length : {100u, 12u, 60u, 3u, 100u}) {
        SCOPED_TRACE(length);
        const std::vector<double> window = Decay(0.05, static_cast<uint32_t>(length), length);
        NX::Enum::TauFitResult alone{}, kept{};
        const bool fitted = NX::Enum::MeasureTau(window, kT, 0, 0.0, 0.0, alone);
        EXPECT_EQ(fitted, NX::Enum::MeasureTau(window, kT, 0, 0.0, 0.0, kept, &room));
        EXPECT_EQ(std::bit_cast<uint64_t>(alone.mTau), std::bit_cast<uint64_t>(kept.mTau));
        EXPECT_EQ(std::bit_cast<uint64_t>(alone.mAmplitude), std::bit_cast<uint64_t>(kept.mAmplitude));
        EXPECT_EQ(std::bit_cast<uint64_t>(alone.mAsymptote), std::bit_cast<uint64_t>(kept.mAsymptote));
    }
}

TEST(CalcTauTest, GaussJordanInvertsOrReportsSingular)
{
    ExtLib::FitMatrix a = {{{4.0, 1.0, 2.0}, {1.0, 3.0, 0.0}, {2.0, 0.0, 5.0}}};
    const ExtLib::FitMatrix original = a;
    ExtLib::FitVector b = {1.0, 2.0, 3.0};
    ASSERT_FALSE(ExtLib::GaussJordan(a, b, 3));
    for (int i = 0; i < 3; ++i) {
        double row = 0.0;
        for (int k = 0; k < 3; ++k) {
            double product = 0.0;
            for (int j = 0; j < 3; ++j)
                product += original[i][j] * a[j][k];
            EXPECT_NEAR(i == k ? 1.0 : 0.0, product, 1e-12);
            row += original[i][k] * b[k];
        }
        EXPECT_NEAR(1.0 + i, row, 1e-12);
    }

    ExtLib::FitMatrix singular = {{{1.0, 2.0, 0.0}, {2.0, 4.0, 0.0}, {0.0, 0.0, 0.0}}};
    ExtLib::FitVector rhs = {1.0, 1.0, 0.0};
    EXPECT_TRUE(ExtLib::GaussJordan(singular, rhs, 2));

    const double nan = std::nan("");
    ExtLib::FitMatrix munted = {{{nan, nan, 0.0}, {nan, nan, 0.0}, {0.0, 0.0, 0.0}}};
    EXPECT_THROW(ExtLib::GaussJordan(munted, rhs, 2), ExtLib::TauMuntedException);
}

} // namespace
} // namespace PluginTest
