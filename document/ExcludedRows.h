// The rows of a type's parameter column that a channel calculation cannot show: those of the
// time-and-date parameter, which is a text.
#pragma once

#include "document/ParamTable.h"

#include <cstdint>
#include <vector>

namespace NX::Doc {
class NXDoc;
}

namespace NX::ChanCalc {

class ExcludedRows
{
public:
    // analysisType: the document's setting 2000 when the dialog builds the record; document
    // is not owned and may be null.
    ExcludedRows(const Doc::ParamTable& table, int32_t analysisType, Doc::NXDoc* document = nullptr);

    bool IsExcluded(int32_t row) const;

    int32_t mAnalysisType;
    std::vector<int32_t> mRows; // ascending
    Doc::NXDoc* mDocument;
};

} // namespace NX::ChanCalc
