// "CAPPeakDet": peaks that rise by more than Min Height above the lowest point before them,
// fall by more than Min Height after them, and are wide enough.
#pragma once

#include "engine/EEH3Enumerator.h"
#include "engine/EventPkStm.h"
#include "engine/ParamsBase.h"
#include "engine/SampleScan.h"
#include "engine/SampleValue.h"
#include "engine/StateBase.h"

#include <algorithm>
#include <cstdint>

namespace CalcEnums {
class CalcEnumClassBase2;
}

namespace NX::Enum::CAPPeakDet {

class Params : public EEH3::ParamsBase
{
public:
    static constexpr double kLeastMinHeight = 1e-30;

    explicit Params(IHostDataFile* dataFile = nullptr) : ParamsBase(dataFile) {}
    Params(const Params&) = default;

    void Read(std::wistream& in) override;
    void Write(std::wostream& out) override;
    void SetSources(int32_t count, IUnknown** sources, void* extra) override;
    // Min width ticks from Min Width and the tick interval.
    void DeriveTicks();

    double mMinHeight = kLeastMinHeight;
    double mMinWidth = -1.0; // ms; not above 0: no width test
    int32_t mMinWidthTicks = 0;
};

struct Sample
{
    int32_t mTick = 0;
    float mValue = 0.0f;
};

class State : public EEH3::StateBase
{
public:
    enum Phase : int32_t { kStart = 0, kRising = 1, kFalling = 2, kConfirmed = 3 };

    explicit State(int32_t position = 0) : mPosition(position) {}
    int32_t GetPosition() const override { return mPosition; }

    int32_t mPosition;
    // The lowest sample since the last reset; while falling, the highest since it; the lowest
    // since the peak. Only the trough while rising and the peak while falling must be exact:
    // a rise ends at the sample that passes Min Height over the trough, which is then above
    // every sample before it, and a fall at the one that falls by more than Min Height below
    // the peak, which is then below every sample before it. The others may be passed over by
    // a scan and stay as a step left them.
    Sample mTrough;
    Sample mPeak;
    Sample mFall;
    int32_t mPhase = kStart;
};

struct Algorithm
{
    using State = CAPPeakDet::State;
    using Params = CAPPeakDet::Params;
    using Event = EventPkStm;

    // The step over the enumerator's sources.
    static bool Step(State& state, Params& params, Event& out);

    // The step over any channel reader (see EEH3::ChannelReader): true with a peak in out.
    // It consumes samples until a candidate is decided; with nothing undecided it stops at
    // the step end, so that the walk can keep a snapshot there.
    template <class Channel> static bool Run(State& s, const Params& params, Channel& c, Event& out);
};

struct Enum
{
    using Algorithm = CAPPeakDet::Algorithm;
    using Params = CAPPeakDet::Params;
    using State = CAPPeakDet::State;
    static constexpr int kEventDrawKind = 0;
};

using Enumerator = EEH3::EEH3Enumerator<Enum, 8>;

// The function's class object (a static over its descriptor).
CalcEnums::CalcEnumClassBase2& GetClassObject();

// A run of new troughs (lows) or new peaks through the group of kScanGroup samples from tick
// at, started at the extreme from: when no sample of the group can rise (fall) by more than
// height from the lowest (highest) of the samples before it, the last new extreme and the
// running peak (fall) from it are as the steps would leave them; false, and nothing set, when
// a sample can, or when none is a new extreme.
inline bool TakeGroupOfExtremes(const float* group, int32_t at, float from, float height, bool lows,
                                Sample& extreme, Sample& opposite)
{
    constexpr int32_t m = EEH3::kScanGroup;
    const int32_t i =
        lows ? EEH3::FindRunningMinimum(group, m, from) : EEH3::FindRunningMaximum(group, m, from);
    if (i < 0)
        return false;
    // Against the group's own extreme: no sample of it passes the height over a nearer one.
    const float x = group[i];
    const bool passes = lows ? EEH3::FindFirst(group, m, [=](auto v) { return v - x > height; }) < m
                             : EEH3::FindFirst(group, m, [=](auto v) { return x - v > height; }) < m;
    if (passes)
        return false;
    extreme = opposite = Sample{at + i, x};
    const float* rest = group + i + 1;
    const int32_t j =
        lows ? EEH3::FindRunningMaximum(rest, m - i - 1, x) : EEH3::FindRunningMinimum(rest, m - i - 1, x);
    if (j >= 0)
        opposite = Sample{at + i + 1 + j, rest[j]};
    return true;
}

template <class Channel> bool Algorithm::Run(State& s, const Params& params, Channel& c, Event& out)
{
    if (s.IsFinished() && s.mPhase != State::kConfirmed) {
        s.mPosition = kRecordEndOffset;
        return false;
    }
    // The loop works on locals; the State is written back once.
    const double minHeight = params.mMinHeight;
    // A difference d of floats has double(d) > minHeight exactly when d > heightAtMost.
    const float heightAtMost = EEH3::FloatAtMost(minHeight);
    const int64_t minWidthTicks = params.mMinWidthTicks;
    const int32_t stepEnd = s.mStepEnd;
    int32_t position = s.mPosition;
    int32_t phase = s.mPhase;
    Sample trough = s.mTrough, peak = s.mPeak, fall = s.mFall;

    bool decided = true;
    while (phase != State::kConfirmed && decided && c.HasData()) {
        if (phase == State::kStart) {
            if (c.Tick() >= stepEnd)
                break;
            const float v = c.Value();
            const int32_t t = c.Tick();
            c.Advance();
            if (!IsNumber(v))
                continue; // detection starts at the next sample that is a number
            trough = peak = fall = Sample{t, v};
            phase = State::kRising;
        }
        decided = false;
        while (c.HasData()) {
            // While rising, the samples up to the next one below the trough or risen by more
            // than Min Height above it change nothing but the position; while falling, so do
            // those up to the next one above the peak or fallen by more than Min Height below
            // it. A scan finds that sample, and the position is set as the steps of the samples
            // before it would set it.
            const int32_t first = c.Tick();
            int32_t n = c.Buffered();
            if (phase == State::kRising) {
                if (first >= stepEnd)
                    break; // nothing undecided lies before the step end
                n = static_cast<int32_t>(std::min<int64_t>(n, int64_t{stepEnd} - first));
            }
            const float* values = c.Values();
            int32_t skipped = 0;
            if (phase == State::kRising) {
                skipped = EEH3::FindFirstBelowOrRisen(values, n, trough.mValue, heightAtMost);
                if (skipped > 0)
                    position = std::max(position, first + skipped);
            } else {
                skipped = EEH3::FindFirstAboveOrFallen(values, n, peak.mValue, heightAtMost);
                if (skipped > 0)
                    position = std::max(position, peak.mTick - 1);
            }
            if (skipped > 0) {
                c.Skip(skipped);
                if (skipped == n)
                    continue;
            }
            // A hit often starts a run of new troughs (of new peaks while falling): the group
            // from it is taken at once when none of its samples can end the phase.
            if (n - skipped >= EEH3::kScanGroup) {
                const int32_t at = first + skipped;
                const bool rising = phase == State::kRising;
                if (rising ? TakeGroupOfExtremes(values + skipped, at, trough.mValue, heightAtMost, true,
                                                 trough, peak)
                           : TakeGroupOfExtremes(values + skipped, at, peak.mValue, heightAtMost, false, peak,
                                                 fall)) {
                    position = std::max(position, rising ? at + EEH3::kScanGroup : peak.mTick - 1);
                    c.Skip(EEH3::kScanGroup);
                    continue;
                }
            }
            // Otherwise the samples from the hit on are stepped one by one, a group's worth at
            // most: a spike's upstroke and the fall after it make a new extreme at nearly every
            // sample, where scanning again after each would cost more than the steps.
            const int32_t end = std::min(n, skipped + EEH3::kScanGroup);
            int32_t i = skipped;
            while (i < end) {
                const int32_t t = first + i;
                if (phase == State::kRising && t >= stepEnd)
                    break; // a new trough while falling: rising stops at the step end
                const float v = values[i++];
                if (phase == State::kFalling && v < fall.mValue) {
                    fall = Sample{t, v};
                    if (static_cast<double>(peak.mValue - v) > minHeight) {
                        phase = 2 * (int64_t{t} - peak.mTick) >= minWidthTicks ? State::kConfirmed
                                                                               : State::kStart;
                        decided = true;
                        break;
                    }
                    position = std::max(position, peak.mTick - 1);
                } else if (v < trough.mValue) {
                    trough = peak = Sample{t, v};
                    phase = State::kRising;
                    position = std::max(position, t + 1);
                } else if (v > peak.mValue) {
                    peak = Sample{t, v};
                    if (static_cast<double>(v - trough.mValue) > minHeight) {
                        fall = peak;
                        phase = State::kFalling;
                        position = std::max(position, t - 1);
                    } else {
                        position = std::max(position, t + 1);
                    }
                } else {
                    position = std::max(position, phase == State::kFalling ? peak.mTick - 1 : t + 1);
                }
            }
            if (i > skipped)
                c.Skip(i - skipped);
            if (decided)
                break;
        }
    }

    bool found = false;
    if (phase == State::kConfirmed) {
        if (peak.mTick >= stepEnd) {
            position = std::max(position, stepEnd); // delivered by a later step
        } else {
            phase = State::kStart;
            position = std::max(position, fall.mTick + 1);
            out.Set(peak.mTick, peak.mValue, Event::kPeak);
            found = true;
        }
    } else {
        // While a candidate falls, the position stays before its peak.
        int32_t p = phase == State::kFalling ? peak.mTick - 1 : c.Position();
        if (c.AtEnd())
            p = kRecordEndOffset;
        position = std::max(position, p);
    }
    s.mPosition = position;
    s.mPhase = phase;
    s.mTrough = trough;
    s.mPeak = peak;
    s.mFall = fall;
    return found;
}

} // namespace NX::Enum::CAPPeakDet
