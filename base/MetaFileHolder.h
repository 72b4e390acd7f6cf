#pragma once
// Holds a metafile handle, deleting it when it owns it.
#include "platform/owl/UniqueHandle.h"

#include <windows.h>

#include <utility>

namespace KVT {

class MetaFileHolder
{
public:
    MetaFileHolder() = default;
    MetaFileHolder(HMETAFILE handle, bool owns) { Reset(handle, owns); }

    MetaFileHolder(const MetaFileHolder&) = delete;
    MetaFileHolder& operator=(const MetaFileHolder&) = delete;
    MetaFileHolder(MetaFileHolder&& o) noexcept
        : mOwns(o.mOwns), mOwned(std::move(o.mOwned)), mBorrowed(std::exchange(o.mBorrowed, nullptr))
    {
    }
    MetaFileHolder& operator=(MetaFileHolder&& o) noexcept
    {
        if (this != &o) {
            mOwns = o.mOwns;
            mOwned = std::move(o.mOwned);
            mBorrowed = std::exchange(o.mBorrowed, nullptr);
        }
        return *this;
    }

    HMETAFILE Get() const { return mOwned ? mOwned.Get() : mBorrowed; }
    bool Owns() const { return mOwns; }
    // Gives the handle up without deleting it.
    HMETAFILE Release()
    {
        const HMETAFILE borrowed = std::exchange(mBorrowed, nullptr);
        return mOwned ? mOwned.Release() : borrowed;
    }
    void Reset(HMETAFILE handle = nullptr, bool owns = true)
    {
        mOwned.Reset(owns ? handle : nullptr);
        mBorrowed = owns ? nullptr : handle;
        mOwns = owns;
    }

private:
    bool mOwns = false;
    OWL::TMetaFileHandle mOwned;   // the handle when it is owned
    HMETAFILE mBorrowed = nullptr; // the handle when it is not
};

} // namespace KVT
