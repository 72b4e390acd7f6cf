// A small peak detector that drives the enumerator framework in the tests: an event at the
// highest sample of every run of samples at or above a threshold, completed when the run
// ends (or when the input ends), so that an event can lie in the chunk before the one where
// it is completed.
#pragma once

#include "engine/EEH3Enumerator.h"
#include "engine/EventPkStm.h"
#include "engine/FloatExWrapper.h"
#include "engine/ParamHelper.h"
#include "engine/ParamsBase.h"
#include "engine/StateBase.h"

namespace EnumeratorTest {

class PeakParamSet : public NX::ParamHelper
{
public:
    int GetCount() const override { return 1; }
    void AccessParam(int index, double* value, bool set) override
    {
        if (index == 0)
            Access64(mThreshold, value, set, 0.5);
    }

    double mThreshold = 0.5;
};

class PeakParams : public EEH3::ParamsBase, public PeakParamSet
{
public:
    explicit PeakParams(IHostDataFile* dataFile) : ParamsBase(dataFile) {}
    PeakParams(const PeakParams&) = default;

    void Read(std::wistream& in) override { ReadValuesAndRegion(in, *this); }
    void Write(std::wostream& out) override { WriteValuesAndLimits(out, *this); }
    void SetSources(int32_t count, IUnknown** sources, void*) override { AppendSources<>(count, sources); }
};

class PeakState : public EEH3::StateBase
{
public:
    explicit PeakState(int32_t position) : mPosition(position) {}
    int32_t GetPosition() const override { return mPosition; }

    int32_t mPosition;
    bool mInPeak = false;
    float mMax = 0.0f;
    int32_t mMaxTick = -1;
};

// Careless: the detector goes on past its step end to complete a peak and returns it even when
// the peak lies at or beyond the step end, which breaks the walker's contract.
template <bool Careless> struct BasicPeakAlgorithm
{
    using State = PeakState;
    using Params = PeakParams;
    using Event = NX::Enum::EventPkStm;

    static bool Step(State& s, Params& params, Event& out)
    {
        auto* source = params.mSources.GetCount()
                           ? dynamic_cast<EEH3::FloatExWrapper*>(params.mSources.GetAt(0))
                           : nullptr;
        if (!source) {
            s.mPosition = kRecordEndOffset;
            return false;
        }
        const float threshold = static_cast<float>(params.mThreshold);
        while (s.mPosition < s.mStepEnd || (Careless && s.mInPeak)) {
            if (!source->HasData()) {
                if (!s.IsFinished())
                    return false; // more may come
                if (s.mInPeak)
                    return Complete(s, out);
                s.mPosition = kRecordEndOffset;
                return false;
            }
            const float v = source->GetValue();
            const int32_t tick = s.mPosition++;
            source->Advance();
            if (v >= threshold) {
                if (!s.mInPeak || v > s.mMax) {
                    s.mMax = v;
                    s.mMaxTick = tick;
                }
                s.mInPeak = true;
            } else if (s.mInPeak) {
                return Complete(s, out);
            }
        }
        return false;
    }

    static bool Complete(State& s, Event& out)
    {
        s.mInPeak = false;
        out.mTick = s.mMaxTick;
        out.mValue = s.mMax;
        out.mKind = Event::kPeak;
        return true;
    }
};

using PeakAlgorithm = BasicPeakAlgorithm<false>;

template <bool Careless> struct BasicPeakEnum
{
    using Algorithm = BasicPeakAlgorithm<Careless>;
    using Params = PeakParams;
    using State = PeakState;
    static constexpr int kEventDrawKind = 0;
};

using PeakEnumerator = EEH3::EEH3Enumerator<BasicPeakEnum<false>, 8>;
using CarelessPeakEnumerator = EEH3::EEH3Enumerator<BasicPeakEnum<true>, 8>;

} // namespace EnumeratorTest
