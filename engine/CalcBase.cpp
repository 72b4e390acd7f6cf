/*
 * Looks for the baseline in front of a peak by splitting the samples before a reference tick into
 * runs that stay within a noise band, and keeping the run with the best score. BackSearch holds
 * the open run, the best run overall and the best on each side of the reference value; after
 * Reset, samples enter in rising tick order through Add or AddBlock. OwnSide can then replace the
 * chosen baseline by the best run of one side, and FillOutput sets the event's tick and value.
 * Params supplies the limits in ticks.
 */
#include "engine/CalcBase.h"

#include "engine/CalcEnumDescriptor.h"
#include "engine/CalcEnumNumericParamsClass.h"
#include "engine/MsTicks.h"
#include "engine/ChannelReader.h"
#include "engine/EventReader.h"
#include "engine/SampleSum.h"

namespace NX::Enum::CalcBase {

void BaseParams::AccessParam(int index, double* value, bool set)
{
    if (!value)
        return;
    switch (index) {
    case 0:
        Access64(mMaxBaselineLength, value, set, 0.0);
        break;
    case 1:
        Access64(mNoiseTolerance, value, set, 5.0);
        break;
    case 2:
        // Stored unchecked; DeriveTicks decides whether the search window is usable.
        set ? void(mSearchStart = *value) : void(*value = mSearchStart);
        break;
    case 3:
        set ? void(mSearchEnd = *value) : void(*value = mSearchEnd);
        break;
    case 4:
        if (!set) {
            *value = mBaselineMode;
        } else {
            // Truncated after adding a half: -1 gives 0. Nothing from the text may make the
            // conversion undefined; an unusable value acts as 0 like every other unknown mode.
            const double x = std::trunc(*value + 0.5);
            // The bounds keep the cast within int32_t: 2.6 becomes 3, while NaN and 3e9 become 0.
            mBaselineMode =
                std::isfinite(x) && x > -2147483648.0 && x < 2147483647.0 ? static_cast<int32_t>(x) : 0;
        }
        break;
    case 5:
        set ? void(mBaselineValue = *value) : void(*value = mBaselineValue);
        break;
    default:
        break;
    }
}

void Params::SetSources(int32_t count, IUnknown** sources, void*)
{
    AppendSources<EventPkStm>(count, sources);
    // AccessParam does not update the tick limits, so a parameter changed after this point needs
    // DeriveTicks again.
    DeriveTicks();
}

void Params::DeriveTicks()
{
    mMaxBaselineTicks =
        std::max(TicksOverSecondsPerTick(mMaxBaselineLength, mTickInterval), kLeastMaxBaselineTicks);
    // Both ends must be given: if either is negative or NaN, both ticks become -1.
    if (mSearchStart >= 0.0 && mSearchEnd >= 0.0) {
        mSearchStartTicks = TicksOverMsPerTick(mSearchStart, mTickInterval);
        mSearchEndTicks = TicksOverMsPerTick(mSearchEnd, mTickInterval);
    } else {
        mSearchStartTicks = mSearchEndTicks = -1;
    }
}

// Leaves the reference tick and value alone, yet Add and StartRun read them, so they must be set
// before the first sample. The window is cleared here and has to be set afterwards. Old side means
// may remain, as OwnSide ignores a side whose start is -1.
void BackSearch::Reset(float noiseTolerance, int32_t maxBaselineTicks)
{
    mNewRun = true;
    mBestScore = 0.0;
    mBestMean = -1.0f;
    mBestStart = mBestEnd = -1;
    mWindowStart = mWindowEnd = -1;
    mSideScore[0] = mSideScore[1] = 0.0;
    mSideStart[0] = mSideStart[1] = mSideEnd[0] = mSideEnd[1] = -1;
    mHasLast = false;
    mNoiseTolerance = noiseTolerance;
    mMaxBaselineTicks = maxBaselineTicks;
}

void BackSearch::StartRun(int32_t t, float v)
{
    mRunStart = Sample{t, v};
    // The band is a percentage of the distance from the run's first sample to the reference value:
    // a tolerance of 5, a reference of 40 and a first sample of 0 give 2.
    mNoiseBand =
        static_cast<double>(mNoiseTolerance) * 0.01 * static_cast<double>(std::fabs(mReferenceValue - v));
    mBandAtMost = EEH3::FloatAtMost(mNoiseBand);
    mRunSum = v;
    mRunCount = 1;
    mNewRun = false;
}

void BackSearch::Add(int32_t t, float v)
{
    // The last sample before the reference closes the open run, which would otherwise go unscored.
    const bool last = t == mReferenceTick - 1;
    if (last) {
        mLastValue = v;
        mHasLast = true;
    }
    if (mNewRun) {
        if (mWindowEnd > 0 && t > mWindowEnd)
            return; // the first run may not begin after the window
        StartRun(t, v);
        if (!last)
            return;
    } else if (static_cast<double>(std::fabs(v - mRunStart.mValue)) <= mNoiseBand &&
               int64_t{t} - mRunStart.mTick <= mMaxBaselineTicks) {
        // The band is centred on the run's first sample, not its mean, so a slow drift ends the
        // run too.
        ++mRunCount;
        mRunSum += v;
        if (!last)
            return;
    }
    // The run ends here: long runs far from the peak value and close to it score best.
    const double mean = mRunSum / mRunCount;
    const double count = mRunCount;
    // Length counts squared: at reference value 50 and tick 100, a run with mean 0 closed at tick
    // 90 scores 50 * 100 / 11, about 455, with 10 samples and four times that with 20. Up to the
    // last sample before the reference the divisor is at least 2.
    const double score = std::fabs(static_cast<double>(mReferenceValue) - mean) * count * count *
                         (1.0 / (mReferenceTick + 1.0 - t));
    // The window start is compared with the closing tick, so a run that began earlier can still
    // qualify. On equal scores the later run wins.
    if ((mWindowStart < 0 || t > mWindowStart) && score >= mBestScore) {
        mBestStart = mRunStart.mTick;
        mBestEnd = mRunStart.mTick + mRunCount - 1;
        mBestScore = score;
        mBestMean = static_cast<float>(mean);
    }
    // Side 0 collects runs at or below the reference value, side 1 those above it.
    const int side = mReferenceValue >= static_cast<float>(mean) ? 0 : 1;
    if ((mWindowStart < 0 || t > mWindowStart) && score >= mSideScore[side]) {
        mSideStart[side] = mRunStart.mTick;
        mSideEnd[side] = mRunStart.mTick + mRunCount - 1;
        mSideScore[side] = score;
        mSideMean[side] = static_cast<float>(mean);
    }
    StartRun(t, v);
}

// Applies to a peak without a stimulus, and compares the reference value with the last sample
// before it to get the direction. With a reference of 10 and a last sample of 4 the direction is
// 1; if the previous polarity was 1 too but out holds another, the best run of side 0 becomes the
// baseline. The ordinary result must already be in out, since its polarity is tested.
void Algorithm::OwnSide(const State& s, Event& out)
{
    const BackSearch& tracker = s.mTracker;
    const float v = s.mReferenceValue;
    if (s.mPendingPeak.mKind == EventPkStm::kNone || s.mPendingStimulus.mKind != EventPkStm::kNone ||
        !tracker.mHasLast || !IsNumber(tracker.mLastValue) || tracker.mLastValue == v)
        return;
    const float direction = v > tracker.mLastValue ? 1.0f : -1.0f;
    const int side = direction > 0.0f ? 0 : 1;
    // A score of 0 or a start of -1 means the side offers no run, and out stays as it is.
    if (out.mPolarity == direction || s.mPreviousPolarity != direction || tracker.mSideScore[side] <= 0.0 ||
        tracker.mSideStart[side] < 0)
        return;
    out.mBaseline = tracker.mSideMean[side];
    out.mBaselineStartTick = tracker.mSideStart[side];
    out.mBaselineEndTick = tracker.mSideEnd[side];
    out.mPolarity = direction;
}

void BackSearch::AddBlock(int32_t first, const float* values, int32_t n)
{
    // Where the signal moves, most runs end within a few samples: a run's first samples are
    // tested one by one, and only one that goes on is scanned. When no sum of a run's samples
    // can round, they are summed in lanes, else in order.
    constexpr int32_t kSteppedSamples = 16;
    // Judged once per block: a run spans at most mMaxBaselineTicks + 1 samples, which the count
    // passed here covers.
    const bool anyOrder = EEH3::SumsAreExact(EEH3::RangeOfSummands(values, n, [](auto v) { return v; }),
                                             int64_t{mMaxBaselineTicks} + 2, mNewRun ? 0.0 : mRunSum);
    int32_t i = 0;
    while (i < n) {
        if (!mNewRun) {
            // The samples that only extend the run (within the band and the run's length, and
            // not the last one before the reference) are summed; the one that ends the run goes
            // through Add.
            const int64_t end = std::min<int64_t>(int64_t{mRunStart.mTick} + mMaxBaselineTicks + 1,
                                                  int64_t{mReferenceTick} - 1) -
                                first;
            // For a block at tick 1000, a run begun at 1010, a maximum of 100 and a reference at
            // 1500, end is 111, so tick 1110 is the last that can extend the run. The clamp leaves
            // nothing to sum when end lies before i.
            const int32_t limit = static_cast<int32_t>(std::clamp<int64_t>(end, i, n));
            const float centre = mRunStart.mValue;
            int32_t k = i;
            const int32_t stepped = std::min(limit, i + kSteppedSamples);
            // NaN fails this comparison and so ends the run, as it does in Add.
            while (k < stepped && std::fabs(values[k] - centre) <= mBandAtMost)
                ++k;
            if (k == stepped && k < limit)
                k += EEH3::FindFirstOutsideBand(values + k, limit - k, centre, mBandAtMost);
            if (anyOrder)
                mRunSum += EEH3::LaneSum(values + i, k - i, [](auto v) { return v; });
            else
                EEH3::AddInOrder(mRunSum, values + i, k - i);
            // Sum and count must be complete before the next Add, which scores the run from them.
            mRunCount += k - i;
            i = k;
            if (i == n)
                break;
        } else if (mWindowEnd > 0 && int64_t{first} + i > mWindowEnd) {
            return; // no run may begin after the window: nor at any later sample
        }
        Add(first + i, values[i]);
        ++i;
    }
}

// A pending peak takes precedence over a stimulus for tick and value, but the stimulus tick is
// recorded either way. False means that neither is pending.
bool Algorithm::FillOutput(const State& s, Event& out)
{
    out.mStimulusTick = s.mPendingStimulus.mKind != EventPkStm::kNone ? s.mPendingStimulus.mTick : -1;
    out.mTickFraction = 0.0f;
    if (s.mPendingPeak.mKind != EventPkStm::kNone) {
        out.mTick = s.mPendingPeak.mTick;
        out.mValue = static_cast<float>(s.mPendingPeak.mValue);
        return true;
    }
    if (s.mPendingStimulus.mKind != EventPkStm::kNone) {
        out.mTick = s.mPendingStimulus.mTick;
        out.mValue = StimulusOnlyValue();
        return true;
    }
    return false;
}

bool Algorithm::Step(State& state, Params& params, Event& out)
{
    const uint32_t n = params.mSources.GetCount();
    auto* channel = n > 0 ? dynamic_cast<EEH3::FloatExWrapper*>(params.mSources.GetAt(0)) : nullptr;
    auto* events =
        n > 1 ? dynamic_cast<EEH3::EventWrapperEx<EventPkStm>*>(params.mSources.GetAt(1)) : nullptr;
    if (!channel || !events) {
        state.mPosition = kRecordEndOffset;
        return false;
    }
    EEH3::ChannelReader c(*channel);
    EEH3::EventReader<EventPkStm> e(*events);
    return Run(state, params, c, e, out);
}

CalcEnums::CalcEnumClassBase2& GetClassObject()
{
    static CalcEnums::CalcEnumNumericParamsClass<Enumerator> object(
        CalcEnums::GetCalcEnumDescriptor(CalcEnums::CalcEnumFunction::CalcBase));
    return object;
}

} // namespace NX::Enum::CalcBase
