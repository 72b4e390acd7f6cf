// Label fonts of the event comments, made once for each pair of point size and screen
// resolution and kept for the life of the process.
#pragma once

#include "platform/owl/Font.h"

#include <windows.h>

#include <map>
#include <memory>

struct DPI_FONT
{
    int pointSize = 0;
    int dpi = 0;
    std::unique_ptr<OWL::TFont> rotatedFont; // escapement 900: text running upwards
    std::unique_ptr<OWL::TFont> uprightFont;
    int rotatedHeight = 0;
    int uprightHeight = 0;
};

struct DPI_FONT_Key
{
    int pointSize;
    int dpi;
};

// Point size first, then dpi.
struct DPI_FONT_LessThan
{
    bool operator()(const DPI_FONT_Key& a, const DPI_FONT_Key& b) const
    {
        return a.pointSize != b.pointSize ? a.pointSize < b.pointSize : a.dpi < b.dpi;
    }
};

// Used from the user-interface thread only; entries are never removed, and their fonts go
// with the map at module unload.
class DPIFontMap : public std::map<DPI_FONT_Key, DPI_FONT, DPI_FONT_LessThan>
{
public:
    static DPIFontMap& Instance();
};

// The comment point size: 12 under a Chinese or Japanese user interface, else 10.
int GetCommentPointSize();

// The label fonts for the comment point size at dpi, made on dc the first time.
const DPI_FONT& GetDPIFont(HDC dc, int dpi);
