// The threshold cycle detector of the sibling extension, apart from its COM face. Its one rule:
// an event is a peak of the detection function, smoothed by a moving average over about
// 0.25 ms, whose largest sample reaches the threshold and which stands out from the smoothed
// signal on both sides by at least kProminence noise S.D.s. The peak's largest sample is the
// largest of the samples its mean was taken over (the peak is the middle of a flat top): the
// threshold is judged on the samples the trace shows, which smoothing would lower at a narrow
// spike. A peak's prominence is how far the smoothed signal falls on each side before it comes
// to a higher sample (or the record's end, or kReachSeconds away), the smaller of the two falls;
// on the left a sample as high as the peak counts as higher (samples on a digitiser's steps make
// equal maxima common: of two, the first is the event, the second stands out by the dip between
// them). The noise is the S.D. of the smoothed signal around the peak, from the differences of its
// samples kNoiseLag apart, never below the rounding to the samples' step (RecordNoise). Where no
// two samples are equal, that is scipy.signal.find_peaks with prominence and wlen over the
// smoothed samples, keeping the peaks whose largest sample reaches the threshold, so any event
// can be checked with it. Samples that are no number are left out: the signal goes on
// across them. The event stands at that largest sample, with the fraction of a tick by which the
// parabola through it and its two neighbours peaks away from it, and that sample as its value:
// the measurement that follows finds the event's own extreme there. Peaks whose events land on
// one sample (a spike ringing faster than the moving average) are one event.
//
// Nothing in the rule depends on where the baseline is, so a baseline that steps or drifts,
// a gap, a burst or a record that begins inside a current cannot hold an event open or split
// one. The decisions are made as the samples come, each as soon as the samples and the noise
// around it decide it, so that a record read in pieces, online as it grows, or whole, gives the
// same events.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

namespace Host::VY {

struct CycleEvent
{
    int32_t tick;
    float fraction;
    double value;
};

// The parabola's offset from the middle sample, in [-0.5, 0.5]; 0 when a neighbour is
// missing (not a number) or the three samples make no peak.
double PeakOffset(double before, double peak, double after);

// How far an event must stand out from the signal on both sides, in noise S.D.s.
inline constexpr double kProminence = 8.0;
// The moving average's span: the bumps to ignore are measured at the events' own time scale.
inline constexpr double kSmoothingSeconds = 0.25e-3;
// How far on each side of a peak its prominence is measured (half of find_peaks' wlen): wide
// enough for the slowest decay to fall, and a bound on how long a decision waits.
inline constexpr double kReachSeconds = 0.5;
// Differences of samples this far apart measure the noise: far enough that noise filtered at a
// tenth of the sample rate or above is as good as independent, near enough that a slow event
// hardly moves them.
inline constexpr size_t kNoiseLag = 12;
// Without a tick interval: the moving average over one sample, and this reach.
inline constexpr size_t kDefaultReach = 5000;
// The noise is measured on windows of differences that move with the record: the differences are
// counted in blocks of kNoiseBlock smoothed samples, and a window holds kWindowBlocks blocks
// (16,384 differences, 0.8 s at 20 kHz), long enough that a large current moves its median by a
// few per cent. Where the noise stays, a block is judged by more of them (kWideWindows on each
// side), where it changes by its own and the next, the noisier where they differ (RecordNoise).
inline constexpr int64_t kNoiseBlock = 1024;
inline constexpr int64_t kWindowBlocks = 16;
// Where the noise stays, a block is judged by this many windows on each side of it (3.3 s each way
// at 20 kHz).
inline constexpr int64_t kWideWindows = 4;
// A record with fewer differences than this cannot measure its noise: it is judged by its own
// together with the nearest of the records around it.
inline constexpr int64_t kFewestDifferences = 4096;
// The blocks that hold a record's first kFewestDifferences differences.
inline constexpr int64_t kFirstBlocks =
    (static_cast<int64_t>(kNoiseLag) + kFewestDifferences - 1) / kNoiseBlock + 1;

// The S.D. of the error of rounding to a step (a digitiser's, or a CSV's decimals): step / sqrt(12);
// 0 without a step. Where the noise is finer than the step, neighbouring samples round alike and
// the moving average does not smooth it.
double RoundingNoise(double step);

// The step and the span of some samples: the smallest difference of successive ones that is not 0,
// their lowest and highest, and how many differ from the one before.
struct StepSpan
{
    double step = std::numeric_limits<double>::infinity();
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    int64_t samples = 0;
    int64_t changes = 0;

    void Merge(const StepSpan& other)
    {
        step = std::min(step, other.step);
        low = std::min(low, other.low);
        high = std::max(high, other.high);
        samples += other.samples;
        changes += other.changes;
    }
    // The least noise samples on steps are taken to have: the rounding noise of the step, where a
    // noise shows on the samples (at least one in a hundred differs from the one before), but no
    // more than a 32nd of their span, so that the bound it makes (8 times) is at most a quarter of
    // what they span. Noise-free samples that hold still between their events, or a few levels (a
    // trigger's 0 and 5 V), are no rounding of a finer noise.
    double Noise() const;
};

// The moving average's width in samples for a tick interval (seconds): the odd number nearest
// kSmoothingSeconds, at least 1.
size_t SmoothingWidth(double tickInterval);
// kReachSeconds in samples, at least 1.
size_t ProminenceReach(double tickInterval);

// Absolute differences of samples counted in bins of 32 an octave (the top bits of a positive
// float), so that their median is good to about 2 %.
class DifferenceHistogram
{
public:
    static constexpr uint32_t kNoBin = UINT32_MAX;
    // Bins: the top bits of a positive float (its exponent and the first five bits of its
    // fraction), so that bin order is value order, 32 bins an octave.
    static constexpr int kBinShift = 23 - 5;
    static constexpr size_t kBins = size_t(1) << (31 - kBinShift);
    // The bins are also counted by groups of this many, so that the median passes a stretch
    // without differences at a group a step.
    static constexpr int kGroupShift = 6;
    static constexpr uint32_t kGroupBins = uint32_t(1) << kGroupShift;

    // The bin of a difference's size; kNoBin when it is no number. Inline with Add: they take
    // every sample of a record.
    static uint32_t BinOf(double difference)
    {
        const float d = static_cast<float>(std::fabs(difference));
        if (!std::isfinite(d))
            return kNoBin;
        uint32_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        return bits >> kBinShift;
    }

    void Add(uint32_t bin)
    {
        if (bin == kNoBin)
            return;
        if (mBins.empty())
            Allocate();
        AddCounted(bin);
    }
    // Add for a histogram made already (Make) and a bin that is one.
    void AddCounted(uint32_t bin)
    {
        // Through the storage's pointers: a bin of BinOf is one of them, and this runs for every
        // sample of a record.
        ++mBins.data()[bin];
        ++mGroups.data()[bin >> kGroupShift];
        mLowest = std::min(mLowest, bin);
        mHighest = std::max(mHighest, bin);
        ++mCount;
    }
    // Makes the bins, so that AddCounted may count.
    void Make()
    {
        if (mBins.empty())
            Allocate();
    }
    // Counts the differences of bins (those that are not none), for a histogram made already.
    void Add(const uint16_t* bins, size_t count, uint16_t none)
    {
        uint32_t* counts = mBins.data();
        uint32_t* groups = mGroups.data();
        uint32_t lowest = mLowest, highest = mHighest;
        int64_t added = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint16_t bin = bins[i];
            if (bin == none)
                continue;
            ++counts[bin];
            ++groups[bin >> kGroupShift];
            lowest = bin < lowest ? bin : lowest;
            highest = bin > highest ? bin : highest;
            ++added;
        }
        mLowest = lowest;
        mHighest = highest;
        mCount += added;
    }
    // Takes back the differences of bins (those that are not none), which Add counted.
    void Remove(const uint16_t* bins, size_t count, uint16_t none)
    {
        uint32_t* counts = mBins.data();
        uint32_t* groups = mGroups.data();
        int64_t removed = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint16_t bin = bins[i];
            if (bin == none)
                continue;
            --counts[bin];
            --groups[bin >> kGroupShift];
            ++removed;
        }
        mCount -= removed;
    }
    // Adds another's counts.
    void Add(const DifferenceHistogram& other);
    // As new, keeping the storage: only the bins between the first and the last that hold any
    // are cleared, as a short record's differences fill a few of them.
    void Reset();
    int64_t Count() const { return mCount; }
    // The middle difference, placed evenly within its bin; not a number without any.
    double Median() const;

private:
    void Allocate();

    // Made at the first difference: a scanner given the record's noise never counts its own.
    std::vector<uint32_t> mBins;
    std::vector<uint32_t> mGroups; // the bins' counts by groups of kGroupBins
    int64_t mCount = 0;
    uint32_t mLowest = kNoBin; // the first bin that has held any since the last Reset
    uint32_t mHighest = 0;     // the last one
};

// The noise S.D. of Gaussian noise from the median of its absolute differences between samples
// kNoiseLag apart (the S.D. times 0.6745 x √2).
double DeviationOf(const DifferenceHistogram& differences);

// The noise of a signal, from the median of the absolute differences between samples
// kNoiseLag apart: the events, a minority of the differences, do not move it, nor does a filter
// that smooths the noise over a few samples.
class NoiseEstimate
{
public:
    NoiseEstimate() = default;

    void Feed(double v);
    // As new, keeping the histogram's storage for the next record.
    void Reset();
    // Differences measured so far, at the lag.
    int64_t Count() const { return mLagged.Count(); }
    // Not a number before any difference.
    double Deviation() const { return DeviationOf(mLagged); }

private:
    DifferenceHistogram mLagged;
    double mRecent[kNoiseLag] = {};
    size_t mSlot = 0;
    size_t mRun = 0; // samples since the last one that was no number
};

// The bins of a record's first and last kFewestDifferences differences and the step of the samples
// they come from: what a short record around it pools (RecordNoise::PooledNoise).
struct RecordEnds
{
    std::vector<uint16_t> first, last;
    StepSpan firstSteps; // of the blocks of its first differences
    StepSpan lastSteps;  // of the blocks of its last differences
    int64_t differences = 0;
    bool whole = false; // read to the record's end: last holds its last differences
};

// Where the noise of a record changes by more than a fifth, from one window to another.
struct NoiseChange
{
    int64_t tick; // about where the change lies
    double from;
    double to;
};

// A record's noise for judging its peaks, measured on windows of kWindowBlocks blocks of
// differences: the noise of a window is the median of its differences (as DeviationOf), but no
// less than the noise of its samples' step (StepSpan::Noise over its blocks). The window of block
// b ends with block b; a window that would begin before the record or end after it is moved back
// inside it, the last, partial block counted whole, and a record of at most kWindowBlocks blocks
// has one window, all of it. A peak in block b is judged by the mean of the kWideWindows windows
// that end with b, b - kWindowBlocks, ... and as many after it where those two means agree within a
// tenth; else by b's window and the one after it, their mean where they agree within a tenth, else
// the noisier (Judge). A window's noise is known once its last block is complete, the last one's
// once the record has ended: a peak decided then is decided as it would be on the whole record. A
// record with fewer than kFewestDifferences differences is judged by a noise given for it (pooled
// with its neighbours), else by its own.
class RecordNoise
{
public:
    RecordNoise() { Reset(); }

    // The record's samples that are numbers, each before the smoothed samples that take it: one, or
    // a run of them.
    void FeedRaw(const float* samples, size_t count);
    [[gnu::always_inline]] void FeedRaw(double v)
    {
        FeedRawOne(v);
        if (mRawInBlock == kNoiseBlock)
            EndRawBlock();
    }
    // Feed for smoothed samples in a row, with their ticks.
    void FeedRun(const double* smoothed, const int64_t* ticks, size_t count);
    // The smoothed samples, in order, each with its tick (for where a change of noise lies).
    [[gnu::always_inline]] void Feed(double v, int64_t tick = -1)
    {
        if (mInBlock == 0)
            StartBlock(tick);
        // The smoothed samples are numbers: no difference is left out.
        const size_t slot = mSlot;
        mSlot = slot + 1 == kNoiseLag ? 0 : slot + 1;
        uint16_t bin = kNoDifference;
        if (mCount >= static_cast<int64_t>(kNoiseLag)) {
            const uint32_t b = DifferenceHistogram::BinOf(v - mRecent[slot]);
            if (b != DifferenceHistogram::kNoBin) {
                bin = static_cast<uint16_t>(b);
                mWindow.AddCounted(b);
                ++mDifferences;
            }
        }
        mBins.data()[static_cast<size_t>(mCount) & kRingMask] = bin;
        mRecent[slot] = v;
        ++mCount;
        if (++mInBlock == kNoiseBlock) {
            mInBlock = 0;
            EndBlock();
        }
    }
    // As new, keeping the storage for the next record.
    void Reset();
    // Smoothed samples fed.
    int64_t Count() const { return mCount; }
    int64_t Differences() const { return mDifferences; }
    // The record has ended.
    void Finish();
    // A record too short to measure its own noise is judged by this one (once finished).
    void Borrow(double noise);
    bool Finished() const { return mFinished; }
    // The noise that judges the peak at this smoothed sample, or not a number while it is not
    // known yet.
    double At(int64_t index) const;
    // The record had enough differences for a noise of its own (once finished).
    bool Measured() const { return mMeasured; }
    // The noise that judges each block, those known so far (all once finished).
    const std::vector<double>& Judged() const { return mJudged; }
    // Each window's noise, by the block it ends with, from the first whole window's on (once
    // finished, the record's one window when it has only one).
    const std::vector<double>& Windows() const { return mWindows; }
    // The block the first of Windows ends with.
    int64_t FirstWindowEnd() const { return mWindowsFrom; }
    // The step and span of the samples fed.
    StepSpan Steps() const;
    // Where the noise changes by more than a fifth from one window to the next that does not
    // overlap it (once finished).
    std::vector<NoiseChange> Changes() const;
    // The bins of the first and last differences and the steps of their blocks: the first once
    // FirstKnown(), the last once finished.
    RecordEnds Ends() const;
    bool FirstKnown() const { return mFirstKnown; }

    // The noise of a short record's differences (its ends, own.first) together with those of the
    // records around it: the first of those after it in order, then the last of those before it,
    // nearest first, until there are kFewestDifferences; the larger of their median's and their
    // step's rounding noise.
    // pool: where the differences are counted (its storage kept from one record to the next).
    static double PooledNoise(const std::vector<const RecordEnds*>& after,
                              const std::vector<const RecordEnds*>& before, const RecordEnds& own,
                              DifferenceHistogram& pool);

private:
    static constexpr uint16_t kNoDifference = UINT16_MAX;
    // The bins of the differences of the last window and the block going on.
    static constexpr int64_t kRing = 2 * kWindowBlocks * kNoiseBlock; // a power of 2, a block more
    static constexpr size_t kRingMask = static_cast<size_t>(kRing) - 1;
    static_assert((kRing & (kRing - 1)) == 0 && kRing >= (kWindowBlocks + 1) * kNoiseBlock);

    // A sample into the block going on (which it does not complete or end).
    [[gnu::always_inline]] void FeedRawOne(double v)
    {
        // Before the first sample mLastRaw is no number: no difference. Samples are floats, and
        // their difference is taken as one, as a run of them takes it.
        const double d = std::fabs(static_cast<float>(v) - static_cast<float>(mLastRaw));
        if (d > 0.0 && d < mRaw.step)
            mRaw.step = d;
        mRaw.changes += d > 0.0;
        ++mRaw.samples;
        mRaw.low = std::min(mRaw.low, v);
        mRaw.high = std::max(mRaw.high, v);
        mLastRaw = v;
        ++mRawCount;
        ++mRawInBlock;
    }
    // Once a block, out of the way of the samples' loop.
    [[gnu::noinline]] void EndRawBlock();
    [[gnu::noinline]] void StartBlock(int64_t tick);
    [[gnu::noinline]] void EndBlock();
    // The bins of the first differences, from the ring.
    void KeepFirst();
    // The noise of the window that the histogram holds, blocks first to last.
    double WindowNoise(int64_t first, int64_t last) const;
    // The noise of the window that ends with a block, moved inside a record whose last block is
    // lastBlock.
    double WindowOf(int64_t block, int64_t lastBlock) const;
    // The steps of blocks first to last.
    StepSpan StepsOf(int64_t first, int64_t last) const;
    // The noise that judges a block of a record whose last block is lastBlock, from the windows
    // around it (all known).
    double Judge(int64_t block, int64_t lastBlock) const;

    DifferenceHistogram mWindow;  // the differences of the window going on
    std::vector<uint16_t> mBins;  // the last kRing differences' bins, by smoothed index
    std::vector<uint16_t> mFirst; // the bins of the first kFewestDifferences differences, once known
    bool mFirstKnown = false;
    std::vector<StepSpan> mBlockSteps; // per block of samples
    std::vector<int64_t> mBlockTicks;  // the tick of each block's first smoothed sample
    StepSpan mRaw;                     // of the block of samples going on
    double mLastRaw = std::numeric_limits<double>::quiet_NaN();
    int64_t mRawCount = 0;
    int64_t mRawInBlock = 0; // samples of the block going on
    int64_t mInBlock = 0;    // smoothed samples of the block going on
    int64_t mDifferences = 0;
    double mRecent[kNoiseLag] = {};
    size_t mSlot = 0;
    int64_t mCount = 0;
    std::vector<double> mWindows;
    int64_t mWindowsFrom = kWindowBlocks - 1;
    std::vector<double> mJudged;
    bool mFinished = false;
    bool mMeasured = false;
};

// The mean of each sample and the width / 2 samples on each side of it that there are (at a
// record's ends, fewer), over the samples that are numbers only.
class CentredMean
{
public:
    CentredMean() { Restart(1); }
    // As new, for this width (odd), keeping the storage.
    void Restart(size_t width);
    size_t Width() const { return 2 * mHalf + 1; }
    // The next finite sample, at tick: true with the mean centred half the width back and its
    // tick, once that mean is complete.
    [[gnu::always_inline]] bool Push(double v, int64_t tick, double& mean, int64_t& at)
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
    // Push for a run of samples that are numbers, the first at firstTick and the rest one a tick:
    // the means they complete, and their ticks, replace what means and ticks held.
    void PushRun(const float* samples, size_t count, int64_t firstTick, std::vector<double>& means,
                 std::vector<int64_t>& ticks);
    // After the record's last sample: the means not given yet, one a call; false when none is left.
    bool Drain(double& mean, int64_t& at);
    // The tick of the next mean to give, or otherwise when its sample has not come yet.
    int64_t NextTick(int64_t otherwise) const
    {
        return mGiven < mCount ? mTicks[static_cast<size_t>(mGiven) & mMask] : otherwise;
    }

private:
    double MeanAround(int64_t index) const;

    size_t mHalf = 0;
    double mInverse = 1.0; // of the width
    size_t mMask = 0;
    std::vector<double> mValues; // a ring of the last samples, by index
    std::vector<int64_t> mTicks;
    std::vector<double> mRun; // a run's samples and the whole width before them, in a row
    int64_t mCount = 0;       // samples pushed
    int64_t mGiven = 0;       // means given
};

class CycleScanner
{
public:
    // noise: every peak's (a test's); without it, the record's noise is measured as the samples
    // come (RestartMeasuring).
    explicit CycleScanner(double threshold = 0.0, size_t width = 1, size_t reach = kDefaultReach,
                          std::optional<double> noise = std::nullopt)
    {
        Restart(threshold, width, reach, noise);
    }

    // The undecided peaks point into the scanner's own queue.
    CycleScanner(const CycleScanner&) = delete;
    CycleScanner& operator=(const CycleScanner&) = delete;

    // As if made anew with these, keeping the storage: a detector that reads thousands of short
    // records one after the other allocates it once.
    void Restart(double threshold, size_t width = 1, size_t reach = kDefaultReach,
                 std::optional<double> noise = std::nullopt);
    // With the noise that judges each block of the record, measured before (RecordNoise::Judged).
    void Restart(double threshold, size_t width, size_t reach, const std::vector<double>& judged);
    // Measuring the record's noise as the samples come (RecordNoise), each peak held until the
    // noise that judges it is known: a record still being sampled.
    void RestartMeasuring(double threshold, size_t width, size_t reach);

    // The next samples of the record; the events they decide go to events.
    void Feed(const float* samples, size_t count, std::vector<CycleEvent>& events);
    // The record ends: the last samples are taken and, measuring, its noise is measured (Noise());
    // no peak is decided yet.
    void EndSamples();
    // The record ends: the last samples' peaks are decided. borrowed: the noise that judges the
    // record if it is too short to measure its own (measuring).
    void Finish(std::vector<CycleEvent>& events, std::optional<double> borrowed = std::nullopt);

    // Ticks fed so far.
    int64_t Position() const { return mPosition; }
    // Every event before this tick has been given: later events lie at or after it.
    int64_t SettledBefore() const;
    double Threshold() const { return mThreshold; }
    // The noise that judges each block, those known so far (all of them once finished).
    const std::vector<double>& Judged() const { return mMeasuring ? mMeasured.Judged() : mKnown; }
    // What the record's own samples measured, measuring.
    const RecordNoise& Noise() const { return mMeasured; }
    bool Measuring() const { return mMeasuring; }
    // Smoothed samples so far, and how many of them lay at or past the threshold: where most
    // do, the record's baseline itself lies past it.
    int64_t Smoothed() const { return mCount; }
    int64_t AtOrPast() const { return mPast; }

private:
    struct Candidate
    {
        int64_t index;    // among the smoothed samples
        int64_t topStart; // where the flat top it is the middle of begins
        double value;     // the smoothed peak
        // The event: the largest of the samples the peak's mean was taken over, and its neighbours.
        int64_t tick;
        double raw;
        double before;
        double after;
        double rightLowest;     // the lowest sample after it so far, before a higher one
        bool rightDone = false; // a higher sample, or the reach, ended its right side
        double depth = 0.0;     // kProminence noise S.D.s
        bool leftKnown = false;
        bool leftOk = false;
        bool decided = false;
        bool accepted = false;
    };

    void Reset(double threshold, size_t width, size_t reach, size_t capacity);
    // One smoothed sample.
    void Take(double s);
    // The top the signal rose into ends at smoothed sample m, of value s: its peak is a candidate.
    void EndTop(int64_t m, double s);
    // After samples passed over (none of their means can be a peak), the top that sample m of
    // value s may be on: a flat stretch that began among them.
    void FindTopBefore(int64_t m, double s);
    // The moving average centred on that sample, as CentredMean takes it.
    double MeanAround(int64_t index) const;
    void PlaceAtLargest(Candidate& c) const;
    // The noise that judges the peak at this smoothed sample; not a number while not known yet.
    double NoiseAt(int64_t index) const;
    // The left side of a peak falls kProminence noise S.D.s within the reach, before a higher or
    // equal sample (past its own flat top): of two equal peaks, the first is the higher.
    bool LeftFalls(const Candidate& c, double depth) const;
    void Decide(Candidate& c, bool atEnd);
    void DecideOpen(bool atEnd);
    // The noise of more blocks has come: the peaks that waited for it.
    void DecideWaiting(bool atEnd);
    void Deliver(std::vector<CycleEvent>& events);
    // The smoothed sample (one already taken).
    double At(int64_t index) const { return MeanAround(index); }
    double RawAt(int64_t index) const { return mRaw[static_cast<size_t>(index) & mMask]; }
    int64_t TickAt(int64_t index) const { return mTicks[static_cast<size_t>(index) & mMask]; }

    double mThreshold = 0.0;
    int64_t mReach = static_cast<int64_t>(kDefaultReach);
    // The noise: each block's, known before, or measured as the samples come.
    bool mMeasuring = false;
    std::vector<double> mKnown;
    RecordNoise mMeasured;
    size_t mJudgedSeen = 0; // measured blocks whose peaks have been decided
    // The samples of the last two reaches and more (measuring, two windows more), whose means are
    // the smoothed samples: a peak's left side, also one found at the end of a flat top.
    std::vector<double> mRaw; // the samples that are numbers, by their index
    std::vector<int64_t> mTicks;
    size_t mMask = 0;
    int64_t mHalf = 0;      // half the moving average's width
    double mInverse = 1.0;  // of the width
    int64_t mCount = 0;     // smoothed samples so far
    int64_t mRawCount = 0;  // samples that are numbers so far
    int64_t mLastPast = -1; // the last of them at or past the threshold
    int64_t mPast = 0;
    int64_t mPosition = 0;
    int64_t mLastTaken = -1; // the last smoothed sample taken (others were passed over), and its value
    double mLastValue = 0.0;
    // A rise into a flat top (or a single sample) that may be a peak: where its top began.
    bool mRising = false;
    int64_t mTopStart = 0;
    double mTopValue = 0.0;
    int64_t mLastTick = -1;         // of the last event given: events on one sample are one event
    std::deque<Candidate> mPending; // in the order of their ticks, until given
    std::vector<Candidate*> mOpen;  // those of them whose right side or noise is still open
};

// Mean and standard deviation (of the whole population) of a record's finite samples, and the
// noise of the record smoothed as the scanner smooths it, in one pass over pieces.
class RecordStatistics
{
public:
    void Feed(const float* samples, size_t count);
    // As new, for this smoothing width, keeping the noise estimate's storage.
    void Reset(size_t width = 1);
    // The record has ended: its noise is measured.
    void Finish();
    // A record too short to measure its own noise is judged by this one (once finished).
    void Borrow(double noise) { mNoise.Borrow(noise); }
    int64_t Count() const { return mCount; }
    double Mean() const;
    double StandardDeviation() const;
    // The smoothed signal's noise, window by window, which slow events hardly move.
    const RecordNoise& Noise() const { return mNoise; }
    // mean + k x S.D.; not a number without samples.
    double Threshold(double k) const { return Mean() + k * StandardDeviation(); }

private:
    int64_t mCount = 0;
    double mMean = 0.0;
    double mSquares = 0.0; // sum of squared deviations from the running mean
    int64_t mTick = 0;
    CentredMean mSmooth;
    RecordNoise mNoise;
    std::vector<double> mMeans; // of the run being fed
    std::vector<int64_t> mMeanTicks;
};

} // namespace Host::VY
