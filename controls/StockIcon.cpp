#include "controls/StockIcon.h"

#include <atomic>

namespace KVTControls {

namespace {

HICON SystemStockIcon(SHSTOCKICONID id, UINT flags)
{
    SHSTOCKICONINFO info{};
    info.cbSize = sizeof info;
    if (FAILED(::SHGetStockIconInfo(id, flags | SHGSI_ICON, &info)))
        return nullptr;
    return info.hIcon;
}

std::atomic<TStockIconSource> gSource{&SystemStockIcon};

} // namespace

HICON LoadStockIcon(SHSTOCKICONID id, UINT flags)
{
    return gSource.load()(id, flags);
}

TStockIconSource SetStockIconSource(TStockIconSource source)
{
    return gSource.exchange(source ? source : &SystemStockIcon);
}

} // namespace KVTControls
