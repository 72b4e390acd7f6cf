// The block scans must leave what a loop over the samples one at a time leaves, bit for bit:
// ties, both zeros and NaNs included, on both sides of the lengths where a scan changes form.
#include "engine/SampleScan.h"
#include "engine/SampleSum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

uint32_t ScanBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Samples drawn mostly from a few values, so that ties and zeros of both signs are common.
std::vector<float> ScanSamples(std::mt19937& random, int32_t n)
{
    const float few[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.5f, -2.5f, NAN};
    std::uniform_real_distribution<float> any(-3.0f, 3.0f);
    std::vector<float> values(static_cast<size_t>(n));
    for (float& v : values)
        v = random() % 3 == 0 ? any(random) : few[random() % std::size(few)];
    return values;
}

constexpr int32_t kScanLengths[] = {0, 1, 31, 32, 33, 127, 128, 129, 300, 1024};

TEST(SampleScan, BlockScansLeaveWhatTheSampleBySampleLoopLeaves)
{
    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
        for (const int32_t n : kScanLengths) {
            const std::vector<float> values = ScanSamples(random, n);
            const float* v = values.data();
            SCOPED_TRACE(::testing::Message() << "round " << round << ", " << n << " samples");

            // The first and the last sample that passes a test, four samples at a time and one
            // at a time.
            int32_t first = n, last = -1;
            for (int32_t i = 0; i < n; ++i)
                if (v[i] < -2.9f || v[i] - -2.9f > 5.8f) {
                    first = std::min(first, i);
                    last = i;
                }
            EXPECT_EQ(EEH3::FindFirstBelowOrRisen(v, n, -2.9f, 5.8f), first);
            EXPECT_EQ(EEH3::FindLast(v, n, [](auto x) { return (x < -2.9f) | (x - -2.9f > 5.8f); }), last);
            EXPECT_EQ(EEH3::FindLast(v, n, [](float x) { return x < -2.9f || x - -2.9f > 5.8f; }), last);

            // A running maximum of the samples times a polarity, and of the distance from a base.
            for (const float polarity : {1.0f, -1.0f}) {
                for (const float start : {-1.0f, 0.0f, NAN}) {
                    float m = start * polarity;
                    int32_t at = -1;
                    for (int32_t i = 0; i < n; ++i)
                        if (v[i] * polarity > m) {
                            m = v[i] * polarity;
                            at = i;
                        }
                    EXPECT_EQ(EEH3::FindRunningExtremeBy(
                                  v, n, start * polarity, [=](float x) { return x * polarity; },
                                  [](float a, float b) { return a > b; }),
                              at);
                }
            }
            const float base = 0.5f;
            float ahp = 0.0f;
            int32_t deepest = -1;
            for (int32_t i = 0; i < n; ++i)
                if (std::fabs(v[i] - base) > std::fabs(ahp)) {
                    ahp = v[i] - base;
                    deepest = i;
                }
            EXPECT_EQ(EEH3::FindRunningExtremeBy(
                          v, n, 0.0f, [=](float x) { return std::fabs(x - base); },
                          [](float a, float b) { return a > b; }),
                      deepest);

            // The range, from starts that are numbers, zeros of either sign or NaN.
            for (const float start : {0.0f, -0.0f, 1.0f, NAN}) {
                float lowest = start, highest = start;
                for (int32_t i = 0; i < n; ++i) {
                    lowest = std::min(lowest, v[i]);
                    highest = std::max(highest, v[i]);
                }
                float foldLow = start, foldHigh = start;
                EEH3::FoldRange(v, n, foldLow, foldHigh);
                EXPECT_EQ(ScanBits(foldLow), ScanBits(lowest)) << "start " << start;
                EXPECT_EQ(ScanBits(foldHigh), ScanBits(highest)) << "start " << start;
            }
        }
    }
}

TEST(SampleScan, FloatBoundsAreTheNeighboursThatNextafterGives)
{
    const float big = std::numeric_limits<float>::max(), tiny = std::numeric_limits<float>::denorm_min();
    for (const float f : {0.0f, -0.0f, tiny, -tiny, 1.0f, -1.0f, 0.1f, big, -big, INFINITY, -INFINITY}) {
        SCOPED_TRACE(::testing::Message() << "f " << f);
        EXPECT_EQ(ScanBits(EEH3::NextFloatDown(f)), ScanBits(std::nextafter(f, -INFINITY)));
        EXPECT_EQ(ScanBits(EEH3::NextFloatUp(f)), ScanBits(std::nextafter(f, INFINITY)));
    }
    // Fixed cases (zeros, tiny values, beyond the floats' range, exact floats), then values
    // whose conversion rounds either way.
    std::vector<double> xs = {0.0,
                              -0.0,
                              0.1,
                              -0.1,
                              1.0,
                              -1.0,
                              1e-300,
                              -1e-300,
                              1e-46,
                              -1e-46,
                              1e300,
                              -1e300,
                              3.4028235677973366e38,
                              -3.4028235677973366e38};
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 2000; ++i)
        xs.push_back(std::ldexp(unit(random), static_cast<int>(random() % 300) - 150));
    for (const double x : xs) {
        SCOPED_TRACE(::testing::Message() << "x " << x);
        const float most = EEH3::FloatAtMost(x), least = EEH3::FloatAtLeast(x);
        EXPECT_LE(static_cast<double>(most), x);
        EXPECT_GT(static_cast<double>(std::nextafter(most, INFINITY)), x);
        EXPECT_GE(static_cast<double>(least), x);
        EXPECT_LT(static_cast<double>(std::nextafter(least, -INFINITY)), x);
    }
    EXPECT_TRUE(std::isnan(EEH3::FloatAtMost(NAN)));
    EXPECT_TRUE(std::isnan(EEH3::FloatAtLeast(NAN)));
    EXPECT_EQ(EEH3::FloatAtMost(-INFINITY), -INFINITY);
    EXPECT_EQ(EEH3::FloatAtLeast(INFINITY), INFINITY);
}

// Sums in lanes must give what the loop in order gives, bit for bit: where no partial sum
// rounds (samples near one level), and where some do (samples of far apart magnitudes, a sum
// far above them), with NaNs, infinities and zeros of both signs.
TEST(SampleScan, SumsGiveWhatAddingInOrderGives)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-0.002f, 0.002f);
    auto around = [&](float level) { return [&, level] { return level + noise(random); }; };
    auto spread = [&] {
        return [&] { return std::ldexp(noise(random), static_cast<int>(random() % 120) - 60); };
    };
    auto few = [&] {
        return [&] {
            const float values[] = {0.0f, -0.0f, 1e8f, -1e8f, 1.0f, 3e-8f};
            return values[random() % std::size(values)];
        };
    };
    struct Case
    {
        const char* what;
        std::function<float()> draw;
        double start;
    };
    const Case cases[] = {
        {"near -65 mV", around(-0.065f), 0.0},
        {"near -65 mV after a sum", around(-0.065f), -0.065f * 300.0},
        {"near zero", around(0.0f), 0.0},
        {"far apart", spread(), 0.0},
        {"large and small", few(), 0.0},
        {"after a huge sum", around(1.0f), 1e17},
        {"after a sum with a fine last bit", around(1.0f), 1.0 + 0x1p-40},
        {"from a negative zero", [] { return -0.0f; }, -0.0},
        {"with NaN", [&] { return random() % 50 ? 1.0f : NAN; }, 0.0},
        {"with infinity", [&] { return random() % 50 ? 1.0f : -INFINITY; }, 0.0},
    };
    for (const Case& c : cases) {
        for (const int32_t n : {15, 16, 17, 64, 1000}) {
            SCOPED_TRACE(::testing::Message() << c.what << ", " << n << " samples");
            std::vector<float> values(static_cast<size_t>(n));
            for (float& v : values)
                v = c.draw();
            for (const float base : {0.0f, -0.065f}) {
                double inOrder = c.start;
                for (const float v : values)
                    inOrder += static_cast<float>(v - base);
                double lanes = c.start;
                EEH3::AddInOrder(lanes, values.data(), n, [=](auto v) { return v - base; });
                uint64_t a = 0, b = 0;
                std::memcpy(&a, &inOrder, sizeof a);
                std::memcpy(&b, &lanes, sizeof b);
                EXPECT_EQ(a, b) << "base " << base;
            }
        }
    }
}

} // namespace
