#pragma once
// Growable array of values with a growth step.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

template <class T> class CArrayCtor
{
public:
    explicit CArrayCtor(uint32_t granularity = 8) : mGranularity(granularity ? granularity : 8) {}
    CArrayCtor(const CArrayCtor& other) : mGranularity(other.mGranularity)
    {
        SetCapacity(other.mCount);
        std::uninitialized_copy(other.mItems, other.mItems + other.mCount, mItems);
        mCount = other.mCount;
    }
    CArrayCtor& operator=(const CArrayCtor& other)
    {
        if (this != &other) {
            CArrayCtor copy(other);
            Swap(copy);
        }
        return *this;
    }
    virtual ~CArrayCtor()
    {
        std::destroy(mItems, mItems + mCount);
        mCount = 0;
        Free(mItems, mCapacity);
    }

    // Reallocates to exactly n elements (never below the count).
    virtual void SetCapacity(uint32_t n)
    {
        n = std::max(n, mCount);
        T* items = Allocate(n);
        // Relocation cannot fail for the plain values the array holds.
        static_assert(std::is_nothrow_move_constructible_v<T>);
        std::uninitialized_move(mItems, mItems + mCount, items);
        std::destroy(mItems, mItems + mCount);
        Free(mItems, mCapacity);
        mItems = items;
        mCapacity = n;
    }

    // Resizes to n elements: new ones are value-initialised, surplus ones destroyed. A block
    // left mostly empty is halved, as long as half of it still holds a growth step.
    void SetSize(uint32_t n)
    {
        if (n > mCount) {
            if (n > mCapacity)
                SetCapacity(std::max(OneAndAHalf(), n - n % mGranularity + mGranularity));
            ConstructTail(n);
        } else if (n < mCount) {
            std::destroy(mItems + n, mItems + mCount);
            mCount = n;
            if (static_cast<uint64_t>(n) * 4 < mCapacity && mCapacity / 2 >= mGranularity)
                SetCapacity(mCapacity / 2);
        }
    }

    uint32_t Append(const T& value)
    {
        if (mCount >= mCapacity) {
            T copy(value); // value may live in the block about to move
            SetCapacity(std::max(OneAndAHalf(), mGranularity));
            ::new (static_cast<void*>(mItems + mCount)) T(std::move(copy));
        } else {
            ::new (static_cast<void*>(mItems + mCount)) T(value);
        }
        return mCount++;
    }

    void RemoveAll() { SetSize(0); }

    T& operator[](uint32_t i) noexcept
    {
        assert(i < mCount);
        return mItems[i];
    }
    const T& operator[](uint32_t i) const noexcept
    {
        assert(i < mCount);
        return mItems[i];
    }

    uint32_t GetCount() const noexcept { return mCount; }
    uint32_t GetCapacity() const noexcept { return mCapacity; }
    uint32_t GetGranularity() const noexcept { return mGranularity; }
    bool IsEmpty() const noexcept { return mCount == 0; }
    T* GetItems() noexcept { return mItems; }
    const T* GetItems() const noexcept { return mItems; }

    T* begin() noexcept { return mItems; }
    T* end() noexcept { return mItems + mCount; }
    const T* begin() const noexcept { return mItems; }
    const T* end() const noexcept { return mItems + mCount; }

protected:
    // Value-initialises the elements from the count up to n, counting each as it is made, so
    // that a throwing constructor leaves only finished elements behind.
    void ConstructTail(uint32_t n)
    {
        assert(n <= mCapacity);
        for (; mCount < n; ++mCount)
            ::new (static_cast<void*>(mItems + mCount)) T();
    }

    uint32_t OneAndAHalf() const noexcept
    {
        return static_cast<uint32_t>((static_cast<uint64_t>(mCapacity) * 3 + 1) / 2);
    }

private:
    static T* Allocate(uint32_t n) { return n ? std::allocator<T>().allocate(n) : nullptr; }
    static void Free(T* p, uint32_t n) noexcept
    {
        if (p)
            std::allocator<T>().deallocate(p, n);
    }
    void Swap(CArrayCtor& other) noexcept
    {
        std::swap(mItems, other.mItems);
        std::swap(mCapacity, other.mCapacity);
        std::swap(mCount, other.mCount);
        std::swap(mGranularity, other.mGranularity);
    }

    T* mItems = nullptr;
    uint32_t mCapacity = 0;
    uint32_t mCount = 0;
    uint32_t mGranularity = 8;
};

// The value array whose sizing constructs every new element (CArrayCtor does so as well, so
// no element is ever read uninitialised); kept as its own name for the lists that use it.
template <class T> class CArrayCtorInit : public CArrayCtor<T>
{
public:
    using CArrayCtor<T>::CArrayCtor;
};
