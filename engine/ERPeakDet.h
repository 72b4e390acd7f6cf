// "ERPeakDet": passes every stimulus of an inner stimulus stream through and adds, behind
// it, the first positive response peak inside the search window after the stimulus.
#pragma once

#include "engine/EEH3Enumerator.h"
#include "engine/EventPkStm.h"
#include "engine/ParamsBase.h"
#include "engine/StateBase.h"

#include <cstdint>

namespace NX::Enum::ERPeakDet {

class Params : public EEH3::ParamsBase
{
public:
    explicit Params(IHostDataFile* dataFile = nullptr) : ParamsBase(dataFile) {}
    Params(const Params&) = default;

    void Read(std::wistream& in) override;
    void Write(std::wostream& out) override;
    void SetSources(int32_t count, IUnknown** sources, void* extra) override;
    // The times in milliseconds are the arguments as given; the tick fields are derived from them.
    // After a change to the times or the tick interval this must run again, as it does in
    // SetSources.
    void ComputeTicks();

    double mHeight = 1e-30;
    int32_t mSearchStartTicks = 0;
    int32_t mSearchEndTicks = 0;
    double mSearchStartMs = 0.0;
    double mSearchEndMs = 0.0;
};

// Carries the search from one Step call to the next: mPhase says where to resume, and the minimum
// and maximum belong to the stimulus in mStimulusTick.
class State : public EEH3::StateBase
{
public:
    enum Phase : int32_t { kNew = 0, kTakeStimulus = 1, kPlaceCursor = 2, kSearch = 3 };

    explicit State(int32_t position = 0) : mPosition(position) {}
    int32_t GetPosition() const override { return mPosition; }

    // Both ends of the window are inclusive.
    int32_t mWindowStart = 0;
    int32_t mWindowEnd = 0;
    int32_t mStimulusTick = 0;
    int32_t mMinimumTick = 0;
    int32_t mMaximumTick = 0;
    float mMinimumValue = 0.0f;
    float mMaximumValue = 0.0f;
    int32_t mPhase = kNew;
    int32_t mPosition;
};

struct Algorithm
{
    using State = ERPeakDet::State;
    using Params = ERPeakDet::Params;
    using Event = NX::Enum::EventPkStm;

    // True when out holds an event; on false, out is untouched and state tells how far the search
    // got.
    static bool Step(State& state, Params& params, Event& out);
};

struct Enum
{
    using Algorithm = ERPeakDet::Algorithm;
    using Params = ERPeakDet::Params;
    using State = ERPeakDet::State;
    static constexpr int kEventDrawKind = 0;
};

using Enumerator = EEH3::EEH3Enumerator<Enum, 8>;

} // namespace NX::Enum::ERPeakDet
