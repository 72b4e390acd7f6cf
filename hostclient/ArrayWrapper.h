// An owned block of elements and its size: one event's bytes, kept as a candidate or
// handed out.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

namespace KVT {

template <class T = unsigned char> class ArrayWrapper
{
public:
    ArrayWrapper() = default;
    explicit ArrayWrapper(uint64_t size) : mData(size ? new T[size]() : nullptr), mSize(size) {}
    ArrayWrapper(const T* source, uint64_t size) : ArrayWrapper(size)
    {
        if (size)
            std::memcpy(mData.get(), source, size * sizeof(T));
    }
    ArrayWrapper(const ArrayWrapper& other) : ArrayWrapper(other.mData.get(), other.mSize) {}
    ArrayWrapper& operator=(const ArrayWrapper&) = delete;

    T* Data() { return mData.get(); }
    const T* Data() const { return mData.get(); }
    uint64_t Size() const { return mSize; }

private:
    std::unique_ptr<T[]> mData;
    uint64_t mSize = 0;
};

} // namespace KVT
