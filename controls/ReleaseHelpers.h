// One-line helpers used across the module.
#pragma once

#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IKVTStream.h"

#include <windows.h>

#include <utility>

// Releases a held interface and clears the pointer.
template <class T> void ReleaseInterface(T*& object)
{
    ComRef<T>::Adopt(std::exchange(object, nullptr)).Reset();
}

inline void ReleaseKVTStream(IKVTStream*& stream)
{
    ReleaseInterface(stream);
}

// A font selected into a device context for a scope; Restore (or the end of the scope) selects
// the one it replaced back.
class ScopedDcFont
{
public:
    ScopedDcFont(HDC dc, HFONT font)
        : mDC(dc), mSaved(font ? static_cast<HFONT>(::SelectObject(dc, font)) : nullptr)
    {
    }
    ~ScopedDcFont() { Restore(); }
    ScopedDcFont(const ScopedDcFont&) = delete;
    ScopedDcFont& operator=(const ScopedDcFont&) = delete;

    void Restore()
    {
        if (HFONT saved = std::exchange(mSaved, nullptr))
            ::SelectObject(mDC, saved);
    }

private:
    HDC mDC;
    HFONT mSaved;
};
