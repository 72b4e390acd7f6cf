#pragma once
// A memory device context, compatible with the screen or with another context.
#include "platform/owl/CreatedDC.h"

namespace OWL {

class TMemoryDC : public TCreatedDC
{
public:
    TMemoryDC() { Attach(::CreateCompatibleDC(nullptr), "a memory device context"); }
    explicit TMemoryDC(HDC compatible)
    {
        Attach(::CreateCompatibleDC(compatible), "a memory device context");
    }
    // Compatible with the screen, with the bitmap selected.
    explicit TMemoryDC(const TBitmap& bitmap) : TMemoryDC() { SelectObject(bitmap); }
};

} // namespace OWL
