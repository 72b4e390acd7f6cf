#include "host/vy/CycleScanner.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

namespace Host::VY {

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Histogram bins: the top bits of a positive float (its exponent and the first five bits of its
// fraction), so that bin order is value order, 32 bins an octave.
constexpr int kBinShift = 23 - 5;
constexpr size_t kBins = size_t(1) << (31 - kBinShift);
// The bins are also counted by groups of this many, so that the median passes a stretch
// without differences at a group a step.
constexpr int kGroupShift = 6;
constexpr uint32_t kGroupBins = uint32_t(1) << kGroupShift;

uint32_t BinOf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits >> kBinShift;
}

double BinStart(uint32_t bin)
{
    const uint32_t bits = bin << kBinShift;
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The median absolute difference of Gaussian noise of S.D. 1 between two independent samples.
constexpr double kMedianDifference = 0.6744897501960817 * 1.4142135623730951;

// The running estimates are renewed after 256, 1024 and 4096 differences, then after every
// kEstimateEvery: at counts, so that they do not depend on how the samples came in pieces, and
// seldom, as each reads the histograms.
constexpr int64_t kEstimateEvery = 8192;

bool RenewAt(int64_t count)
{
    return count == 256 || count == 1024 || count == 4096 || count % kEstimateEvery == 0;
}

// The background follows the baseline over about this many re-arm windows of quiet samples:
// enough that its noise is a small part of the quarter noise S.D. an excursion settles within,
// few enough that it stands where the baseline is now.
constexpr int64_t kBaselineWindows = 64;
constexpr int64_t kShortestHorizon = 1024;
constexpr int64_t kLongestHorizon = 16384;
// A quiet sample moves the background by at most this many noise S.D.s from where it was
// heading: a small event below the threshold, or a noise spike, hardly moves it.
constexpr double kBaselineClip = 2.0;

} // namespace

double PeakOffset(double before, double peak, double after)
{
    const double curvature = before - 2.0 * peak + after;
    if (!std::isfinite(before) || !std::isfinite(after) || !(curvature < 0.0))
        return 0.0;
    return std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5);
}

// NoiseEstimate

void NoiseEstimate::Histogram::Add(double difference)
{
    const float d = static_cast<float>(std::fabs(difference));
    if (!std::isfinite(d))
        return;
    if (bins.empty()) {
        bins.assign(kBins, 0);
        groups.assign(kBins >> kGroupShift, 0);
    }
    const uint32_t bin = BinOf(d);
    ++bins[bin];
    ++groups[bin >> kGroupShift];
    lowest = count == 0 ? bin : std::min(lowest, bin);
    highest = count == 0 ? bin : std::max(highest, bin);
    ++count;
}

void NoiseEstimate::Histogram::Reset()
{
    // Only the bins between the first and the last that hold any: a short record's differences
    // fill a few of the 8192.
    if (count > 0) {
        std::fill(bins.begin() + lowest, bins.begin() + highest + 1, 0u);
        std::fill(groups.begin() + (lowest >> kGroupShift), groups.begin() + (highest >> kGroupShift) + 1,
                  0u);
    }
    count = 0;
    lowest = 0;
    highest = 0;
}

double NoiseEstimate::Histogram::Median() const
{
    if (count == 0)
        return kNone;
    // The middle difference, placed evenly within its bin.
    // Counted in whole differences: below + here >= count / 2 as 2 (below + here) >= count.
    const uint64_t whole = static_cast<uint64_t>(count);
    uint64_t below = 0;
    uint32_t bin = lowest;
    if (bin == 0) {
        // Equal samples fill bin 0; the empty bins after it are passed by groups below.
        if (2 * uint64_t{bins[0]} >= whole)
            return 0.0; // equal samples, or all but equal
        below = bins[0];
        bin = 1;
    }
    while (bin <= highest) {
        // A whole group the middle is not in is passed at once (bin 0's group never is): a
        // short record's differences leave hundreds of bins between its smallest and its middle.
        if ((bin & (kGroupBins - 1)) == 0) {
            const uint64_t group = groups[bin >> kGroupShift];
            if (2 * (below + group) < whole) {
                below += group;
                bin += kGroupBins;
                continue;
            }
        }
        const uint64_t here = bins[bin];
        if (2 * (below + here) >= whole) {
            const double middle = 0.5 * static_cast<double>(count);
            const double low = BinStart(bin);
            const double high = BinStart(bin + 1);
            return std::isfinite(high) ? low + (high - low) * (middle - static_cast<double>(below)) /
                                                   static_cast<double>(here)
                                       : low;
        }
        below += here;
        ++bin;
    }
    return kNone;
}

void NoiseEstimate::Feed(double v)
{
    // mRecent holds the last kNoiseLag samples; mSlot is the oldest one's, which v replaces.
    const size_t slot = mSlot;
    mSlot = slot + 1 == kNoiseLag ? 0 : slot + 1;
    if (!std::isfinite(v)) {
        mRun = 0;
        return;
    }
    if (mRun > 0)
        mSteps.Add(v - mRecent[slot == 0 ? kNoiseLag - 1 : slot - 1]);
    if (mRun >= kNoiseLag)
        mLagged.Add(v - mRecent[slot]);
    mRecent[slot] = v;
    ++mRun;
}

void NoiseEstimate::Reset()
{
    mSteps.Reset();
    mLagged.Reset();
    std::fill(std::begin(mRecent), std::end(mRecent), 0.0);
    mSlot = 0;
    mRun = 0;
}

double NoiseEstimate::Deviation() const
{
    return mLagged.Median() / kMedianDifference;
}

size_t NoiseEstimate::RearmWindow() const
{
    return RearmWindow(mLagged.Median());
}

std::pair<double, size_t> NoiseEstimate::DeviationAndRearmWindow() const
{
    const double lagged = mLagged.Median();
    return {lagged / kMedianDifference, RearmWindow(lagged)};
}

size_t NoiseEstimate::RearmWindow(double lagged) const
{
    const double step = mSteps.Median();
    if (!(step > 0.0) || !(lagged > step))
        return kRearmWindow;
    const double alike = (lagged / step) * (lagged / step);
    return static_cast<size_t>(std::min<double>(kLongestRearmWindow, std::round(kRearmWindow * alike)));
}

// CycleScanner

void CycleScanner::Restart(double threshold, std::optional<Background> record)
{
    NoiseEstimate noise = std::move(mNoise);
    noise.Reset();
    std::vector<double> recent = std::move(mRecent);
    *this = CycleScanner(threshold, record);
    mNoise = std::move(noise);
    mRecent = std::move(recent);
}

Background CycleScanner::Current() const
{
    const double mean = mQuiet > 0 ? Baseline() : mRecord ? mRecord->mean : kNone;
    if (mRecord)
        return {mean, mRecord->noise, mRecord->window};
    return {mean, mNoiseNow, mWindowNow};
}

double CycleScanner::Baseline() const
{
    // The slope goes on no further than the samples it was measured over: through a long
    // excursion the level holds.
    return mLevel + mSlope * static_cast<double>(std::min(mPosition - mLevelTick, mHorizon));
}

void CycleScanner::FollowBaseline(int64_t last)
{
    if (mBlockCount == 0)
        return;
    const size_t window = mRecord ? mRecord->window : mWindowNow;
    if (window != mHorizonWindow) {
        mHorizonWindow = window;
        mBlockLength = static_cast<int64_t>(std::clamp(window, kRearmWindow, kLongestRearmWindow));
        mHorizon = std::clamp<int64_t>(kBaselineWindows * mBlockLength, kShortestHorizon, kLongestHorizon);
        const double keep = 1.0 - static_cast<double>(mBlockLength) / static_cast<double>(mHorizon);
        mLevelGain = 1.0 - keep * keep;
        mSlopeGain = (1.0 - keep) * (1.0 - keep) / static_cast<double>(mBlockLength);
    }
    const double count = static_cast<double>(mBlockCount);
    const double mean = mBlockSum / count;
    const int64_t tick = last - (mBlockCount - 1) / 2; // the block's middle, near enough
    mBlockSum = 0.0;
    mBlockCount = 0;
    if (mQuiet < mHorizon) {
        // The first quiet samples (or those after a restart): their mean, level.
        mQuiet += static_cast<int64_t>(count);
        mLevel += (mean - mLevel) * count / static_cast<double>(mQuiet);
        mSlope = 0.0;
        mLevelTick = tick;
        return;
    }
    // A level and its slope, weighted down over the horizon (the critically damped tracker of a
    // straight line, a block of quiet samples at a time, a part of one as that part), so that it
    // stands where a drifting baseline is now, not where it was.
    const double forecast = mLevel + mSlope * static_cast<double>(tick - mLevelTick);
    const double noise = mRecord ? mRecord->noise : mNoiseNow;
    double error = mean - forecast;
    if (noise > 0.0) // not a number while the noise is not known yet
        error = std::clamp(error, -kBaselineClip * noise, kBaselineClip * noise);
    const double part = std::min(1.0, count / static_cast<double>(mBlockLength));
    mLevel = forecast + part * mLevelGain * error;
    mSlope += part * mSlopeGain * error;
    mLevelTick = tick;
}

double CycleScanner::RearmLevel() const
{
    const Background now = Current();
    if (!std::isfinite(now.mean) || !(now.mean < mThreshold))
        return mThreshold;
    const double halfway = mThreshold - 0.5 * (mThreshold - now.mean);
    if (!std::isfinite(now.noise))
        return halfway;
    return std::min(halfway,
                    std::max(now.mean + kRearmNoise * now.noise, mThreshold - kRearmDepth * now.noise));
}

void CycleScanner::Measure(double v)
{
    if (mRecord)
        return;
    const int64_t before = mNoise.Count();
    mNoise.Feed(v);
    const int64_t count = mNoise.Count();
    if (count != before && RenewAt(count)) {
        std::tie(mNoiseNow, mWindowNow) = mNoise.DeviationAndRearmWindow();
    }
}

void CycleScanner::Remember(double v, size_t window)
{
    if (!std::isfinite(v)) {
        mRecentCount = 0;
        mWindowSum = 0.0;
        return;
    }
    if (mRecent.empty())
        mRecent.assign(kLongestRearmWindow, 0.0);
    const size_t length = std::clamp<size_t>(window, 1, kLongestRearmWindow);
    const size_t slot = static_cast<size_t>(mPosition % static_cast<int64_t>(kLongestRearmWindow));
    if (length != mWindowLength) {
        // Another length: the sum over the samples it now holds.
        mWindowLength = length;
        mWindowSum = 0.0;
        for (size_t i = 1; i <= std::min(length - 1, mRecentCount); ++i)
            mWindowSum += mRecent[(slot + kLongestRearmWindow - i) % kLongestRearmWindow];
    } else if (mRecentCount >= length) {
        mWindowSum -= mRecent[(slot + kLongestRearmWindow - length) % kLongestRearmWindow];
    }
    mRecent[slot] = v;
    mRecentCount = std::min(mRecentCount + 1, kLongestRearmWindow);
    mWindowSum += v;
}

bool CycleScanner::Unsettled(double depth) const
{
    const Background now = Current();
    if (mRecentCount == 0 || !std::isfinite(now.mean) || !std::isfinite(now.noise))
        return false;
    const double mean = mWindowSum / static_cast<double>(std::min(mWindowLength, mRecentCount));
    return mean > std::max(now.mean + 0.25 * now.noise, mThreshold - depth * now.noise);
}

bool CycleScanner::Overdue() const
{
    return mPosition - mPeakTick >= static_cast<int64_t>(kLongestSettling);
}

void CycleScanner::Feed(const float* samples, size_t count, std::vector<CycleEvent>& events)
{
    for (size_t i = 0; i < count; ++i, ++mPosition) {
        const double v = samples[i];
        Measure(v);
        // A sample that is not a number is below any threshold: it ends an excursion. Inside
        // one, the signal must fall to the rearm level, and settle there, to end it.
        if (mInside)
            Remember(v, mRecord ? mRecord->window : mWindowNow);
        if (!mInside) {
            if (v > mThreshold) {
                // The quiet samples just before it count.
                FollowBaseline(mPosition - 1);
                mInside = true;
                mStart = mPosition;
                mPeak = v;
                mPeakTick = mPosition;
                mBefore = mPosition > 0 ? mPrevious : kNone;
                mAfterPending = true;
                // The window holds the excursion's own samples only: the quiet ones before it
                // would let a slow rise look settled.
                mRecentCount = 0;
                mWindowSum = 0.0;
                Remember(v, mRecord ? mRecord->window : mWindowNow);
            }
        } else if (v > mThreshold || ((v > RearmLevel() || Unsettled(kRearmDepth)) && !Overdue())) {
            if (mRising)
                mRise.Take(v, mPrevious, mPosition);
            else if (mReturned && v > mThreshold) {
                // Back near the background, then past the threshold again: perhaps the next event
                // on what is left of this one's decay.
                mRising = true;
                mFirst = {mPeakTick, mPeak, mBefore, mAfter, mAfterPending};
                mRise = {mPosition, v, mPrevious, 0.0, true};
                mRiseStart = mPosition;
            }
            if (v > mPeak) {
                mPeak = v;
                mPeakTick = mPosition;
                mBefore = mPrevious;
                mAfterPending = true;
            } else if (mAfterPending) {
                mAfter = v;
                mAfterPending = false;
            }
            if (mRising) {
                if (mRise.value > mThreshold + kSplitRise * Current().noise)
                    Split(v, events);
                else if (!(v > mThreshold))
                    mRising = false; // noise on the decay: still the one excursion
            } else if (!mReturned && !(v > mThreshold) && !(v > RearmLevel()) && !Unsettled(kReturnDepth)) {
                mReturned = true;
            }
        } else {
            if (Overdue() && std::isfinite(v) && mRecentCount > 0) {
                // Below the threshold for long but never back at the background: the baseline
                // moved during the excursion. It starts again from what the window holds, which
                // the quiet samples that follow soon outweigh.
                const size_t held = std::min(mWindowLength, mRecentCount);
                mQuiet = static_cast<int64_t>(held);
                mLevel = mWindowSum / static_cast<double>(held);
                mSlope = 0.0;
                mLevelTick = mPosition;
                mBlockCount = 0;
                mBlockSum = 0.0;
            }
            Emit(mAfterPending ? v : mAfter, events);
        }
        // The background: the samples between excursions, events left out, a block at a time.
        if (!mInside && std::isfinite(v)) {
            mBlockSum += v;
            if (++mBlockCount >= mBlockLength)
                FollowBaseline(mPosition);
        }
        mPrevious = v;
    }
}

void CycleScanner::Peak::Take(double v, double previous, int64_t at)
{
    if (v > value) {
        value = v;
        tick = at;
        before = previous;
        afterPending = true;
    } else if (afterPending) {
        after = v;
        afterPending = false;
    }
}

void CycleScanner::Split(double v, std::vector<CycleEvent>& events)
{
    // The excursion so far is the first event; the rise goes on as an excursion of its own.
    const double offset = PeakOffset(mFirst.before, mFirst.value, mFirst.afterPending ? kNone : mFirst.after);
    events.push_back({static_cast<int32_t>(mFirst.tick), static_cast<float>(offset), mFirst.value});
    mStart = mRiseStart;
    mPeak = mRise.value;
    mPeakTick = mRise.tick;
    mBefore = mRise.before;
    mAfter = mRise.after;
    mAfterPending = mRise.afterPending;
    mRising = false;
    mReturned = false;
    mRecentCount = 0;
    mWindowSum = 0.0;
    Remember(v, mRecord ? mRecord->window : mWindowNow);
}

void CycleScanner::Finish(std::vector<CycleEvent>& events)
{
    if (mInside)
        Emit(mAfterPending ? kNone : mAfter, events);
}

void CycleScanner::Emit(double after, std::vector<CycleEvent>& events)
{
    const double offset = PeakOffset(mBefore, mPeak, after);
    events.push_back({static_cast<int32_t>(mPeakTick), static_cast<float>(offset), mPeak});
    mInside = false;
    mAfterPending = false;
    mReturned = false;
    mRising = false;
}

// RecordStatistics

void RecordStatistics::Reset()
{
    mCount = 0;
    mMean = 0.0;
    mSquares = 0.0;
    mNoise.Reset();
}

void RecordStatistics::Feed(const float* samples, size_t count)
{
    // Welford's update: no loss of precision on long records with a large offset.
    for (size_t i = 0; i < count; ++i) {
        const double v = samples[i];
        mNoise.Feed(v);
        if (!std::isfinite(v))
            continue;
        ++mCount;
        const double delta = v - mMean;
        mMean += delta / static_cast<double>(mCount);
        mSquares += delta * (v - mMean);
    }
}

double RecordStatistics::Mean() const
{
    return mCount > 0 ? mMean : kNone;
}

double RecordStatistics::StandardDeviation() const
{
    return mCount > 0 ? std::sqrt(mSquares / static_cast<double>(mCount)) : kNone;
}

} // namespace Host::VY
