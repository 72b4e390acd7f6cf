// The threshold cycle detector of the sibling extension, apart from its COM face. Its one rule:
// an event is a peak of the detection function, smoothed by a moving average over about
// 0.25 ms, that reaches the threshold and stands out from the signal on both sides by at least
// kProminence noise S.D.s. A peak's prominence is how far the signal falls on each side before
// it comes to a higher sample (or the record's end, or kReachSeconds away), the smaller of the
// two falls; the noise is the S.D. of the smoothed signal, from the differences of its samples
// kNoiseLag apart. That is scipy.signal.find_peaks with height, prominence and wlen over the
// smoothed samples, so any event can be checked with it. Samples that are no number are left
// out: the signal goes on across them. The event stands at the largest of the samples the
// peak's mean was taken over (the peak is the middle of a flat top), with the fraction of a
// tick by which the parabola through it and its two neighbours peaks away from it, and that
// sample as its value: the measurement that follows finds the event's own extreme there.
//
// Nothing in the rule depends on where the baseline is, so a baseline that steps or drifts,
// a gap, a burst or a record that begins inside a current cannot hold an event open or split
// one. The decisions are made as the samples come, each as soon as the samples decide it, so
// that a record read in pieces, online as it grows, or whole, gives the same events.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The moving average's width in samples for a tick interval (seconds): the odd number nearest
// kSmoothingSeconds, at least 1.
size_t SmoothingWidth(double tickInterval);
// kReachSeconds in samples, at least 1.
size_t ProminenceReach(double tickInterval);

// The noise of a signal, from the median of the absolute differences between samples
// kNoiseLag apart (over 0.6745 x √2, the S.D. for Gaussian noise): the events, a minority of
// the differences, do not move it, nor does a filter that smooths the noise over a few
// samples. Medians come from a histogram of the differences with 32 bins an octave, so the
// estimate is good to about 2 %.
class NoiseEstimate
{
public:
    NoiseEstimate() = default;

    void Feed(double v);
    // As new, keeping the histogram's storage for the next record.
    void Reset();
    // Differences measured so far, at the lag.
    int64_t Count() const { return mLagged.count; }
    // Not a number before any difference.
    double Deviation() const;

private:
    struct Histogram
    {
        // Made at the first difference: a scanner given the record's noise never feeds its own.
        std::vector<uint32_t> bins;
        std::vector<uint32_t> groups; // the bins' counts by groups of kGroupBins
        int64_t count = 0;
        uint32_t lowest = 0;  // the first bin that holds any
        uint32_t highest = 0; // the last one
        void Add(double difference);
        double Median() const;
        void Reset();
    };

    Histogram mLagged;
    double mRecent[kNoiseLag] = {};
    size_t mSlot = 0;
    size_t mRun = 0; // samples since the last one that was no number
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
    bool Push(double v, int64_t tick, double& mean, int64_t& at);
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
    int64_t mCount = 0; // samples pushed
    int64_t mGiven = 0; // means given
};

class CycleScanner
{
public:
    // noise: the record's (S.D. mode); without it, the noise of the samples so far stands in,
    // renewed at fixed counts (absolute mode, also online, where the record's end is not known
    // yet).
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

    // The next samples of the record; the events they decide go to events.
    void Feed(const float* samples, size_t count, std::vector<CycleEvent>& events);
    // The record ends: the last samples' peaks are decided.
    void Finish(std::vector<CycleEvent>& events);

    // Ticks fed so far.
    int64_t Position() const { return mPosition; }
    // Every event before this tick has been given: later events lie at or after it.
    int64_t SettledBefore() const;
    double Threshold() const { return mThreshold; }
    // The noise S.D. in use now (not a number while it is not known yet).
    double Noise() const { return mNoiseNow; }
    // Smoothed samples so far, and how many of them lay at or past the threshold: where most
    // do, the record's baseline itself lies past it.
    int64_t Smoothed() const { return mCount; }
    int64_t AtOrPast() const { return mPast; }

private:
    struct Candidate
    {
        int64_t index; // among the smoothed samples
        double value;  // the smoothed peak
        // The event: the largest of the samples the peak's mean was taken over, and its neighbours.
        int64_t tick;
        double raw;
        double before;
        double after;
        double rightLowest;     // the lowest sample after it so far, before a higher one
        bool rightDone = false; // a higher sample, or the reach, ended its right side
        double depth = 0.0;     // kProminence noise S.D.s, as the noise stood when first decided
        bool leftKnown = false;
        bool leftOk = false;
        bool decided = false;
        bool accepted = false;
    };

    // One smoothed sample.
    void Take(double s);
    // The top the signal rose into ends at smoothed sample m, of value s: its peak is a candidate.
    void EndTop(int64_t m, double s);
    // The moving average centred on that sample, as CentredMean takes it.
    double MeanAround(int64_t index) const;
    void PlaceAtLargest(Candidate& c) const;
    void Measure(double s);
    // The left side of a peak falls kProminence noise S.D.s within the reach, before a higher sample.
    bool LeftFalls(const Candidate& c, double depth) const;
    void Decide(Candidate& c, bool atEnd);
    void DecideOpen(bool atEnd);
    void Deliver(std::vector<CycleEvent>& events);
    // The smoothed sample (one already taken).
    double At(int64_t index) const { return MeanAround(index); }
    double RawAt(int64_t index) const { return mRaw[static_cast<size_t>(index) & mMask]; }
    int64_t TickAt(int64_t index) const { return mTicks[static_cast<size_t>(index) & mMask]; }

    double mThreshold = 0.0;
    int64_t mReach = static_cast<int64_t>(kDefaultReach);
    bool mRecordNoise = false;
    double mNoiseNow = std::numeric_limits<double>::quiet_NaN();
    NoiseEstimate mNoise;
    // The samples of the last two reaches and more, whose means are the smoothed samples: a
    // peak's left side, also one found at the end of a flat top.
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
    // A rise into a flat top (or a single sample) that may be a peak: where its top began.
    bool mRising = false;
    int64_t mTopStart = 0;
    std::deque<Candidate> mPending; // in the order of their ticks, until given
    std::vector<Candidate*> mOpen;  // those of them not decided yet (a deque keeps them in place)
};

// Mean and standard deviation (of the whole population) of a record's finite samples, and the
// noise of the record smoothed as the scanner smooths it, in one pass over pieces.
class RecordStatistics
{
public:
    void Feed(const float* samples, size_t count);
    // As new, for this smoothing width, keeping the noise estimate's storage.
    void Reset(size_t width = 1);
    int64_t Count() const { return mCount; }
    double Mean() const;
    double StandardDeviation() const;
    // The smoothed signal's noise S.D. (NoiseEstimate), which slow events hardly move.
    double NoiseDeviation() const { return mNoise.Deviation(); }
    // mean + k x S.D.; not a number without samples.
    double Threshold(double k) const { return Mean() + k * StandardDeviation(); }

private:
    int64_t mCount = 0;
    double mMean = 0.0;
    double mSquares = 0.0; // sum of squared deviations from the running mean
    int64_t mTick = 0;
    CentredMean mSmooth;
    NoiseEstimate mNoise;
};

} // namespace Host::VY
