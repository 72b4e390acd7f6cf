// "CalcBase2": for every event of the amplitude stage, one scan of the channel for the Tau
// window on the decay, the return to the baseline with the after-hyperpolarisation before
// it, the plateau between the crossings of one level, and the plateau centre.
#pragma once

#include "engine/EEH3Enumerator.h"
#include "engine/EventBCalcBase2.h"
#include "engine/EventBCalcMax.h"
#include "engine/ParamHelper.h"
#include "engine/ParamsBase.h"
#include "engine/SampleScan.h"
#include "engine/StateBase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace CalcEnums {
class CalcEnumClassBase2;
}

namespace NX::Enum::CalcBase2 {

class Base2Params : public NX::ParamHelper
{
public:
    int GetCount() const override { return 4; }
    void AccessParam(int index, double* value, bool set) override;
    // Tau Start is the higher level: the two are exchanged when given the other way round.
    void Validate() override;

    int32_t mMidPltPercent = 50;
    int32_t mTauStart = 50;
    int32_t mTauEnd = 5;
    int32_t mPlateauCenterPercent = 50;
};

class Params : public EEH3::ParamsBase, public Base2Params
{
public:
    explicit Params(IHostDataFile* dataFile = nullptr) : ParamsBase(dataFile) {}
    Params(const Params&) = default;

    void Read(std::wistream& in) override { ReadValuesAndRegion(in, *this); }
    void Write(std::wostream& out) override { WriteValuesAndLimits(out, *this); }
    void WriteValues(std::wostream& out) override { Write(out); }
    void SetSources(int32_t count, IUnknown** sources, void* extra) override;
};

class State : public EEH3::StateBase
{
public:
    enum Step : int32_t { kReset = 0, kRead = 1, kSetUp = 3, kScan = 4, kFinish = 5 };

    explicit State(int32_t position = 0) : mPosition(position) {}
    int32_t GetPosition() const override { return mPosition; }

    int32_t mPosition;
    EventBCalcMax mInput;
    int32_t mStep = kReset;
    int32_t mRisingTick = -1;
    int32_t mFallingTick = -1;
    bool mRisingFound = false;
    bool mFallingFound = false;
    int32_t mTenPercentTick = -1;
    // The scan's lowest and highest values wait for its first sample when the channel had
    // none at the set-up.
    bool mSeedPending = false;
    EventBCalcBase2 mOutput;
};

struct Algorithm
{
    using State = CalcBase2::State;
    using Params = CalcBase2::Params;
    using Event = EventBCalcBase2;

    static bool Step(State& state, Params& params, Event& out);

    // The step over a channel reader and an event reader of EventBCalcMax records.
    template <class Channel, class Events>
    static bool Run(State& s, const Params& params, Channel& c, Events& e, Event& out);
};

struct Enum
{
    using Algorithm = CalcBase2::Algorithm;
    using Params = CalcBase2::Params;
    using State = CalcBase2::State;
    static constexpr int kEventDrawKind = 4;
};

using Enumerator = EEH3::EEH3Enumerator<Enum, 8>;

CalcEnums::CalcEnumClassBase2& GetClassObject();

template <class Channel, class Events>
bool Algorithm::Run(State& s, const Params& params, Channel& c, Events& e, Event& out)
{
    EventBCalcBase2& o = s.mOutput;
    const EventBCalcMax& in = s.mInput;
    switch (s.mStep) {
    default:
    case State::kReset:
        s.mRisingFound = s.mFallingFound = false;
        s.mTenPercentTick = -1;
        s.mAwaitedSource = 1;
        s.mStep = State::kRead;
        [[fallthrough]];
    case State::kRead:
        e.RaiseRequestEnd();
        if (!e.HasData()) {
            s.mPosition = s.IsFinished() ? kRecordEndOffset : std::max(s.mPosition, e.Position());
            return false;
        }
        s.mInput = e.Current();
        e.Advance();
        s.mStep = State::kSetUp;
        [[fallthrough]];
    case State::kSetUp:
        o = EventBCalcBase2();
        static_cast<EventBCalcMax&>(o) = in;
        o.mPlateauCenterTick = -1;
        s.mAwaitedSource = 0;
        // The scan starts where the previous one stopped; its first sample seeds the range.
        s.mSeedPending = !c.HasData();
        if (!s.mSeedPending)
            o.mWindowMin = o.mWindowMax = c.Value();
        o.mAHPAmplitude = 0.0f;
        o.mReturnToBaselineTick = -1;
        s.mStep = State::kScan;
        [[fallthrough]];
    case State::kScan: {
        const int32_t bound = o.mNextEventBound;
        if (s.mSeedPending && c.HasData()) {
            o.mWindowMin = o.mWindowMax = c.Value();
            s.mSeedPending = false;
        }
        float lowest = o.mWindowMin, highest = o.mWindowMax;
        const double value = in.mValue;
        if (!std::isfinite(value)) {
            // A stimulus without a peak: only the range of its stretch.
            while (c.HasData() && c.Tick() < bound) {
                const int32_t n =
                    static_cast<int32_t>(std::min<int64_t>(c.Buffered(), int64_t{bound} - c.Tick()));
                EEH3::FoldRange(c.Values(), n, lowest, highest);
                c.Skip(n);
            }
        } else {
            const double baseline = in.mBaseline;
            const double height = value - baseline;
            const double p = in.mPolarity;
            const float pF = in.mPolarity;
            // Levels times the polarity: upward and downward peaks take one path. The samples
            // times the polarity are compared in single precision with the nearest levels.
            const float midAbove = EEH3::FloatAtMost(p * (params.mMidPltPercent * 0.01 * height + baseline));
            const float midBelow = EEH3::FloatAtLeast(p * (params.mMidPltPercent * 0.01 * height + baseline));
            const float tauStartAtMost = EEH3::FloatAtMost(p * (params.mTauStart * 0.01 * height + baseline));
            const float tauEndAtMost =
                EEH3::FloatAtMost(p * ((params.mTauEnd * 0.01 + 0.000005) * height + baseline));
            const float tenAtMost = EEH3::FloatAtMost(p * (0.1 * height + baseline));
            const float b = in.mBaseline;
            const float bp = b * pF;
            const int32_t peakTick = in.mTick;
            const int32_t endTick = in.mEndPercentTick;
            float ahp = o.mAHPAmplitude;
            auto firstAtMost = [&](const float* values, int32_t n, int32_t from, float level, int32_t& tick) {
                if (tick != -1)
                    return;
                const int32_t k = EEH3::FindFirst(values, n, [=](auto v) { return v * pF <= level; });
                if (k < n)
                    tick = from + k;
            };
            while (c.HasData()) {
                const int32_t from = c.Tick();
                if (from >= bound)
                    break;
                // Which tests apply changes only at the peak's tick and after the end tick.
                int64_t limit = std::min<int64_t>(c.Buffered(), int64_t{bound} - from);
                for (const int64_t edge : {int64_t{peakTick}, int64_t{endTick} + 1})
                    if (edge > from)
                        limit = std::min(limit, edge - from);
                const int32_t n = static_cast<int32_t>(limit);
                const float* values = c.Values();
                // After the end tick the first sample back at the baseline ends the scan, and
                // the after-hyperpolarisation is the farthest sample from it before that one.
                int32_t run = n;
                if (from > endTick) {
                    run = EEH3::FindFirst(values, n, [=](auto v) { return v * pF >= bp; });
                    const int32_t deepest = EEH3::FindRunningExtremeBy(
                        values, run, std::fabs(ahp), [=](float v) { return std::fabs(v - b); },
                        [](float x, float y) { return x > y; });
                    if (deepest >= 0)
                        ahp = values[deepest] - b;
                }
                // The returning sample is tested like the others before the scan ends there.
                const int32_t tested = run < n ? run + 1 : n;
                if (from < peakTick) {
                    if (!s.mRisingFound) {
                        const int32_t k =
                            EEH3::FindFirst(values, tested, [=](auto v) { return v * pF > midAbove; });
                        if (k < tested) {
                            s.mRisingFound = true;
                            s.mRisingTick = from + k;
                        }
                    }
                } else if (from <= endTick) {
                    if (!s.mFallingFound) {
                        const int32_t k =
                            EEH3::FindFirst(values, tested, [=](auto v) { return v * pF < midBelow; });
                        if (k < tested) {
                            s.mFallingFound = true;
                            s.mFallingTick = from + k;
                        }
                    }
                    firstAtMost(values, tested, from, tauStartAtMost, o.mTauStartTick);
                    firstAtMost(values, tested, from, tauEndAtMost, o.mTauEndTick);
                    firstAtMost(values, tested, from, tenAtMost, s.mTenPercentTick);
                }
                EEH3::FoldRange(values, run, lowest, highest);
                if (run > 0)
                    c.Skip(run);
                if (run < n) {
                    o.mReturnToBaselineTick = from + run; // the next scan starts at this sample
                    break;
                }
            }
            o.mAHPAmplitude = ahp;
        }
        o.mWindowMin = lowest;
        o.mWindowMax = highest;
        if (!c.HasData() && c.Position() < bound && !s.IsFinished() && o.mReturnToBaselineTick < 0) {
            s.mPosition = std::max(s.mPosition, std::min(o.mTick, s.mStepEnd));
            return false; // goes on when more samples have come
        }
        s.mStep = State::kFinish;
        [[fallthrough]];
    }
    case State::kFinish: {
        o.mMidPltTick = s.mRisingFound && s.mFallingFound ? (s.mFallingTick + s.mRisingTick) / 2 : -1;
        const double centre = params.mPlateauCenterPercent * 0.01;
        const int32_t start = in.mStartPercentTick;
        o.mPlateauCenterTick = -1;
        if (s.mTenPercentTick >= 0 && start >= 0)
            o.mPlateauCenterTick =
                static_cast<int32_t>(std::trunc((1.0 - centre) * start + (s.mTenPercentTick * centre + 0.5)));
        if (o.mReturnToBaselineTick < 0)
            o.mAHPAmplitude = static_cast<float>(StimulusOnlyValue());
        if (o.mTick >= s.mStepEnd) {
            s.mPosition = std::max(s.mPosition, s.mStepEnd); // delivered by a later step
            return false;
        }
        s.mStep = State::kReset;
        s.mPosition = std::max(s.mPosition, o.mTick + 1);
        out = o;
        return true;
    }
    }
}

} // namespace NX::Enum::CalcBase2
