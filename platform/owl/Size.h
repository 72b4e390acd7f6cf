/*
 * Gives the system's SIZE a zeroed default, component access and equality without adding data, so
 * it still serves as a SIZE.
 */
#pragma once
#include <windows.h>

namespace OWL {

class TSize : public SIZE
{
public:
    TSize() : SIZE{0, 0} {}
    TSize(int dx, int dy) : SIZE{dx, dy} {}
    TSize(const SIZE& s) : SIZE(s) {}

    int X() const { return cx; }
    int Y() const { return cy; }
    bool operator==(const TSize& o) const { return cx == o.cx && cy == o.cy; }
    bool operator!=(const TSize& o) const { return !(*this == o); }
};

} // namespace OWL
