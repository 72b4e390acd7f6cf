// The bulk calculation stage "CalcBulk": reads the samples around each event of the plateau
// and Tau window stage once and delivers one EventFCalc record per event with every per-peak
// parameter, measuring some itself and the rest through its nine plug-ins.
#pragma once

#include "engine/CalcPlugin.h"
#include "engine/EEH3Enumerator.h"
#include "engine/EventFCalc.h"
#include "engine/StateBase.h"

namespace CalcEnums {
class CalcEnumClassBase2;
}

namespace NX::Enum::CalcBulk {

// The sixteen settable values, in argument order.
class BulkParams : public NX::ParamHelper
{
public:
    static constexpr int kCount = 16;

    int GetCount() const override { return kCount; }
    void AccessParam(int index, double* value, bool set) override;

    // In memory order.
    int32_t mAnalysisType = 0;
    double mAreaStartMs = 0.0;
    double mAreaEndMs = 0.0;
    int32_t mTauMode = 0;
    int32_t mRiseStartPercent = 30;
    int32_t mRiseEndPercent = 70;
    int32_t mTriStartPercent = 30;
    int32_t mTriEndPercent = 70;
    double mPltWidthMs = 0.0;
    double mSlopeStartMs = 0.0;
    double mSlopeEndMs = 0.0;
    double mValueMs = 0.0;
    double mPlateauWidthMs = 0.0;
    int32_t mMaxNegSlopeStartMs = 50;
    double mMaxNegSlopeSmoothMs = 4.0;
    double mTauFixedValue = 0.0;

protected:
    BulkParams() = default;
    BulkParams(const BulkParams&) = default;
    ~BulkParams() = default;
};

class Params : public EEH3::ParamsBase, public BulkParams
{
public:
    // The five-point window of the maximum and minimum slopes.
    static constexpr int32_t kDefaultSlopeWindow = 5;
    // What a host's sample timing may make of it: at least two samples give a slope, and the
    // ring of one window must stay small.
    static constexpr int32_t kMinSlopeWindow = 2;
    static constexpr int32_t kMaxSlopeWindow = 1000;

    explicit Params(IHostDataFile* dataFile = nullptr) : ParamsBase(dataFile) {}
    Params(const Params&) = default;

    void Read(std::wistream& in) override { ReadValuesAndRegion(in, *this); }
    void Write(std::wostream& out) override { WriteValuesAndLimits(out, *this); }
    void SetSources(int32_t count, IUnknown** sources, void* extra) override;

    // Recomputes the slope window from the host's sample timing of the source channel.
    void UpdateSlopeWindow();
    // trunc((5 - o) / (p / q)), kept within the valid windows.
    static int32_t SlopeWindowFromTiming(const HostSampleTiming& timing);

    int32_t mPlateauWidthTicks = 0;
    int32_t mPltWidthTicks = 0;
    int32_t mSlopeWindow = kDefaultSlopeWindow;
    int64_t mChannelReference = static_cast<int64_t>(0xC000000080000000ull);
};

class State;
using Plugin = CalcPlugin<State, Params, EventFCalc>;
using PluginArray = CalcPluginArray<State, Params, EventFCalc>;

class State : public EEH3::StateBase
{
public:
    // A State for a block's walk from position; it carries the nine plug-ins.
    explicit State(int32_t position);
    State(const State&) = default;
    State& operator=(const State&) = default;

    int32_t GetPosition() const override { return mPosition; }
    const EventBCalcBase2& GetInput() const { return mInput; }

    int32_t mPosition;
    EventBCalcBase2 mInput;
    int32_t mStep = 0;
    int32_t mEventCount = 0;
    int32_t mPreviousEventTick = -1;
    CalcSample mRiseStart;
    CalcSample mRiseEnd;
    CalcSample mFallStart;
    CalcSample mFallEnd;
    double mPlateauSum = 0.0;
    int32_t mPlateauCount = 0;
    double mPltSum = 0.0;
    int32_t mPltCount = 0;
    PluginArray mPlugins;
};

struct CBkAlgorithm
{
    using State = CalcBulk::State;
    using Params = CalcBulk::Params;
    using Event = EventFCalc;

    static bool Step(State& state, Params& params, EventFCalc& out);
};

struct Enum
{
    using Algorithm = CBkAlgorithm;
    using Params = CalcBulk::Params;
    using State = CalcBulk::State;
    static constexpr int kEventDrawKind = 1;
};

using Enumerator = EEH3::EEH3Enumerator<Enum, 8>;

// The function's class object (a static).
CalcEnums::CalcEnumClassBase2& GetClassObject();

} // namespace NX::Enum::CalcBulk
