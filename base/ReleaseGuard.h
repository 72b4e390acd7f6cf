// The guard of every module object that counts its own references: as the last
// reference goes the count is set to kDestroyedRefCount before the object is
// deleted, so that a reference taken and dropped during its destruction cannot
// delete it a second time.
#pragma once

#include <windows.h>

namespace KVT {

inline constexpr LONG kDestroyedRefCount = static_cast<LONG>(0xC0000001u);

// Drops one reference of object, counted in count; the last one deletes the
// object behind the guard. Returns the references left.
template <class T, class Count> ULONG ReleaseReference(T* object, Count& count) noexcept
{
    const auto left = static_cast<LONG>(--count);
    if (left == 0) {
        count = kDestroyedRefCount;
        delete object;
    }
    return static_cast<ULONG>(left);
}

} // namespace KVT
