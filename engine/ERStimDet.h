// "ERStimDet": finds stimulus artefacts on a channel: short spikes, up or down, that rise by
// at least Height and fall back by Height within half the width.
#pragma once

#include "engine/EEH3Enumerator.h"
#include "engine/EventPkStm.h"
#include "engine/ParamHelper.h"
#include "engine/ParamsBase.h"
#include "engine/StateBase.h"

#include <cstdint>

namespace CalcEnums {
class CalcEnumClassBase2;
}

namespace NX::Enum::ERStimDet {

class StimDetParams : public NX::ParamHelper
{
public:
    int GetCount() const override { return 5; }
    void AccessParam(int index, double* value, bool set) override;

    double mHeight = 1.0;
    double mWidthMs = 10.0;
    double mSkipMs = 0.0;
    double mMinGapMs = 0.0;
    bool mOneStimPerBlock = false;
};

class Params : public EEH3::ParamsBase, public StimDetParams
{
public:
    explicit Params(IHostDataFile* dataFile = nullptr) : ParamsBase(dataFile) {}
    Params(const Params&) = default;

    void Read(std::wistream& in) override { ReadValuesAndRegion(in, *this); }
    void Write(std::wostream& out) override { WriteValuesAndLimits(out, *this); }
    void SetSources(int32_t count, IUnknown** sources, void* extra) override;
    // The tick counts from the millisecond values and the tick interval.
    void ComputeTicks();

    int32_t mWidthTicks = kRecordEndOffset; // kRecordEndOffset: no width limit
    int32_t mSkipTicks = 0;
    int32_t mMinGapTicks = 0;
};

struct Sample
{
    int32_t mTick = 0;
    float mValue = 0.0f;
};

// Follows the artefacts of one direction: the sample it rose from, its extreme, and whether
// it waits for a rise (1) or for the fall back (2).
struct PolarityTracker
{
    Sample mBase;
    Sample mExtreme;
    uint32_t mPhase = 0;
};

class State : public EEH3::StateBase
{
public:
    explicit State(int32_t position = 0) : mPosition(position) {}
    int32_t GetPosition() const override { return mPosition; }

    PolarityTracker mPositive;
    PolarityTracker mNegative;
    int32_t mLastStimulusTick = -99999999;
    int32_t mPosition;
    // A stimulus accepted at or beyond the step end (while a tracker waiting for its fall kept
    // the position back), delivered by a later step; -1: none. With it, the position that its
    // acceptance gives.
    int32_t mHeldTick = -1;
    int32_t mHeldPosition = 0;
};

struct Algorithm
{
    using State = ERStimDet::State;
    using Params = ERStimDet::Params;
    using Event = NX::Enum::EventPkStm;

    static bool Step(State& state, Params& params, Event& out);
    // One sample for one tracker (direction +1 or -1); true when it completed an accepted
    // artefact, whose record is then in out. position: the tracker's copy of the position.
    static bool Track(PolarityTracker& tracker, const Sample& s, float direction, int32_t& position,
                      const Params& params, Event& out);
};

struct Enum
{
    using Algorithm = ERStimDet::Algorithm;
    using Params = ERStimDet::Params;
    using State = ERStimDet::State;
    static constexpr int kEventDrawKind = 0;
};

using Enumerator = EEH3::EEH3Enumerator<Enum, 8>;

// The function's class object (a static over its descriptor).
CalcEnums::CalcEnumClassBase2& GetClassObject();

} // namespace NX::Enum::ERStimDet
