#pragma once
// Whatever a drawing step changes on a device context (selected objects, clip region,
// mapping, ROP and background modes, colours, alignment, origins, current position) is
// put back when the scope ends: SaveDC when made, RestoreDC when it goes. Objects selected
// inside the scope must outlive it, so declare their owners before the scope.
#include <windows.h>

namespace OWL {

class TSavedDC
{
public:
    explicit TSavedDC(HDC dc) noexcept : DC(dc), Saved(dc ? ::SaveDC(dc) : 0) {}
    ~TSavedDC()
    {
        if (Saved)
            ::RestoreDC(DC, Saved);
    }
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;

private:
    HDC DC;
    int Saved;
};

} // namespace OWL
