#pragma once
// Six system colours taken once when the module loads; they are not
// refreshed when the system's colours change.
#include "platform/owl/Color.h"

#include <array>

namespace KVT {

enum SystemColourIndex {
    kSysBtnText,
    kSysBtnShadow,
    kSysBtnFace,
    kSysBtnHighlight,
    kSysWhite,
    kSysWindow,
    kSystemColourCount
};

const std::array<OWL::TColor, kSystemColourCount>& GetSystemColourTable();

} // namespace KVT
