/*
 * Holds the parameter lists of the six analysis types as constant data and turns them into a table
 * that is read by type and row. Build walks the lists and gives each entry to Add, which puts it
 * into the next free row of its type's column; Shared does this once and then hands out the same
 * table. A parameter's row is thus just its position in its list, and the same id can sit in
 * different rows: id 5 is in row 4 of the general column but in row 1 of the cardiac one. Code
 * that knows only an id goes through FindRow.
 */
#include "document/ParamTable.h"

#include "base/XKVT.h"

#include <span>

namespace NX::Doc {

namespace {

// Holds plain pointers to string literals, so the lists can be constexpr and no string object is
// made until Build copies an entry into a ParamDescriptor. The member order differs from
// ParamDescriptor's, where the description comes before the id; Build does the reordering.
struct ParamEntry
{
    // Identifies the parameter within its column. It should occur once per list: Add accepts a
    // repeated id, but FindRow stops at the first match, so the second row could be reached by
    // position only.
    int32_t id;
    const wchar_t* shortName;
    const wchar_t* longName;
    // Becomes mHasSettings. It is set per column, so one id can have settings for one analysis
    // type and none for another.
    bool hasSettings;
    const wchar_t* description;
};

// The only column with id 57, the end time. Ids 23 to 31 are the widths in steps of 10% of the
// height, so the id is 22 plus the percentage divided by 10: 50% gives 22 + 5 = 27. Ids 13 and 15
// give the time and the level at the maximum slope of id 11, and 14 and 16 do the same for the
// minimum slope of id 12. Moving an entry changes the row of every entry between its old and new
// place.
constexpr ParamEntry kGeneralColumn[] = {
    {2, L"Baseline", L"Baseline", true,
     L"Average signal level in a flat region before the start of the peak."},
    {0, L"TStart", L"Start Time", true,
     L"Time interval from the start of the analysis region in the current block to the start of the peak."},
    {57, L"TEnd", L"End Time", true,
     L"Time interval from the start of the analysis region in the current block to the end of the peak."},
    {9, L"Width", L"Peak Width", false, L"Time interval from the start to the end of the peak."},
    {5, L"Height", L"Height", false, L"Signal level minus the baseline, at the peak."},
    {3, L"TimeToPeak", L"Time to Peak", false,
     L"Time interval from the start to the maximum (or minimum) of the peak."},
    {4, L"APeak", L"Value at Peak", false, L"Signal level at the peak (not relative to baseline)."},
    {56, L"PeakArea", L"Peak Area", false, L"Area between the baseline and the signal for the whole peak."},
    {11, L"MaxSlope", L"Max Slope", false,
     L"Maximum smoothed slope over the whole peak. Uses five-point linear least squares."},
    {12, L"MinSlope", L"Min Slope", false,
     L"Minimum smoothed slope over the whole peak. Uses five-point linear least squares."},
    {13, L"TMaxSlope", L"Time at Max Slope", false,
     L"Time interval from the start of the peak to the position with maximum slope."},
    {14, L"TMinSlope", L"Time at Min Slope", false,
     L"Time interval from the start of the peak to the position with minimum slope."},
    {15, L"AMaxSlope", L"Value at Max Slope", false,
     L"Signal level at the position in the peak that has maximum smoothed slope (not relative to baseline)."},
    {16, L"AMinSlope", L"Value at Min Slope", false,
     L"Signal level at the position in the peak that has minimum smoothed slope (not relative to baseline)."},
    {17, L"TRise", L"Rise Time", true,
     L"Time interval for the peak to rise between two user specified thresholds."},
    {18, L"TFall", L"Fall Time", true,
     L"Time interval for the peak to fall between two user specified thresholds."},
    {19, L"SlopeRise", L"Rise Slope", true, L"Slope of the line joining the crossing points for TRise."},
    {20, L"SlopeFall", L"Fall Slope", true, L"Slope of the line joining the crossing points for TFall."},
    {23, L"Width10", L"Width at 10%", false,
     L"Time interval from first to last crossing of 10% of the height."},
    {24, L"Width20", L"Width at 20%", false,
     L"Time interval from first to last crossing of 20% of the height."},
    {25, L"Width30", L"Width at 30%", false,
     L"Time interval from first to last crossing of 30% of the height."},
    {26, L"Width40", L"Width at 40%", false,
     L"Time interval from first to last crossing of 40% of the height."},
    {27, L"Width50", L"Width at Half Height", false,
     L"Time interval from first to last crossing of 50% of the height."},
    {28, L"Width60", L"Width at 60%", false,
     L"Time interval from first to last crossing of 60% of the height."},
    {29, L"Width70", L"Width at 70%", false,
     L"Time interval from first to last crossing of 70% of the height."},
    {30, L"Width80", L"Width at 80%", false,
     L"Time interval from first to last crossing of 80% of the height."},
    {31, L"Width90", L"Width at 90%", false,
     L"Time interval from first to last crossing of 90% of the height."},
    {21, L"TailOvershoot", L"Tail Overshoot", false,
     L"Maximum deviation from baseline, from the end of the peak to the next baseline crossing."},
    {33, L"Tau", L"Tau", true, L"Time constant in a decaying exponential fit to the tail of the peak."},
    {10, L"Area", L"Area", true,
     L"Area between the baseline and the signal, over a user configurable region."},
    {48, L"Slope", L"Slope", true, L"Slope of a line fitted to the signal over a configurable region."},
    {32, L"Period", L"Period", false, L"Time interval from the previous peak to this one."},
    {58, L"TimeDate", L"Time and Date at Start", false,
     L"Time and date stamp at the start of the peak. The format matches the Plotvane display settings."},
};

// Reuses general ids under other names: id 2 is "RMP" here and "Baseline" in the general column,
// so a name has to be looked up with both type and id. Ids 34 to 42 are the durations in steps of
// 10% repolarization, the id being 33 plus the percentage divided by 10: 90% gives 33 + 9 = 42.
constexpr ParamEntry kCardiacColumn[] = {
    {2, L"RMP", L"Resting Membrane Potential", true,
     L"Average signal level in a flat region before the action potential."},
    {5, L"APA", L"Action Potential Amplitude", false, L"Peak signal level, relative to the baseline."},
    {11, L"Max dV/dt", L"Max dV/dt", false,
     L"Maximum smoothed slope over the whole action potential. Uses five-point linear least squares."},
    {52, L"MaxNegSlope", L"Max Negative Slope", true, L"Largest negative slope in a configurable region."},
    {34, L"APD10", L"Action Potential Duration at 10% Repolarization", false,
     L"Time interval from the start of the action potential to where the action potential has dropped by "
     L"10% of its height."},
    {35, L"APD20", L"Action Potential Duration at 20% Repolarization", false,
     L"Time interval from the start of the action potential to where the action potential has dropped by "
     L"20% of its height."},
    {36, L"APD30", L"Action Potential Duration at 30% Repolarization", false,
     L"Time interval from the start of the action potential to where the action potential has dropped by "
     L"30% of its height."},
    {37, L"APD40", L"Action Potential Duration at 40% Repolarization", false,
     L"Time interval from the start of the action potential to where the action potential has dropped by "
     L"40% of its height."},
    {38, L"APD50", L"Action Potential Duration at 50% Repolarization", false,
     L"Time interval from the start of the action potential to where the action potential has dropped by "
     L"50% of its height."},
    {39, L"APD60", L"Action Potential Duration at 60% Repolarization", false,
     L"Time interval from the start of the action potential to where the action potential has dropped by "
     L"60% of its height."},
    {40, L"APD70", L"Action Potential Duration at 70% Repolarization", false,
     L"Time interval from the start of the action potential to where the action potential has dropped by "
     L"70% of its height."},
    {41, L"APD80", L"Action Potential Duration at 80% Repolarization", false,
     L"Time interval from the start of the action potential to where the action potential has dropped by "
     L"80% of its height."},
    {42, L"APD90", L"Action Potential Duration at 90% Repolarization", false,
     L"Time interval from the start of the action potential to where the action potential has dropped by "
     L"90% of its height."},
    {43, L"Triangulation", L"Triangulation", true, L"Difference between two configurable APD values."},
    {44, L"PlateauV1", L"Plateau Voltage (Method 1)", true,
     L"Average signal between two configurable threshold crossings."},
    {45, L"PlateauV2", L"Plateau Voltage (Method 2)", false,
     L"Average signal over a configurable range after the peak."},
    {0, L"TStart", L"Start Time", true,
     L"Time interval from the start of the analysis region in the current block to the start of the "
     L"action potential."},
    {17, L"TRise", L"Rise Time", true,
     L"Time interval for the peak to rise between two user specified thresholds."},
    {18, L"TFall", L"Fall Time", true,
     L"Time interval for the peak to fall between two user specified thresholds."},
    {1, L"Count", L"Count", false,
     L"Action potential index, counting from the start of the analysis region in the current block."},
    {32, L"Period", L"Period", false, L"Time interval from the previous action potential to this one."},
    {58, L"TimeDate", L"Time and Date of Occurrence", false,
     L"Time and date stamp at the start of the action potential. The format matches the Plotvane display "
     L"settings."},
};

// The only column with ids 53 to 55, which need the end or extent of the AHP region. Id 21 is the
// "AHPAmplitude" here, while the general column calls it "TailOvershoot"; ids 9 and 56 cover the
// positive peak alone and leave the AHP out.
constexpr ParamEntry kActionPotentialColumn[] = {
    {2, L"RMP", L"Resting Membrane Potential", true,
     L"Average signal level in a flat region before the start of the action potential."},
    {3, L"TimeToPeak", L"Time to Peak", false,
     L"The time from the start of the action potential to the maximum."},
    {5, L"APA", L"Action Potential Amplitude", false,
     L"The signal level minus the baseline at the action potential's maximum."},
    {11, L"Max dV/dt", L"Max dV/dt", false,
     L"Maximum smoothed slope over the whole action potential. Uses five-point linear least squares."},
    {52, L"MaxNegSlope", L"Max Negative Slope", true, L"Largest negative slope in a configurable region."},
    {27, L"Width50", L"Width at Half Height", false,
     L"Time interval from first to last crossing of 50% of the height."},
    {9, L"Width", L"Positive Peak Width", false,
     L"Time interval from the start to the end of the positive peak (excluding AHP)."},
    {56, L"PeakArea", L"Area of Positive Peak", false,
     L"Area between the baseline and the signal, for the whole positive peak (excluding AHP)."},
    {21, L"AHPAmplitude", L"AHP Amplitude", false,
     L"Maximum deviation from the baseline, in the afterhyperpolarization (AHP) region."},
    {53, L"AHPWidth", L"AHP Width", false,
     L"Time interval from the start to the end of the afterhyperpolarization (AHP) region."},
    {54, L"AHPArea", L"AHP Area", false,
     L"Area between the baseline and the signal, in the afterhyperpolarization (AHP) region."},
    {55, L"APDtot", L"Total Action Potential Duration", false,
     L"Time interval from the start of the action potential to the end of the AHP region."},
    {0, L"TStart", L"Start Time", true,
     L"Time interval from the start of the analysis region in the current block to the start of the "
     L"action potential."},
    {17, L"TRise", L"Rise Time", true,
     L"Time interval for the peak to rise between two user specified thresholds."},
    {18, L"TFall", L"Fall Time", true,
     L"Time interval for the peak to fall between two user specified thresholds."},
    {1, L"Count", L"Count", false,
     L"Action potential index, counting from the start of the analysis region in the current block."},
    {32, L"Period", L"Period", false, L"Time interval from the previous action potential to this one."},
    {58, L"TimeDate", L"Time and Date of Occurrence", false,
     L"The time and date stamp at the start of the action potential. The format matches the Plotvane "
     L"display settings."},
};

// Each id here is also in the general column, but at another position for most of them: id 48 is
// in row 3 here and in row 30 there. A row number taken from one type must therefore not be used
// with another.
constexpr ParamEntry kSynapticColumn[] = {
    {2, L"Baseline", L"Baseline", true,
     L"Average signal level in a flat region before the start of the peak."},
    {0, L"TStart", L"Start Time", true,
     L"Time interval from the start of the analysis region in the current block to the start of the peak."},
    {3, L"TimeToPeak", L"Time to Peak", false,
     L"Time interval from the start to the maximum (or minimum) of the peak."},
    {48, L"Slope", L"Slope", true, L"Slope of a line fitted to the signal over a configurable region."},
    {5, L"Height", L"Height", false, L"Signal level minus the baseline, at the peak."},
    {27, L"Width50", L"Width at Half Height", false,
     L"Time interval from first to last crossing of 50% of the height."},
    {56, L"PeakArea", L"Peak Area", false, L"Area between the baseline and the signal, for the whole peak."},
    {10, L"Area", L"Area", true,
     L"Area between the baseline and the signal, over a user configurable region."},
    {33, L"Tau", L"Tau", true, L"Time constant in a decaying exponential fit to the tail of the peak."},
    {58, L"TimeDate", L"Time and Date of TStart", false,
     L"The time and date stamp at the start of the peak. The format matches the Plotvane display settings."},
};

// The only column with id 47, the time from the stimulus artifact to the response. Id 46 is also
// measured from the artifact, whereas id 0 counts from the start of the analysis region. Id 56
// carries the short name "ResponseArea" instead of "PeakArea".
constexpr ParamEntry kEvokedColumn[] = {
    {2, L"Baseline", L"Baseline", true,
     L"Average signal level in a flat region before the start of the response."},
    {0, L"TStart", L"Start Time", true,
     L"Time interval from the start of the analysis region in the current block to the start of the "
     L"response."},
    {17, L"TRise", L"Rise Time", true,
     L"Time interval for the peak to rise between two user specified thresholds."},
    {18, L"TFall", L"Fall Time", true,
     L"Time interval for the peak to fall between two user specified thresholds."},
    {3, L"TimeToPeak", L"Time to Peak", false, L"Time interval from the start to the peak."},
    {47, L"Latency", L"Latency", false,
     L"Time interval from the stimulus artifact to the start of the response."},
    {10, L"Area", L"Area", true,
     L"Area between the baseline and the signal, over a user configurable region."},
    {56, L"ResponseArea", L"Response Area", false,
     L"Area between the baseline and the signal for the whole response."},
    {27, L"Width50", L"Width at Half Height", false,
     L"Time interval from first to last crossing of 50% of the height."},
    {5, L"Height", L"Height", false, L"Signal level minus the baseline, at the peak."},
    {46, L"Value", L"Value", true, L"Signal level at a configurable time after the stimulus artifact."},
    {48, L"Slope", L"Slope", true, L"Slope of a line fitted to the signal over a configurable region."},
    {33, L"Tau", L"Tau", true, L"Time constant in a decaying exponential fit to the tail of the response."},
    {58, L"TimeDate", L"Time and Date of TStart", false,
     L"The time and date stamp at the start of the response. The format matches the Plotvane display "
     L"settings."},
};

// The one column that does not begin with id 2, as it reports no baseline. Id 0 has no settings
// here, unlike in the other five columns, because it marks the first peak of the population spike.
// As in the other columns, id 58 comes last.
constexpr ParamEntry kPopSpikeColumn[] = {
    {0, L"TStart", L"Start Time", false,
     L"Time interval from the start of the analysis region in the current block to the first peak in the "
     L"population spike."},
    {46, L"Value", L"Value", true, L"Signal level at a configurable time after the stimulus artifact."},
    {49, L"PopSpikeHeight", L"Population Spike Height", false,
     L"Height of the population spike, from the trough to the line joining the two peaks."},
    {50, L"PopSpikeArea", L"Population Spike Area", false, L"Area of the population spike."},
    {48, L"Slope", L"Slope", true, L"Slope of a line fitted to the signal over a configurable region."},
    {58, L"TimeDate", L"Time and Date of TStart", false,
     L"The time and date stamp at the first peak of the population spike. The format matches the Plotvane "
     L"display settings."},
};

// Columns in the order in which Build fills them.
struct ParamColumn
{
    // Has to pass IsAnalysisType, or Add throws while Build is running.
    int32_t type;
    // Views one of the constant arrays above, which last as long as the process. The length comes
    // from the array itself, so a new entry needs no count changed elsewhere.
    std::span<const ParamEntry> entries;
};
// Pairs each list with its type. The order of the pairs does not affect the result, since Add
// appends to the column of the given type; a type left out would keep a count of 0, and a type
// listed twice would get the second list below the first.
constexpr ParamColumn kParamColumns[] = {
    {kGeneralUnstimulated, kGeneralColumn},     {kCardiacActionPotential, kCardiacColumn},
    {kActionPotential, kActionPotentialColumn}, {kSynaptic, kSynapticColumn},
    {kEvokedResponse, kEvokedColumn},           {kPopulationSpike, kPopSpikeColumn},
};

} // namespace

// The member initializers do the work: the counts start at 0 and each cell gets the id -1. The
// object holds 59 rows of 6 descriptors, 354 in all with three strings each, so it is large for a
// stack; Build creates it on the heap.
ParamTable::ParamTable() = default;

// Does not look for an id that is already in the column. When it throws for its arguments, the
// table is unchanged.
void ParamTable::Add(int32_t type, const ParamDescriptor& descriptor)
{
    // The type is tested first, so mCounts is not indexed with a bad one. A column is full at a
    // count of 59, when row 58 has been filled.
    if (!IsAnalysisType(type) || mCounts[type] >= kRowCount)
        throw XKVT(L"The parameter table has no room for this parameter.", E_INVALIDARG);
    // The old count is the row to fill and the increment makes it visible to the readers: the
    // first entry goes to row 0 and leaves the count at 1. Rows are thus filled without gaps.
    mRows[mCounts[type]++][type] = descriptor;
}

std::unique_ptr<ParamTable> ParamTable::Build()
{
    // Owned from the start, so an exception from Add frees the partly filled table.
    auto table = std::make_unique<ParamTable>();
    // The inner loop keeps the list order, which becomes the row order. The braces follow
    // ParamDescriptor's member order, so a member added or moved there has to be matched here.
    for (const ParamColumn& column : kParamColumns)
        for (const ParamEntry& e : column.entries)
            table->Add(column.type, {e.shortName, e.longName, e.description, e.id, e.hasSettings});
    return table;
}

const ParamTable& ParamTable::Shared()
{
    // The language lets one thread initialize a local static while others wait for it, so first
    // calls from several threads still build one table. If Build throws, the static stays
    // uninitialized and the next call tries again. The pointer is to const, which keeps callers
    // from using Add on the shared table.
    static const std::unique_ptr<const ParamTable> table = Build();
    return *table;
}

// Rows 0 to the count minus 1 are the filled ones, so this is the upper bound for a loop over
// GetDescriptor.
int32_t ParamTable::GetCount(int32_t type) const
{
    return IsAnalysisType(type) ? mCounts[type] : 0;
}

const ParamDescriptor& ParamTable::GetDescriptor(int32_t type, int32_t row) const
{
    // Static because the function returns a reference, which must outlive the call.
    static const ParamDescriptor empty;
    // The row is held to the table's height, not to the column's count. Row 12 of the synaptic
    // column, which has 10 entries, passes this test and gives a cell that was never filled; its
    // mParamId of -1 shows that, just as it does for the static empty descriptor.
    if (!IsAnalysisType(type) || row < 0 || row >= kRowCount)
        return empty;
    return mRows[row][type];
}

// Searches from the top, which is enough for columns of at most 59 rows. For the synaptic type, id
// 48 gives row 3, while id 57 is not in that column and gives -1.
int32_t ParamTable::FindRow(int32_t type, int32_t id) const
{
    if (!IsAnalysisType(type))
        return -1;
    // Stopping at the count matters for the id -1: the unfilled cells below carry that value and
    // would otherwise match.
    for (int32_t row = 0; row < mCounts[type]; ++row)
        if (mRows[row][type].mParamId == id)
            return row;
    return -1;
}

KVT::String ParamTable::GetShortName(int32_t type, int32_t id) const
{
    // A row of 0 or more also proves that the type is valid, because FindRow answers -1 for a bad
    // one. The cell can then be read without another check.
    const int32_t row = FindRow(type, id);
    // The result is a string of its own, not a reference into the table, as the "?" exists only
    // within this expression.
    return row < 0 ? KVT::String(L"?") : mRows[row][type].mShortName;
}

} // namespace NX::Doc
