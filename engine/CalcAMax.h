// "CalcAMax": for every event of the baseline stage, the peak's maximum against its baseline
// and polarity, where the rise starts and the fall ends, and where the following event begins.
#pragma once

#include "engine/EEH3Enumerator.h"
#include "engine/EventBCalcBase.h"
#include "engine/EventBCalcMax.h"
#include "engine/ParamHelper.h"
#include "engine/ParamsBase.h"
#include "engine/SampleScan.h"
#include "engine/SampleValue.h"
#include "engine/StateBase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace CalcEnums {
class CalcEnumClassBase2;
}

namespace NX::Enum::CalcAMax {

class AMaxParams : public NX::ParamHelper
{
public:
    int GetCount() const override { return 3; }
    void AccessParam(int index, double* value, bool set) override;

    int32_t mStartHeightPercent = 5;
    int32_t mRepositionEvent = 1; // 1: the event moves to the maximum found
    int32_t mEndHeightPercent = 0;
};

class Params : public EEH3::ParamsBase, public AMaxParams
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
    // The cycle per event is 0, 1, 3, 2, 4, 5.
    enum Step : int32_t { kStart = 0, kInput = 1, kBound = 2, kOutput = 3, kScan = 4, kFinish = 5 };

    explicit State(int32_t position = 0) : mPosition(position) {}
    int32_t GetPosition() const override { return mPosition; }

    int32_t mPosition;
    EventBCalcBase mInput;
    int32_t mStep = kStart;
    EventBCalcMax mOutput;
    uint8_t mEndFound = 0;
};

struct Algorithm
{
    using State = CalcAMax::State;
    using Params = CalcAMax::Params;
    using Event = EventBCalcMax;

    static bool Step(State& state, Params& params, Event& out);

    // The step over a channel reader and an event reader of EventBCalcBase records.
    template <class Channel, class Events>
    static bool Run(State& s, const Params& params, Channel& c, Events& e, Event& out);
};

struct Enum
{
    using Algorithm = CalcAMax::Algorithm;
    using Params = CalcAMax::Params;
    using State = CalcAMax::State;
    static constexpr int kEventDrawKind = 4;
};

using Enumerator = EEH3::EEH3Enumerator<Enum, 8>;

CalcEnums::CalcEnumClassBase2& GetClassObject();

template <class Channel, class Events>
bool Algorithm::Run(State& s, const Params& params, Channel& c, Events& e, Event& out)
{
    EventBCalcMax& o = s.mOutput;
    const EventBCalcBase& in = s.mInput;
    switch (s.mStep) {
    default:
    case State::kStart:
        s.mAwaitedSource = 1;
        s.mStep = State::kInput;
        [[fallthrough]];
    case State::kInput:
        e.RaiseRequestEnd();
        if (!e.HasData()) {
            if (s.IsFinished())
                s.mPosition = kRecordEndOffset;
            return false;
        }
        s.mInput = e.Current();
        e.Advance();
        s.mStep = State::kOutput;
        [[fallthrough]];
    case State::kOutput:
        static_cast<EventBCalcBase&>(o) = in;
        o.mMaxValue = -1.0f;
        o.mMaxTick = -1;
        o.mStartPercentTick = -1;
        o.mEndPercentTick = -1;
        o.mNextEventBound = -1;
        s.mEndFound = 0;
        s.mStep = State::kBound;
        [[fallthrough]];
    case State::kBound:
        s.mAwaitedSource = 0;
        if (e.HasData())
            o.mNextEventBound = e.Current().GetStartBound(); // the following event stays current
        else if (!e.AtEnd())
            return false;
        else
            o.mNextEventBound = kRecordEndOffset;
        s.mStep = State::kScan;
        c.HasData();
        [[fallthrough]];
    case State::kScan: {
        const double value = in.mValue;
        const double baseline = in.mBaseline;
        const double pol = in.mPolarity;
        const float polF = in.mPolarity;
        const double height = value - baseline;
        const double polStart = pol * (params.mStartHeightPercent * 0.01 * height + baseline);
        const double polEnd = pol * (params.mEndHeightPercent * 0.01 * height + baseline);
        const bool finite = std::isfinite(value);
        const int32_t bound = o.mNextEventBound;
        const int32_t inputTick = in.mTick;
        const int32_t baselineEnd = in.mBaselineEndTick;
        float maxValue = o.mMaxValue;
        int32_t maxTick = o.mMaxTick;
        int32_t startTick = o.mStartPercentTick;
        bool endFound = s.mEndFound != 0;
        const float startAtMost = EEH3::FloatAtMost(polStart), endAtMost = EEH3::FloatAtMost(polEnd);
        while (!endFound && c.HasData()) {
            const int32_t from = c.Tick();
            if (from >= bound)
                break; // never into the following event
            // Which tests below apply changes only at the input's tick, the tick after it and
            // the baseline end: up to there, a scan finds the next sample that passes one.
            int64_t limit = std::min<int64_t>(c.Buffered(), int64_t{bound} - from);
            for (const int64_t edge : {int64_t{inputTick}, int64_t{inputTick} + 1, int64_t{baselineEnd}})
                if (edge > from)
                    limit = std::min(limit, edge - from);
            // A block at once: before the input's tick, the last start in it and the running
            // maximum from there; after it, the running maximum up to the first sample at the
            // end level, which the step below takes. A first maximum is taken by that step.
            if (from != inputTick && (from < baselineEnd || maxTick >= 0)) {
                const int32_t n = static_cast<int32_t>(limit);
                const float* values = c.Values();
                int32_t first = 0; // the maximum runs over [first, run)
                int32_t run = n;
                if (from < inputTick) {
                    const int32_t last =
                        finite ? EEH3::FindLast(values, n, [=](auto v) { return v * polF <= startAtMost; })
                               : -1;
                    if (last >= 0) {
                        maxValue = values[last];
                        maxTick = startTick = from + last;
                        first = last + 1;
                    }
                } else {
                    run = EEH3::FindFirstProductOutside(values, n, polF, endAtMost, NAN);
                }
                if (from >= baselineEnd && run > first) {
                    const int32_t top = EEH3::FindRunningExtremeBy(
                        values + first, run - first, polF * maxValue, [=](auto v) { return v * polF; },
                        [](float a, float b) { return a > b; });
                    if (top >= 0) {
                        maxValue = values[first + top];
                        maxTick = from + first + top;
                    }
                }
                if (run > 0) {
                    c.Skip(run);
                    if (run == n)
                        continue;
                }
            }
            const int32_t t = c.Tick();
            const float v = c.Value();
            const float vp = v * polF;
            if (finite && t < inputTick && polStart >= vp) {
                maxValue = v; // the rise starts again from here
                maxTick = t;
                startTick = t;
            }
            // No maximum yet (tick -1) takes any sample that is a number: -1.0 is no value of
            // the signal.
            if (t >= baselineEnd && ((maxTick < 0 && IsNumber(v)) || vp > polF * maxValue)) {
                maxValue = v;
                maxTick = t;
            }
            if (t > inputTick && polEnd >= vp) {
                o.mEndPercentTick = t; // not consumed: the next event's scan starts here
                endFound = true;
                break;
            }
            c.Advance();
        }
        o.mMaxValue = maxValue;
        o.mMaxTick = maxTick;
        o.mStartPercentTick = startTick;
        s.mEndFound = endFound ? 1 : 0;
        if (!endFound && !c.HasData() && !s.IsFinished())
            return false; // goes on when more samples have come
        if (o.mEndPercentTick < 0)
            o.mEndPercentTick = c.Position() - 1;
        s.mStep = State::kFinish;
        [[fallthrough]];
    }
    case State::kFinish: {
        const double value = in.mValue;
        const double pol = in.mPolarity;
        // Compared with the polarity, so that a downward peak keeps its most negative value.
        if ((o.mMaxTick < 0 && std::isfinite(value)) ||
            pol * value > pol * static_cast<double>(o.mMaxValue)) {
            o.mMaxValue = static_cast<float>(value);
            o.mMaxTick = in.mTick;
        }
        if (!std::isfinite(value)) {
            o.mTick = in.mTick;
            o.mTickFraction = in.mTickFraction;
            o.mValue = StimulusOnlyValue();
        } else {
            if (o.mStartPercentTick < 0)
                o.mStartPercentTick = in.mBaselineEndTick;
            if (params.mRepositionEvent == 1) {
                o.mTick = o.mMaxTick;
                o.mTickFraction = 0.0f;
                o.mValue = o.mMaxValue;
            } else {
                o.mTick = in.mTick;
                o.mTickFraction = in.mTickFraction;
                o.mValue = value;
            }
        }
        // Held by the tick it is delivered at, which the walker checks against the step end.
        if (o.mTick >= s.mStepEnd) {
            s.mPosition = std::max(s.mPosition, s.mStepEnd);
            return false;
        }
        s.mPosition = s.IsFinished() ? kRecordEndOffset : std::max(s.mPosition, o.mTick + 1);
        s.mStep = State::kStart;
        out = o;
        return true;
    }
    }
}

} // namespace NX::Enum::CalcAMax
