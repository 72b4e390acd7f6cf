#pragma once
// A memory device context, compatible with the screen or with another context.
#include "platform/owl/DC.h"

namespace OWL {

class TMemoryDC : public TDC
{
public:
    TMemoryDC() { Init(nullptr); }
    explicit TMemoryDC(HDC compatible) { Init(compatible); }
    // Compatible with the screen, with the bitmap selected.
    explicit TMemoryDC(const TBitmap& bitmap)
    {
        Init(nullptr);
        SelectObject(bitmap);
    }
    ~TMemoryDC() override
    {
        RestoreObjects();
        if (Handle)
            ::DeleteDC(Handle);
        Handle = nullptr;
    }

private:
    void Init(HDC compatible)
    {
        Handle = ::CreateCompatibleDC(compatible);
        if (!Handle)
            throw TXGdi("cannot create a memory device context");
    }
};

} // namespace OWL
