#pragma once
// Arrays of COM interface pointers. IUnknownArray and InterfaceArray hold one reference per
// non-null element; WeakInterfaceArray holds none.
#include "base/CIArray.h"
#include "platform/hostapi/ComRef.h"

#include <windows.h>
#include <unknwn.h>

#include <algorithm>
#include <cstdint>
#include <utility>

class IUnknownArray : public CArrayVoidP
{
public:
    IUnknownArray() : CArrayVoidP(8, 0, 8, true, true) {}
    ~IUnknownArray() override
    {
        if (mOwnsElements)
            ReleaseRange(0, mCount);
        mCount = 0;
    }

    // Releases the elements of [first, last) from the last to the first and clears their
    // slots (last clipped to the count).
    void ReleaseRange(uint32_t first, uint32_t last) override
    {
        last = std::min(last, mCount);
        for (uint32_t i = last; i > first; --i)
            DropSlot(i - 1);
    }

    // Releases element i and closes the gap; nothing when i is past the end.
    void RemoveAt(uint32_t i)
    {
        if (i >= mCount)
            return;
        DropSlot(i);
        CloseGap(i, 1);
    }

    // Releases every element; the array is empty afterwards.
    void RemoveAll()
    {
        ReleaseRange(0, mCount);
        mCount = 0;
    }

    IUnknown* GetUnknown(uint32_t i) const noexcept { return static_cast<IUnknown*>(Get(i)); }

protected:
    // Clears slot i first, then lets its reference go (a release may reach this array again).
    void DropSlot(uint32_t i) noexcept
    {
        const auto held = ComRef<IUnknown>::Adopt(static_cast<IUnknown*>(std::exchange(mItems[i], nullptr)));
    }
    // Stores p and takes over the reference the caller holds.
    uint32_t AppendOwned(IUnknown* p) { return CArrayVoidP::Append(p); }
    uint32_t IndexOfUnknown(const IUnknown* p) const noexcept
    {
        for (uint32_t i = 0; i < mCount; ++i)
            if (mItems[i] == p)
                return i;
        return kNotFound;
    }
};

class InterfaceArrayBase : public IUnknownArray
{
public:
    // Stores p with a reference of its own.
    uint32_t Append(IUnknown* p)
    {
        MakeRoomForOne();
        if (p)
            p->AddRef();
        return AppendOwned(p);
    }
    // Stores p and takes over the caller's reference.
    uint32_t Attach(IUnknown* p) { return AppendOwned(p); }
};

template <class I> class InterfaceArray : public InterfaceArrayBase
{
public:
    using ElementType = I;

    uint32_t Append(I* p) { return InterfaceArrayBase::Append(p); }
    uint32_t Attach(I* p) { return InterfaceArrayBase::Attach(p); }
    uint32_t IndexOf(const I* p) const noexcept { return IndexOfUnknown(p); }

    I* GetAt(uint32_t i) const noexcept { return static_cast<I*>(GetUnknown(i)); }
    I* operator[](uint32_t i) const noexcept { return GetAt(i); }

    I* const* begin() const noexcept { return reinterpret_cast<I* const*>(mItems); }
    I* const* end() const noexcept { return begin() + mCount; }
};

// Holds objects of a C++ class T through their interface I, one reference each; a copy holds
// the same objects with a reference of its own.
template <class T, class I> class InterfaceArrayCppWithClone : public InterfaceArrayBase
{
public:
    InterfaceArrayCppWithClone() = default;
    InterfaceArrayCppWithClone(const InterfaceArrayCppWithClone& other)
    {
        SetCapacity(std::max(other.GetCount(), GetCapacity()));
        for (uint32_t i = 0; i < other.GetCount(); ++i)
            InterfaceArrayBase::Append(other.GetUnknown(i));
    }
    InterfaceArrayCppWithClone& operator=(const InterfaceArrayCppWithClone&) = delete;

    uint32_t Append(T* p) { return InterfaceArrayBase::Append(ToUnknown(p)); }
    uint32_t IndexOf(const T* p) const noexcept { return IndexOfUnknown(ToUnknown(const_cast<T*>(p))); }

    T* GetAt(uint32_t i) const noexcept
    {
        IUnknown* p = GetUnknown(i);
        return p ? static_cast<T*>(static_cast<I*>(p)) : nullptr;
    }
    T* operator[](uint32_t i) const noexcept { return GetAt(i); }

private:
    // The slot holds the I face, so releasing through IUnknown reaches the right object.
    static IUnknown* ToUnknown(T* p) noexcept { return p ? static_cast<I*>(p) : nullptr; }
};

// Interface pointers held without references (observed objects that outlive the list).
template <class I> class WeakInterfaceArray : public CIArray<I, CIArray_NeverCallDeleteAtRuntime<I>>
{
public:
    WeakInterfaceArray() : CIArray<I, CIArray_NeverCallDeleteAtRuntime<I>>(8, 0, 8, true, true) {}
};
