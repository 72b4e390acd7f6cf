// "PSCalcBase": one full per-peak record per population spike of the detector's stream:
// spike height and area, the first peak's latency, the value at a set time and the slope over
// a set window after the stimulus. A stimulus without a spike gives a stimulus-only record.
#pragma once

#include "engine/EEH3Enumerator.h"
#include "engine/EventBCalcBase2.h"
#include "engine/EventFCalc.h"
#include "engine/EventPkStm.h"
#include "engine/ParamHelper.h"
#include "engine/ParamsBase.h"
#include "engine/StateBase.h"

#include <cstdint>

namespace NX::Enum::PSCalc {

class PSCalcParams : public NX::ParamHelper
{
public:
    int GetCount() const override { return 3; }
    void AccessParam(int index, double* value, bool set) override;

    double mSlopeStartMs = 0.0;
    double mSlopeEndMs = 100.0;
    double mValueAtMs = 100.0;
};

class Params : public EEH3::ParamsBase, public PSCalcParams
{
public:
    explicit Params(IHostDataFile* dataFile = nullptr) : ParamsBase(dataFile) {}
    Params(const Params&) = default;

    void Read(std::wistream& in) override { ReadValuesAndRegion(in, *this); }
    void Write(std::wostream& out) override { WriteValuesAndLimits(out, *this); }
    void SetSources(int32_t count, IUnknown** sources, void* extra) override;
    void ComputeTicks();

    int32_t mValueAtTicks = 0;
    int32_t mSlopeStartTicks = 0;
    int32_t mSlopeEndTicks = 0;
    int32_t mAnalysisType = 4; // population spike: the slope window counts from the stimulus
};

class PSState;

// The least-squares slope over a window after the stimulus ("Slope", and the fitted line's
// value one sample before the window), with the arithmetic of the bulk stage's slope
// measurement.
class SlopeMeasure
{
public:
    void Begin(const PSState& state, const Params& params);
    bool IsApplicable() const { return mRef >= 0; }
    bool InRange(int32_t tick) const { return mRangeStart <= tick && tick < mRangeEnd; }
    void AddSample(float value)
    {
        mN += 1.0;
        mSumV += value;
        mSumKV += mN * value;
        mSumKK += mN * mN;
    }
    void Store(const Params& params, EventFCalc& out) const;

    int32_t GetRangeStart() const { return mRangeStart; }
    int32_t GetRangeEnd() const { return mRangeEnd; }

private:
    double mN = 0.0;
    double mSumKV = 0.0;
    double mSumV = 0.0;
    double mSumKK = 0.0;
    int32_t mRef = -1;
    int32_t mRangeStart = 0;
    int32_t mRangeEnd = 0;
};

struct GroupPoint
{
    int32_t mTick = 0;
    float mValue = 0.0f;
};

class PSState : public EEH3::StateBase
{
public:
    enum Phase : int32_t { kStartGroup = 0, kCollect = 1, kFindBound = 2, kMeasure = 3 };

    explicit PSState(int32_t position = 0) : mPosition(position) {}
    int32_t GetPosition() const override { return mPosition; }
    const EventBCalcBase2& GetInput() const { return mCurrentEvent; }

    int32_t mPosition;
    GroupPoint mGroup[4]; // stimulus, first peak, trough, second peak
    int32_t mNextBound = 0;
    int32_t mPhase = kStartGroup;
    int32_t mGroupCount = 0;
    int32_t mSpikeCounter = 0;
    float mValueAt = 0.0f;
    float mAreaSum = 0.0f;
    float mHighest = 0.0f;
    float mLowest = 0.0f;
    uint8_t mExtremesSet = 0;
    EventBCalcBase2 mCurrentEvent;
    SlopeMeasure mSlope;
};

struct Algorithm
{
    using State = PSState;
    using Params = PSCalc::Params;
    using Event = NX::Enum::EventFCalc;

    static bool Step(State& state, Params& params, Event& out);
};

struct Enum
{
    using Algorithm = PSCalc::Algorithm;
    using Params = PSCalc::Params;
    using State = PSState;
    static constexpr int kEventDrawKind = 4;
};

using Enumerator = EEH3::EEH3Enumerator<Enum, 8>;

} // namespace NX::Enum::PSCalc
