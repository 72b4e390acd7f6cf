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
    if (mRun >= kNoiseLag)
        mLagged.Add(v - mRecent[slot]);
    mRecent[slot] = v;
    ++mRun;
}

void NoiseEstimate::Reset()
{
    mLagged.Reset();
    std::fill(std::begin(mRecent), std::end(mRecent), 0.0);
    mSlot = 0;
    mRun = 0;
}

double NoiseEstimate::Deviation() const
{
    return mLagged.Median() / kMedianDifference;
}

size_t SmoothingWidth(double tickInterval)
{
    if (!(tickInterval > 0.0) || !std::isfinite(tickInterval))
        return 1;
    const double half = std::round((kSmoothingSeconds / tickInterval - 1.0) / 2.0);
    return 2 * static_cast<size_t>(std::clamp(half, 0.0, 4096.0)) + 1;
}

size_t ProminenceReach(double tickInterval)
{
    if (!(tickInterval > 0.0) || !std::isfinite(tickInterval))
        return kDefaultReach;
    return static_cast<size_t>(std::clamp(std::round(kReachSeconds / tickInterval), 1.0, 1e7));
}

// CentredMean

void CentredMean::Restart(size_t width)
{
    mHalf = (std::max<size_t>(width, 1) - 1) / 2;
    mInverse = 1.0 / static_cast<double>(2 * mHalf + 1);
    size_t capacity = 1;
    while (capacity < 2 * mHalf + 2)
        capacity *= 2;
    if (mValues.size() < capacity) {
        mValues.assign(capacity, 0.0);
        mTicks.assign(capacity, 0);
    }
    mMask = capacity - 1;
    mCount = 0;
    mGiven = 0;
}

double CentredMean::MeanAround(int64_t index) const
{
    const int64_t half = static_cast<int64_t>(mHalf);
    const int64_t low = std::max<int64_t>(index - half, 0);
    const int64_t high = std::min<int64_t>(index + half, mCount - 1);
    // Summed from the first sample on, and a whole window times the width's inverse, so that a
    // reference doing the same agrees to the bit.
    double sum = 0.0;
    for (int64_t i = low; i <= high; ++i)
        sum += mValues[static_cast<size_t>(i) & mMask];
    const int64_t count = high - low + 1;
    return count == 2 * half + 1 ? sum * (1.0 / static_cast<double>(count))
                                 : sum / static_cast<double>(count);
}

bool CentredMean::Push(double v, int64_t tick, double& mean, int64_t& at)
{
    mValues[static_cast<size_t>(mCount) & mMask] = v;
    mTicks[static_cast<size_t>(mCount) & mMask] = tick;
    ++mCount;
    const int64_t ready = mCount - 1 - static_cast<int64_t>(mHalf);
    if (ready < 0)
        return false;
    if (ready >= static_cast<int64_t>(mHalf)) {
        // A whole window, as MeanAround takes it.
        double sum = 0.0;
        for (int64_t i = ready - static_cast<int64_t>(mHalf); i < mCount; ++i)
            sum += mValues[static_cast<size_t>(i) & mMask];
        mean = sum * mInverse;
    } else {
        mean = MeanAround(ready);
    }
    at = mTicks[static_cast<size_t>(ready) & mMask];
    mGiven = ready + 1;
    return true;
}

bool CentredMean::Drain(double& mean, int64_t& at)
{
    if (mGiven >= mCount)
        return false;
    mean = MeanAround(mGiven);
    at = mTicks[static_cast<size_t>(mGiven) & mMask];
    ++mGiven;
    return true;
}

// CycleScanner

void CycleScanner::Restart(double threshold, size_t width, size_t reach, std::optional<double> noise)
{
    mThreshold = threshold;
    mReach = static_cast<int64_t>(std::max<size_t>(reach, 1));
    mRecordNoise = noise.has_value();
    mNoiseNow = noise ? *noise : kNone;
    mNoise.Reset();
    // A peak's left side reaches mReach back from a peak found up to mReach + 1 samples after it;
    // peaks found before the noise is first measured wait for it, its first estimate coming
    // 256 differences after the lag.
    size_t capacity = 1;
    while (capacity < 2 * static_cast<size_t>(mReach) + 2 * kNoiseLag + 512)
        capacity *= 2;
    if (mRaw.size() < capacity) {
        mRaw.assign(capacity, 0.0);
        mTicks.assign(capacity, 0);
    }
    mMask = capacity - 1;
    mHalf = static_cast<int64_t>((std::max<size_t>(width, 1) - 1) / 2);
    mInverse = 1.0 / static_cast<double>(2 * mHalf + 1);
    mCount = 0;
    mRawCount = 0;
    mLastPast = -1;
    mPast = 0;
    mPosition = 0;
    mRising = false;
    mTopStart = 0;
    mPending.clear();
    mOpen.clear();
}

int64_t CycleScanner::SettledBefore() const
{
    // A peak still to come lies at or after the top the signal is rising into, or the next
    // smoothed sample; an undecided one holds back what follows it.
    // A peak still to come lies at or after the top the signal is rising into, or the next
    // smoothed sample, and its event at most half the moving average's width before it.
    const int64_t next = std::max<int64_t>((mRising ? mTopStart : mCount) - mHalf, 0);
    int64_t settled = next < mRawCount ? TickAt(next) : mPosition;
    for (const Candidate* c : mOpen)
        settled = std::min(settled, c->tick);
    return settled;
}

void CycleScanner::Measure(double s)
{
    if (mRecordNoise)
        return;
    const int64_t before = mNoise.Count();
    mNoise.Feed(s);
    const int64_t count = mNoise.Count();
    if (count != before && RenewAt(count))
        mNoiseNow = mNoise.Deviation();
}

bool CycleScanner::LeftFalls(const Candidate& c, double depth) const
{
    const double floor = c.value - depth;
    const int64_t lowest = std::max<int64_t>(c.index - mReach, 0);
    for (int64_t i = c.index; i >= lowest; --i) {
        const double v = At(i);
        if (v > c.value)
            return false;
        if (v <= floor)
            return true;
    }
    return false;
}

void CycleScanner::Decide(Candidate& c, bool atEnd)
{
    if (c.decided)
        return;
    if (!c.leftKnown) {
        double noise = mNoiseNow;
        if (!std::isfinite(noise)) {
            if (!atEnd)
                return; // the noise is not known yet
            // A record too short for an estimate at the usual counts: what its samples tell,
            // and without any, every peak that reaches the threshold.
            noise = mNoise.Deviation();
            if (!std::isfinite(noise))
                noise = 0.0;
        }
        c.depth = kProminence * noise;
        c.leftOk = LeftFalls(c, c.depth);
        c.leftKnown = true;
    }
    if (!c.leftOk || c.rightLowest <= c.value - c.depth || c.rightDone || atEnd) {
        c.accepted = c.leftOk && c.rightLowest <= c.value - c.depth;
        c.decided = true;
    }
}

void CycleScanner::Take(double s)
{
    const int64_t m = mCount;
    ++mCount;
    if (s >= mThreshold)
        ++mPast;
    if (!mRecordNoise)
        Measure(s);
    // The right sides of the peaks before: on until a higher sample, or the reach.
    for (Candidate* c : mOpen) {
        if (c->rightDone)
            continue;
        if (s > c->value) {
            c->rightDone = true;
            continue;
        }
        c->rightLowest = std::min(c->rightLowest, s);
        if (m - c->index >= mReach)
            c->rightDone = true;
    }
    // Only a peak at or past the threshold can be an event: below it, a top that began there
    // ends, and no top that matters begins.
    if (s < mThreshold) {
        if (mRising) {
            mRising = false;
            EndTop(m, s);
        }
    } else if (m > 0) {
        if (mRising) {
            const double top = At(mTopStart);
            if (s < top) {
                mRising = false;
                EndTop(m, s);
            } else if (s > top) {
                mTopStart = m;
            }
        }
        if (!mRising && At(m - 1) < s) {
            mRising = true;
            mTopStart = m;
        }
        // A top longer than two reaches has nothing to stand out from: the buffer need not hold it.
        if (mRising && m - mTopStart > 2 * mReach)
            mTopStart = m - 2 * mReach;
    }
    if (!mOpen.empty())
        DecideOpen(false);
}

void CycleScanner::DecideOpen(bool atEnd)
{
    // Only the undecided ones: those decided wait in mPending for the ones before them.
    for (size_t i = 0; i < mOpen.size();) {
        Decide(*mOpen[i], atEnd);
        if (mOpen[i]->decided) {
            mOpen[i] = mOpen.back();
            mOpen.pop_back();
        } else {
            ++i;
        }
    }
}

void CycleScanner::EndTop(int64_t m, double s)
{
    // A peak in the top's middle (the first of two middles); the samples from it to here are
    // the top's, then s.
    const int64_t peak = (mTopStart + m - 1) / 2;
    Candidate c{};
    c.index = peak;
    c.value = At(peak);
    if (std::isfinite(mNoiseNow)) {
        // Most peaks past the threshold are the noise's on an event: their left side ends at a
        // higher sample soon, and they need go no further.
        c.depth = kProminence * mNoiseNow;
        c.leftOk = LeftFalls(c, c.depth);
        c.leftKnown = true;
        if (!c.leftOk)
            return;
    }
    PlaceAtLargest(c);
    c.rightLowest = m - peak <= mReach ? s : c.value;
    c.rightDone = m - peak >= mReach;
    mPending.push_back(c);
    mOpen.push_back(&mPending.back());
}

double CycleScanner::MeanAround(int64_t index) const
{
    const int64_t low = index - mHalf;
    const int64_t high = index + mHalf;
    double sum = 0.0;
    if (low >= 0 && high < mRawCount) {
        // A whole window, summed as CentredMean sums it.
        for (int64_t i = low; i <= high; ++i)
            sum += RawAt(i);
        return sum * mInverse;
    }
    const int64_t first = std::max<int64_t>(low, 0);
    const int64_t last = std::min<int64_t>(high, mRawCount - 1);
    for (int64_t i = first; i <= last; ++i)
        sum += RawAt(i);
    return sum / static_cast<double>(last - first + 1);
}

void CycleScanner::PlaceAtLargest(Candidate& c) const
{
    // The samples the peak's mean was taken over: the largest of them (the first of equal ones),
    // where the measurement that follows finds the event's own extreme.
    const int64_t low = std::max<int64_t>(c.index - mHalf, 0);
    const int64_t high = std::min<int64_t>(c.index + mHalf, mRawCount - 1);
    int64_t best = low;
    for (int64_t i = low + 1; i <= high; ++i)
        if (RawAt(i) > RawAt(best))
            best = i;
    c.tick = TickAt(best);
    c.raw = RawAt(best);
    c.before = best > 0 ? RawAt(best - 1) : kNone;
    c.after = best + 1 < mRawCount ? RawAt(best + 1) : kNone;
}

void CycleScanner::Deliver(std::vector<CycleEvent>& events)
{
    while (!mPending.empty() && mPending.front().decided) {
        const Candidate& c = mPending.front();
        if (c.accepted)
            events.push_back({static_cast<int32_t>(c.tick),
                              static_cast<float>(PeakOffset(c.before, c.raw, c.after)), c.raw});
        mPending.pop_front();
    }
}

void CycleScanner::Feed(const float* samples, size_t count, std::vector<CycleEvent>& events)
{
    for (size_t i = 0; i < count; ++i, ++mPosition) {
        const double v = samples[i];
        // A sample that is no number is left out: the signal goes on across it.
        if (!std::isfinite(v))
            continue;
        const int64_t n = mRawCount++;
        mRaw[static_cast<size_t>(n) & mMask] = v;
        mTicks[static_cast<size_t>(n) & mMask] = mPosition;
        if (v >= mThreshold)
            mLastPast = n;
        // The mean centred half the width back is complete. Where nothing waits on it (the noise
        // is the record's, no peak is open or rising) and no sample of it reaches the threshold,
        // neither does the mean: it is taken only when read.
        if (n >= mHalf) {
            if (mRecordNoise && mOpen.empty() && !mRising && mLastPast < n - 2 * mHalf)
                ++mCount;
            else
                Take(MeanAround(n - mHalf));
        }
    }
    Deliver(events);
}

void CycleScanner::Finish(std::vector<CycleEvent>& events)
{
    while (mCount < mRawCount)
        Take(MeanAround(mCount));
    mRising = false;
    DecideOpen(true);
    Deliver(events);
}

// RecordStatistics

void RecordStatistics::Reset(size_t width)
{
    mCount = 0;
    mMean = 0.0;
    mSquares = 0.0;
    mTick = 0;
    mSmooth.Restart(width);
    mNoise.Reset();
}

void RecordStatistics::Feed(const float* samples, size_t count)
{
    double smoothed = 0.0;
    int64_t at = 0;
    // Welford's update: no loss of precision on long records with a large offset.
    for (size_t i = 0; i < count; ++i, ++mTick) {
        const double v = samples[i];
        if (!std::isfinite(v))
            continue;
        if (mSmooth.Push(v, mTick, smoothed, at))
            mNoise.Feed(smoothed);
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
