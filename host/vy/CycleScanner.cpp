#include "host/vy/CycleScanner.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Host::VY {

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

} // namespace

double PeakOffset(double before, double peak, double after)
{
    const double curvature = before - 2.0 * peak + after;
    if (!std::isfinite(before) || !std::isfinite(after) || !(curvature < 0.0))
        return 0.0;
    return std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5);
}

double CycleScanner::RearmLevel() const
{
    const double mean = mMean ? *mMean : mRunningMean;
    if (!std::isfinite(mean) || !(mean < mThreshold) || (!mMean && mFinite == 0))
        return mThreshold;
    const double halfway = mThreshold - 0.5 * (mThreshold - mean);
    const double noise =
        mNoise ? *mNoise
               : (mSteps > 0 ? std::sqrt(mStepSquares / (2.0 * static_cast<double>(mSteps))) : kNone);
    if (!std::isfinite(noise))
        return halfway;
    return std::min(halfway, mean + kRearmNoise * noise);
}

void CycleScanner::Feed(const float* samples, size_t count, std::vector<CycleEvent>& events)
{
    for (size_t i = 0; i < count; ++i, ++mPosition) {
        const double v = samples[i];
        if (!mMean && std::isfinite(v)) {
            ++mFinite;
            mRunningMean += (v - mRunningMean) / static_cast<double>(mFinite);
        }
        if (!mNoise && std::isfinite(v) && mPosition > 0 && std::isfinite(mPrevious)) {
            ++mSteps;
            mStepSquares += (v - mPrevious) * (v - mPrevious);
        }
        // The window's mean, with the record's noise: a sample that is no number empties it.
        bool settling = false;
        if (mNoise && mMean) {
            if (!std::isfinite(v)) {
                mWindowSum = 0.0;
                mWindowCount = 0;
            } else {
                double& slot = mWindow[static_cast<size_t>(mPosition) % kRearmWindow];
                if (mWindowCount == kRearmWindow)
                    mWindowSum -= slot;
                else
                    ++mWindowCount;
                slot = v;
                mWindowSum += v;
                settling = mWindowSum / static_cast<double>(mWindowCount) > *mMean + 0.25 * *mNoise;
            }
        }
        // A sample that is not a number is below any threshold: it ends an excursion. Inside
        // one, the signal must fall to the rearm level, and settle there, to end it.
        if (v > mThreshold || (mInside && (v > RearmLevel() || settling))) {
            if (!mInside) {
                mInside = true;
                mStart = mPosition;
                mPeak = v;
                mPeakTick = mPosition;
                mBefore = mPosition > 0 ? mPrevious : kNone;
                mAfterPending = true;
            } else if (v > mPeak) {
                mPeak = v;
                mPeakTick = mPosition;
                mBefore = mPrevious;
                mAfterPending = true;
            } else if (mAfterPending) {
                mAfter = v;
                mAfterPending = false;
            }
        } else if (mInside) {
            Emit(mAfterPending ? v : mAfter, events);
        }
        mPrevious = v;
    }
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
}

void RecordStatistics::Feed(const float* samples, size_t count)
{
    // Welford's update: no loss of precision on long records with a large offset.
    for (size_t i = 0; i < count; ++i) {
        const double v = samples[i];
        if (!std::isfinite(v)) {
            mHavePrevious = false;
            continue;
        }
        if (mHavePrevious) {
            ++mSteps;
            mStepSquares += (v - mPrevious) * (v - mPrevious);
        }
        mPrevious = v;
        mHavePrevious = true;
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

double RecordStatistics::NoiseDeviation() const
{
    return mSteps > 0 ? std::sqrt(mStepSquares / (2.0 * static_cast<double>(mSteps))) : kNone;
}

double RecordStatistics::StandardDeviation() const
{
    return mCount > 0 ? std::sqrt(mSquares / static_cast<double>(mCount)) : kNone;
}

} // namespace Host::VY
