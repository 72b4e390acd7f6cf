// The block scans must leave what a loop over the samples one at a time leaves, bit for bit:
// ties, both zeros and NaNs included, on both sides of the lengths where a scan changes form.
#include "engine/SampleScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

} // namespace
