/*
 * Fills a function-local static table from GetSysColor, with one fixed white among the entries,
 * and hands out references to it.
 */
#include "base/SystemColours.h"

namespace KVT {

const std::array<OWL::TColor, kSystemColourCount>& GetSystemColourTable()
{
    // The entries follow the order of SystemColourIndex, so a new colour needs its place in both.
    static const std::array<OWL::TColor, kSystemColourCount> table = {
        OWL::TColor(::GetSysColor(COLOR_BTNTEXT)),
        OWL::TColor(::GetSysColor(COLOR_BTNSHADOW)),
        OWL::TColor(::GetSysColor(COLOR_BTNFACE)),
        OWL::TColor(::GetSysColor(COLOR_BTNHIGHLIGHT)),
        OWL::TColor(255, 255, 255),
        OWL::TColor(::GetSysColor(COLOR_WINDOW)),
    };
    return table;
}

namespace {
// Taken at load, as the table's users expect.
[[maybe_unused]] const auto& sTakenAtLoad = GetSystemColourTable();
} // namespace

} // namespace KVT
