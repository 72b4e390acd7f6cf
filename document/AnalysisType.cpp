/*
 * Turns an analysis type into its display name and maps it to and from its combo position,
 * checking the range before a table is read.
 */
#include "document/AnalysisType.h"

namespace NX::Doc {

namespace {

// The two tables are inverses and must change together: type 1 gives position 5, and position 5
// gives type 1.
constexpr int32_t kComboOfType[kAnalysisTypeCount] = {0, 5, 3, 1, 2, 4};
constexpr int32_t kTypeOfCombo[kAnalysisTypeCount] = {0, 3, 4, 2, 5, 1};

} // namespace

KVT::String GetAnalysisTypeName(int32_t type)
{
    static constexpr const wchar_t* kNames[kAnalysisTypeCount] = {
        L"General - Unstimulated", L"Cardiac Action Potential", L"Synaptic",
        L"Evoked Response",        L"Population Spike",         L"Action Potential"};
    return IsAnalysisType(type) ? kNames[type] : L"???";
}

int32_t AnalysisTypeToComboIndex(int32_t type)
{
    return IsAnalysisType(type) ? kComboOfType[type] : -1;
}

int32_t ComboIndexToAnalysisType(int32_t position)
{
    return IsAnalysisType(position) ? kTypeOfCombo[position] : -1;
}

} // namespace NX::Doc
