/*
 * Looks up the label fonts for a resolution and creates a missing pair on first request. Returned
 * references stay valid, since std::map does not move its entries on insertion.
 */
#include "hostclient/DPIFontMap.h"

#include "base/Fonts.h"
#include "platform/owl/DC.h"

DPIFontMap& DPIFontMap::Instance()
{
    static DPIFontMap map;
    return map;
}

int GetCommentPointSize()
{
    return KVT::DefaultDialogPointSize();
}

const DPI_FONT& GetDPIFont(HDC dc, int dpi)
{
    DPIFontMap& map = DPIFontMap::Instance();
    const DPI_FONT_Key key{GetCommentPointSize(), dpi};
    if (auto found = map.find(key); found != map.end())
        return found->second;

    OWL::TDC tdc(dc);
    DPI_FONT entry;
    entry.pointSize = key.pointSize;
    entry.dpi = dpi;
    KVT::CreateDialogFont(entry.rotatedFont, tdc, key.pointSize, 900);
    // Heights are measured once here and stored, so later lookups need no device context.
    entry.rotatedHeight = entry.rotatedFont->GetHeight();
    KVT::CreateDialogFont(entry.uprightFont, tdc, key.pointSize, 0);
    entry.uprightHeight = entry.uprightFont->GetHeight();
    return map.emplace(key, std::move(entry)).first->second;
}
