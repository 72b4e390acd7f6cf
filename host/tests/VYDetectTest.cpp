// The sibling extension's detector "VYDetect": the scanner on plain samples, and the function
// through the host's expression chain over synthetic recordings with known peaks.
#include "base/String.h"
#include "host/calc/EvalCommand.h"
#include "host/calc/EventChain.h"
#include "host/data/DataFile.h"
#include "host/data/SyntheticRecording.h"
#include "host/vy/CycleDetect.h"
#include "host/vy/CycleScanner.h"
#include "host/tests/Epscs.h"
#include "host/vy/DetectionSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <vector>

using namespace Host;
using Host::VY::CycleEvent;
using Host::VY::VYEventRecord;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<CycleEvent> Scan(VY::CycleScanner& scanner, const std::vector<float>& samples, size_t piece)
{
    std::vector<CycleEvent> events;
    for (size_t at = 0; at < samples.size(); at += piece)
        scanner.Feed(samples.data() + at, std::min(piece, samples.size() - at), events);
    scanner.Finish(events);
    return events;
}

// Without a noise: measured as the samples come.
std::vector<CycleEvent> Scan(const std::vector<float>& samples, double threshold, size_t piece,
                             size_t width = 1, size_t reach = VY::kDefaultReach,
                             std::optional<double> noise = std::nullopt)
{
    VY::CycleScanner scanner(threshold, width, reach, noise);
    return Scan(scanner, samples, piece);
}

// With the noise of each block measured before, as a record read whole is judged.
std::vector<CycleEvent> Scan(const std::vector<float>& samples, double threshold, size_t piece, size_t width,
                             size_t reach, const std::vector<double>& judged)
{
    VY::CycleScanner scanner;
    scanner.Restart(threshold, width, reach, judged);
    return Scan(scanner, samples, piece);
}

std::vector<float> Negated(const std::vector<float>& samples)
{
    std::vector<float> down(samples.size());
    for (size_t i = 0; i < down.size(); ++i)
        down[i] = -samples[i];
    return down;
}

TEST(VYCycleScanner, EventsArePeaksThatReachTheThresholdAndStandOut)
{
    // Without smoothing, a noise that makes a peak stand out by 1 on both sides.
    const double noise = 1.0 / VY::kProminence;
    const struct
    {
        const char* name;
        std::vector<float> samples;
        double threshold;
        std::vector<CycleEvent> expected;
        size_t reach = VY::kDefaultReach;
    } cases[] = {
        {"parabola through the neighbours", {0, 1, 3, 2, 0}, 0.5, {{2, float(1.0 / 6.0), 3.0}}},
        {"symmetric peak", {0, 2, 4, 2, 0}, 1.0, {{2, 0.0f, 4.0}}},
        {"the middle of a flat top", {0, 5, 5, 5, 0}, 1.0, {{2, 0.0f, 5.0}}},
        {"the first of two middles", {0, 5, 5, 5, 5, 0}, 1.0, {{2, 0.0f, 5.0}}},
        {"two peaks", {0, 2, 0, 0, 3, 1, 0}, 0.5, {{1, 0.0f, 2.0}, {4, 0.1f, 3.0}}},
        {"reaching the threshold is enough", {0, 1, 0, 1, 0}, 1.0, {{1, 0.0f, 1.0}, {3, 0.0f, 1.0}}},
        {"below it", {0, 1, 0, 1, 0}, 1.5, {}},
        {"a bump on a rise does not stand out", {0, 5, 4.5, 5.2, 0}, 1.0, {{3, float(-2.25 / 5.9), 5.2}}},
        {"a bump on a decay does not either", {0, 6, 3, 3.5, 2, 0}, 1.0, {{1, float(1.0 / 6.0), 6.0}}},
        {"the record's first sample is no peak", {4, 2, 0}, 1.0, {}},
        {"nor its last", {0, 1, 3}, 0.5, {}},
        {"a record that ends on a flat top", {0, 3, 3}, 0.5, {}},
        {"samples that are no number are left out", {0, 3, kNaN, 2, 0}, 1.0, {{1, 0.25f, 3.0}}},
        {"the signal goes on across them", {0, 1, kNaN, kNaN, 3, 0}, 0.5, {{4, -0.1f, 3.0}}},
        {"negative threshold", {-5, -1, -3, -5}, -4.0, {{1, float(1.0 / 6.0), -1.0}}},
        {"the fall measured within the reach", {0, 5, 4.5, 4.5, 4.5, 0, 0}, 1.0, {}, 2},
        {"within a longer reach", {0, 5, 4.5, 4.5, 4.5, 0, 0}, 1.0, {{1, float(2.25 / 5.5), 5.0}}, 4},
        {"nothing above", {0, 0, 0}, 0.0, {}},
        {"no samples", {}, 0.0, {}},
    };
    for (const auto& c : cases) {
        for (size_t piece : {size_t(1), size_t(2), size_t(1000)}) {
            SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << piece);
            const auto events = Scan(c.samples, c.threshold, piece, 1, c.reach, noise);
            ASSERT_EQ(events.size(), c.expected.size());
            for (size_t i = 0; i < events.size(); ++i) {
                EXPECT_EQ(events[i].tick, c.expected[i].tick);
                EXPECT_NEAR(events[i].fraction, c.expected[i].fraction, 1e-6);
                EXPECT_NEAR(events[i].value, c.expected[i].value, 1e-6);
            }
        }
    }
}

TEST(VYCycleScanner, SmoothsOverTheWidthAndKeepsTheTicks)
{
    // A moving average over 3: the mean of each sample and its neighbours (two at the ends),
    // over the samples that are numbers. The event stands at the largest of the samples of the
    // peak's mean, at the record's own tick, with that sample as its value.
    const std::vector<float> samples = {0, 0, 3, kNaN, 3, 0, 0, 0, 6, 0, 0, 1, 0, 4, 0, 0, 0};
    const auto events = Scan(samples, 1.5, 1, 3, VY::kDefaultReach, 0.1);
    ASSERT_EQ(events.size(), 3u);
    // (0 + 3 + 3) / 3 = 2 at tick 2 and at tick 4, a flat top of two: its first middle, whose
    // samples are 0, 3 and 3 (ticks 1, 2 and 4): the first 3.
    EXPECT_EQ(events[0].tick, 2);
    EXPECT_DOUBLE_EQ(events[0].value, 3.0);
    EXPECT_EQ(events[1].tick, 8);
    EXPECT_DOUBLE_EQ(events[1].value, 6.0);
    // (1 + 0 + 4) / 3 peaks at tick 12, whose largest sample is the 4 after it.
    EXPECT_EQ(events[2].tick, 13);
    EXPECT_DOUBLE_EQ(events[2].value, 4.0);
    EXPECT_EQ(VY::SmoothingWidth(1.0 / 20000.0), 5u);
    EXPECT_EQ(VY::SmoothingWidth(1.0 / 10000.0), 3u);
    EXPECT_EQ(VY::SmoothingWidth(1.0 / 50000.0), 13u);
    EXPECT_EQ(VY::SmoothingWidth(1.0 / 1000.0), 1u);
    EXPECT_EQ(VY::SmoothingWidth(0.0), 1u);
    EXPECT_EQ(VY::ProminenceReach(1.0 / 20000.0), 10000u);
}

TEST(VYCycleScanner, OneEventPerCycleInNoise)
{
    // Downward currents at 4 S.D.: noise on each slow return crosses the threshold many times.
    const Tests::Epscs epscs = Tests::GenerateEpscs(144, 0.5e-12);
    const std::vector<float> down = Negated(epscs.samples);
    const size_t width = VY::SmoothingWidth(1.0 / epscs.rate), reach = VY::ProminenceReach(1.0 / epscs.rate);
    VY::RecordStatistics stats;
    stats.Reset(width);
    stats.Feed(down.data(), down.size());
    stats.Finish();
    const double threshold = stats.Threshold(4.0);
    for (const bool record : {true, false}) {
        SCOPED_TRACE(record ? "the record's noise, measured before"
                            : "the noise measured as the samples come");
        const auto events = record ? Scan(down, threshold, 1000, width, reach, stats.Noise().Judged())
                                   : Scan(down, threshold, 1000, width, reach);
        ASSERT_EQ(events.size(), epscs.onsets.size());
        for (size_t i = 0; i < events.size(); ++i) {
            // At the event's fall, or a sample or two after it in the noise.
            EXPECT_GE(events[i].tick, epscs.onsets[i] - 1);
            EXPECT_LE(events[i].tick, epscs.onsets[i] + 3);
        }
    }
    // The samples cross the threshold upwards far more often: an event per crossing would
    // count many currents twice.
    size_t crossings = 0;
    for (size_t i = 1; i < down.size(); ++i)
        crossings += down[i] > threshold && !(down[i - 1] > threshold);
    EXPECT_GT(crossings, epscs.onsets.size() * 5 / 4);
}

TEST(VYNoiseEstimate, FilteredNoiseAndSlowEventsKeepTheirNoise)
{
    const struct
    {
        const char* name;
        double rate;
        double lowPassHz;
    } cases[] = {
        {"unfiltered, 10 kHz", 10000.0, 0.0},
        {"2 kHz low-pass, 10 kHz", 10000.0, 2000.0},
        {"2 kHz low-pass, 20 kHz", 20000.0, 2000.0},
        {"2 kHz low-pass, 50 kHz", 50000.0, 2000.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Tests::Epscs epscs =
            Tests::GenerateEpscs(100, 4e-12, 5, Tests::SlowCurrents(c.rate, c.lowPassHz));
        VY::NoiseEstimate noise;
        double steps = 0.0;
        for (size_t i = 0; i < epscs.samples.size(); ++i) {
            noise.Feed(epscs.samples[i]);
            if (i > 0)
                steps += std::pow(double(epscs.samples[i]) - epscs.samples[i - 1], 2);
        }
        EXPECT_NEAR(noise.Deviation(), 4e-12, 0.4e-12);
        // What the steps from one sample to the next tell, which the filter shrinks.
        const double fromSteps = std::sqrt(steps / (2.0 * double(epscs.samples.size() - 1)));
        if (c.rate > 10000.0) {
            EXPECT_LT(fromSteps, 3e-12);
        }
    }
    // No noise: none.
    VY::NoiseEstimate flat;
    for (int i = 0; i < 100; ++i)
        flat.Feed(i % 50 == 0 ? 1.0 : 0.0);
    EXPECT_EQ(flat.Deviation(), 0.0);
    // A sample that is no number parts the signal: no difference spans it.
    VY::NoiseEstimate parted;
    EXPECT_TRUE(std::isnan(parted.Deviation()));
    for (int i = 0; i < 27; ++i)
        parted.Feed(i < 13 ? 0.0 : i == 13 ? std::nan("") : 1.0);
    EXPECT_EQ(parted.Count(), 2);
    EXPECT_EQ(parted.Deviation(), 0.0);
}

TEST(VYNoiseEstimate, AResetEstimateMeasuresTheNextRecordAsANewOne)
{
    // The estimate of a record of large noise, then one of small noise: a reset keeps the
    // histogram's storage, and nothing of what it held.
    const struct
    {
        const char* name;
        double first, second; // noise amplitudes
    } cases[] = {{"large then small", 1e-3, 1e-6}, {"small then large", 1e-6, 1e-3}, {"alike", 1e-4, 1e-4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t seed = 7;
        auto noise = [&](double amplitude) {
            seed = seed * 1664525u + 1013904223u;
            return amplitude * (static_cast<double>(seed >> 8) / 16777216.0 - 0.5);
        };
        VY::NoiseEstimate reused;
        for (int i = 0; i < 3000; ++i)
            reused.Feed(noise(c.first));
        reused.Reset();
        EXPECT_EQ(reused.Count(), 0);
        EXPECT_TRUE(std::isnan(reused.Deviation()));
        VY::NoiseEstimate fresh;
        for (int i = 0; i < 500; ++i) {
            const double v = noise(c.second) + (i % 97 == 0 ? 0.05 : 0.0);
            reused.Feed(v);
            fresh.Feed(v);
        }
        EXPECT_EQ(reused.Count(), fresh.Count());
        EXPECT_EQ(reused.Deviation(), fresh.Deviation());
    }
}

TEST(VYCycleScanner, OneEventPerSlowCurrentInFilteredNoise)
{
    const double threshold = 40e-12; // 20 pA below the baseline of the turned-over signal
    const struct
    {
        const char* name;
        double rate;
        uint32_t seed;
        bool sdMode;
    } cases[] = {
        {"10 kHz, absolute", 10000.0, 1, false},
        {"20 kHz, absolute", 20000.0, 2, false},
        {"50 kHz, absolute", 50000.0, 3, false},
        {"20 kHz, 2 S.D.", 20000.0, 4, true},
    };
    for (const auto& c : cases) {
        const Tests::Epscs epscs =
            Tests::GenerateEpscs(100, 4e-12, c.seed, Tests::SlowCurrents(c.rate, 2000.0));
        const std::vector<float> down = Negated(epscs.samples);
        const size_t width = VY::SmoothingWidth(1.0 / c.rate), reach = VY::ProminenceReach(1.0 / c.rate);
        VY::RecordStatistics stats;
        stats.Reset(width);
        stats.Feed(down.data(), down.size());
        stats.Finish();
        for (const size_t piece : {size_t(997), size_t(65536)}) {
            SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << piece);
            const auto events =
                c.sdMode ? Scan(down, stats.Threshold(2.0), piece, width, reach, stats.Noise().Judged())
                         : Scan(down, threshold, piece, width, reach);
            // Each event belongs to the last current that began by it, and stands within three
            // decays of its start (where the current is still above the noise), one each; or
            // the noise itself crosses the threshold where it stands, which it seldom does.
            std::vector<int> eventsOf(epscs.onsets.size(), 0);
            size_t crossings = 0;
            for (const CycleEvent& e : events) {
                const auto after = std::upper_bound(epscs.onsets.begin(), epscs.onsets.end(), e.tick + 2);
                ASSERT_NE(after, epscs.onsets.begin()) << "tick " << e.tick;
                const size_t k = static_cast<size_t>(after - epscs.onsets.begin()) - 1;
                if (e.tick - epscs.onsets[k] >= 0.06 * c.rate) {
                    EXPECT_GE(e.value, c.sdMode ? stats.Threshold(2.0) : threshold) << "tick " << e.tick;
                    ++crossings;
                    continue;
                }
                EXPECT_EQ(1, ++eventsOf[k])
                    << "current " << k << " at tick " << epscs.onsets[k] << ", an event "
                    << e.tick - epscs.onsets[k] << " ticks after its start";
            }
            // Every current that stands out of the noise by far (a third of them are below the
            // threshold, 10 to 20 pA deep on a 20 pA threshold).
            for (size_t k = 0; k < epscs.onsets.size(); ++k) {
                if (epscs.amplitudes[k] > (c.sdMode ? 40e-12 : 30e-12)) {
                    EXPECT_EQ(eventsOf[k], 1)
                        << "current " << k << " of " << epscs.amplitudes[k] * 1e12 << " pA";
                }
            }
            EXPECT_LE(crossings, epscs.onsets.size() / 20);
        }
    }
}

TEST(VYCycleScanner, AHoldingCurrentThatStepsLosesNoEvent)
{
    // 100 currents of 25 to 40 pA in white noise of 2 pA, 150 to 250 ms apart, found in absolute
    // mode 20 pA below the baseline; 2 ms into current 50 the baseline moves 6 pA toward the
    // threshold for good, or 4 pA away from it. Every current that reaches 3 noise S.D.s past
    // the threshold has its event, before and after, and no event stands anywhere else.
    const Tests::Epscs epscs = Tests::GenerateEpscs(100, 2e-12, 93);
    for (const float step : {6e-12f, -4e-12f}) {
        SCOPED_TRACE(testing::Message() << "a step of " << step * 1e12 << " pA");
        std::vector<float> down = Negated(epscs.samples);
        for (size_t i = 0; i < down.size(); ++i)
            down[i] += int32_t(i) >= epscs.onsets[50] + 20 ? step : 0.0f;
        const auto events = Scan(down, 40e-12, 65536, 3, VY::ProminenceReach(1e-4));
        size_t e = 0;
        for (size_t k = 0; k < epscs.onsets.size(); ++k) {
            // At its fall, or where the noise puts the largest sample of its first quarter decay.
            int found = 0;
            for (; e < events.size() && events[e].tick < epscs.onsets[k] + 10; ++e) {
                EXPECT_GE(events[e].tick, epscs.onsets[k] - 1) << "an event before current " << k;
                ++found;
            }
            const double past = epscs.amplitudes[k] - 20e-12 + (k >= 50 ? step : 0.0f);
            if (past >= 6e-12) {
                EXPECT_EQ(found, 1) << "current " << k << ", " << past * 1e12 << " pA past the threshold";
            } else {
                EXPECT_LE(found, 1) << "current " << k;
            }
        }
        EXPECT_EQ(e, events.size()) << "an event after the last current";
    }
}

TEST(VYCycleScanner, ACurrentOnWhatIsLeftOfAnothersDecayHasItsOwnEvent)
{
    // Pairs of currents of 33 pA (decay 20 ms) in noise of 4 pA through a 2 kHz low-pass at
    // 20 kHz, found 20 pA from the baseline; the second of a pair starts 2.5 to 3.5 decays after
    // the first, while the first's decay still holds 1 to 3 pA. Each current has its own event
    // at its start, and the noise on the decays gives none.
    const double rate = 20000.0, tau = 0.02 * rate, noise = 4e-12;
    for (const double gap : {2.5, 2.9, 3.5}) {
        SCOPED_TRACE(testing::Message() << "second current " << gap << " decays after the first");
        std::vector<double> clean(static_cast<size_t>(26 * rate), 0.0);
        std::vector<double> n(clean.size());
        std::vector<int32_t> onsets;
        for (int p = 0; p < 50; ++p) {
            for (const double at : {0.3 + 0.5 * p, 0.3 + 0.5 * p + gap * 0.02}) {
                const auto onset = static_cast<int32_t>(at * rate);
                onsets.push_back(onset);
                for (int32_t t = onset; t < onset + static_cast<int32_t>(10 * tau); ++t)
                    clean[static_cast<size_t>(t)] += 33e-12 * std::exp(-(t - onset) / tau);
            }
        }
        std::mt19937 random(5);
        std::normal_distribution<double> gauss(0.0, 1.0);
        for (double& v : n)
            v = gauss(random);
        Tests::Detail::LowPass(clean, 2000.0, rate);
        Tests::Detail::LowPass(n, 2000.0, rate);
        double squares = 0.0;
        for (double v : n)
            squares += v * v;
        const double gain = noise / std::sqrt(squares / static_cast<double>(n.size()));
        std::vector<float> samples(clean.size());
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(clean[i] + gain * n[i]);
        const auto events =
            Scan(samples, 20e-12, 65536, VY::SmoothingWidth(1.0 / rate), VY::ProminenceReach(1.0 / rate));
        std::vector<int> eventsOf(onsets.size(), 0);
        for (const CycleEvent& e : events) {
            const auto after = std::upper_bound(onsets.begin(), onsets.end(), e.tick);
            ASSERT_NE(after, onsets.begin());
            const size_t k = static_cast<size_t>(after - onsets.begin()) - 1;
            // Within half a decay of a start: that current's; within five decays: in its decay.
            if (e.tick - onsets[k] < 0.5 * tau)
                ++eventsOf[k];
            else
                EXPECT_GE(e.tick - onsets[k], 5 * tau)
                    << "an event " << e.tick - onsets[k] << " ticks into current " << k;
        }
        for (size_t k = 0; k < onsets.size(); ++k)
            EXPECT_EQ(1, eventsOf[k]) << "current " << k << " at tick " << onsets[k];
    }
}

TEST(VYCycleScanner, KnowsWhichEventsAreSettled)
{
    // Peaks stand out by 0.6.
    VY::CycleScanner scanner(0.5, 1, 4, 0.6 / VY::kProminence);
    std::vector<CycleEvent> events;
    const float first[] = {0, 1, 2};
    scanner.Feed(first, 3, events);
    // Rising into a top at tick 2: a peak may still come there.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(scanner.SettledBefore(), 2);
    const float second[] = {1.7f};
    scanner.Feed(second, 1, events);
    // A peak at tick 2 that has not fallen 0.6 yet on its right: undecided.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(scanner.SettledBefore(), 2);
    const float third[] = {1.2f, 1.5f};
    scanner.Feed(third, 2, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].tick, 2);
    // Rising again from tick 5.
    EXPECT_EQ(scanner.SettledBefore(), 5);
    const float fourth[] = {1.4f, 1.3f, 1.2f, 1.1f, 1.0f, 0.0f};
    scanner.Feed(fourth, 6, events);
    // The peak at 5 rose only 0.3 from the dip after the higher one before it: no event, and
    // nothing left open.
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(scanner.SettledBefore(), 12);
    EXPECT_EQ(scanner.Position(), 12);
}

TEST(VYCycleScanner, PeakOffsetStaysWithinHalfATick)
{
    EXPECT_DOUBLE_EQ(VY::PeakOffset(1, 3, 2), 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(VY::PeakOffset(2, 3, 1), -1.0 / 6.0);
    EXPECT_DOUBLE_EQ(VY::PeakOffset(0, 1, 1), 0.5);
    EXPECT_DOUBLE_EQ(VY::PeakOffset(std::nan(""), 3, 2), 0.0);
    EXPECT_DOUBLE_EQ(VY::PeakOffset(3, 3, 3), 0.0); // flat: no peak to place
}

// White noise of S.D. 1 with, from tick 20, a current of 150 decaying over 300 ticks.
std::vector<float> NoiseAfterALargeCurrent(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] =
            static_cast<float>(gauss(random) + (i >= 20 ? 150.0 * std::exp(-(i - 20.0) / 300.0) : 0.0));
    return samples;
}

TEST(VYRecordNoise, ALargeCurrentAtTheRecordsStartDoesNotMoveItsNoise)
{
    // Half a second at 20 kHz, smoothed over 5 samples: the noise of the smoothed signal is
    // 1 / sqrt(5). The first blocks of differences hold the current's decay, which a noise measured
    // on them alone multiplies; their second differences, which a decay steady over 24 samples
    // hardly moves, agree with those after them, and every block is judged with the whole record,
    // whose differences hold a tenth of the decay: within 15 %.
    const std::vector<float> samples = NoiseAfterALargeCurrent(10000, 3);
    VY::RecordStatistics whole;
    whole.Reset(5);
    whole.Feed(samples.data(), samples.size());
    whole.Finish();
    EXPECT_TRUE(whole.Noise().Measured());
    ASSERT_EQ(whole.Noise().Judged().size(), 20u);
    for (double judged : whole.Noise().Judged())
        EXPECT_NEAR(judged, 1.0 / std::sqrt(5.0), 0.15 / std::sqrt(5.0));
    VY::RecordStatistics first;
    first.Reset(5);
    first.Feed(samples.data(), VY::kNoiseBlock + 12);
    first.Finish();
    EXPECT_FALSE(first.Noise().Measured());
    EXPECT_GT(first.Noise().At(0), 1.5 / std::sqrt(5.0)) << "what the first moments measure";

    // Too short to measure: the noise given for it, when there is one.
    VY::RecordNoise shortOne;
    for (int i = 0; i < 80; ++i)
        shortOne.Feed(samples[static_cast<size_t>(i)]);
    shortOne.Finish();
    shortOne.Borrow(0.5, 0.0);
    EXPECT_FALSE(shortOne.Measured());
    EXPECT_EQ(shortOne.At(40), 0.5);
    VY::RecordNoise alone;
    for (int i = 0; i < 80; ++i)
        alone.Feed(samples[static_cast<size_t>(i)]);
    alone.Finish();
    EXPECT_GT(alone.At(40), 1.0) << "its own, which the current moves";
    VY::RecordNoise nothing;
    nothing.Finish();
    EXPECT_EQ(nothing.At(0), 0.0);
}

// Noise of S.D. 1, but of `burst` from sample `from` to `to`.
VY::RecordNoise NoiseWithABurst(int64_t count, int64_t from, int64_t to, double burst, uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    VY::RecordNoise noise;
    for (int64_t i = 0; i < count; ++i)
        noise.Feed(gauss(random) * (i >= from && i < to ? burst : 1.0));
    noise.Finish();
    return noise;
}

TEST(VYRecordNoise, APeakIsJudgedByTheNoiseAroundItAndAChangeMovesItWhereItHappens)
{
    // The noise triples, or falls to a third, for a while: a burst from 0.1 s to 2 s at 20 kHz
    // (the shortest a little under 4 blocks), at the record's start, inside it and at its end,
    // wherever the steps fall in a block. A block is judged by its side's noise (from 90 to 125 %
    // of it: the mean of a few blocks', or a block's own, within two of their errors; within two
    // blocks of a step on the noisy side, from 80 %); a block on the quiet side within two blocks of
    // a step may be judged by the noisy side (a block that holds some of it is), never by less than
    // its own side's; beyond the widest stretches, each side by its own noise within 8 % (a
    // stretch stops by chance where its nearer 8 blocks stray from the farther by the 3 errors
    // that stop it, about 6 % on white noise, and judges by them). The stretch is told where it
    // lies, within two blocks.
    const int64_t block = VY::kNoiseBlock, reach = VY::kSideBlocks * block;
    const int64_t count = 4 * reach;
    int cases = 0;
    for (const double burst : {3.0, 1.0 / 3.0})
        for (const int64_t length : {int64_t(2000), int64_t(6000), int64_t(20000), int64_t(40000)})
            for (const int64_t from : {int64_t(0), 2 * reach - length / 2 + 333, count - length}) {
                const int64_t to = from + length;
                SCOPED_TRACE(testing::Message() << "noise x" << burst << " from " << from << " to " << to);
                const VY::RecordNoise noise = NoiseWithABurst(count, from, to, burst, 5 + cases++);
                const double quiet = std::min(1.0, burst), noisy = std::max(1.0, burst);
                for (int64_t i = 0; i < count; i += 97) {
                    const bool inside = i >= from && i < to;
                    const int64_t apart = std::min(std::abs(i - from), std::abs(i - to));
                    const double own = inside ? burst : 1.0;
                    if (apart > reach + block) {
                        ASSERT_NEAR(noise.At(i), own, 0.08 * own) << "sample " << i;
                    } else if (apart > 2 * block) {
                        // Either side, further than the blocks at the step (a block whose stretches
                        // differ, one of them holding some of the other side, by the noisiest of the
                        // three: at most its own, a few blocks' noise).
                        ASSERT_GE(noise.At(i), 0.9 * own) << "sample " << i;
                        ASSERT_LE(noise.At(i), 1.25 * own) << "sample " << i;
                    } else if (own == noisy) {
                        // In a block that holds the step, or beside it: the noisiest of a block and the
                        // stretches on its sides, mostly the noisy side's.
                        ASSERT_GE(noise.At(i), 0.8 * noisy) << "sample " << i;
                        ASSERT_LE(noise.At(i), 1.25 * noisy) << "sample " << i;
                    } else {
                        ASSERT_GE(noise.At(i), 0.9 * quiet) << "sample " << i;
                        ASSERT_LE(noise.At(i), 1.25 * noisy) << "sample " << i;
                    }
                }
                // Told: one stretch apart from the record's level, where the burst lies.
                const auto stretches = noise.Stretches();
                ASSERT_EQ(stretches.size(), 1u);
                EXPECT_NEAR(stretches[0].noise, burst, 0.15 * burst);
                EXPECT_EQ(stretches[0].fromStart, from == 0);
                if (from > 0) {
                    EXPECT_NEAR(static_cast<double>(stretches[0].from), static_cast<double>(from),
                                2.5 * block);
                }
                if (to < count) {
                    EXPECT_NEAR(static_cast<double>(stretches[0].to), static_cast<double>(to), 2.5 * block);
                } else {
                    EXPECT_EQ(stretches[0].to, -1);
                }
            }
    // A noise that stays: no stretch to tell.
    EXPECT_TRUE(NoiseWithABurst(3 * reach, 0, 0, 1.0, 6).Stretches().empty());
}

TEST(VYRecordNoise, WaitsForTheStretchesAfterABlockAndForTheRecordsEnd)
{
    // A block is judged once the widest stretch after it, and the blocks that tell its error,
    // are complete: kJudgeDelay blocks after it.
    const int64_t delay = VY::kJudgeDelay * VY::kNoiseBlock, count = 2 * delay + 500;
    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0.0, 1.0);
    VY::RecordNoise noise;
    for (int64_t i = 0; i < count; ++i) {
        noise.Feed(gauss(random));
        if (i == delay + VY::kNoiseBlock - 2) {
            EXPECT_TRUE(std::isnan(noise.At(0))) << "the stretch after the first block is not complete";
        }
        if (i == delay + VY::kNoiseBlock - 1) {
            EXPECT_FALSE(std::isnan(noise.At(0)));
            EXPECT_TRUE(std::isnan(noise.At(VY::kNoiseBlock)));
        }
    }
    EXPECT_TRUE(std::isnan(noise.At(count - 1))) << "the last blocks wait for the record's end";
    noise.Finish();
    EXPECT_NEAR(noise.At(0), 1.0, 0.05);
    EXPECT_NEAR(noise.At(count - 1), 1.0, 0.05);
    EXPECT_EQ(noise.At(count + 100000), noise.At(count - 1)) << "past the end: the last block's";
}

// Noise behind a filter (a moving average over 5 samples of white noise, sampled every sample)
// of S.D. sd, on a holding level, each sample rounded to a step when step > 0.
std::vector<float> NoiseOnSteps(size_t count, double level, double sd, double step, uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, sd * std::sqrt(5.0));
    std::vector<double> white(count + 4);
    for (double& v : white)
        v = gauss(random);
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i) {
        const double v = level + (white[i] + white[i + 1] + white[i + 2] + white[i + 3] + white[i + 4]) / 5.0;
        samples[i] = static_cast<float>(step > 0.0 ? std::round(v / step) * step : v);
    }
    return samples;
}

VY::RecordStatistics Measured(const std::vector<float>& samples, size_t width)
{
    VY::RecordStatistics stats;
    stats.Reset(width);
    stats.Feed(samples.data(), samples.size());
    stats.Finish();
    return stats;
}

TEST(VYRecordNoise, ANoiseFinerThanTheSamplesStepIsTheStepsRounding)
{
    // Currents of 100 units every 4,000 samples, rounded to whole units, in noise of 0.02, 0.2 and
    // 2 units: where most differences are 0 the median says nothing, and the noise is the
    // rounding's, 1 / sqrt(12); where the noise is larger than the step, its own. The unit does
    // not matter (picoamperes in SI).
    for (const double scale : {1.0, 1e-12}) {
        for (const double sd : {0.02, 0.2, 2.0}) {
            SCOPED_TRACE(testing::Message() << "noise " << sd << ", scale " << scale);
            std::mt19937 random(9);
            std::normal_distribution<double> gauss(0.0, sd);
            std::vector<float> samples(100000);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] =
                    static_cast<float>(std::round(-20.45 + gauss(random) -
                                                  100.0 * std::exp(-static_cast<double>(i % 4000) / 200.0)) *
                                       scale);
            const VY::RecordStatistics stats = Measured(samples, 5);
            EXPECT_NEAR(stats.Noise().Steps().step, scale, 1e-5 * scale);
            EXPECT_FALSE(stats.Noise().Steps().FloatRounding());
            const double rounding = scale / std::sqrt(12.0);
            if (sd < 0.5) {
                EXPECT_NEAR(stats.Noise().At(50000), rounding, 1e-5 * rounding);
            } else {
                EXPECT_NEAR(stats.Noise().At(50000), sd * scale / std::sqrt(5.0), 0.1 * sd * scale);
            }
        }
    }
    // However few samples change: a noise finer than a step on a level that holds it (one sample in
    // a thousand flickers), between rare events, is still the step's rounding, never 0.
    {
        std::vector<float> samples(200000, -65.0f);
        for (size_t i = 5000; i < samples.size(); i += 20000)
            for (size_t k = 0; k < 400; ++k)
                samples[i + k] = static_cast<float>(
                    std::round((-65.0 + 5.0 * std::exp(-static_cast<double>(k) / 150.0)) * 10.0) / 10.0);
        for (size_t i = 1000; i < samples.size(); i += 1000)
            samples[i] = -64.9f;
        const VY::RecordStatistics stats = Measured(samples, 3);
        const double rounding = VY::RoundingNoise(stats.Noise().Steps().step);
        EXPECT_NEAR(rounding, 0.1 / std::sqrt(12.0), 1e-6);
        for (double judged : stats.Noise().Judged())
            EXPECT_GE(judged, rounding * (1.0 - 1e-9)) << "never 0";
        EXPECT_NEAR(stats.Noise().Level(), rounding, 1e-6 * rounding);
    }
    // Samples off any grid: no step worth the name.
    {
        std::mt19937 random(10);
        std::normal_distribution<double> gauss(0.0, 1.0);
        std::vector<float> samples(100000);
        for (float& v : samples)
            v = static_cast<float>(gauss(random));
        const VY::RecordStatistics stats = Measured(samples, 5);
        EXPECT_LT(VY::RoundingNoise(stats.Noise().Steps().step), 1e-3);
        EXPECT_NEAR(stats.Noise().At(50000), 1.0 / std::sqrt(5.0), 0.05);
    }
    // A few levels are no rounding of a finer noise: a trigger's pulses of 5 V from 0, exactly,
    // are one step; the noise taken for it keeps the bound (8 times it) within a quarter of them.
    {
        std::vector<float> pulses(100000, 0.0f);
        for (size_t i = 1000; i < pulses.size(); i += 2000)
            std::fill(pulses.begin() + static_cast<long>(i), pulses.begin() + static_cast<long>(i + 100),
                      5.0f);
        const VY::RecordStatistics stats = Measured(pulses, 5);
        EXPECT_EQ(stats.Noise().Steps().step, 5.0);
        EXPECT_GT(stats.Noise().At(50000), 0.0);
        EXPECT_LE(8.0 * stats.Noise().At(50000), 5.0 / 4.0);
        // Pulses of one sample, which the moving average makes a fifth as high, are found each.
        std::vector<float> spikes(100000, 0.0f);
        for (size_t i = 1000; i < spikes.size(); i += 2000)
            spikes[i] = 5.0f;
        const VY::RecordStatistics spiked = Measured(spikes, 5);
        EXPECT_EQ(Scan(spikes, 0.5, 4096, 5, VY::kDefaultReach, spiked.Noise().Judged()).size(), 50u);
    }
    // Noise-free samples that vary smoothly lie on the float's own steps, no digitiser's; a trace
    // that never changes has no noise.
    {
        std::vector<float> smooth(100000);
        for (size_t i = 0; i < smooth.size(); ++i)
            smooth[i] = static_cast<float>(-0.065 + 0.02 * std::sin(static_cast<double>(i) / 3000.0));
        const VY::RecordStatistics stats = Measured(smooth, 5);
        EXPECT_TRUE(stats.Noise().Steps().FloatRounding());
        EXPECT_GT(stats.Noise().At(50000), 0.0) << "never 0 where the samples vary";
        const VY::RecordStatistics flat = Measured(std::vector<float>(100000, -0.065f), 5);
        EXPECT_EQ(flat.Noise().At(50000), 0.0);
        EXPECT_EQ(flat.Noise().Steps().changes, 0);
    }
}

TEST(VYRecordNoise, ANoiseOnAGridAboutItsSizeIsTheNoiseOffTheGrid)
{
    // A 12-bit converter's 1.953 pA for a noise of 2 pA at 10 kHz (smoothed over 3 samples, the
    // differences lie on a third of the step), 0.98 pA, whole pA for 1 pA: the median is placed
    // within its grid cell, so that each block's noise, and the record's, is that of the same noise
    // off the grid (and its rounding) within a few per cent, and moves smoothly: no stretch apart.
    const struct
    {
        double sd, step;
        size_t width;
    } cases[] = {{2.0, 1.953, 3}, {2.0, 0.98, 5}, {1.0, 1.0, 5}, {3.0, 0.61, 5}, {0.1, 0.0305, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "noise " << c.sd << " on steps of " << c.step);
        const auto on = Measured(NoiseOnSteps(600000, -20.0, c.sd, c.step, 13), c.width);
        const auto off = Measured(NoiseOnSteps(600000, -20.0, c.sd, 0.0, 13), c.width);
        // Rounding adds its own noise: step^2 / 12 to the samples' variance, less after smoothing.
        const double expected = off.Noise().Level() * std::sqrt(1.0 + c.step * c.step / 12.0 / (c.sd * c.sd));
        EXPECT_NEAR(on.Noise().Level(), expected, 0.04 * expected);
        const auto [low, high] = std::minmax_element(on.Noise().Judged().begin(), on.Noise().Judged().end());
        EXPECT_GT(*low, 0.95 * on.Noise().Level());
        EXPECT_LT(*high, 1.05 * on.Noise().Level());
        EXPECT_TRUE(on.Noise().Stretches().empty());
    }
}

// Records of 500 samples of noise of S.D. sd (a current of 150 at the start of the first where
// current), as a short record's neighbours keep them.
VY::RecordEnds EndsOf(double sd, bool current, uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, sd);
    std::vector<float> samples(500);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(gauss(random) +
                                        (current && i >= 20 ? 150.0 * std::exp(-(i - 20.0) / 60.0) : 0.0));
    VY::RecordStatistics stats;
    stats.Reset(1);
    stats.Feed(samples.data(), samples.size());
    stats.Finish();
    EXPECT_FALSE(stats.Noise().Measured());
    return stats.Noise().Ends();
}

TEST(VYRecordNoise, AShortRecordIsJudgedWithTheRecordsAroundItThatAgreeWithIt)
{
    // Records of 500 samples in noise of 1: a record like the others is judged by its differences
    // together with those of the records on both sides; one whose own noise is plainly unlike
    // theirs (a noisier sweep, or a quieter one) by its own; at the file's ends, the records on
    // one side; a record between a quiet and a noisy run, with the run it is like.
    VY::DifferenceHistogram pool, scratch;
    const auto judge = [&](double own, const std::vector<double>& before, const std::vector<double>& after,
                           uint32_t seed) {
        std::vector<VY::RecordEnds> ends;
        ends.push_back(EndsOf(own, false, seed));
        for (double sd : before)
            ends.push_back(EndsOf(sd, false, ++seed));
        for (double sd : after)
            ends.push_back(EndsOf(sd, false, ++seed));
        std::vector<const VY::RecordEnds*> earlier, later;
        for (size_t i = 0; i < before.size(); ++i)
            earlier.push_back(&ends[1 + i]);
        for (size_t i = 0; i < after.size(); ++i)
            later.push_back(&ends[1 + before.size() + i]);
        return VY::RecordNoise::Pool(later, earlier, ends[0], 1, pool, scratch);
    };
    const std::vector<double> quiet(12, 1.0);
    const struct
    {
        const char* name;
        double own;
        std::vector<double> before, after;
        double noise;
        int sides;
    } cases[] = {
        {"like the others", 1.0, quiet, quiet, 1.0, 2},
        {"a noisier sweep, 3 times", 3.0, quiet, quiet, 3.0, 0},
        {"a noisier sweep, 8 times", 8.0, quiet, quiet, 8.0, 0},
        {"a quieter sweep, a third", 1.0 / 3.0, quiet, quiet, 1.0 / 3.0, 0},
        {"the file's first", 1.0, {}, quiet, 1.0, 1},
        {"the file's last", 1.0, quiet, {}, 1.0, 1},
        {"the last quiet one before noisy ones", 1.0, quiet, std::vector<double>(12, 2.5), 1.0, 1},
        {"the first noisy one after quiet ones", 2.5, quiet, std::vector<double>(12, 2.5), 2.5, 1},
    };
    uint32_t seed = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VY::PooledJudgement j = judge(c.own, c.before, c.after, seed += 40);
        EXPECT_EQ(j.sides, c.sides);
        EXPECT_NEAR(j.noise, c.noise, 0.12 * c.noise);
        EXPECT_NEAR(j.own, c.own, 0.15 * c.own);
    }
    // A large current at the start of a record raises the noise of its differences, not of its second
    // differences, which a decay hardly moves: it is judged with the records around it, whether they
    // have such a current or not, its own current hardly counting.
    for (const bool others : {false, true}) {
        SCOPED_TRACE(others ? "every record opens with a current" : "one record opens with a current");
        std::vector<VY::RecordEnds> records;
        for (uint32_t r = 0; r < 13; ++r)
            records.push_back(EndsOf(1.0, r == 0 || others, 100 + r));
        std::vector<const VY::RecordEnds*> after;
        for (size_t r = 1; r < records.size(); ++r)
            after.push_back(&records[r]);
        const VY::PooledJudgement j = VY::RecordNoise::Pool(after, {}, records[0], 1, pool, scratch);
        EXPECT_GT(j.own, 1.2) << "its own, which the current moves";
        EXPECT_EQ(j.sides, 1);
        EXPECT_NEAR(j.noise, others ? j.own : 1.0, 0.12 * j.noise);
    }
}

TEST(VYCycleScanner, OfTwoEqualPeaksTheFirstIsTheEvent)
{
    // Samples on steps (a digitiser's, a CSV's decimals) make equal maxima common: two on one
    // event's top must not both take the whole event as how far they stand out. An equal sample
    // counts as higher on the left only, so the first of two equal peaks is the event, and the
    // second stands out only by the dip between them. A flat top is one peak, at its middle.
    const struct
    {
        const char* name;
        std::vector<float> top;
        std::vector<int32_t> ticks;
    } cases[] = {
        {"two equal maxima, a shallow dip between", {10, 9, 10}, {20}},
        {"two equal maxima a few samples apart", {10, 9.5f, 9, 9.5f, 10}, {20}},
        {"a deep dip between: two events", {10, 1, 10}, {20, 22}},
        {"a flat top", {10, 10, 10, 10, 10}, {22}},
        {"a lower first maximum", {9, 8, 10}, {22}},
    };
    // (The noise given is the test's: the samples' step and span decide no noise here.)
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> samples(60, 0.0f);
        std::copy(c.top.begin(), c.top.end(), samples.begin() + 20);
        for (const size_t piece : {size_t(1), size_t(7), samples.size()}) {
            const auto events = Scan(samples, 5.0, piece, 1, 30, 0.5);
            std::vector<int32_t> ticks;
            for (const CycleEvent& e : events)
                ticks.push_back(e.tick);
            EXPECT_EQ(ticks, c.ticks) << "pieces of " << piece;
        }
    }
}

TEST(VYCycleScanner, TheSameEventsWhetherTheNoiseIsMeasuredBeforeOrAsTheSamplesCome)
{
    // Several windows at 20 kHz: sweeps of 0.5 s, each opening with a large current, then small
    // ones, in noise that grows threefold halfway, on samples rounded to a step. A record read
    // whole is judged by the noise measured before; one still being sampled by the noise
    // measured as it comes, in pieces of any size: the same events, and the same noise of each
    // block.
    std::mt19937 random(11);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const size_t count = 300000;
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i) {
        const double since = static_cast<double>(i % 10000);
        double v = gauss(random) * (i < count / 2 ? 1.0 : 3.0);
        v += since >= 100 ? 150.0 * std::exp(-(since - 100) / 300.0) : 0.0;
        const double small = std::fmod(since, 600.0);
        v += since > 700 && small >= 0.0 ? 40.0 * std::exp(-small / 80.0) * (1.0 - std::exp(-small / 10.0))
                                         : 0.0;
        samples[i] = static_cast<float>(std::round(v * 4.0) / 4.0);
    }
    const size_t width = VY::SmoothingWidth(1.0 / 20000.0), reach = VY::ProminenceReach(1.0 / 20000.0);
    VY::RecordStatistics stats;
    stats.Reset(width);
    stats.Feed(samples.data(), samples.size());
    stats.Finish();
    VY::CycleScanner whole;
    whole.Restart(12.0, width, reach, stats.Noise().Judged());
    const auto expected = Scan(whole, samples, count);
    ASSERT_GT(expected.size(), 400u);
    for (const size_t piece : {size_t(1), size_t(997), size_t(65536), count}) {
        SCOPED_TRACE(testing::Message() << "pieces of " << piece);
        VY::CycleScanner growing;
        growing.RestartMeasuring(12.0, width, reach);
        const auto events = Scan(growing, samples, piece);
        ASSERT_EQ(events.size(), expected.size());
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].tick, expected[i].tick);
            EXPECT_EQ(events[i].value, expected[i].value);
        }
        EXPECT_EQ(growing.Judged(), stats.Noise().Judged());
        EXPECT_EQ(growing.Noise().Stretches().size(), stats.Noise().Stretches().size());
    }
}

TEST(VYRecordStatistics, MeanAndStandardDeviationOfThePopulation)
{
    VY::RecordStatistics stats;
    stats.Reset(3);
    EXPECT_TRUE(std::isnan(stats.Threshold(3)));
    const float samples[] = {2, 4, 4, 4, kNaN, 5, 5, 7, 9};
    stats.Feed(samples, 4);
    stats.Feed(samples + 4, 5);
    EXPECT_EQ(stats.Count(), 8);
    EXPECT_DOUBLE_EQ(stats.Mean(), 5.0);
    EXPECT_DOUBLE_EQ(stats.StandardDeviation(), 2.0);
    EXPECT_DOUBLE_EQ(stats.Threshold(1.5), 8.0);
}

TEST(VYArguments, ThresholdAndModeAsBareNumbers)
{
    const struct
    {
        const wchar_t* text;
        bool ok;
        double threshold;
        bool sdMode;
    } cases[] = {
        {L"", true, 3.0, true},         {L"2.5", true, 2.5, true},
        {L"0.02 0", true, 0.02, false}, {L"  -1e-3   1 ", true, -1e-3, true},
        {L"3 0.4", true, 3.0, false},   {L"x", false, 0, false},
        {L"1 2 3", false, 0, false},    {L"1,5", false, 0, false},
        {L"inf 1", false, 0, false},    {L"1\x00e9", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        const auto read = VY::ReadCycleDetectArguments(c.text);
        ASSERT_EQ(read.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(read->threshold, c.threshold);
            EXPECT_EQ(read->sdMode, c.sdMode);
        }
    }
    EXPECT_FALSE(VY::ReadCycleDetectArguments(std::wstring(300, L'1')).has_value());
}

// A recording in a data file, and "VYDetect" alone in the function table.
struct Detect
{
    explicit Detect(Recording recording) : file(ComRef<DataFile>::Adopt(new DataFile(std::move(recording))))
    {
        auto detect = ComRef<VY::CycleDetectClass>::Adopt(new VY::CycleDetectClass(0x7FF30001));
        EXPECT_TRUE(table.Add(static_cast<ICalcEnumClass2*>(detect.Get())));
    }

    std::unique_ptr<Calc::EventChain> Chain(const std::wstring& expression)
    {
        Calc::TableContext context(table);
        auto program = std::make_shared<Calc::Program>(Calc::Compile(expression, context));
        return std::make_unique<Calc::EventChain>(program, table, file.Get());
    }

    ComRef<DataFile> file;
    Calc::FunctionTable table;
};

// Every event of the stream from its position, read with a buffer of perCall records.
std::vector<VYEventRecord> ReadAll(IEnumEventEx* events, size_t perCall, long endTick = kRecordEndOffset)
{
    std::vector<VYEventRecord> all;
    std::vector<VYEventRecord> buffer(perCall);
    for (int guard = 0; guard < 100000; ++guard) {
        ULONG count = 0;
        long next = 0;
        const HRESULT hr = events->Next(static_cast<ULONG>(perCall * sizeof(VYEventRecord)), endTick,
                                        buffer.data(), &count, &next);
        EXPECT_TRUE(SUCCEEDED(hr));
        EXPECT_LE(count, perCall);
        all.insert(all.end(), buffer.begin(), buffer.begin() + std::min<ULONG>(count, perCall));
        if (hr != S_OK || next >= endTick)
            break;
    }
    return all;
}

std::vector<VYEventRecord> RecordEvents(Detect& d, const std::wstring& expression, int32_t record,
                                        size_t perCall)
{
    auto chain = d.Chain(expression);
    chain->Initialise(record, 0);
    return ReadAll(chain->Events(), perCall);
}

std::vector<long> Ticks(const std::vector<VYEventRecord>& events)
{
    std::vector<long> ticks;
    for (const auto& e : events)
        ticks.push_back(e.tick);
    return ticks;
}

// The known peaks of a synthetic recording against the detected events, record by record.
void ExpectKnownPeaks(const SyntheticRecording& synth, const std::wstring& expression, bool negated)
{
    Detect d(synth.recording);
    std::vector<SyntheticEvent> found;
    for (size_t r = 0; r < synth.recording.records.size(); ++r) {
        const std::vector<float>& samples = synth.recording.records[r]->samples[0];
        for (const auto& e : RecordEvents(d, expression, static_cast<int32_t>(r), 64)) {
            found.push_back({SyntheticEventKind::Peak, static_cast<int32_t>(r), e.tick, e.value});
            // The value is the largest sample of the detection function: the sample there.
            EXPECT_EQ(e.value, negated ? -double(samples[size_t(e.tick)]) : double(samples[size_t(e.tick)]));
            EXPECT_LE(std::abs(e.fraction), 0.5f);
        }
    }
    ASSERT_EQ(found.size(), synth.events.size());
    for (size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "peak " << i);
        EXPECT_EQ(found[i].record, synth.events[i].record);
        EXPECT_EQ(found[i].tick, synth.events[i].tick);
    }
}

TEST(VYDetect, FindsEveryKnownPeakOfTheSyntheticRecordingsInBothModes)
{
    const SyntheticRecording ap = GenerateSynthetic(*Calc::SyntheticRecipeNamed(L"ap"));
    const SyntheticRecording cardiac = GenerateSynthetic(*Calc::SyntheticRecipeNamed(L"cardiac"));
    ASSERT_GT(ap.events.size(), 10u);
    ASSERT_GT(cardiac.events.size(), 10u);
    // Spikes of 100 mV on -65 mV; cardiac upstrokes of 100 mV whose plateau starts at 80 mV.
    const struct
    {
        const char* name;
        const SyntheticRecording* synth;
        const wchar_t* expression;
    } cases[] = {
        {"ap, 3 S.D.", &ap, L"vydetect( ch1, 3, 1 )"},
        {"ap, absolute -15 mV", &ap, L"vydetect( ch1, -0.015, 0 )"},
        {"cardiac, 2 S.D.", &cardiac, L"vydetect( ch1, 2, 1 )"},
        {"cardiac, absolute 25 mV", &cardiac, L"vydetect( ch1, 0.025, 0 )"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectKnownPeaks(*c.synth, c.expression, false);
    }
}

TEST(VYDetect, OneDetectorReadsRecordAfterRecordAsNewOnesDo)
{
    // An analysis run gives one detector every record in turn: each must start from nothing,
    // whatever the record before it held (its noise, its threshold, an excursion left open).
    SyntheticRecipe recipe = *Calc::SyntheticRecipeNamed(L"ap");
    recipe.records = 4;
    recipe.recordSeconds = 0.25;
    Recording recording = GenerateSynthetic(recipe).recording;
    // A record that ends inside a spike, and a quiet one with another noise.
    std::vector<float>& open = recording.records[1]->samples[0];
    open.resize(static_cast<size_t>(std::max_element(open.begin(), open.end()) - open.begin()) + 1);
    for (float& v : recording.records[2]->samples[0])
        v = -0.065f + (v + 0.065f) * 0.01f;
    Detect d(std::move(recording));
    for (const wchar_t* expression : {L"vydetect( ch1, 3, 1 )", L"vydetect( ch1, -0.015, 0 )"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(expression)));
        auto chain = d.Chain(expression);
        for (const int32_t record : {0, 1, 2, 3, 1, 0}) {
            SCOPED_TRACE(testing::Message() << "record " << record);
            chain->ReleaseSources();
            chain->Initialise(record, 0);
            const std::vector<VYEventRecord> again = ReadAll(chain->Events(), 64);
            const std::vector<VYEventRecord> fresh = RecordEvents(d, expression, record, 64);
            ASSERT_EQ(again.size(), fresh.size());
            for (size_t i = 0; i < fresh.size(); ++i) {
                EXPECT_EQ(again[i].tick, fresh[i].tick);
                EXPECT_EQ(again[i].fraction, fresh[i].fraction);
                EXPECT_EQ(again[i].value, fresh[i].value);
            }
        }
    }
}

TEST(VYDetect, FindsDownwardCyclesOnTheNegatedChannel)
{
    SyntheticRecipe recipe = *Calc::SyntheticRecipeNamed(L"ap");
    recipe.amplitude = -recipe.amplitude; // the spikes point down
    recipe.baseline = 0.065;
    const SyntheticRecording down = GenerateSynthetic(recipe);
    ASSERT_GT(down.events.size(), 10u);
    // As the extension's settings write the detector for downward cycles on ch1.
    VY::DetectionValues values;
    values.function = VY::DetectionFunction::Negative;
    for (const bool sdMode : {true, false}) {
        values.sdMode = sdMode;
        values.threshold = sdMode ? 3.0 : 0.015;
        KVT::String expression;
        {
            KVT::StringOutParam out(expression);
            ASSERT_EQ(VY::DetectionSettings::Make(values)->GetDetectorExpression(
                          KVT::String(L"ch1").GetInterface(), 0, 0, out),
                      S_OK);
        }
        EXPECT_EQ(expression.ToWString(),
                  sdMode ? L"vydetect( -(ch1), 3, 1 )" : L"vydetect( -(ch1), 0.015, 0 )");
        ExpectKnownPeaks(down, expression.ToWString(), true);
    }
    // Upwards, the same channel has no cycle above 3 S.D.
    Detect d(down.recording);
    EXPECT_TRUE(RecordEvents(d, L"vydetect( ch1, 3, 1 )", 0, 64).empty());
}

TEST(VYDetect, SameEventsSinglyInBulkAfterJumpsAndBackwards)
{
    const SyntheticRecording ap = GenerateSynthetic(*Calc::SyntheticRecipeNamed(L"ap"));
    for (const wchar_t* expression : {L"vydetect( ch1, 3, 1 )", L"vydetect( ch1, -0.015, 0 )"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(expression)));
        Detect d(ap.recording);
        const std::vector<long> bulk = Ticks(RecordEvents(d, expression, 1, 1000));
        ASSERT_GT(bulk.size(), 6u);
        EXPECT_EQ(Ticks(RecordEvents(d, expression, 1, 1)), bulk);
        EXPECT_EQ(Ticks(RecordEvents(d, expression, 1, 3)), bulk);

        auto chain = d.Chain(expression);
        chain->Initialise(1, 0);
        IEnumEventEx* events = chain->Events();
        // Up to an end tick: the events before it, then on from there.
        const long middle = bulk[3];
        std::vector<long> split = Ticks(ReadAll(events, 2, middle));
        EXPECT_EQ(split, std::vector<long>(bulk.begin(), bulk.begin() + 3));
        long at = 0;
        EXPECT_EQ(events->GetPosition(&at), S_OK);
        EXPECT_EQ(at, middle);
        const auto rest = Ticks(ReadAll(events, 2));
        split.insert(split.end(), rest.begin(), rest.end());
        EXPECT_EQ(split, bulk);
        // At the end: S_FALSE and the record's end as the next tick.
        VYEventRecord one{};
        ULONG count = 1;
        long next = 0;
        EXPECT_EQ(events->Next(sizeof one, kRecordEndOffset, &one, &count, &next), S_FALSE);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(next, kRecordEndOffset);

        // SetStartPosition: the events from that tick on.
        chain->Enumerator()->SetStartPosition(bulk[4]);
        EXPECT_EQ(Ticks(ReadAll(events, 5)), std::vector<long>(bulk.begin() + 4, bulk.end()));
        chain->Enumerator()->SetStartPosition(bulk[4] + 1);
        EXPECT_EQ(Ticks(ReadAll(events, 5)), std::vector<long>(bulk.begin() + 5, bulk.end()));

        // Find forwards: the first event in the window becomes the next one delivered.
        EXPECT_EQ(events->Find(0, bulk[2] + 1, 0, kRecordEndOffset), S_OK);
        EXPECT_EQ(events->GetPosition(&at), S_OK);
        EXPECT_EQ(at, bulk[3]);
        EXPECT_EQ(Ticks(ReadAll(events, 1)), std::vector<long>(bulk.begin() + 3, bulk.end()));
        EXPECT_EQ(events->Find(0, bulk[2] + 1, 0, bulk[3]), S_FALSE); // upper is exclusive
        EXPECT_EQ(events->Find(0, bulk[2], 0, bulk[2] + 1), S_OK);

        // Backwards from the record's end: every event, last first; the start tick is included.
        std::vector<long> backwards;
        long from = kRecordEndOffset;
        for (int guard = 0; guard < 1000 && events->Find(1, from, 0, kRecordEndOffset) == S_OK; ++guard) {
            events->GetPosition(&from);
            backwards.push_back(from--);
        }
        EXPECT_EQ(backwards, std::vector<long>(bulk.rbegin(), bulk.rend()));
        EXPECT_EQ(events->Find(1, bulk[1], 0, kRecordEndOffset), S_OK);
        EXPECT_EQ(events->GetPosition(&at), S_OK);
        EXPECT_EQ(at, bulk[1]);
        // Below the upper bound only: from the bound itself, the event before it.
        EXPECT_EQ(events->Find(1, bulk[1], 0, bulk[1]), S_OK);
        EXPECT_EQ(events->GetPosition(&at), S_OK);
        EXPECT_EQ(at, bulk[0]);
        // Nothing before the first, and a window without events, leave it at the window.
        EXPECT_EQ(events->Find(1, bulk[0] - 1, 0, kRecordEndOffset), S_FALSE);
        EXPECT_EQ(events->Find(1, bulk[1] - 1, bulk[0] + 1, kRecordEndOffset), S_FALSE);
        EXPECT_EQ(events->GetPosition(&at), S_OK);
        EXPECT_EQ(at, bulk[1] - 1);
        EXPECT_EQ(events->Find(0, 5, 5, 5), S_FALSE);
    }
}

// A record that ends rising through the threshold: its last cycle has no peak inside the
// record, so it gives no event (a record that ends inside an event gives it at most one; here
// its largest sample is the record's last, which is no peak). Read whole, the last event is the
// last full cycle's peak; a backward Find from the last tick, bounded by the record's length,
// lands on it, and one from the tick before it on the cycle before.
TEST(VYDetect, ACycleOpenAtTheEndGivesNoEvent)
{
    Recording recording;
    recording.channels.push_back({L"Vm", SplitUnit(L"V")});
    Record& record = recording.AddRecord(0.001, 0.0);
    const int32_t length = 32599;
    for (int32_t i = 0; i < length; ++i)
        record.samples[0].push_back(static_cast<float>(std::sin(5.0 * i / 1000.0)));
    ASSERT_GT(record.samples[0][length - 1], record.samples[0][length - 2]);
    ASSERT_GT(record.samples[0][length - 1], -0.5f);
    Detect d(recording);
    const std::wstring expression = L"vydetect( ch1, -0.5, 0 )";
    const std::vector<long> ticks = Ticks(RecordEvents(d, expression, 0, 64));
    // One event per full cycle, at its crest (a cycle is 1256.6 ticks, the first crest at 314).
    ASSERT_EQ(ticks.size(), 26u);
    for (size_t i = 0; i < ticks.size(); ++i)
        EXPECT_NEAR(ticks[i], 314.16 + 1256.64 * static_cast<double>(i), 1.0);
    EXPECT_LT(ticks.back(), length - 600);

    auto chain = d.Chain(expression);
    chain->Initialise(0, length - 1);
    IEnumEventEx* events = chain->Events();
    long at = 0;
    EXPECT_EQ(events->GetPosition(&at), S_OK);
    EXPECT_EQ(at, length - 1);
    EXPECT_EQ(events->Find(1, length - 1, 0, length), S_OK);
    EXPECT_EQ(events->GetPosition(&at), S_OK);
    EXPECT_EQ(at, ticks.back());
    EXPECT_EQ(events->Find(1, ticks.back() - 1, 0, length), S_OK);
    EXPECT_EQ(events->GetPosition(&at), S_OK);
    EXPECT_EQ(at, ticks[ticks.size() - 2]);
}

TEST(VYDetect, FollowsARecordWhileItIsSampledInAbsoluteMode)
{
    const SyntheticRecording ap = GenerateSynthetic(*Calc::SyntheticRecipeNamed(L"ap"));
    const std::vector<float>& samples = ap.recording.records[0]->samples[0];
    const std::wstring expression = L"vydetect( ch1, -0.015, 0 )";
    Detect offline(ap.recording);
    const std::vector<long> expected = Ticks(RecordEvents(offline, expression, 0, 64));
    ASSERT_GT(expected.size(), 6u);

    Recording empty;
    empty.channels = ap.recording.channels;
    Detect online(std::move(empty));
    online.file->BeginSampling();
    const int32_t record = online.file->BeginRecord(ap.recording.records[0]->secondsPerTick, 0.0);
    auto chain = online.Chain(expression);
    chain->Initialise(record, 0, true);
    IEnumEventEx* events = chain->Events();
    std::vector<long> found;
    long resumeAt = 0;
    // Pieces that end inside spikes too: an excursion still open waits for its end. Every
    // other piece the host starts the stream again on the grown record, from where it was.
    for (size_t at = 0; at < samples.size(); at += 997) {
        if ((at / 997) % 2 == 1) {
            chain->ReleaseSources();
            chain->Initialise(record, resumeAt, true);
            events = chain->Events();
        }
        const size_t n = std::min<size_t>(997, samples.size() - at);
        online.file->AppendSamples(
            {std::vector<float>(samples.begin() + long(at), samples.begin() + long(at + n))});
        VYEventRecord buffer[4];
        for (int guard = 0; guard < 100; ++guard) {
            ULONG count = 0;
            long next = 0;
            const HRESULT hr = events->Next(sizeof buffer, kRecordEndOffset, buffer, &count, &next);
            ASSERT_EQ(hr, S_OK) << "the record is still open";
            for (ULONG i = 0; i < count; ++i) {
                found.push_back(buffer[i].tick);
                EXPECT_LT(buffer[i].tick, long(at + n));
            }
            EXPECT_LE(next, long(at + n));
            resumeAt = next;
            if (count < 4)
                break;
        }
    }
    online.file->EndRecord();
    const auto last = Ticks(ReadAll(events, 4));
    found.insert(found.end(), last.begin(), last.end());
    EXPECT_EQ(found, expected);
    online.file->EndSampling();
}

TEST(VYDetect, SDModeWaitsForTheWholeRecordWhileItIsSampled)
{
    const SyntheticRecording ap = GenerateSynthetic(*Calc::SyntheticRecipeNamed(L"ap"));
    const std::vector<float>& samples = ap.recording.records[0]->samples[0];
    Detect offline(ap.recording);
    const std::vector<long> expected = Ticks(RecordEvents(offline, L"vydetect( ch1, 3, 1 )", 0, 64));

    Recording empty;
    empty.channels = ap.recording.channels;
    Detect online(std::move(empty));
    online.file->BeginSampling();
    online.file->BeginRecord(ap.recording.records[0]->secondsPerTick, 0.0);
    auto chain = online.Chain(L"vydetect( ch1, 3, 1 )");
    chain->Initialise(0, 0, true);
    online.file->AppendSamples(
        {std::vector<float>(samples.begin(), samples.begin() + long(samples.size() / 2))});
    VYEventRecord buffer[4];
    ULONG count = 0;
    long next = -1;
    // The threshold needs every sample of the record: nothing yet, and not the end either.
    EXPECT_EQ(chain->Events()->Next(sizeof buffer, kRecordEndOffset, buffer, &count, &next), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(next, 0);
    online.file->AppendSamples(
        {std::vector<float>(samples.begin() + long(samples.size() / 2), samples.end())});
    online.file->EndRecord();
    EXPECT_EQ(Ticks(ReadAll(chain->Events(), 4)), expected);
    online.file->EndSampling();
}

TEST(VYDetect, EnumeratorContract)
{
    auto detect = ComRef<VY::CycleDetectClass>::Adopt(new VY::CycleDetectClass(0x7FF30001));
    ComRef<ICalcEnum> made;
    ASSERT_EQ(detect->CreateEnum(nullptr, made.Out()), S_OK);
    ComRef<IEnumEventEx> events;
    ASSERT_EQ(made->QueryInterface(IID_IEnumEventEx, events.OutVoid()), S_OK);
    long value = 0;
    EXPECT_EQ(events->GetEventSize(&value), S_OK);
    EXPECT_EQ(value, 16);
    EXPECT_EQ(made->GetClassId(&value), S_OK);
    EXPECT_EQ(value, 0x7FF30001);

    // Not initialised: nothing comes, and a buffer must hold one record.
    VYEventRecord one{};
    ULONG count = 7;
    long next = 0;
    EXPECT_EQ(events->Next(sizeof one, kRecordEndOffset, &one, &count, &next), S_FALSE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(next, kRecordEndOffset);
    EXPECT_EQ(events->Next(sizeof one - 1, kRecordEndOffset, &one, &count, &next), E_INVALIDARG);

    // Argument texts: read back in the same form; a bad one is refused.
    KVT::String text(L"0.5 0");
    long flags = 0;
    EXPECT_EQ(made->SetArgumentText(text.GetInterface(), &flags), S_OK);
    KVT::String back;
    {
        KVT::StringOutParam out(back);
        EXPECT_EQ(made->GetArgumentText(out), S_OK);
    }
    EXPECT_EQ(back.ToWString(), L"0.5 0");
    EXPECT_EQ(made->SetArgumentText(KVT::String(L"half").GetInterface(), &flags), E_INVALIDARG);

    // Sources: a sample enumerator is needed.
    EXPECT_EQ(made->Initialise(0, 0, nullptr, nullptr, 0.001, 0), E_INVALIDARG);
    IUnknown* notSamples[1] = {static_cast<IUnknown*>(static_cast<ICalcEnumClass2*>(detect.Get()))};
    EXPECT_EQ(made->Initialise(0, 1, notSamples, nullptr, 0.001, 0), E_NOINTERFACE);

    // Aggregation is not offered; plain copies carry the arguments and start uninitialised.
    ComRef<IUnknown> aggregate;
    EXPECT_EQ(detect->CreateEnumAggregated(made.Get(), nullptr, aggregate.Out()), CLASS_E_NOAGGREGATION);
    ComRef<IEnumEventEx> copy;
    ASSERT_EQ(events->CloneEnum(copy.Out()), S_OK);
    EXPECT_EQ(copy->Next(sizeof one, kRecordEndOffset, &one, &count, &next), S_FALSE);
    ComRef<ICalcEnum> copyCalc;
    ASSERT_EQ(copy->QueryInterface(IID_ICalcEnum, copyCalc.OutVoid()), S_OK);
    {
        KVT::StringOutParam out(back);
        EXPECT_EQ(copyCalc->GetArgumentText(out), S_OK);
    }
    EXPECT_EQ(back.ToWString(), L"0.5 0");
}

TEST(VYDetect, TheRunsNotesSayWhatTheRuleUsedInTheChannelsUnit)
{
    const auto note = [](int32_t record, double noise) {
        VY::RecordNote n;
        n.record = record;
        n.noise = noise;
        n.threshold = 3e-11;
        return n;
    };
    VY::RecordNote past = note(0, 2e-12), shortPast = note(1, 2e-12), shortOne = note(1, 2e-12),
                   shortAlone = note(0, 2.5e-12);
    past.share = shortPast.share = 0.8;
    shortPast.measured = shortOne.measured = shortOne.ownNoise = shortAlone.measured = false;
    VY::RecordNote worsens = note(0, 1.44e-12), stepped = note(0, 0.289e-12), floats = note(0, 1e-20);
    worsens.tickInterval = 50e-6;
    worsens.stretches = {{360400, 600000, 4.32e-12, false}, {1000000, -1, 0.9e-12, false}};
    stepped.step = 1e-12;
    floats.floatRounding = true;
    VY::RecordNote noisier = note(1, 8.1e-12), empty = note(2, 0.0), still = note(3, 0.0);
    noisier.measured = false;
    noisier.unlike = true;
    noisier.around = 2e-12;
    empty.holdsSamples = false;
    still.varies = false;
    VY::RecordNote sealed = note(0, 1.7e-12), found = note(0, 1.7e-12);
    for (VY::RecordNote* n : {&sealed, &found}) {
        n->sdMode = true;
        n->k = 3.0;
        n->mean = 35e-12;
        n->threshold = 75e-12;
        n->deviation = 13.3e-12;
    }
    found.events = 12;
    VY::RecordNote sdPast = note(0, 2e-12);
    sdPast.sdMode = true;
    sdPast.k = -1.0;
    sdPast.share = 0.84;
    const UnitText pA{L'p', L"A"}, mV{L'm', L"V"};
    const struct
    {
        const char* name;
        std::vector<VY::RecordNote> notes;
        UnitText unit;
        std::vector<std::wstring> says; // each a part of its text, in order
        size_t texts;
    } cases[] = {
        {"one record",
         {note(0, 2.04e-12)},
         pA,
         {L"an event stands out by 16.3 pA or more: 8 x the smoothed noise, 2.04 pA."},
         1},
        {"records alike",
         {note(0, 2e-12), note(1, 2.1e-12), note(2, 1.9e-12)},
         pA,
         {L"16 pA or more: 8 x the smoothed noise, 2 pA."},
         1},
        {"one apart",
         {note(0, 2e-12), note(1, 2.1e-12), note(2, 3.01e-12)},
         pA,
         {L"16.8 pA or more: 8 x the smoothed noise, 2.1 pA (the middle of the records'; record 3: 24.1 pA "
          L"or more: 8 x "
          L"the smoothed noise, 3.01 pA)."},
         1},
        {"in mV", {note(0, 0.05e-3)}, mV, {L"0.4 mV or more: 8 x the smoothed noise, 0.05 mV."}, 1},
        {"too short to measure",
         {note(0, 2e-12), shortOne},
         pA,
         {L"; record 2 is too short to measure its noise (fewer than 4096 differences): it was judged by its "
          L"differences together with the nearest of the records around it, 2 pA."},
         1},
        {"too short, and alone",
         {shortAlone},
         pA,
         {L"; record 1 is too short to measure its noise and has no other records to pool with: it was "
          L"judged "
          L"by its own few differences."},
         1},
        {"a noise that changes in a record",
         {worsens},
         pA,
         {L"the noise changes in record 1 at 18.02 s from 1.44 pA to 4.32 pA and at 30.00 s back (a burst of "
          L"11.98 s) and at 50.00 s from 1.44 pA to 0.9 pA (the smoothed noise S.D.s): each peak is judged "
          L"by "
          L"the noise around it"},
         2},
        {"a sweep plainly noisier than the others",
         {note(0, 2e-12), noisier, note(2, 2.1e-12)},
         pA,
         {L"(the middle of the records'; record 2 (unlike the records around it): 64.8 pA or more",
          L"; record 2 is too short to measure its noise alone, but plainly noisier than the records around "
          L"it "
          L"(8.1 pA against 2 pA): it was judged by its own noise."},
         1},
        {"records without samples or that never change",
         {note(0, 2e-12), empty, still},
         pA,
         {L"an event stands out by 16 pA or more: 8 x the smoothed noise, 2 pA; record 3 holds no samples; "
          L"record 4 never changes: no peak stands out of it."},
         1},
        {"samples that vary by a float's rounding",
         {floats},
         pA,
         {L"; the samples vary by no more than the rounding of their values to a float's precision: the "
          L"noise "
          L"is taken as that rounding."},
         1},
        {"samples on steps finer than their noise",
         {stepped},
         pA,
         {L"2.31 pA or more: 8 x the smoothed noise, 0.289 pA; the samples lie on steps of 1 pA and their "
          L"noise "
          L"is finer than that: the noise is taken as the rounding to the step, 1 pA / sqrt(12) = 0.289 pA"},
         1},
        {"a baseline past the level",
         {past},
         pA,
         {L"the detection function lies at or past the absolute threshold 3e-11 for 80 % of record 1's "
          L"samples: its "
          L"baseline itself is past that level"},
         2},
        {"a record too short to tell its baseline", {note(0, 2e-12), shortPast}, pA, {}, 1},
        {"a baseline past a level of S.D.s",
         {sdPast},
         pA,
         {L"the detection function lies at or past the threshold of -1 S.D.s of the record for 84 % of "
          L"record 1's "
          L"samples: its baseline itself is past that level"},
         2},
        {"a level of S.D.s past every event",
         {sealed},
         pA,
         {L"the threshold of 3 S.D.s of record 1 lies 40 pA past its mean, further than an event must stand "
          L"out (13.6 "
          L"pA or more: 8 x the smoothed noise, 1.7 pA), and no peak reaches it: the record's S.D. (13.3 pA, "
          L"7.8 x "
          L"its noise) is more a baseline that steps or drifts than its events."},
         2},
        {"one that events reach", {found}, pA, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::wstring> texts = VY::RunNoteTexts(c.notes, c.unit);
        ASSERT_EQ(texts.size(), c.texts);
        std::wstring all;
        for (const std::wstring& t : texts) {
            EXPECT_EQ(t.back(), L'.') << testing::PrintToString(t);
            all += t + L"\n";
        }
        EXPECT_EQ(0u, all.find(L"an event stands out by ")) << testing::PrintToString(all);
        size_t at = 0;
        for (const std::wstring& part : c.says) {
            at = all.find(part, at);
            EXPECT_NE(std::wstring::npos, at)
                << testing::PrintToString(part) << " in " << testing::PrintToString(all);
        }
    }
    EXPECT_TRUE(VY::RunNoteTexts({}, pA).empty());
}

TEST(VYDetect, DescribesItselfToTheHost)
{
    auto detect = ComRef<VY::CycleDetectClass>::Adopt(new VY::CycleDetectClass(0x7FF30001));
    Calc::FunctionTable table;
    ASSERT_TRUE(table.Add(static_cast<ICalcEnumClass2*>(detect.Get())));
    const Calc::FunctionInfo* f = table.Find(L"vydetect");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->name, L"VYDetect");
    EXPECT_EQ(f->sourceCount, 1);
    ASSERT_EQ(f->params.size(), 3u);
    EXPECT_EQ(f->params[0].name, L"Source");
    EXPECT_EQ(f->params[1].name, L"Threshold");
    EXPECT_EQ(f->params[2].name, L"SD Mode");
    EXPECT_FALSE(f->TemplateForm());
    // Its source is a channel or a formula, not events.
    Detect d(GenerateSynthetic(*Calc::SyntheticRecipeNamed(L"ap")).recording);
    EXPECT_THROW(d.Chain(L"vydetect( vydetect( ch1 ), 3, 1 )"), Calc::ExpressionError);
    EXPECT_NO_THROW(d.Chain(L"vydetect( ch1 * 2 )"));
}

} // namespace
