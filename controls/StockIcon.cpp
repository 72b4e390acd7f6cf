#include "controls/StockIcon.h"

#include <atomic>

namespace KVTControls {

namespace {

HICON SystemStockIcon(SHSTOCKICONID id, UINT flags)
{
    SHSTOCKICONINFO info{};
    info.cbSize = sizeof info;
    // A success with a null icon is a failure too.
    if (SUCCEEDED(::SHGetStockIconInfo(id, flags | SHGSI_ICON, &info)) && info.hIcon)
        return info.hIcon;
    return LoadSystemIconFor(id, flags);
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

HICON LoadSystemIconFor(SHSTOCKICONID id, UINT flags)
{
    const wchar_t* name = id == SIID_ERROR     ? IDI_ERROR
                          : id == SIID_WARNING ? IDI_WARNING
                          : id == SIID_INFO    ? IDI_INFORMATION
                                               : nullptr;
    if (!name)
        return nullptr;
    const bool small = (flags & SHGSI_SMALLICON) != 0;
    const int cx = ::GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
    const int cy = ::GetSystemMetrics(small ? SM_CYSMICON : SM_CYICON);
    // System icons load only shared; the caller gets a copy of its own, taken afresh from the
    // resource where it can be, so that the small size is drawn for that size, not shrunk.
    const HANDLE shared = ::LoadImageW(nullptr, name, IMAGE_ICON, 0, 0, LR_SHARED | LR_DEFAULTSIZE);
    if (!shared)
        return nullptr;
    HANDLE copy = ::CopyImage(shared, IMAGE_ICON, cx, cy, LR_COPYFROMRESOURCE);
    if (!copy)
        copy = ::CopyImage(shared, IMAGE_ICON, cx, cy, 0);
    return static_cast<HICON>(copy);
}

} // namespace KVTControls
