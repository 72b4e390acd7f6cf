// The menu gadget of the zoom control: a non-empty caption replaces the first item's text, and
// its width stays as it is laid out (only the height shrink-wraps).
#pragma once

#include "controls/UxMenuGadget.h"

#include <string>

namespace KVT {

class UxButtonMenuGadget : public UxMenuGadget
{
public:
    UxButtonMenuGadget(const OWL::TMenu& menu, OWL::TWindow* owner, const std::wstring& caption,
                       std::unique_ptr<Gdiplus::Bitmap> image);

    LPCWSTR GetGadgetClassName() const override;
};

} // namespace KVT
