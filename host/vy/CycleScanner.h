// The threshold cycle detector of the sibling extension, apart from its COM face: one event
// per excursion of the detection signal above a threshold, at the excursion's largest sample
// (the first of equal ones), with the fraction of a tick by which the parabola through that
// sample and its two neighbours peaks away from it, and the largest sample as its value. An
// excursion ends only once the signal has fallen halfway back from the threshold to the
// signal's mean (hysteresis), so that noise on a slow flank that crosses the threshold again
// and again gives one event, not one per crossing. An excursion still open when the record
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

class CycleScanner
{
public:
    // mean: the signal's mean over the record; without one, the mean of the samples fed so
    // far stands in (online, where the record's end is not known yet).
    explicit CycleScanner(double threshold, std::optional<double> mean = std::nullopt)
        : mThreshold(threshold), mMean(mean)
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
    int64_t mFinite = 0; // samples that were numbers, for the running mean
    double mRunningMean = 0.0;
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
    // mean + k x S.D.; not a number without samples.
    double Threshold(double k) const { return Mean() + k * StandardDeviation(); }

private:
    int64_t mCount = 0;
    double mMean = 0.0;
    double mSquares = 0.0; // sum of squared deviations from the running mean
};

} // namespace Host::VY
