#pragma once
// Growable array of untyped pointers: the common part of the pointer arrays (CIArray,
// IUnknownArray, InterfaceArray). Derived classes decide what releasing an element means.
#include <cstdint>

template <class T> class Array;

template <> class Array<void*>
{
public:
    virtual ~Array();

    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    uint32_t GetCount() const noexcept { return mCount; }
    uint32_t GetCapacity() const noexcept { return mCapacity; }
    uint32_t GetGranularity() const noexcept { return mGranularity; }
    bool OwnsElements() const noexcept { return mOwnsElements; }
    bool IsGeometric() const noexcept { return mGeometric; }
    bool IsEmpty() const noexcept { return mCount == 0; }

protected:
    Array(uint32_t capacity, uint32_t granularity, bool ownsElements, bool geometric);

    uint32_t mCapacity = 0;
    void** mItems = nullptr;
    uint32_t mCount = 0;
    uint32_t mGranularity = 0;
    bool mOwnsElements = false;
    bool mGeometric = false;
};

class CArrayVoidP : public Array<void*>
{
public:
    static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

    // Capacity slots allocated, then sized to `size` null slots. A granularity of 0 means 8.
    CArrayVoidP(uint32_t capacity, uint32_t size, uint32_t granularity, bool ownsElements, bool geometric);

    // Reallocates to n slots; never below the count.
    virtual void SetCapacity(uint32_t n);
    // Releases the elements in [first, last) as the derived class defines it.
    virtual void ReleaseRange(uint32_t first, uint32_t last) = 0;

    // Raises the count to n with null slots; never lowers it.
    void SetSize(uint32_t n);
    // Stores p before index (index up to the count); false when index is past the end.
    bool InsertAt(uint32_t index, void* p);
    // Stores p at the end and answers its index.
    uint32_t Append(void* p);
    // Removes [first, last) (last clipped to the count), releasing the elements first when the
    // array owns them and release is set; false when the range is empty.
    bool RemoveRange(uint32_t first, uint32_t last, bool release);
    // Address of slot i; a slot at or past the end is first made, null, by growing the array.
    void** At(uint32_t i);

    void* Get(uint32_t i) const noexcept;
    void** GetItems() const noexcept { return mItems; }

protected:
    // Capacity after adding one element to a full array.
    uint32_t GrowOneCapacity() const noexcept;
    // Capacity that holds n elements under the explicit-size rule.
    uint32_t GrowToCapacity(uint32_t n) const noexcept;
    void MakeRoomForOne();
    // Drops the first `removed` slots after `first` without releasing them.
    void CloseGap(uint32_t first, uint32_t removed) noexcept;
};
