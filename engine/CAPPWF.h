// "CAPPWF": passes on only those peaks of an inner baseline stage whose full width at half
// height reaches a minimum.
#pragma once

#include "engine/EEH3Enumerator.h"
#include "engine/EventBCalcBase.h"
#include "engine/EventPkStm.h"
#include "engine/ParamHelper.h"
#include "engine/ParamsBase.h"
#include "engine/StateBase.h"

#include <cstdint>

namespace NX::Enum::CalcCAPPeakWidthFilter {

class CAPPeakWidthFilterParams : public NX::ParamHelper
{
public:
    // Must agree with AccessParam, which answers index 0 alone.
    int GetCount() const override { return 1; }
    void AccessParam(int index, double* value, bool set) override;

    double mMinWidthMs = 50.0; // "Min Width at Half Height"
};

class Params : public EEH3::ParamsBase, public CAPPeakWidthFilterParams
{
public:
    explicit Params(IHostDataFile* dataFile = nullptr) : ParamsBase(dataFile) {}
    Params(const Params&) = default;

    void Read(std::wistream& in) override { ReadValuesAndRegion(in, *this); }
    void Write(std::wostream& out) override { WriteValuesAndLimits(out, *this); }
    void SetSources(int32_t count, IUnknown** sources, void* extra) override;

    // Derived from mMinWidthMs in SetSources and 0 until then, which would let a peak of zero
    // width pass.
    int32_t mMinWidthTicks = 0;
};

// Holds what Step needs to go on after returning false in the middle of a peak.
class State : public EEH3::StateBase
{
public:
    // Step runs through the phases in this order, falling from one into the next within a call,
    // and goes back to kReset after deciding.
    enum Phase : int32_t { kReset = 0, kTakeEvent = 1, kWaitFollowing = 2, kMeasure = 3, kDecide = 4 };

    explicit State(int32_t position = 0) : mPosition(position) {}
    int32_t GetPosition() const override { return mPosition; }

    int32_t mPosition;
    int32_t mPhase = kReset;
    EventBCalcBase mHeld;
    // Ticks, with -1 for not yet known. The left one may already be set while a scan is
    // interrupted; the right one is set when the scan is complete, so a negative value tells Step
    // to continue scanning.
    int32_t mLeftCrossing = -1;
    int32_t mRightCrossing = -1;
};

struct Algorithm
{
    using State = CalcCAPPeakWidthFilter::State;
    using Params = CalcCAPPeakWidthFilter::Params;
    using Event = NX::Enum::EventPkStm;

    static bool Step(State& state, Params& params, Event& out);
};

struct Enum
{
    using Algorithm = CalcCAPPeakWidthFilter::Algorithm;
    using Params = CalcCAPPeakWidthFilter::Params;
    using State = CalcCAPPeakWidthFilter::State;
    static constexpr int kEventDrawKind = 0;
};

using Enumerator = EEH3::EEH3Enumerator<Enum, 8>;

} // namespace NX::Enum::CalcCAPPeakWidthFilter
