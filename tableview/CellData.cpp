#include "tableview/CellData.h"

#include <locale>
#include <sstream>
#include <string>

namespace TVF_Grid {

void TVF_CellUint32Data::SetValue(uint32_t value)
{
    mValue = value;
    mText = KVT::String(std::to_wstring(static_cast<int32_t>(value)));
}

int32_t ParseInteger(const char* text)
{
    std::istringstream in(text ? text : "");
    in.imbue(std::locale::classic());
    // Left as it is when the stream ends before anything is read; a failed number gives 0.
    int32_t value = kParseIntegerNothing;
    in >> value;
    return value;
}

} // namespace TVF_Grid
