// The bulk calculation stage "CalcBulk": reads the samples around each event of the plateau
// and Tau window stage once and delivers one EventFCalc record per event with every per-peak
// parameter, measuring some itself and the rest through its nine plug-ins.
#pragma once

#include "engine/CalcPlugin.h"
#include "engine/EEH3Enumerator.h"
#include "engine/EventFCalc.h"
#include "engine/PeakMeasures.h"
#include "engine/StateBase.h"
#include "platform/hostapi/IHostDocumentInfo.h"

namespace CalcEnums {
class CalcEnumClassBase2;
}

namespace NX::Enum::CalcBulk {

// The sixteen settable values. Their argument order is not their order in memory: kParams
// gives each argument's name, field, rule and default.
class BulkParams : public NX::ParamHelper
{
public:
    static constexpr int kCount = 16;
    // The analysis types 0 to 5.
    static constexpr int32_t kAnalysisTypes = 6;

    // How an argument goes into its field.
    enum class Rule {
        Number,          // a double as given, -1 too
        NumberOrDefault, // a double; -1 selects the default
        Whole,           // an i32 rounded half away from zero; -1 selects the default
        WholeHalfUp,     // an i32 rounded half up; there is no default (-1 gives 0)
        AnalysisType,    // below kAnalysisTypes rounded half up (5.5 gives 6), else the default
    };

    struct Param
    {
        constexpr Param(const wchar_t* name, double BulkParams::*field, Rule rule, double defaultValue)
            : mName(name), mRule(rule), mDefault(defaultValue), mReal(field)
        {
        }
        constexpr Param(const wchar_t* name, int32_t BulkParams::*field, Rule rule, double defaultValue)
            : mName(name), mRule(rule), mDefault(defaultValue), mWhole(field)
        {
        }

        const wchar_t* mName; // as the host shows it
        Rule mRule;
        // What -1 selects where the rule has a default, and the field's value before any
        // argument text.
        double mDefault;
        double BulkParams::*mReal = nullptr;
        int32_t BulkParams::*mWhole = nullptr;
    };
    // In argument order.
    static const Param kParams[kCount];

    int GetCount() const override { return kCount; }
    void AccessParam(int index, double* value, bool set) override;

    int32_t mAnalysisType;
    double mAreaStartMs;
    double mAreaEndMs;
    int32_t mTauMode;
    int32_t mRiseStartPercent;
    int32_t mRiseEndPercent;
    int32_t mTriStartPercent;
    int32_t mTriEndPercent;
    double mPltWidthMs;
    double mSlopeStartMs;
    double mSlopeEndMs;
    double mValueMs;
    double mPlateauWidthMs;
    int32_t mMaxNegSlopeStartMs;
    double mMaxNegSlopeSmoothMs;
    double mTauFixedValue;

protected:
    BulkParams();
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
    int64_t mChannelReference = kUnsetReference;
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
    SampleMean mPlateau; // the plateau window around the plateau centre
    SampleMean mPlt;     // the PLT window around the mid-PLT tick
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
