// One cell of the parameter table: how one parameter of one analysis type is named and
// described.
#pragma once

#include "base/String.h"

#include <cstdint>

namespace NX::Doc {

struct ParamDescriptor
{
    KVT::String mShortName; // column heading and menu text
    KVT::String mLongName = L"?";
    KVT::String mDescription = L"?";
    int32_t mParamId = -1;     // -1 in an empty cell
    bool mHasSettings = false; // the measurement has settings of its own
};

} // namespace NX::Doc
