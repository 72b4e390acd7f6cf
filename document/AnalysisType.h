// The six analysis types, their display names and the order in which the settings dialog's
// combo box lists them.
#pragma once

#include "base/String.h"

#include <cstdint>

namespace NX::Doc {

enum AnalysisType : int32_t {
    kGeneralUnstimulated = 0,
    kCardiacActionPotential = 1,
    kSynaptic = 2,
    kEvokedResponse = 3,
    kPopulationSpike = 4,
    kActionPotential = 5,
};
inline constexpr int32_t kAnalysisTypeCount = 6;

inline constexpr bool IsAnalysisType(int32_t value)
{
    return value >= 0 && value < kAnalysisTypeCount;
}

// "???" for any value outside 0 to 5.
KVT::String GetAnalysisTypeName(int32_t type);

// The combo lists General, Evoked Response, Population Spike, Synaptic, Action Potential,
// Cardiac Action Potential; both directions give -1 for anything outside 0 to 5.
int32_t AnalysisTypeToComboIndex(int32_t type);
int32_t ComboIndexToAnalysisType(int32_t position);

} // namespace NX::Doc
