// "PSPeakDet": passes every stimulus of a stimulus stream through and adds, behind it, the
// population spike found in the search window after it: first peak, trough, second peak.
#pragma once

#include "engine/EEH3Enumerator.h"
#include "engine/EventPkStm.h"
#include "engine/KVTEventBase.h"
#include "engine/ParamsBase.h"
#include "engine/StateBase.h"

#include <cstdint>

namespace CalcEnums {
class CalcEnumClassBase2;
}

namespace NX::Enum::PSPeakDet {

class Params : public EEH3::ParamsBase
{
public:
    explicit Params(IHostDataFile* dataFile = nullptr) : ParamsBase(dataFile) {}
    Params(const Params&) = default;

    void Read(std::wistream& in) override;
    void Write(std::wostream& out) override;
    void SetSources(int32_t count, IUnknown** sources, void* extra) override;
    void ComputeTicks();

    double mSearchStartMs = -1.0; // negative: from the stimulus
    double mSearchEndMs = -1.0;   // negative: 1000000 ticks after it
    int32_t mSearchStartTicks = 0;
    int32_t mSearchEndTicks = 1000000;
};

struct Candidate
{
    int32_t mTick = 0;
    float mValue = 0.0f;
};

class State : public EEH3::StateBase
{
public:
    static constexpr int32_t kRingSize = 11; // half width 5 samples
    enum Phase : int32_t {
        kTakeStimulus = 0,
        kBoundWindow = 1,
        kScan = 2,
        kDeliverFirst = 3,
        kDeliverLast = 5
    };

    explicit State(int32_t position = 0) : mPosition(position) {}
    int32_t GetPosition() const override { return mPosition; }

    int32_t mPosition;
    Candidate mCandidates[5];
    int32_t mCandidateCount = 0;
    float mRing[kRingSize] = {};
    int32_t mRingIndex = 0;
    uint8_t mRingFull = 0;
    int32_t mNewestTick = 0;
    int32_t mSearchStart = 0;
    int32_t mSearchEnd = 0;
    int32_t mStimulusTick = 0;
    int32_t mPhase = kTakeStimulus;
};

struct Algorithm
{
    using State = PSPeakDet::State;
    using Params = PSPeakDet::Params;
    using Event = NX::Enum::EventPkStm;

    static bool Step(State& state, Params& params, Event& out);
    // Takes a candidate extreme (a maximum, a minimum, or both) into the alternating list.
    static void AddCandidate(State& state, const Candidate& c, bool isMaximum, bool isMinimum);
    // Keeps the highest peak-trough-peak triple of five alternating candidates.
    static void Reduce(State& state);
};

struct Enum
{
    using Algorithm = PSPeakDet::Algorithm;
    using Params = PSPeakDet::Params;
    using State = PSPeakDet::State;
    static constexpr int kEventDrawKind = 2;
};

using Enumerator = EEH3::EEH3Enumerator<Enum, 8>;

// The function's class object (a static over its descriptor).
CalcEnums::CalcEnumClassBase2& GetClassObject();

} // namespace NX::Enum::PSPeakDet
