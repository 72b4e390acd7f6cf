// Which parameters each analysis type reports, in which order, and how each is named: one
// column per analysis type, one row per position in that column.
#pragma once

#include "document/AnalysisType.h"
#include "document/ParamDescriptor.h"

#include <cstdint>
#include <memory>

namespace NX::Doc {

// Parameter ids run from 0 to 58; a column holds at most that many rows.
inline constexpr int32_t kParamIdCount = 59;
// The start time of an event, from the start of the analysed part of its record.
inline constexpr int32_t kParamTStart = 0;
// The Table View's columns at most: the row numbers and one per parameter.
inline constexpr int32_t kTableColumnCount = kParamIdCount + 1;
// The time-and-date parameter: a text, not a number.
inline constexpr int32_t kParamTimeDate = 58;

class ParamTable
{
public:
    static constexpr int32_t kRowCount = kParamIdCount;

    // Every cell empty, every count 0.
    ParamTable();
    ParamTable(const ParamTable&) = delete;
    ParamTable& operator=(const ParamTable&) = delete;

    // Appends a descriptor to the column of type. Throws XKVT E_INVALIDARG for a type
    // outside 0 to 5 or a full column.
    void Add(int32_t type, const ParamDescriptor& descriptor);

    // A new table with every type's parameters.
    static std::unique_ptr<ParamTable> Build();
    // The process's one table, built on first use and never changed afterwards, so that
    // every settings collection, document and view of any thread may keep a pointer to it.
    static const ParamTable& Shared();

    // Parameters of a type; 0 outside 0 to 5.
    int32_t GetCount(int32_t type) const;
    // The cell of a column's row; an empty cell outside the table.
    const ParamDescriptor& GetDescriptor(int32_t type, int32_t row) const;
    // The row of a parameter in the column of type; -1 when the type is outside 0 to 5 or
    // its column lacks the parameter.
    int32_t FindRow(int32_t type, int32_t id) const;
    // "?" when FindRow gives -1.
    KVT::String GetShortName(int32_t type, int32_t id) const;

private:
    int32_t mCounts[kAnalysisTypeCount] = {};
    ParamDescriptor mRows[kRowCount][kAnalysisTypeCount];
};

} // namespace NX::Doc
