#pragma once
// Growable array of object pointers; the element policy says what releasing an element does.
#include "base/CArrayVoidP.h"

#include <algorithm>
#include <cstdint>

// Releasing an element deletes it.
template <class T> struct CIArray_CallDelete
{
    static void Destroy(T* p) { delete p; }
};

// Releasing an element only forgets it: the array refers to objects it does not own.
template <class T> struct CIArray_NeverCallDeleteAtRuntime
{
    static void Destroy(T*) noexcept {}
};

template <class T, class Policy = CIArray_CallDelete<T>> class CIArray : public CArrayVoidP
{
public:
    using ElementType = T;

    explicit CIArray(uint32_t capacity = 0, uint32_t size = 0, uint32_t granularity = 8,
                     bool ownsElements = true, bool geometric = true)
        : CArrayVoidP(capacity, size, granularity, ownsElements, geometric)
    {
    }

    ~CIArray() override
    {
        if (mOwnsElements)
            DestroyElements(0, mCount);
        mCount = 0;
    }

    void ReleaseRange(uint32_t first, uint32_t last) override
    {
        if (mOwnsElements)
            DestroyElements(first, last);
    }

    // Releases the elements of [first, last) from the last to the first and clears their
    // slots (last clipped to the count); the count is unchanged.
    void DestroyElements(uint32_t first, uint32_t last)
    {
        last = std::min(last, mCount);
        for (uint32_t i = last; i > first; --i) {
            T* p = static_cast<T*>(mItems[i - 1]);
            mItems[i - 1] = nullptr;
            if (p)
                Policy::Destroy(p);
        }
    }

    // First index holding p, or kNotFound.
    virtual uint32_t IndexOf(const T* p) const noexcept
    {
        for (uint32_t i = 0; i < mCount; ++i)
            if (mItems[i] == p)
                return i;
        return kNotFound;
    }

    uint32_t Append(T* p) { return CArrayVoidP::Append(p); }
    bool InsertAt(uint32_t index, T* p) { return CArrayVoidP::InsertAt(index, p); }
    bool RemoveAt(uint32_t index, bool release = true) { return RemoveRange(index, index + 1, release); }
    void RemoveAll(bool release = true) { RemoveRange(0, mCount, release); }

    T* GetAt(uint32_t i) const noexcept { return static_cast<T*>(Get(i)); }
    T* operator[](uint32_t i) const noexcept { return GetAt(i); }
    // Replaces slot i without releasing what it held.
    void SetAt(uint32_t i, T* p) noexcept
    {
        Get(i);
        mItems[i] = p;
    }

    T* const* begin() const noexcept { return reinterpret_cast<T* const*>(mItems); }
    T* const* end() const noexcept { return begin() + mCount; }
};

// Owning array whose copy holds clones of the source's elements (T::Clone() answers a new
// object owned by the caller).
template <class T> class CIArrayWithCopy : public CIArray<T, CIArray_CallDelete<T>>
{
    using Base = CIArray<T, CIArray_CallDelete<T>>;

public:
    using Base::Base;

    CIArrayWithCopy(const CIArrayWithCopy& other)
        : Base(other.GetCount(), 0, other.GetGranularity(), true, other.IsGeometric())
    {
        // Slots are appended one by one, so a throwing Clone leaves only finished clones to
        // delete.
        for (T* p : other)
            this->Append(p ? static_cast<T*>(p->Clone()) : nullptr);
    }
    CIArrayWithCopy& operator=(const CIArrayWithCopy&) = delete;
};

namespace KVT {

// Owning array that reading at or past its end first extends with null elements.
template <class T> class CIArrayAddOnAccess : public CIArray<T, CIArray_CallDelete<T>>
{
    using Base = CIArray<T, CIArray_CallDelete<T>>;

public:
    using Base::Base;

    // Slot i, made (null) when it does not exist yet.
    T*& operator[](uint32_t i) { return *reinterpret_cast<T**>(this->At(i)); }
    T* operator[](uint32_t i) const noexcept { return Base::GetAt(i); }
};

} // namespace KVT
