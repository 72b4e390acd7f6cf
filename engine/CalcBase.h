// "CalcBase": the baseline in front of every peak (or stimulus without a peak) of the
// function nested inside it, with the peak's polarity against that baseline.
#pragma once

#include "engine/EEH3Enumerator.h"
#include "engine/EventBCalcBase.h"
#include "engine/EventPkStm.h"
#include "engine/ParamHelper.h"
#include "engine/ParamsBase.h"
#include "engine/SampleScan.h"
#include "engine/SampleValue.h"
#include "engine/StateBase.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace CalcEnums {
class CalcEnumClassBase2;
}

namespace NX::Enum::CalcBase {

enum BaselineMode : int32_t { kBackSearch = 0, kFixedValue = 1, kWindowMinimum = 2 };

class BaseParams : public NX::ParamHelper
{
public:
    int GetCount() const override { return 6; }
    void AccessParam(int index, double* value, bool set) override;

    double mMaxBaselineLength = 0.0; // ms
    double mNoiseTolerance = 5.0;    // percent of the peak's height above a run's first sample
    double mSearchStart = -1.0;      // ms after the stimulus; -1: no window
    double mSearchEnd = -1.0;
    int32_t mBaselineMode = kBackSearch;
    double mBaselineValue = 0.0; // the baseline of the fixed-value mode
};

class Params : public EEH3::ParamsBase, public BaseParams
{
public:
    static constexpr int32_t kLeastMaxBaselineTicks = 500;

    explicit Params(IHostDataFile* dataFile = nullptr) : ParamsBase(dataFile) {}
    Params(const Params&) = default;

    void Read(std::wistream& in) override { ReadValuesAndRegion(in, *this); }
    void Write(std::wostream& out) override { WriteValuesAndLimits(out, *this); }
    // The values of an enumerator's parameter set are written with the limits.
    void WriteValues(std::wostream& out) override { Write(out); }
    void SetSources(int32_t count, IUnknown** sources, void* extra) override;
    // The tick counts from the millisecond values and the tick interval.
    void DeriveTicks();

    int32_t mMaxBaselineTicks = kLeastMaxBaselineTicks;
    int32_t mSearchStartTicks = -1; // both -1: no window
    int32_t mSearchEndTicks = -1;
};

struct Sample
{
    int32_t mTick = 0;
    float mValue = 0.0f;
};

// The back-search: runs of samples that stay within a noise band of their first sample,
// each scored when it ends; the best run gives the baseline.
struct BackSearch
{
    void Reset(float noiseTolerance, int32_t maxBaselineTicks);
    void Add(int32_t t, float v);
    // Add for the n samples from tick first on, in order.
    void AddBlock(int32_t first, const float* values, int32_t n);
    void StartRun(int32_t t, float v);

    Sample mRunStart;
    bool mNewRun = true;
    double mBestScore = 0.0;
    double mNoiseBand = 0.0;
    // A sample's distance d from the run's first, in single precision, is within the band
    // exactly when d <= mBandAtMost.
    float mBandAtMost = 0.0f;
    double mRunSum = 0.0;
    int32_t mRunCount = 0;
    float mNoiseTolerance = 0.0f;
    int32_t mMaxBaselineTicks = 0;
    int32_t mReferenceTick = 0;
    float mReferenceValue = 0.0f;
    int32_t mWindowStart = -1;
    int32_t mWindowEnd = -1;
    float mBestMean = -1.0f;
    int32_t mBestStart = -1;
    int32_t mBestEnd = -1;
    // The best run on each side of the reference value ([0]: at or below it, [1]: above), scored
    // as the best one, and the last sample before the reference: for a peak whose direction is
    // known (Algorithm::OwnSide).
    double mSideScore[2] = {0.0, 0.0};
    float mSideMean[2] = {0.0f, 0.0f};
    int32_t mSideStart[2] = {-1, -1};
    int32_t mSideEnd[2] = {-1, -1};
    float mLastValue = 0.0f;
    bool mHasLast = false;
};

class State : public EEH3::StateBase
{
public:
    // 0 reset, 1 first event, 2 wait for the stimulus's peak, 3 take the peak, 4 baseline
    // set-up; the sample loops of the baseline keep their own steps, so that a loop that
    // ran out of samples goes on where it stopped: 5 window minimum, 6 crossing search,
    // 7 back-search.
    enum Step : int32_t {
        kReset = 0,
        kFirstEvent = 1,
        kStimulusPeak = 2,
        kPeak = 3,
        kBaseline = 4,
        kWindowMinimum = 5,
        kCrossingSearch = 6,
        kBackSearchLoop = 7,
    };

    explicit State(int32_t position = 0) : mPosition(position) {}
    int32_t GetPosition() const override { return mPosition; }

    int32_t mPosition;
    EventPkStm mPendingPeak;     // kind 0: none
    EventPkStm mPendingStimulus; // kind 0: none
    BackSearch mTracker;
    int32_t mPreviousReferenceTick = -1;
    // The polarity of the last peak without a stimulus that the back-search measured against a
    // run in this block; 0: none.
    float mPreviousPolarity = 0.0f;
    int32_t mStep = kReset;
    int32_t mReferenceTick = 0;
    float mReferenceValue = 0.0f;
    double mWindowMinimum = DBL_MAX;
};

struct Algorithm
{
    using State = CalcBase::State;
    using Params = CalcBase::Params;
    using Event = EventBCalcBase;

    static bool Step(State& state, Params& params, Event& out);

    // The step over a channel reader and an event reader of EventPkStm records (see
    // EEH3::ChannelReader, EEH3::EventReader): true with an event in out.
    template <class Channel, class Events>
    static bool Run(State& s, const Params& params, Channel& c, Events& e, Event& out);

private:
    static bool FillOutput(const State& s, Event& out);
    static void Hold(State& s, int32_t tick)
    {
        s.mPosition = std::max(s.mPosition, std::min(tick, s.mStepEnd));
    }
    template <class Channel> static bool CrossingSearch(const State& s, Channel& c, Event& out);
    // A detected peak is the extreme of its excursion, so the signal comes to it from its
    // baseline's side. A small one soon after a large one may find its best run on the large
    // one's peak or decay, beyond it: measured from there, it would point the other way. When the
    // last sample before it and the previous peak both say so, the best run on its own side is
    // its baseline instead.
    static void OwnSide(const State& s, Event& out);
};

struct Enum
{
    using Algorithm = CalcBase::Algorithm;
    using Params = CalcBase::Params;
    using State = CalcBase::State;
    static constexpr int kEventDrawKind = 4;
};

using Enumerator = EEH3::EEH3Enumerator<Enum, 8>;

CalcEnums::CalcEnumClassBase2& GetClassObject();

// Baseline end: the last sample before the event at or beyond the baseline (away from the
// peak), else the sample nearest to it; from the previous reference tick on.
template <class Channel> bool Algorithm::CrossingSearch(const State& s, Channel& c, Event& out)
{
    const int32_t e = out.mTick;
    const float p = out.mPolarity;
    const float bp = out.mBaseline * p;
    const int32_t lower = std::max(s.mPreviousReferenceTick, 0);
    out.mBaselineEndTick = e;
    out.mBaselineStartTick = lower;
    c.Seek(lower);
    if (!c.HasData())
        return false;
    Sample candidate{c.Tick(), c.Value()};
    bool met = false;
    for (;;) {
        if (!c.HasData()) {
            if (c.Position() >= e)
                break;
            return false;
        }
        const int32_t t = c.Tick();
        if (t >= e)
            break;
        const float v = c.Value();
        const float vp = v * p;
        if (candidate.mValue * p > vp || (!IsNumber(candidate.mValue) && IsNumber(v)))
            candidate = Sample{t, v};
        if (bp >= vp) {
            met = true;
            out.mBaselineEndTick = t;
            if (t > lower)
                out.mBaselineStartTick = t - 1;
        }
        c.Advance();
    }
    if (!met) {
        out.mBaselineEndTick = candidate.mTick;
        if (candidate.mTick > lower)
            out.mBaselineStartTick = candidate.mTick - 1;
    }
    return true;
}

template <class Channel, class Events>
bool Algorithm::Run(State& s, const Params& params, Channel& c, Events& e, Event& out)
{
    out.mTick = 0;
    out.mTickFraction = 0.0f;
    out.mValue = 0.0;
    out.mStimulusTick = -1;
    out.mBaselineStartTick = -1;
    out.mBaselineEndTick = -1;
    out.mBaseline = UnsetFloat();
    out.mPolarity = 1.0f;
    if (s.IsFinished()) {
        s.mPosition = kRecordEndOffset;
        if (s.mPendingPeak.mKind == EventPkStm::kNone && s.mPendingStimulus.mKind == EventPkStm::kNone)
            return false; // nothing in work
    }
    for (;;) {
        switch (s.mStep) {
        case State::kReset:
            s.mTracker.Reset(static_cast<float>(params.mNoiseTolerance), params.mMaxBaselineTicks);
            s.mPendingPeak.mKind = EventPkStm::kNone;
            s.mPendingStimulus.mKind = EventPkStm::kNone;
            s.mAwaitedSource = 1;
            s.mStep = State::kFirstEvent;
            [[fallthrough]];
        case State::kFirstEvent: {
            if (!e.HasData()) {
                s.mPosition = std::max(s.mPosition, e.Position());
                return false;
            }
            const EventPkStm event = e.Current();
            if (event.mKind == EventPkStm::kPeak) {
                s.mStep = State::kPeak;
                break;
            }
            s.mPendingStimulus = event; // any other kind is a stimulus, also a record of none
            s.mPendingStimulus.mKind = EventPkStm::kStimulus;
            if (event.mTick >= s.mStepEnd) {
                Hold(s, event.mTick); // read again by a later step
                return false;
            }
            e.Advance();
            s.mStep = State::kStimulusPeak;
            [[fallthrough]];
        }
        case State::kStimulusPeak:
            // The stimulus's peak may lie beyond the step end.
            e.RaiseRequestEnd();
            if (e.HasData()) {
                s.mStep = e.Current().mKind == EventPkStm::kPeak ? State::kPeak : State::kBaseline;
                break;
            }
            if (!s.IsFinished())
                return false;
            s.mStep = State::kBaseline;
            break;
        case State::kPeak: {
            if (!e.HasData())
                return false;
            s.mPendingPeak = e.Current();
            if (s.mPendingPeak.mTick >= s.mStepEnd) {
                Hold(s, s.mPendingPeak.mTick);
                return false;
            }
            e.Advance();
            s.mPosition = std::max(s.mPosition, s.mPendingPeak.mTick);
            s.mStep = State::kBaseline;
            [[fallthrough]];
        }
        case State::kBaseline: {
            s.mAwaitedSource = 0;
            while (c.Position() <= s.mPreviousReferenceTick) {
                if (!c.HasData())
                    return false;
                c.Skip(static_cast<int32_t>(
                    std::min<int64_t>(c.Buffered(), int64_t{s.mPreviousReferenceTick} + 1 - c.Tick())));
            }
            const EventPkStm& reference =
                s.mPendingPeak.mKind != EventPkStm::kNone ? s.mPendingPeak : s.mPendingStimulus;
            s.mReferenceTick = reference.mTick;
            s.mReferenceValue = static_cast<float>(reference.mValue);
            if (params.mBaselineMode == kFixedValue) {
                s.mStep = State::kCrossingSearch;
            } else if (params.mBaselineMode == kWindowMinimum) {
                s.mWindowMinimum = DBL_MAX;
                s.mStep = State::kWindowMinimum;
            } else {
                BackSearch& tracker = s.mTracker;
                tracker.mReferenceTick = s.mReferenceTick;
                tracker.mReferenceValue = s.mReferenceValue;
                tracker.mWindowStart = tracker.mWindowEnd = -1;
                if (s.mPendingStimulus.mKind != EventPkStm::kNone && params.mSearchStartTicks >= 0 &&
                    params.mSearchEndTicks >= 0) {
                    tracker.mWindowStart = s.mPendingStimulus.mTick + params.mSearchStartTicks;
                    tracker.mWindowEnd = s.mPendingStimulus.mTick + params.mSearchEndTicks;
                }
                s.mPreviousReferenceTick = s.mReferenceTick;
                s.mStep = State::kBackSearchLoop;
            }
            break;
        }
        case State::kWindowMinimum: {
            double m = s.mWindowMinimum;
            for (;;) {
                if (!c.HasData()) {
                    if (c.Position() >= s.mReferenceTick)
                        break;
                    s.mWindowMinimum = m;
                    return false;
                }
                if (c.Tick() >= s.mReferenceTick)
                    break;
                const double v = c.Value();
                if (v < m) // a NaN sample leaves the minimum as it is
                    m = v;
                c.Advance();
            }
            s.mWindowMinimum = m;
            s.mStep = State::kCrossingSearch;
            break;
        }
        case State::kCrossingSearch:
            if (!FillOutput(s, out))
                return false;
            if (params.mBaselineMode == kFixedValue) {
                out.mBaseline = static_cast<float>(params.mBaselineValue);
                out.mPolarity =
                    static_cast<double>(s.mReferenceValue) >= params.mBaselineValue ? 1.0f : -1.0f;
            } else {
                const double m = s.mWindowMinimum;
                out.mBaseline = m > FLT_MAX ? INFINITY : static_cast<float>(m);
                out.mPolarity = 1.0f;
            }
            if (!CrossingSearch(s, c, out))
                return false; // tried again when more samples have come
            s.mPreviousReferenceTick = s.mReferenceTick;
            s.mPosition = std::max(s.mPosition, out.mTick + 1);
            s.mStep = State::kReset;
            return true;
        case State::kBackSearchLoop: {
            BackSearch& tracker = s.mTracker;
            const int32_t reference = s.mReferenceTick;
            for (;;) {
                if (!c.HasData()) {
                    if (c.Position() >= reference)
                        break;
                    return false;
                }
                const int32_t t = c.Tick();
                if (t >= reference)
                    break;
                const int32_t n =
                    static_cast<int32_t>(std::min<int64_t>(c.Buffered(), int64_t{reference} - t));
                tracker.AddBlock(t, c.Values(), n);
                c.Skip(n);
            }
            if (!FillOutput(s, out))
                return false;
            if (tracker.mBestScore <= 0.0 || tracker.mBestStart < 0 || tracker.mBestEnd < 0) {
                out.mBaseline = static_cast<float>(static_cast<double>(s.mReferenceValue) * 0.999999);
                out.mBaselineStartTick = out.mBaselineEndTick = reference - 1;
                out.mPolarity = 1.0f;
                s.mPreviousPolarity = 0.0f;
            } else {
                out.mBaseline = tracker.mBestMean;
                out.mBaselineStartTick = tracker.mBestStart;
                out.mBaselineEndTick = tracker.mBestEnd;
                out.mPolarity = s.mReferenceValue >= tracker.mBestMean ? 1.0f : -1.0f;
                OwnSide(s, out);
                s.mPreviousPolarity = s.mPendingStimulus.mKind == EventPkStm::kNone ? out.mPolarity : 0.0f;
            }
            s.mPosition = std::max(s.mPosition, out.mTick + 1);
            s.mStep = State::kReset;
            return true;
        }
        default: // a State from nowhere: start over
            s.mStep = State::kReset;
            break;
        }
    }
}

} // namespace NX::Enum::CalcBase
