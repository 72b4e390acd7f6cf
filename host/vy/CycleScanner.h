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
#include <utility>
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
// The noise is measured on blocks of differences: the differences are counted in blocks of
// kNoiseBlock smoothed samples (by the later sample of each), each block with its own median.
// A block is judged by the stretches of blocks on each side of it, each as wide as the noise holds
// in it, up to kSideBlocks blocks (3.3 s at 20 kHz), pooled with it where they agree (RecordNoise).
inline constexpr int64_t kNoiseBlock = 512;
inline constexpr int64_t kSideBlocks = 128;
// The error of a noise measured on n differences is kappa / sqrt(n) (of its logarithm), kappa
// measured on the spread of neighbouring blocks, once for this many blocks.
inline constexpr int64_t kErrorGroup = 16;
// Blocks are judged this many blocks after them: the stretch after a block, and the spread that
// tells its error.
inline constexpr int64_t kJudgeDelay = kSideBlocks + kErrorGroup / 2;
// A stretch is doubled while its farther half's noise agrees with its nearer's within this many
// errors of their difference; two stretches, which may hold a change between them, and a short
// record and the records around it agree within this many of their errors summed.
inline constexpr double kStretchSpread = 3.0;
inline constexpr double kChangeSpread = 4.0;
// The error of a middle of blocks' noises over that of their mean (of a normal's median over its
// mean's, sqrt(pi / 2)).
inline constexpr double kMiddleError = 1.2533;
// The error factor of independent differences (that of a median of a half-normal sample), the least
// the spread may say; and the one taken where too few blocks tell it.
inline constexpr double kLeastError = 1.1663;
inline constexpr double kUnknownError = 3.0;
// A record with fewer differences than this cannot measure its noise alone: it is judged as one,
// with the records around it as its sides.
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
    // The least noise samples on steps are taken to have: the rounding noise of the step, however
    // few of them change, but no more than a 32nd of their span over the moving average's width, so
    // that the bound it makes (8 times) is at most a quarter of what a single sample that spans them
    // stands out by once averaged: a few levels (a trigger's 0 and 5 V, spikes on a baseline with
    // no noise) are no rounding of a finer noise. 0 where they never change.
    double Noise(size_t width) const;
    // The step is no digitiser's, nor a CSV's decimals, but a float's rounding of the values: fewer
    // than 2^17 of it would reach the largest of them.
    bool FloatRounding() const;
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
    // The middle difference; not a number without any. Where the differences lie on a grid (whole
    // multiples of grid, as those of samples on steps do) whose cells are wider than the bins, it is
    // placed within its grid cell as for grouped data, the cell's differences spread evenly over
    // it: the median of a noise that stays moves smoothly, not from one grid value to the next.
    // Else within its bin. 0 where most differences are (a noise finer than the samples' step).
    double Median(double grid = 0.0) const;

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
// kNoiseLag apart (the S.D. times 0.6745 x √2); grid as Median takes it.
double DeviationOf(const DifferenceHistogram& differences, double grid = 0.0);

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

// The bins of a record's first and last kFewestDifferences differences, the step of the samples
// they come from and their noise: what a short record around it pools (RecordNoise::Pool).
struct RecordEnds
{
    std::vector<uint16_t> first, last;
    StepSpan firstSteps; // of the blocks of its first differences
    StepSpan lastSteps;  // of the blocks of its last differences
    double firstNoise = 0.0, lastNoise = 0.0;
    // The noises of as many second differences at each end, and their counts.
    double firstSecond = 0.0, lastSecond = 0.0;
    int64_t firstSeconds = 0, lastSeconds = 0;
    int64_t differences = 0;
    bool whole = false; // read to the record's end: last holds its last differences
};

// Where the noise of a record is judged by another noise than most of it: from about this tick
// (where fromStart, the record's first) to about that one (the record's end: -1), and that noise.
struct NoiseStretch
{
    int64_t from;
    int64_t to;
    double noise;
    bool fromStart;
};

// How a record too short to measure its noise alone was judged (RecordNoise::Pool).
struct PooledJudgement
{
    double noise = 0.0;  // that judges it
    double margin = 0.0; // half the step of the smoothed samples, where the noise is measured
    double own = 0.0;    // its own differences'
    double around = 0.0; // the records' around it, those that agree with it or, where none does, all
    int sides = 0;       // the sides it was pooled with: 0, its own noise differs plainly from theirs
};

// A record's noise for judging its peaks. Its differences are counted in blocks of kNoiseBlock
// smoothed samples; each block has the noise of its differences (DeviationOf, on the grid of the
// samples' step over the moving average's width, the step of the 16 blocks up to it) and that of
// every fourth of its second differences, s[k] - 2 s[k - kNoiseLag] + s[k - 2 kNoiseLag] (the S.D.
// times 0.6745 x √6), which a slow event's decay hardly moves. On each side
// of a block, the stretch that judges it is the 1, 2, 4, ..., kSideBlocks blocks nearest it on that
// side, doubled while the farther half agrees with the nearer: their second differences' noises
// (the means of their blocks', by their counts) within kStretchSpread errors, and from
// kFewestMiddle blocks on the middles of their blocks' noises too, which a current in a block or
// three does not move but a noise that worsens (or a hum) for as long does. Where the stretches on
// the two sides agree (the same, within kChangeSpread errors summed), the block is judged by them
// and itself together: the median of their blocks' noises and its own where both reach kSideBlocks
// blocks or the record's edge; else, where one reaches kFewestMiddle blocks, what the two tell by
// their counts (SideNoise: from kFewestMiddle blocks on the mean of the middle half of a stretch's
// blocks' noises); else the mean of their noises and its own by their counts. Where they differ a change lies
// at the block, and it is judged by the noisiest of the three. Never less than the rounding noise of the
// samples' step over the blocks within kSideBlocks of it (StepSpan::Noise). A block is judged once
// kJudgeDelay blocks after it are complete, the last ones once the record has ended: a peak decided
// then is decided as it would be on the whole record. A record with fewer than kFewestDifferences
// differences is judged as one, by all its differences, or by a noise given for it (with the records
// around it, Pool).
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
    // The smoothed samples, in order, each with its tick (for where the noise changes).
    [[gnu::always_inline]] void Feed(double v, int64_t tick = -1)
    {
        if (mInBlock == 0)
            StartBlock(tick);
        // The smoothed samples are numbers: no difference is left out. mRecent holds the last
        // kSecondLag samples, mSlot the oldest one's (kSecondLag back), which v replaces.
        const size_t slot = mSlot;
        mSlot = slot + 1 == kSecondLag ? 0 : slot + 1;
        uint16_t bin = kNoDifference, second = kNoDifference;
        if (mCount >= static_cast<int64_t>(kNoiseLag)) {
            const double back = mRecent[(slot + kNoiseLag) % kSecondLag];
            const uint32_t b = DifferenceHistogram::BinOf(v - back);
            if (b != DifferenceHistogram::kNoBin)
                bin = static_cast<uint16_t>(b);
            if (mCount >= static_cast<int64_t>(kSecondLag)) {
                const uint32_t c = DifferenceHistogram::BinOf(v - 2.0 * back + mRecent[slot]);
                if (c != DifferenceHistogram::kNoBin)
                    second = static_cast<uint16_t>(c);
            }
        } else if (mCount == 0) {
            mFirstSmoothed = v;
        }
        mBins.data()[mBlockSlot + static_cast<size_t>(mInBlock)] = bin;
        mSecondBins.data()[static_cast<size_t>(mCount) & kSecondMask] = second;
        mRecent[slot] = v;
        mLastSmoothed = v;
        ++mCount;
        if (++mInBlock == kNoiseBlock) {
            mInBlock = 0;
            EndBlock();
        }
    }
    // As new, keeping the storage for the next record; width: the moving average's, which puts the
    // differences of samples on steps on a grid of their step / width.
    void Reset(size_t width = 1);
    // Smoothed samples fed.
    int64_t Count() const { return mCount; }
    int64_t Differences() const;
    // The record has ended.
    void Finish();
    // A record too short to measure its own noise is judged by this one, with this margin (once
    // finished).
    void Borrow(double noise, double margin);
    bool Finished() const { return mFinished; }
    // The noise that judges the peak at this smoothed sample, or not a number while it is not
    // known yet.
    double At(int64_t index) const;
    // The record had enough differences for a noise of its own (once finished).
    bool Measured() const { return mMeasured; }
    // The noise that judges each block, those known so far (all once finished).
    const std::vector<double>& Judged() const { return mJudged; }
    // Half the step of the smoothed samples around each block, as Judged, where the noise is
    // measured (not the step's rounding): how far a peak stands out is a whole number of such steps
    // there, each standing for the cell of prominences it rounds, and it must stand out by
    // kProminence noise S.D.s and this, the cell's lowest reaching the bound.
    const std::vector<double>& Margins() const { return mMargins; }
    // The margin of the peak at this smoothed sample (0 while not known yet).
    double MarginAt(int64_t index) const;
    // The noise of all the record's differences together (once finished): what judges a record too
    // short to measure its noise alone, but for the step's rounding.
    double Own() const { return mOwn; }
    // The middle of the noises that judge its blocks (once finished).
    double Level() const { return mLevel; }
    // The step and span of the samples fed.
    StepSpan Steps() const;
    // The stretches judged by a noise more than a fifth from the record's level (once finished).
    std::vector<NoiseStretch> Stretches() const;
    // The bins of the first and last differences, the steps of their blocks and their noises: the
    // first once FirstKnown(), the last once finished.
    RecordEnds Ends() const;
    bool FirstKnown() const { return mFirstKnown; }

    // How a short record (own: its ends) is judged with the records around it: those after it in
    // order (their first differences) and those before it (their last), nearest first. On each
    // side, the 1, 2, 4, ... nearest records, up to kFewestDifferences of their nearest
    // differences, doubled while the farther half's second differences agree with the nearer's, as
    // a block's stretches are; the record is judged by its differences together with each side whose
    // second differences agree with its own within kChangeSpread errors summed (where both do but
    // they differ from each other, the noisier), or by its own where none does (a sweep plainly
    // noisier or quieter than those around it). The error factor is measured on the spread of
    // neighbouring records' second differences. Never less than the rounding noise
    // of the step of what judges it. width: the moving average's; pool, scratch: where the
    // differences are counted (their storage kept from one record to the next).
    static PooledJudgement Pool(const std::vector<const RecordEnds*>& after,
                                const std::vector<const RecordEnds*>& before, const RecordEnds& own,
                                size_t width, DifferenceHistogram& pool, DifferenceHistogram& scratch);

private:
    static constexpr uint16_t kNoDifference = UINT16_MAX;
    // The second differences: s[k] - 2 s[k - 12] + s[k - 24].
    static constexpr size_t kSecondLag = 2 * kNoiseLag;
    // A block's second differences are counted every this many (by the index of their sample).
    static constexpr size_t kSecondStride = 4;
    // The bins of the last second differences: the last kFewestDifferences, and a block more.
    static constexpr size_t kSecondRing = 8192;
    static constexpr size_t kSecondMask = kSecondRing - 1;
    static_assert(kSecondRing >= kFewestDifferences + kNoiseBlock + kSecondLag);
    // A stretch's blocks are told apart by the middle of their noises from this many blocks on (a
    // large current's decay in a block or three does not move it), in widths that double up to
    // kSideBlocks.
    static constexpr int64_t kFewestMiddle = 8;
    static constexpr size_t kMiddles = 5;
    static_assert(kFewestMiddle << (kMiddles - 1) == kSideBlocks);
    // The bins of the differences of the last blocks: those of the first and last kFewestDifferences
    // differences (an end's), and the block going on.
    static constexpr int64_t kBinBlocks = kFirstBlocks + 1;
    // What is kept of each block, for the blocks a block is judged by.
    static constexpr int64_t kBlockRing = 2 * kSideBlocks + 2 * kErrorGroup;

    struct BlockNoise
    {
        double noise = 0.0;    // the median of its differences
        int64_t count = 0;     // its differences
        double second = 0.0;   // the noise of its second differences
        int64_t seconds = 0;   // and their count
        StepSpan steps;        // of its samples
        double wide = 0.0;     // the middle of the noises of the blocks within kSideBlocks of it
        double rounding = 0.0; // the rounding noise of their samples' step
        double margin = 0.0;   // half the step of the smoothed samples there
        // The logarithms of its noises (for the spread of neighbouring blocks), and the sums of the
        // blocks up to it of noise x count, count, second x seconds and seconds.
        double logNoise = 0.0, logSecond = 0.0;
        // The spread of its noises and the block's before (PairSpread; -1 where they tell none).
        double spread = -1.0, secondSpread = -1.0;
        double sums[4] = {};
        // The middles of the noises of the 8, 16, ..., kSideBlocks blocks up to it, and the means of
        // the middle halves of them (no number where the record holds fewer).
        float middles[kMiddles] = {};
        float halves[kMiddles] = {};
    };
    // What one side's stretch found: its noise and differences, the noise of its second
    // differences and their count, and how many blocks it reaches.
    struct Side
    {
        double noise = 0.0;
        double count = 0.0;
        double second = 0.0;
        double seconds = 0.0;
        int64_t reach = 0;
    };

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
    BlockNoise& BlockAt(int64_t block) { return mBlocks[static_cast<size_t>(block % kBlockRing)]; }
    const BlockNoise& BlockAt(int64_t block) const
    {
        return mBlocks[static_cast<size_t>(block % kBlockRing)];
    }
    const uint16_t* BinsOf(int64_t block) const
    {
        return mBins.data() + static_cast<size_t>(block % kBinBlocks * kNoiseBlock);
    }
    // Once a block, out of the way of the samples' loop.
    [[gnu::noinline]] void EndRawBlock();
    [[gnu::noinline]] void StartBlock(int64_t tick);
    [[gnu::noinline]] void EndBlock();
    // The block just complete, of size smoothed samples: its noise, the noise of the widest
    // stretch around the block kSideBlocks before it, the error of a group, and the block
    // kJudgeDelay before it judged.
    void CloseBlock(int64_t block, int64_t size);
    // The bins of the first differences, from the ring.
    void KeepFirst();
    // The step of the samples of blocks first to last (of those kept).
    StepSpan StepsOf(int64_t first, int64_t last) const;
    // Takes a block's noise out of the widest stretches' (and its samples' step).
    void RemoveFromWide(int64_t block);
    // The blocks of the widest stretches' window: one more at its end; none before first.
    void StepWindowTake(int64_t block);
    void StepWindowFrom(int64_t first);
    StepSpan StepWindow() const;
    // The grid of the differences of samples on this step.
    double GridOf(double step) const;
    // The middle of the noises of the blocks of the widest stretches, their rounding noise and
    // margin, for the block whose widest stretches they are.
    void Widest(int64_t block);
    // The error factor of group g, from the blocks from first to last.
    void MeasureError(int64_t group, int64_t first, int64_t last);
    // The middles of the noises of the blocks up to the block just closed.
    void KeepMiddles(int64_t block);
    // The middle of the noises of the width blocks up to a block (a power of 2 from kFewestMiddle).
    double MiddleUpTo(int64_t block, int64_t width) const;
    // The mean of the middle half of the noises of blocks first to last.
    double MiddleOfBlocks(int64_t first, int64_t last) const;
    // What a side's stretch of a block tells of its noise: from kFewestMiddle blocks on, the mean
    // of the middle half of its blocks' noises, else the mean of them by their counts.
    double SideNoise(int64_t block, int64_t direction, const Side& side) const;
    // The sum k (BlockNoise::sums) of blocks first to last.
    double SumOf(int64_t first, int64_t last, size_t k) const;
    Side Stretch(int64_t block, int64_t direction, int64_t lastBlock, double kappa, double firstKappa) const;
    // The noise that judges a block of a record whose last block is lastBlock (all it needs known),
    // and its margin.
    std::pair<double, double> Judge(int64_t block, int64_t lastBlock) const;

    size_t mWidth = 1;
    std::vector<uint16_t> mSecondBins; // the last kSecondRing second differences' bins, by smoothed index
    // The noises of the blocks of the widest stretches around the block kSideBlocks back, in order.
    std::vector<float> mWideNoises;
    int64_t mWideFrom = 0;     // the first block they hold
    DifferenceHistogram mWide; // all the differences of a record too short to measure by blocks
    // The blocks of the widest stretches whose samples' step, lowest and highest may yet be the
    // window's (each deque's front is).
    std::deque<int64_t> mStepWindow[3];
    std::vector<uint16_t> mBins;      // the differences' bins of the last kBinBlocks blocks
    size_t mBlockSlot = 0;            // where the block going on starts in it
    std::vector<BlockNoise> mBlocks;  // of the last kBlockRing blocks
    uint32_t mGuess[2] = {};          // the bins of the last block's middles, where the next's are looked for
    std::vector<double> mErrors;      // the error factor of each group of kErrorGroup blocks
    std::vector<double> mFirstErrors; // of their differences, for the middles of blocks' noises
    std::vector<double> mSpread;      // the pairs of blocks that measure one
    // The spreads of the pairs of blocks up to the last 2 kSideBlocks, in order: of their second
    // differences and of their differences.
    std::vector<double> mSpreads[2];
    std::vector<float> mSorted[kMiddles];      // the noises of the last 8, 16, ... blocks, in order
    mutable std::vector<float> mMiddleScratch; // where MiddleOfBlocks orders them
    mutable DifferenceHistogram mScratch;      // where Ends counts the differences of the ends
    std::vector<uint16_t> mFirst;       // the bins of the first kFewestDifferences differences, once known
    std::vector<uint16_t> mFirstSecond; // and of as many second differences
    bool mFirstKnown = false;
    StepSpan mFirstSteps;             // of the raw blocks that hold them
    StepSpan mAllSteps;               // of every raw block ended
    std::vector<int64_t> mBlockTicks; // the tick of each block's first smoothed sample
    StepSpan mRaw;                    // of the block of samples going on
    double mLastRaw = std::numeric_limits<double>::quiet_NaN();
    int64_t mRawCount = 0;
    int64_t mRawInBlock = 0;  // samples of the block going on
    int64_t mRawBlocks = 0;   // raw blocks ended
    int64_t mInBlock = 0;     // smoothed samples of the block going on
    int64_t mDifferences = 0; // in the blocks ended
    double mRecent[kSecondLag] = {};
    size_t mSlot = 0;
    int64_t mCount = 0;
    double mFirstSmoothed = 0.0, mLastSmoothed = 0.0;
    std::vector<double> mJudged;
    std::vector<double> mMargins;
    std::vector<float> mOwnNoises; // each block's own, for where a stretch lies
    double mOwn = 0.0;
    double mLevel = 0.0;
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
    // With the noise that judges each block of the record, measured before (RecordNoise::Judged),
    // and the margins (RecordNoise::Margins; none: 0).
    void Restart(double threshold, size_t width, size_t reach, const std::vector<double>& judged,
                 const std::vector<double>& margins = {});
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
    void Finish(std::vector<CycleEvent>& events, std::optional<PooledJudgement> borrowed = std::nullopt);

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
    // How far that peak must stand out: kProminence times the noise and the margin of the samples'
    // step; not a number while not known yet.
    double DepthAt(int64_t index) const;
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
    std::vector<double> mKnownMargins;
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
    void Borrow(double noise, double margin) { mNoise.Borrow(noise, margin); }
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
