// The threshold cycle detector of the sibling extension, apart from its COM face: one event
// per excursion of the detection signal above a threshold, at the excursion's largest sample
// (the first of equal ones), with the fraction of a tick by which the parabola through that
// sample and its two neighbours peaks away from it, and the largest sample as its value. An
// excursion ends only once the signal is back at its background: at or below the background's
// level plus kRearmNoise noise S.D.s, or halfway back from the threshold to the level where that
// is lower (hysteresis), with the mean of its last few samples (the re-arm window) within a
// quarter of a noise S.D. of the level; a threshold far above the noise lets it end kRearmDepth
// noise S.D.s below the threshold, and one that has not settled kLongestSettling samples after
// its largest sample ends at the next at or below the threshold. Noise on a slow flank or on the
// decay of one event that crosses the threshold again and again then gives one event, not one
// per crossing; an excursion back kReturnDepth noise S.D.s below the threshold ends where a rise
// past it climbs kSplitRise noise S.D.s beyond it, the next event on the decay. The background's
// level is where the baseline is now: a level and its slope followed over the samples between
// excursions (events left out), so that a drifting baseline does not hold excursions open; its
// noise is the record's in S.D. mode and measured as the samples come in absolute mode, so that
// a record still being sampled has its events as it grows. An excursion still open when the
// record ends ends there.
#pragma once

#include <cstddef>
#include <cstdint>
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

// How many noise S.D.s above the mean an excursion must fall to end.
inline constexpr double kRearmNoise = 1.0;
// Where the threshold lies far above the noise, the excursion may end this many noise S.D.s
// below it instead: noise alone does not climb back from there, and a current on the decay of
// the one before is not swallowed by it.
inline constexpr double kRearmDepth = 5.0;
// An excursion whose signal has come back this many noise S.D.s below the threshold, settled or
// not, has returned: a rise past the threshold from there that climbs kSplitRise noise S.D.s
// beyond it (which the noise alone does not) is the next event, on what is left of the decay
// of this one, not more of it.
inline constexpr double kReturnDepth = 4.0;
inline constexpr double kSplitRise = 2.0;
// The re-arm window over noise that is independent from sample to sample: the mean of 16
// samples has a quarter of their S.D., so the decay of a synaptic current in noise of a fifth
// of its height gives no second event. Filtered noise needs more samples for the same (up to
// kLongestRearmWindow).
inline constexpr size_t kRearmWindow = 16;
inline constexpr size_t kLongestRearmWindow = 256;
// Differences of samples this far apart measure the noise: far enough that noise filtered at a
// tenth of the sample rate or above is as good as independent, near enough that a slow event
// hardly moves them.
inline constexpr size_t kNoiseLag = 12;
// An excursion ends at the first sample at or below the threshold this many samples after its
// largest one, settled or not: a baseline that moved during it would hold it open for good.
// Its background's mean is then what the re-arm window holds.
inline constexpr size_t kLongestSettling = 8192;

// The noise of a signal, from the median of the absolute differences between samples
// kNoiseLag apart (over 0.6745 x √2, the S.D. for Gaussian noise): the events, a minority of
// the differences, do not move it, nor does a filter that smooths the noise over a few
// samples (which shrinks the steps from one sample to the next). Medians come from histograms
// of the differences with 32 bins an octave, so the estimate is good to about 2 %.
class NoiseEstimate
{
public:
    NoiseEstimate() = default;

    void Feed(double v);
    // As new, keeping the histograms' storage for the next record.
    void Reset();
    // Differences measured so far, at the lag.
    int64_t Count() const { return mLagged.count; }
    // Not a number before any difference.
    double Deviation() const;
    // The re-arm window for this noise: kRearmWindow samples times how many samples the noise
    // stays alike over (the lagged over the step estimate, squared), at most kLongestRearmWindow.
    size_t RearmWindow() const;
    // Deviation() and RearmWindow() together, the differences at the lag walked once.
    std::pair<double, size_t> DeviationAndRearmWindow() const;

private:
    size_t RearmWindow(double laggedMedian) const;

    struct Histogram
    {
        // Made at the first difference: a scanner given the record's background never feeds its
        // own estimate.
        std::vector<uint32_t> bins;
        std::vector<uint32_t> groups; // the bins' counts by groups of kGroupBins
        int64_t count = 0;
        uint32_t lowest = 0;  // the first bin that holds any
        uint32_t highest = 0; // the last one
        void Add(double difference);
        double Median() const;
        void Reset();
    };

    Histogram mSteps;
    Histogram mLagged;
    double mRecent[kNoiseLag] = {};
    size_t mSlot = 0;
    size_t mRun = 0; // samples since the last one that was no number
};

// What the signal returns to between its events.
struct Background
{
    double mean;   // the level; the record's mean stands in until samples between excursions tell it
    double noise;  // S.D.
    size_t window; // samples the re-arm window averages
};

class CycleScanner
{
public:
    // record: the record's mean, noise and window (S.D. mode); without it, the noise and window
    // of the samples fed so far stand in (absolute mode, also online, where the record's end is
    // not known yet).
    explicit CycleScanner(double threshold, std::optional<Background> record = std::nullopt)
        : mThreshold(threshold), mRecord(record)
    {
    }

    // As if made anew with these, keeping the storage of its noise estimate and recent
    // samples: a detector that reads thousands of short records one after the other allocates
    // it once.
    void Restart(double threshold, std::optional<Background> record = std::nullopt);

    // The next samples of the record; the events they complete go to events.
    void Feed(const float* samples, size_t count, std::vector<CycleEvent>& events);
    // The record ends: an open excursion gives its event.
    void Finish(std::vector<CycleEvent>& events);

    // Ticks fed so far.
    int64_t Position() const { return mPosition; }
    // Every event before this tick has been given: later events lie at or after it.
    int64_t SettledBefore() const { return mInside ? mStart : mPosition; }
    double Threshold() const { return mThreshold; }
    // The background in use now (a mean or noise not known yet is not a number).
    Background Current() const;
    // Where an open excursion ends: at or below this (or at a sample that is no number).
    double RearmLevel() const;

private:
    void Emit(double after, std::vector<CycleEvent>& events);
    // Measures the background as the samples come (without the record's).
    void Measure(double v);
    // The background's level here, as the quiet samples before tell.
    double Baseline() const;
    // The quiet samples of the block so far, the last of them at tick last, move the background.
    void FollowBaseline(int64_t last);
    // The sample joins the re-arm window of length window.
    void Remember(double v, size_t window);
    // The window's mean is above the background, and above depth noise S.D.s below the
    // threshold: the signal has not settled.
    bool Unsettled(double depth) const;
    // The excursion so far becomes an event; the rise that began at mRiseStart goes on as the
    // excursion.
    void Split(double v, std::vector<CycleEvent>& events);
    // So long after its largest sample that the excursion ends below the threshold, settled or
    // not.
    bool Overdue() const;

    double mThreshold;
    std::optional<Background> mRecord;
    // Measured as the samples come, without the record's.
    NoiseEstimate mNoise;
    double mNoiseNow = std::numeric_limits<double>::quiet_NaN();
    size_t mWindowNow = kRearmWindow;
    // The baseline where it is now, from the quiet samples before: its level at mLevelTick and
    // its slope per tick.
    int64_t mQuiet = 0; // quiet samples so far, until the horizon (or since a restart)
    double mLevel = 0.0;
    double mSlope = 0.0;
    int64_t mLevelTick = 0;
    // The quiet samples since the last move.
    double mBlockSum = 0.0;
    int64_t mBlockCount = 0;
    // How a block of quiet samples moves the level and slope, for the re-arm window they were
    // worked out for (a block is as long as that window).
    size_t mHorizonWindow = 0;
    int64_t mBlockLength = static_cast<int64_t>(kRearmWindow);
    int64_t mHorizon = 0;
    double mLevelGain = 0.0;
    double mSlopeGain = 0.0;
    // The last samples, for the window's mean: since the excursion began, and since the last
    // sample that was no number.
    // Room for kLongestRearmWindow of them, made at the first: a restart keeps it, and only
    // the mRecentCount last are ever read.
    std::vector<double> mRecent;
    size_t mRecentCount = 0;
    size_t mWindowLength = kRearmWindow; // what mWindowSum adds up
    double mWindowSum = 0.0;
    int64_t mPosition = 0;
    bool mInside = false;
    bool mAfterPending = false; // the sample after the largest one is still to come
    int64_t mStart = 0;
    int64_t mPeakTick = 0;
    double mPeak = 0.0;
    double mBefore = 0.0; // the samples beside the largest one
    double mAfter = 0.0;
    double mPrevious = 0.0;
    // The largest sample of a stretch and its neighbours.
    struct Peak
    {
        int64_t tick = 0;
        double value = 0.0;
        double before = 0.0;
        double after = 0.0;
        bool afterPending = false;
        void Take(double v, double previous, int64_t at);
    };
    bool mReturned = false; // back near the background, though not settled
    bool mRising = false;   // past the threshold again since: perhaps the next event
    int64_t mRiseStart = 0;
    Peak mFirst; // the excursion's largest sample before the rise
    Peak mRise;  // the rise's largest sample
};

// Mean and standard deviation (of the whole population) of a record's finite samples, and its
// noise, in one pass over pieces.
class RecordStatistics
{
public:
    void Feed(const float* samples, size_t count);
    // As new, keeping the noise estimate's storage.
    void Reset();
    int64_t Count() const { return mCount; }
    double Mean() const;
    double StandardDeviation() const;
    // The noise's S.D. (NoiseEstimate), which slow events (a synaptic current's decay) hardly move.
    double NoiseDeviation() const { return mNoise.Deviation(); }
    // mean + k x S.D.; not a number without samples.
    double Threshold(double k) const { return Mean() + k * StandardDeviation(); }
    // The record's background for the scanner.
    Background RecordBackground() const
    {
        const auto [noise, window] = mNoise.DeviationAndRearmWindow();
        return {Mean(), noise, window};
    }

private:
    int64_t mCount = 0;
    double mMean = 0.0;
    double mSquares = 0.0; // sum of squared deviations from the running mean
    NoiseEstimate mNoise;
};

} // namespace Host::VY
