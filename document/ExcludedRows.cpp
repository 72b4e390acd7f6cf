/*
 * Collects, once at construction, the rows of one analysis type's column that hold the
 * time-and-date parameter, and answers lookups from that list.
 */
#include "document/ExcludedRows.h"

#include <algorithm>

namespace NX::ChanCalc {

ExcludedRows::ExcludedRows(const Doc::ParamTable& table, int32_t analysisType, Doc::NXDoc* document)
    : mAnalysisType(analysisType), mDocument(document)
{
    for (int32_t row = 0; row < table.GetCount(analysisType); ++row)
        if (table.GetDescriptor(analysisType, row).mParamId == Doc::kParamTimeDate)
            mRows.push_back(row);
}

bool ExcludedRows::IsExcluded(int32_t row) const
{
    // The search needs mRows ascending, which the constructor's rising loop ensures.
    return std::binary_search(mRows.begin(), mRows.end(), row);
}

} // namespace NX::ChanCalc
