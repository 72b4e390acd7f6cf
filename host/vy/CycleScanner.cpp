#include "host/vy/CycleScanner.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

namespace Host::VY {

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

constexpr int kBinShift = DifferenceHistogram::kBinShift;
constexpr size_t kBins = DifferenceHistogram::kBins;
constexpr int kGroupShift = DifferenceHistogram::kGroupShift;
constexpr uint32_t kGroupBins = DifferenceHistogram::kGroupBins;

double BinStart(uint32_t bin)
{
    const uint32_t bits = bin << kBinShift;
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The median absolute difference of Gaussian noise of S.D. 1 between two independent samples.
constexpr double kMedianDifference = 0.6744897501960817 * 1.4142135623730951;

} // namespace

double PeakOffset(double before, double peak, double after)
{
    const double curvature = before - 2.0 * peak + after;
    if (!std::isfinite(before) || !std::isfinite(after) || !(curvature < 0.0))
        return 0.0;
    return std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5);
}

// DifferenceHistogram

void DifferenceHistogram::Allocate()
{
    mBins.assign(kBins, 0);
    mGroups.assign(kBins >> kGroupShift, 0);
}

void DifferenceHistogram::Add(const DifferenceHistogram& other)
{
    if (other.mCount == 0)
        return;
    if (mBins.empty())
        Allocate();
    for (uint32_t bin = other.mLowest; bin <= other.mHighest; ++bin)
        mBins[bin] += other.mBins[bin];
    for (uint32_t group = other.mLowest >> kGroupShift; group <= other.mHighest >> kGroupShift; ++group)
        mGroups[group] += other.mGroups[group];
    mLowest = std::min(mLowest, other.mLowest);
    mHighest = std::max(mHighest, other.mHighest);
    mCount += other.mCount;
}

void DifferenceHistogram::Reset()
{
    if (mCount > 0) {
        std::fill(mBins.begin() + mLowest, mBins.begin() + mHighest + 1, 0u);
        std::fill(mGroups.begin() + (mLowest >> kGroupShift), mGroups.begin() + (mHighest >> kGroupShift) + 1,
                  0u);
    }
    mCount = 0;
    mLowest = kNoBin;
    mHighest = 0;
}

double DifferenceHistogram::Median() const
{
    if (mCount == 0)
        return kNone;
    // The middle difference, placed evenly within its bin.
    // Counted in whole differences: below + here >= count / 2 as 2 (below + here) >= count.
    const uint64_t whole = static_cast<uint64_t>(mCount);
    uint64_t below = 0;
    uint32_t bin = mLowest;
    if (bin == 0) {
        // Equal samples fill bin 0; the empty bins after it are passed by groups below.
        if (2 * uint64_t{mBins[0]} >= whole)
            return 0.0; // equal samples, or all but equal
        below = mBins[0];
        bin = 1;
    }
    while (bin <= mHighest) {
        // A whole group the middle is not in is passed at once (bin 0's group never is): a
        // short record's differences leave hundreds of bins between its smallest and its middle.
        if ((bin & (kGroupBins - 1)) == 0) {
            const uint64_t group = mGroups[bin >> kGroupShift];
            if (2 * (below + group) < whole) {
                below += group;
                bin += kGroupBins;
                continue;
            }
        }
        const uint64_t here = mBins[bin];
        if (2 * (below + here) >= whole) {
            const double middle = 0.5 * static_cast<double>(mCount);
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

double DeviationOf(const DifferenceHistogram& differences)
{
    return differences.Median() / kMedianDifference;
}

// NoiseEstimate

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
        mLagged.Add(DifferenceHistogram::BinOf(v - mRecent[slot]));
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

double RoundingNoise(double step)
{
    return std::isfinite(step) && step > 0.0 ? step / std::sqrt(12.0) : 0.0;
}

double StepSpan::Noise() const
{
    const double span = high - low;
    if (!std::isfinite(span) || 100 * changes < samples)
        return 0.0;
    return std::min(RoundingNoise(step), span / 32.0);
}

// RecordNoise

void RecordNoise::Reset()
{
    mWindow.Make();
    mWindow.Reset();
    if (mBins.size() != static_cast<size_t>(kRing))
        mBins.assign(static_cast<size_t>(kRing), kNoDifference);
    mFirst.clear();
    mFirstKnown = false;
    mBlockSteps.clear();
    mBlockTicks.clear();
    mRaw = {};
    mLastRaw = std::numeric_limits<double>::quiet_NaN();
    mRawInBlock = 0;
    mInBlock = 0;
    mRawCount = 0;
    mDifferences = 0;
    std::fill(std::begin(mRecent), std::end(mRecent), 0.0);
    mSlot = 0;
    mCount = 0;
    mWindows.clear();
    mWindowsFrom = kWindowBlocks - 1;
    mJudged.clear();
    mFinished = false;
    mMeasured = false;
}

namespace {

// The step and span of a run of samples that are numbers, the first already taken: every sample of
// a record read whole passes here, so the loop is one the compiler turns into vector code (the
// samples are finite, and the largest double stands for no step).
[[gnu::optimize("O3", "finite-math-only", "no-signed-zeros")]] void TakeSteps(const float* v, size_t count,
                                                                              StepSpan& s)
{
    // In floats, as FeedRawOne takes them: the samples are floats.
    constexpr float kNoStep = std::numeric_limits<float>::max();
    float step = kNoStep, low = v[0], high = v[0];
    int32_t changes = 0;
    for (size_t i = 1; i < count; ++i) {
        const float x = v[i];
        // No library calls: this function's options keep them from being inlined.
        const float d = __builtin_fabsf(x - v[i - 1]);
        const float any = d > 0.0f ? d : kNoStep;
        step = any < step ? any : step;
        changes += d > 0.0f ? 1 : 0;
        low = x < low ? x : low;
        high = x > high ? x : high;
    }
    if (step != kNoStep && step < s.step)
        s.step = step;
    if (low < s.low)
        s.low = low;
    if (high > s.high)
        s.high = high;
    s.changes += changes;
    s.samples += static_cast<int64_t>(count) - 1;
}

} // namespace

void RecordNoise::FeedRaw(const float* samples, size_t count)
{
    // Block by block: the first sample of each piece against the one before it, the rest at once.
    while (count > 0) {
        const auto take =
            static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), kNoiseBlock - mRawInBlock));
        FeedRawOne(samples[0]);
        if (take > 1)
            TakeSteps(samples, take, mRaw);
        mLastRaw = samples[take - 1];
        mRawCount += static_cast<int64_t>(take) - 1;
        mRawInBlock += static_cast<int64_t>(take) - 1;
        if (mRawInBlock == kNoiseBlock)
            EndRawBlock();
        samples += take;
        count -= take;
    }
}

void RecordNoise::FeedRun(const double* smoothed, const int64_t* ticks, size_t count)
{
    // As Feed, a block at a time: the bins into the ring, where one block's lie together, then
    // counted from there.
    const auto lag = static_cast<int64_t>(kNoiseLag);
    for (size_t k = 0; k < count;) {
        if (mInBlock == 0)
            StartBlock(ticks[k]);
        const auto take =
            static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count - k), kNoiseBlock - mInBlock));
        uint16_t* ring = mBins.data() + (static_cast<size_t>(mCount) & kRingMask);
        size_t j = 0;
        // The first differences of a record, or those that reach back before this call.
        for (; j < take && (mCount + static_cast<int64_t>(j) < lag || static_cast<int64_t>(k + j) < lag);
             ++j) {
            const int64_t run = static_cast<int64_t>(k + j);
            uint16_t bin = kNoDifference;
            if (mCount + static_cast<int64_t>(j) >= lag) {
                const double before = run >= lag ? smoothed[run - lag]
                                                 : mRecent[(mSlot + static_cast<size_t>(run)) % kNoiseLag];
                const uint32_t b = DifferenceHistogram::BinOf(smoothed[run] - before);
                if (b != DifferenceHistogram::kNoBin)
                    bin = static_cast<uint16_t>(b);
            }
            ring[j] = bin;
        }
        const double* now = smoothed + k;
        for (; j < take; ++j) {
            const uint32_t b = DifferenceHistogram::BinOf(now[j] - now[static_cast<int64_t>(j) - lag]);
            ring[j] = b == DifferenceHistogram::kNoBin ? kNoDifference : static_cast<uint16_t>(b);
        }
        const int64_t had = mWindow.Count();
        mWindow.Add(ring, take, kNoDifference);
        mDifferences += mWindow.Count() - had;
        mCount += static_cast<int64_t>(take);
        k += take;
        mInBlock += static_cast<int64_t>(take);
        if (mInBlock == kNoiseBlock) {
            // The ring of the samples 12 back must hold the block's last before EndBlock: it reads
            // none of them, but the next block's first differences do.
            mInBlock = 0;
            EndBlock();
        }
    }
    // The last kNoiseLag samples, where Feed would have left them.
    const size_t from = count > kNoiseLag ? count - kNoiseLag : 0;
    for (size_t k = from; k < count; ++k)
        mRecent[(mSlot + k) % kNoiseLag] = smoothed[k];
    mSlot = (mSlot + count) % kNoiseLag;
}

void RecordNoise::StartBlock(int64_t tick)
{
    mBlockTicks.push_back(tick < 0 ? mCount : tick);
}

void RecordNoise::KeepFirst()
{
    mFirst.clear();
    for (int64_t i = static_cast<int64_t>(kNoiseLag);
         i < std::min(mCount, static_cast<int64_t>(kNoiseLag) + kFewestDifferences); ++i)
        if (const uint16_t bin = mBins[static_cast<size_t>(i) & kRingMask]; bin != kNoDifference)
            mFirst.push_back(bin);
    mFirstKnown = true;
}

void RecordNoise::EndRawBlock()
{
    mBlockSteps.push_back(mRaw);
    mRaw = {};
    mRawInBlock = 0;
}

StepSpan RecordNoise::StepsOf(int64_t first, int64_t last) const
{
    StepSpan steps;
    for (int64_t b = std::max<int64_t>(first, 0); b <= last && b < static_cast<int64_t>(mBlockSteps.size());
         ++b)
        steps.Merge(mBlockSteps[static_cast<size_t>(b)]);
    return steps;
}

double RecordNoise::WindowNoise(int64_t first, int64_t last) const
{
    const double median = DeviationOf(mWindow);
    return std::max(std::isfinite(median) ? median : 0.0, StepsOf(first, last).Noise());
}

double RecordNoise::WindowOf(int64_t block, int64_t lastBlock) const
{
    const int64_t from = std::min(kWindowBlocks - 1, lastBlock);
    return mWindows[static_cast<size_t>(std::clamp(block, from, lastBlock) - from)];
}

double RecordNoise::Judge(int64_t block, int64_t lastBlock) const
{
    // Windows agree within a tenth: more than windows of a noise that stays differ by.
    const auto agree = [](double a, double b) { return std::fabs(a - b) <= 0.1 * std::min(a, b); };
    // Where the noise stays, it is measured over more: the mean of the kWideWindows windows before
    // the block's end and as many after it.
    double before = 0.0, after = 0.0;
    for (int64_t k = 0; k < kWideWindows; ++k) {
        before += WindowOf(block - k * kWindowBlocks, lastBlock);
        after += WindowOf(block + (k + 1) * kWindowBlocks, lastBlock);
    }
    if (agree(before, after))
        return 0.5 * (before + after) / static_cast<double>(kWideWindows);
    // Where it changes, over less: the window that ends with the block and the one after it,
    // their mean where they agree, else the noisier: on the noisy side of a change, a block is
    // never judged by the quiet side's noise.
    const double own = WindowOf(block, lastBlock), next = WindowOf(block + kWindowBlocks, lastBlock);
    return agree(own, next) ? 0.5 * (own + next) : std::max(own, next);
}

void RecordNoise::EndBlock()
{
    const int64_t e = mCount / kNoiseBlock - 1; // the block just complete
    if (e == kFirstBlocks - 1)
        KeepFirst();
    if (e < kWindowBlocks - 1)
        return;
    mWindows.push_back(WindowNoise(e - kWindowBlocks + 1, e));
    // The block that leaves the window.
    // (The ring holds whole blocks: one block's bins lie together.)
    const auto leaving = static_cast<size_t>((e - kWindowBlocks + 1) * kNoiseBlock) & kRingMask;
    mWindow.Remove(mBins.data() + leaving, static_cast<size_t>(kNoiseBlock), kNoDifference);
    // The block whose last window after it is this one.
    const int64_t b = e - kWideWindows * kWindowBlocks;
    if (b >= 0)
        mJudged.push_back(Judge(b, e));
}

void RecordNoise::Finish()
{
    if (mFinished)
        return;
    mFinished = true;
    mMeasured = mDifferences >= kFewestDifferences;
    if (mRawCount % kNoiseBlock != 0)
        EndRawBlock();
    if (!mFirstKnown)
        KeepFirst();
    if (mCount == 0) {
        mWindows.assign(1, 0.0);
        mWindowsFrom = 0;
        return;
    }
    const int64_t last = (mCount - 1) / kNoiseBlock;
    if (last < kWindowBlocks - 1) {
        // One window: all of the record.
        mWindows.assign(1, WindowNoise(0, last));
        mWindowsFrom = last;
    } else if (mCount % kNoiseBlock != 0) {
        mWindows.push_back(WindowNoise(last - kWindowBlocks + 1, last));
    }
    for (auto b = static_cast<int64_t>(mJudged.size()); b <= last; ++b)
        mJudged.push_back(Judge(b, last));
}

void RecordNoise::Borrow(double noise)
{
    if (!mFinished || mMeasured)
        return;
    std::fill(mJudged.begin(), mJudged.end(), noise);
    std::fill(mWindows.begin(), mWindows.end(), noise);
}

double RecordNoise::At(int64_t index) const
{
    auto block = static_cast<size_t>(std::max<int64_t>(index, 0) / kNoiseBlock);
    if (mFinished) {
        if (mJudged.empty())
            return mWindows.empty() ? 0.0 : mWindows.front();
        block = std::min(block, mJudged.size() - 1);
    }
    return block < mJudged.size() ? mJudged[block] : kNone;
}

StepSpan RecordNoise::Steps() const
{
    // The blocks' and the block going on, whose samples have not all come.
    StepSpan steps = StepsOf(0, static_cast<int64_t>(mBlockSteps.size()) - 1);
    steps.Merge(mRaw);
    return steps;
}

namespace {

// What the median of differences measures where half of them are of Gaussian noise of S.D. a and
// half of S.D. b: the median m of the two halves together, erf(m / 2a) + erf(m / 2b) = 1 (a
// difference of two samples has S.D. sqrt(2) times theirs), as DeviationOf gives it.
double HalfAndHalf(double a, double b)
{
    double low = 0.0, high = 10.0 * std::max(a, b);
    for (int i = 0; i < 60; ++i) {
        const double m = 0.5 * (low + high);
        (std::erf(m / (2.0 * a)) + std::erf(m / (2.0 * b)) < 1.0 ? low : high) = m;
    }
    return 0.5 * (low + high) / kMedianDifference;
}

} // namespace

std::vector<NoiseChange> RecordNoise::Changes() const
{
    std::vector<NoiseChange> changes;
    if (!mFinished || mWindows.size() <= static_cast<size_t>(kWindowBlocks))
        return changes;
    // Windows that do not overlap, from the first: where one differs from the level of the last
    // change (or the start) by more than a fifth, the noise changed within it, about where the
    // overlapping windows between the two cross the middle of the two levels (a window
    // half-way over the change).
    const auto tickOf = [this](int64_t block) {
        block = std::clamp<int64_t>(block, 0, static_cast<int64_t>(mBlockTicks.size()) - 1);
        return mBlockTicks[static_cast<size_t>(block)];
    };
    const auto apart = [](double a, double b) { return a > 0.0 && b > 0.0 && std::fabs(b - a) > 0.2 * a; };
    const size_t n = mWindows.size(), window = static_cast<size_t>(kWindowBlocks), half = window / 2;
    double level = mWindows.front();
    for (size_t at = 0, next = std::min(window, n - 1); next > at; next = std::min(at + window, n - 1)) {
        // The first window after the change (which lies within the one that ends at next) ends a
        // window later; a noise that is back by then was a burst, no change.
        const size_t settled = std::min(next + window, n - 1);
        if (!apart(level, mWindows[next]) || !apart(level, mWindows[settled])) {
            at = next;
            continue;
        }
        // The first window whose noise passes what a window of half the old noise and half the new
        // measures: the change lies about half a window before its end.
        const double to = mWindows[settled], middle = HalfAndHalf(level, to);
        size_t cross = at + 1;
        while (cross < settled && (to > level ? mWindows[cross] < middle : mWindows[cross] > middle))
            ++cross;
        changes.push_back(
            {tickOf(mWindowsFrom + static_cast<int64_t>(cross) - kWindowBlocks / 2 + 1), level, to});
        level = to;
        at = cross + half;
    }
    return changes;
}

RecordEnds RecordNoise::Ends() const
{
    RecordEnds ends;
    ends.first = mFirst;
    ends.firstSteps = StepsOf(0, kFirstBlocks - 1);
    ends.differences = mDifferences;
    ends.whole = mFinished;
    if (!mFinished)
        return ends;
    const int64_t count = std::min(mDifferences, kFewestDifferences);
    ends.last.reserve(static_cast<size_t>(count));
    for (int64_t i = mCount - count; i < mCount; ++i) {
        const uint16_t bin = mBins.empty() ? kNoDifference : mBins[static_cast<size_t>(i) & kRingMask];
        if (bin != kNoDifference)
            ends.last.push_back(bin);
    }
    ends.lastSteps = StepsOf((mCount - count) / kNoiseBlock, (mCount - 1) / kNoiseBlock);
    return ends;
}

double RecordNoise::PooledNoise(const std::vector<const RecordEnds*>& after,
                                const std::vector<const RecordEnds*>& before, const RecordEnds& own,
                                DifferenceHistogram& pool)
{
    pool.Reset();
    StepSpan steps = own.firstSteps;
    for (uint16_t bin : own.first)
        pool.Add(bin);
    for (const RecordEnds* r : after) {
        if (pool.Count() >= kFewestDifferences)
            break;
        const auto take =
            std::min<size_t>(r->first.size(), static_cast<size_t>(kFewestDifferences - pool.Count()));
        for (size_t i = 0; i < take; ++i)
            pool.Add(r->first[i]);
        steps.Merge(r->firstSteps);
    }
    for (const RecordEnds* r : before) {
        if (pool.Count() >= kFewestDifferences)
            break;
        const auto take =
            std::min<size_t>(r->last.size(), static_cast<size_t>(kFewestDifferences - pool.Count()));
        for (size_t i = r->last.size() - take; i < r->last.size(); ++i)
            pool.Add(r->last[i]);
        steps.Merge(r->lastSteps);
    }
    const double median = DeviationOf(pool);
    return std::max(std::isfinite(median) ? median : 0.0, steps.Noise());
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

void CentredMean::PushRun(const float* samples, size_t count, int64_t firstTick, std::vector<double>& means,
                          std::vector<int64_t>& ticks)
{
    // Each mean as Push takes it (summed from its first sample on), over the samples in a row: the
    // whole width before the run, from the ring, then the run.
    const auto half = static_cast<int64_t>(mHalf);
    const int64_t start = mCount;
    const int64_t before = std::min<int64_t>(2 * half, start);
    std::vector<double>& row = mRun;
    row.resize(static_cast<size_t>(before) + count);
    for (int64_t j = 0; j < before; ++j)
        row[static_cast<size_t>(j)] = mValues[static_cast<size_t>(start - before + j) & mMask];
    for (size_t k = 0; k < count; ++k)
        row[static_cast<size_t>(before) + k] = samples[k];
    const double* values = row.data() - (start - before); // by sample index
    const int64_t first = std::max(start, half), end = start + static_cast<int64_t>(count);
    means.resize(static_cast<size_t>(std::max<int64_t>(end - first, 0)));
    ticks.resize(means.size());
    double* mean = means.data();
    int64_t* tick = ticks.data();
    for (int64_t index = first; index < end; ++index, ++mean, ++tick) {
        const int64_t ready = index - half; // the mean this sample completes
        const int64_t low = std::max<int64_t>(ready - half, 0);
        double sum = 0.0;
        for (int64_t i = low; i <= index; ++i)
            sum += values[i];
        const int64_t taken = index - low + 1;
        *mean = taken == 2 * half + 1 ? sum * mInverse : sum / static_cast<double>(taken);
        *tick = ready >= start ? firstTick + (ready - start) : mTicks[static_cast<size_t>(ready) & mMask];
    }
    // The ring keeps the last samples for the next run and for Drain.
    const size_t kept = std::min(count, mValues.size());
    for (size_t k = count - kept; k < count; ++k) {
        const auto at = static_cast<size_t>(start + static_cast<int64_t>(k)) & mMask;
        mValues[at] = samples[k];
        mTicks[at] = firstTick + static_cast<int64_t>(k);
    }
    mCount = start + static_cast<int64_t>(count);
    mGiven = std::max<int64_t>(mCount - half, mGiven);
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

void CycleScanner::Reset(double threshold, size_t width, size_t reach, size_t capacity)
{
    mThreshold = threshold;
    mReach = static_cast<int64_t>(std::max<size_t>(reach, 1));
    size_t size = 1;
    while (size < capacity)
        size *= 2;
    if (mRaw.size() < size) {
        mRaw.assign(size, 0.0);
        mTicks.assign(size, 0);
    }
    mMask = size - 1;
    mHalf = static_cast<int64_t>((std::max<size_t>(width, 1) - 1) / 2);
    mInverse = 1.0 / static_cast<double>(2 * mHalf + 1);
    mCount = 0;
    mRawCount = 0;
    mLastPast = -1;
    mPast = 0;
    mPosition = 0;
    mLastTaken = -1;
    mLastValue = 0.0;
    mRising = false;
    mTopStart = 0;
    mTopValue = 0.0;
    mLastTick = -1;
    mJudgedSeen = 0;
    mPending.clear();
    mOpen.clear();
}

void CycleScanner::Restart(double threshold, size_t width, size_t reach, std::optional<double> noise)
{
    if (noise)
        Restart(threshold, width, reach, std::vector<double>{*noise});
    else
        RestartMeasuring(threshold, width, reach);
}

void CycleScanner::Restart(double threshold, size_t width, size_t reach, const std::vector<double>& judged)
{
    mMeasuring = false;
    mKnown = judged;
    // A peak's left side reaches mReach back from a peak found up to mReach + 1 samples after it.
    Reset(threshold, width, reach, 2 * std::max<size_t>(reach, 1) + 2 * kNoiseLag + 2 * width + 512);
}

void CycleScanner::RestartMeasuring(double threshold, size_t width, size_t reach)
{
    mMeasuring = true;
    mKnown.clear();
    mMeasured.Reset();
    // A peak's left side reaches mReach back from a peak decided up to the window after its block
    // and mReach later, when the noise that judges it has come.
    Reset(threshold, width, reach,
          static_cast<size_t>((kWideWindows * kWindowBlocks + 2) * kNoiseBlock) +
              2 * std::max<size_t>(reach, 1) + 2 * kNoiseLag + 2 * width + 512);
}

int64_t CycleScanner::SettledBefore() const
{
    // A peak still to come lies at or after the top the signal is rising into, or the next
    // smoothed sample, and its event at most half the moving average's width before it; an
    // undecided one holds back what follows it.
    const int64_t next = std::max<int64_t>((mRising ? mTopStart : mCount) - mHalf, 0);
    int64_t settled = next < mRawCount ? TickAt(next) : mPosition;
    if (!mPending.empty())
        settled = std::min(settled, mPending.front().tick);
    return settled;
}

double CycleScanner::NoiseAt(int64_t index) const
{
    if (mMeasuring)
        return mMeasured.At(index);
    if (mKnown.empty())
        return 0.0;
    return mKnown[std::min(static_cast<size_t>(std::max<int64_t>(index, 0) / kNoiseBlock),
                           mKnown.size() - 1)];
}

bool CycleScanner::LeftFalls(const Candidate& c, double depth) const
{
    const double floor = c.value - depth;
    const int64_t lowest = std::max<int64_t>(c.index - mReach, 0);
    for (int64_t i = c.topStart - 1; i >= lowest; --i) {
        const double v = At(i);
        if (v >= c.value)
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
        const double noise = NoiseAt(c.index);
        if (!std::isfinite(noise))
            return; // the noise that judges it is not known yet
        c.depth = kProminence * noise;
        c.leftOk = LeftFalls(c, c.depth);
        c.leftKnown = true;
    }
    if (!c.leftOk || c.rightLowest <= c.value - c.depth || c.rightDone || atEnd) {
        c.accepted = c.leftOk && c.rightLowest <= c.value - c.depth;
        c.decided = true;
    }
}

void CycleScanner::DecideOpen(bool atEnd)
{
    // Only those whose right side is still open: the others wait in mPending for the noise that
    // judges them, or, decided, for the ones before them.
    for (size_t i = 0; i < mOpen.size();) {
        Candidate& c = *mOpen[i];
        Decide(c, atEnd);
        if (c.decided || c.rightDone) {
            mOpen[i] = mOpen.back();
            mOpen.pop_back();
        } else {
            ++i;
        }
    }
}

void CycleScanner::DecideWaiting(bool atEnd)
{
    for (Candidate& c : mPending)
        Decide(c, atEnd);
}

void CycleScanner::FindTopBefore(int64_t m, double s)
{
    // Back over the equal samples to where they began (a top no longer than two reaches); it is a
    // top when the signal rose into it there.
    int64_t start = m;
    const int64_t lowest = std::max<int64_t>(m - 2 * mReach, 1);
    while (start > lowest && At(start - 1) == s)
        --start;
    if (start < m && start > 0 && At(start - 1) < s) {
        mRising = true;
        mTopStart = start;
        mTopValue = s;
    }
}

void CycleScanner::Take(double s)
{
    const int64_t m = mCount;
    ++mCount;
    if (s >= mThreshold)
        ++mPast;
    if (mMeasuring)
        mMeasured.Feed(s, TickAt(m));
    // The right sides of the peaks before: on until a higher sample, or the reach.
    for (Candidate* c : mOpen) {
        if (s > c->value) {
            c->rightDone = true;
            continue;
        }
        c->rightLowest = std::min(c->rightLowest, s);
        if (m - c->index >= mReach)
            c->rightDone = true;
    }
    // Every top of the smoothed signal: whether its peak's largest sample reaches the threshold
    // is asked when it ends.
    if (m > 0) {
        if (mRising) {
            if (s < mTopValue) {
                mRising = false;
                EndTop(m, s);
            } else if (s > mTopValue) {
                mTopStart = m;
                mTopValue = s;
            }
        }
        if (!mRising) {
            const double before = mLastTaken == m - 1 ? mLastValue : At(m - 1);
            if (before < s) {
                mRising = true;
                mTopStart = m;
                mTopValue = s;
            } else if (before == s && mLastTaken != m - 1) {
                FindTopBefore(m, s);
            }
        }
        // A top longer than two reaches has nothing to stand out from: the buffer need not hold it.
        if (mRising && m - mTopStart > 2 * mReach)
            mTopStart = m - 2 * mReach;
    }
    mLastTaken = m;
    mLastValue = s;
    if (mMeasuring && mMeasured.Judged().size() > mJudgedSeen) {
        mJudgedSeen = mMeasured.Judged().size();
        DecideWaiting(false);
    }
    if (!mOpen.empty())
        DecideOpen(false);
}

void CycleScanner::EndTop(int64_t m, double s)
{
    // A peak in the top's middle (the first of two middles); the samples from it to here are
    // the top's, then s.
    const int64_t peak = (mTopStart + m - 1) / 2;
    Candidate c{};
    c.index = peak;
    c.topStart = mTopStart;
    c.value = At(peak);
    PlaceAtLargest(c);
    // The threshold is judged on the samples the trace shows.
    if (!(c.raw >= mThreshold))
        return;
    const double noise = NoiseAt(peak);
    if (std::isfinite(noise)) {
        // Most peaks past the threshold are the noise's on an event: their left side ends at a
        // higher sample soon, and they need go no further.
        c.depth = kProminence * noise;
        c.leftOk = LeftFalls(c, c.depth);
        c.leftKnown = true;
        if (!c.leftOk)
            return;
    }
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
        // Peaks whose events land on one sample are one event: their ticks never go back, so
        // such events come one after the other.
        if (c.accepted && c.tick != mLastTick) {
            events.push_back({static_cast<int32_t>(c.tick),
                              static_cast<float>(PeakOffset(c.before, c.raw, c.after)), c.raw});
            mLastTick = c.tick;
        }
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
        if (mMeasuring)
            mMeasured.FeedRaw(v);
        // The mean centred half the width back is complete. Where nothing waits on it (the noise
        // is known, no peak is open) and no sample of it reaches the threshold, it is no event's
        // peak, nor is the top it may be on when no sample since that top began reaches the
        // threshold either: it is taken only when read, and the top given up (a flat top that
        // goes on into samples that reach it is found again from its end, FindTopBefore).
        if (n >= mHalf) {
            if (!mMeasuring && mOpen.empty() && mLastPast < n - 2 * mHalf &&
                (!mRising || mLastPast < mTopStart - mHalf)) {
                ++mCount;
                mRising = false;
            } else {
                Take(MeanAround(n - mHalf));
            }
        }
    }
    Deliver(events);
}

void CycleScanner::EndSamples()
{
    while (mCount < mRawCount)
        Take(MeanAround(mCount));
    mRising = false;
    if (mMeasuring)
        mMeasured.Finish();
}

void CycleScanner::Finish(std::vector<CycleEvent>& events, std::optional<double> borrowed)
{
    EndSamples();
    if (mMeasuring && borrowed)
        mMeasured.Borrow(*borrowed);
    DecideWaiting(true);
    mOpen.clear();
    Deliver(events);
}

// RecordStatistics

namespace {

constexpr size_t kRunPiece = 4096;
// A float's exponent bits: all set for an infinity or no number.
constexpr uint32_t kFloatExponent = 0x7F800000u;

// Samples that are numbers from the first on, at most limit: by the float's exponent bits (all set:
// infinite or no number), so that the loop over a piece without any is one the compiler vectorises.
size_t FiniteRun(const float* v, size_t limit)
{
    size_t bad = 0;
    for (size_t i = 0; i < limit; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, v + i, sizeof bits);
        bad += (bits & kFloatExponent) == kFloatExponent ? 1 : 0;
    }
    if (bad == 0)
        return limit;
    size_t end = 0;
    while (end < limit && std::isfinite(v[end]))
        ++end;
    return end;
}

// The sum and sum of squares of a run's samples about shift; summed in any order, as vector code
// sums them (the record's mean and S.D. do not hang on the last bits).
[[gnu::optimize("O3", "associative-math", "no-signed-zeros", "no-trapping-math")]] void
SumRun(const float* v, size_t count, double shift, double& sum, double& squares)
{
    double s = 0.0, q = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double d = static_cast<double>(v[i]) - shift;
        s += d;
        q += d * d;
    }
    sum += s;
    squares += q;
}

} // namespace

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
    // Sums about a value near the mean (the mean so far, or the first sample), merged into the
    // mean and squares once a call (Chan's update): no loss of precision on long records with a
    // large offset, and no division a sample, which every record read whole would pay.
    double shift = mMean;
    bool shifted = mCount > 0;
    int64_t n = 0;
    double sum = 0.0, squares = 0.0;
    for (size_t i = 0; i < count;) {
        if (!std::isfinite(samples[i])) {
            ++i;
            ++mTick;
            continue;
        }
        // A run of samples that are numbers: the noise takes their steps in one go, then their means.
        // (At most a few thousand at a time: their means stay in the processor's nearest caches.)
        const size_t end = i + FiniteRun(samples + i, std::min(count - i, kRunPiece));
        mNoise.FeedRaw(samples + i, end - i);
        n += static_cast<int64_t>(end - i);
        if (!shifted) {
            shift = samples[i];
            shifted = true;
        }
        mSmooth.PushRun(samples + i, end - i, mTick, mMeans, mMeanTicks);
        mNoise.FeedRun(mMeans.data(), mMeanTicks.data(), mMeans.size());
        SumRun(samples + i, end - i, shift, sum, squares);
        mTick += static_cast<int64_t>(end - i);
        i = end;
    }
    if (n == 0)
        return;
    const double own = sum / static_cast<double>(n);
    const double delta = shift + own - mMean;
    const int64_t total = mCount + n;
    mMean += delta * static_cast<double>(n) / static_cast<double>(total);
    mSquares += (squares - sum * own) + delta * delta * static_cast<double>(mCount) * static_cast<double>(n) /
                                            static_cast<double>(total);
    mCount = total;
}

void RecordStatistics::Finish()
{
    // The means at the record's end, over fewer samples, as the scanner takes them too.
    double smoothed = 0.0;
    int64_t at = 0;
    while (mSmooth.Drain(smoothed, at))
        mNoise.Feed(smoothed, at);
    mNoise.Finish();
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
