// The threshold cycle detector of the sibling extension, apart from its COM face: one event
// per excursion of the detection signal above a threshold, at the excursion's largest sample
// (the first of equal ones), with the fraction of a tick by which the parabola through that
// sample and its two neighbours peaks away from it, and the largest sample as its value. An
// excursion ends only once the signal has fallen back to its mean and its noise (the mean plus
// kRearmNoise noise S.D.s, the noise measured from the sample-to-sample steps), or halfway back
// from the threshold to the mean where that is lower (hysteresis), and, with the record's noise
// known, once its last few samples lie near the mean on average: noise on a slow flank or on
// the decay of one event that crosses the threshold again and again gives one event, not one
// per crossing. An excursion still open when the record
// ends ends there. Samples come in order, in pieces, so that a record still being sampled
// extends its events.
#pragma once

#include <cstddef>
#include <cstdint>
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

// How many noise S.D.s above the mean an excursion must fall to end.
inline constexpr double kRearmNoise = 1.0;
// With the record's noise known (S.D. mode), an excursion also ends only once the mean of its
// last kRearmWindow samples lies within a quarter of a noise S.D. of the mean: the decay of a
// synaptic current in noise of a fifth of its height then gives no second event.
inline constexpr size_t kRearmWindow = 16;

class CycleScanner
{
public:
    // mean and noise: the signal's mean and its noise S.D. over the record; without them, those
    // of the samples fed so far stand in (online, where the record's end is not known yet).
    explicit CycleScanner(double threshold, std::optional<double> mean = std::nullopt,
                          std::optional<double> noise = std::nullopt)
        : mThreshold(threshold), mMean(mean), mNoise(noise)
    {
    }

    // The next samples of the record; the events they complete go to events.
    void Feed(const float* samples, size_t count, std::vector<CycleEvent>& events);
    // The record ends: an open excursion gives its event.
    void Finish(std::vector<CycleEvent>& events);

    // Ticks fed so far.
    int64_t Position() const { return mPosition; }
    // Every event before this tick has been given: later events lie at or after it.
    int64_t SettledBefore() const { return mInside ? mStart : mPosition; }
    double Threshold() const { return mThreshold; }
    // Where an open excursion ends: at or below this (or at a sample that is no number).
    double RearmLevel() const;

private:
    void Emit(double after, std::vector<CycleEvent>& events);

    double mThreshold;
    std::optional<double> mMean;
    std::optional<double> mNoise;
    int64_t mFinite = 0; // samples that were numbers, for the running mean
    double mRunningMean = 0.0;
    int64_t mSteps = 0; // steps between two numbers, for the running noise
    double mStepSquares = 0.0;
    double mWindow[kRearmWindow] = {}; // the last samples, with the record's noise
    double mWindowSum = 0.0;
    size_t mWindowCount = 0;
    int64_t mPosition = 0;
    bool mInside = false;
    bool mAfterPending = false; // the sample after the largest one is still to come
    int64_t mStart = 0;
    int64_t mPeakTick = 0;
    double mPeak = 0.0;
    double mBefore = 0.0; // the samples beside the largest one
    double mAfter = 0.0;
    double mPrevious = 0.0;
};

// Mean and standard deviation (of the whole population) of a record's finite samples, in
// one pass over pieces.
class RecordStatistics
{
public:
    void Feed(const float* samples, size_t count);
    int64_t Count() const { return mCount; }
    double Mean() const;
    double StandardDeviation() const;
    // The noise's S.D.: that of the steps from one sample to the next over the square root of
    // two, which slow events (a synaptic current's decay) hardly move.
    double NoiseDeviation() const;
    // mean + k x S.D.; not a number without samples.
    double Threshold(double k) const { return Mean() + k * StandardDeviation(); }

private:
    int64_t mCount = 0;
    double mMean = 0.0;
    double mSquares = 0.0; // sum of squared deviations from the running mean
    int64_t mSteps = 0;
    double mStepSquares = 0.0;
    double mPrevious = 0.0;
    bool mHavePrevious = false;
};

} // namespace Host::VY
