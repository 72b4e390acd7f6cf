// A shared array of plain values: one block with a header {reference count, capacity, count,
// reserve} before the elements, shared by assignment and freed with its last holder.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

template <class T> class AssignableArrayBase
{
    static_assert(std::is_trivially_copyable_v<T>, "the block is copied and freed as raw memory");

public:
    struct Header
    {
        LONG references;
        int32_t capacity;
        int32_t count;
        int32_t reserve;
    };
    static_assert(sizeof(Header) == 16);

    AssignableArrayBase(const AssignableArrayBase& other) noexcept : mItems(other.mItems) { Share(); }
    AssignableArrayBase& operator=(const AssignableArrayBase& other) noexcept
    {
        if (mItems != other.mItems) {
            T* old = mItems;
            mItems = other.mItems;
            Share();
            Drop(old);
        }
        return *this;
    }
    ~AssignableArrayBase() { Drop(mItems); }

    int GetCount() const noexcept { return HeaderOf(mItems)->count; }
    int GetCapacity() const noexcept { return HeaderOf(mItems)->capacity; }
    // The holders of the block (for tests and checks).
    LONG GetReferences() const noexcept { return HeaderOf(mItems)->references; }
    // Writes the count; the block grows (a private copy when shared) to hold it.
    void SetCount(int count)
    {
        if (count < 0)
            count = 0;
        Reserve(count);
        HeaderOf(mItems)->count = count;
    }
    const T& operator[](int i) const noexcept { return mItems[i]; }
    // Writing gives the array its own block first.
    void Set(int i, const T& value)
    {
        Reserve(GetCapacity());
        mItems[i] = value;
    }
    void Append(const T& value)
    {
        const int count = GetCount();
        SetCount(count + 1);
        mItems[count] = value;
    }
    const T* Data() const noexcept { return mItems; }

protected:
    explicit AssignableArrayBase(int capacity) : mItems(Allocate(capacity, capacity)) {}

private:
    static Header* HeaderOf(T* items) noexcept { return reinterpret_cast<Header*>(items) - 1; }
    static T* Allocate(int capacity, int reserve)
    {
        auto* header =
            static_cast<Header*>(std::malloc(sizeof(Header) + sizeof(T) * static_cast<size_t>(capacity)));
        if (!header)
            throw std::bad_alloc();
        *header = Header{1, capacity, 0, reserve};
        return reinterpret_cast<T*>(header + 1);
    }
    void Share() noexcept { ::InterlockedIncrement(&HeaderOf(mItems)->references); }
    static void Drop(T* items) noexcept
    {
        if (items && ::InterlockedDecrement(&HeaderOf(items)->references) == 0)
            std::free(HeaderOf(items));
    }
    // Makes the block this array's own and at least capacity elements large.
    void Reserve(int capacity)
    {
        Header* header = HeaderOf(mItems);
        if (header->references == 1 && header->capacity >= capacity)
            return;
        const int grown = std::max(capacity, header->capacity);
        T* items = Allocate(grown, header->reserve);
        HeaderOf(items)->count = header->count;
        for (int i = 0; i < header->count; ++i)
            items[i] = mItems[i];
        Drop(std::exchange(mItems, items));
    }

    T* mItems;
};

// A new array starts with room for 8 elements and none in use.
template <class T, int N> class AssignableArrayInit : public AssignableArrayBase<T>
{
public:
    AssignableArrayInit() : AssignableArrayBase<T>(8) {}
};
