// Synaptic currents in pA as a voltage-clamp recording brings them (samples in amperes, about
// 1e-11), with the synaptic analysis set to find them: for the tests that everything the
// module computes and draws holds on a current as on a voltage.
#pragma once

#include "host/tests/DriftingEvents.h"
#include "module/tests/chain/RunOnHost.h"
#include "platform/hostapi/IVYDetectionSettings.h"

#include <gtest/gtest.h>

namespace ChainTests {

// Inward currents of 16 to 80 pA from a baseline of -20 pA, 10 kHz, Tau 5 ms, two records.
inline Host::Tests::DriftShape PicoampShape()
{
    Host::Tests::DriftShape shape;
    shape.rate = 10000.0;
    shape.seconds = 1.5;
    shape.noise = 1.0;
    shape.decayMs = 5.0;
    shape.smallest = 16.0;
    shape.largest = 80.0;
    shape.seed = 41;
    return shape;
}

inline Host::Recording PicoampCurrents()
{
    Host::Recording r;
    r.channels.push_back({L"Im", Host::SplitUnit(L"pA")});
    for (uint32_t record = 0; record < 2; ++record) {
        Host::Tests::DriftShape shape = PicoampShape();
        shape.seed += record;
        const Host::Tests::DriftingEvents e = Host::Tests::GenerateDriftingEvents(shape);
        Host::Record& rec = r.AddRecord(1.0 / shape.rate, record * shape.seconds);
        rec.samples[0].resize(e.samples.size());
        for (size_t i = 0; i < e.samples.size(); ++i)
            rec.samples[0][i] = static_cast<float>(static_cast<double>(e.samples[i]) * 1e-12);
    }
    return r;
}

// Synaptic events found downward, 10 pA below the baseline (an SI threshold, as a user gives it).
inline void SetPicoampSynaptic(NX::Doc::SettingsCollection& settings)
{
    settings.FindAs<NX::Doc::TSettingInt>(Id::kAnalysisType)->mValue = NX::Doc::kSynaptic;
    IVYDetectionSettings* set = settings.GetDetectionSet();
    ASSERT_NE(nullptr, set);
    ASSERT_EQ(S_OK, set->SetParam(kVYParamSDMode, 0.0));
    ASSERT_EQ(S_OK, set->SetParam(kVYParamFunction, 1.0));
    ASSERT_EQ(S_OK, set->SetParam(kVYParamThreshold, 30e-12));
}

} // namespace ChainTests
