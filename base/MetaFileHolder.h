#pragma once
// Holds a metafile handle, deleting it when it owns it.
#include <windows.h>

#include <utility>

namespace KVT {

class MetaFileHolder
{
public:
    MetaFileHolder() = default;
    MetaFileHolder(HMETAFILE handle, bool owns) : mOwns(owns), mHandle(handle) {}
    ~MetaFileHolder() { Reset(); }

    MetaFileHolder(const MetaFileHolder&) = delete;
    MetaFileHolder& operator=(const MetaFileHolder&) = delete;
    MetaFileHolder(MetaFileHolder&& o) noexcept : mOwns(o.mOwns), mHandle(std::exchange(o.mHandle, nullptr))
    {
    }
    MetaFileHolder& operator=(MetaFileHolder&& o) noexcept
    {
        if (this != &o) {
            Reset();
            mOwns = o.mOwns;
            mHandle = std::exchange(o.mHandle, nullptr);
        }
        return *this;
    }

    HMETAFILE Get() const { return mHandle; }
    bool Owns() const { return mOwns; }
    // Gives the handle up without deleting it.
    HMETAFILE Release() { return std::exchange(mHandle, nullptr); }
    void Reset(HMETAFILE handle = nullptr, bool owns = true)
    {
        if (mHandle && mOwns)
            ::DeleteMetaFile(mHandle);
        mHandle = handle;
        mOwns = owns;
    }

private:
    bool mOwns = false;
    HMETAFILE mHandle = nullptr;
};

} // namespace KVT
