// "PSCalcBase": one full per-peak record per population spike of the detector's stream:
// spike height and area, the first peak's latency, the value at a set time and the slope over
// a set window after the stimulus. A stimulus without a spike gives a stimulus-only record.
#pragma once

#include "engine/CalcPlugin.h"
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
using Plugin = CalcPlugin<PSState, Params, EventFCalc>;

struct GroupPoint
{
    int32_t mTick = 0;
    float mValue = 0.0f;
};

class PSState : public EEH3::StateBase
{
public:
    enum Phase : int32_t { kStartGroup = 0, kCollect = 1, kFindBound = 2, kMeasure = 3 };

    // With the slope plug-in of the bulk stage, measured from the stimulus.
    explicit PSState(int32_t position = 0);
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
    CalcPluginArray<PSState, Params, EventFCalc> mPlugins;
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
