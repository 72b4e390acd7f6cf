/*
 * Keeps untyped pointers in one block and moves them to a larger one when it is full. Single
 * additions, explicit sizes and access past the end use different growth rules, but they share
 * SetCapacity for the move. Releasing elements is left to ReleaseRange in the derived class; this
 * code itself frees just the slots.
 */
#include "base/CArrayVoidP.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

uint32_t OneAndAHalf(uint32_t capacity)
{
    // Rounds up, so 5 gives 8; the 64-bit product keeps a large capacity from wrapping before the
    // division.
    return static_cast<uint32_t>((static_cast<uint64_t>(capacity) * 3 + 1) / 2);
}

} // namespace

Array<void*>::Array(uint32_t capacity, uint32_t granularity, bool ownsElements, bool geometric)
    : mCapacity(0), mItems(nullptr), mCount(0), mGranularity(granularity), mOwnsElements(ownsElements),
      mGeometric(geometric)
{
    if (capacity) {
        mItems = new void*[capacity];
        mCapacity = capacity;
    }
}

Array<void*>::~Array()
{
    // Frees the slots alone. The derived part is already gone here, so a derived class that owns
    // elements must release them in its own destructor.
    delete[] mItems;
}

CArrayVoidP::CArrayVoidP(uint32_t capacity, uint32_t size, uint32_t granularity, bool ownsElements,
                         bool geometric)
    // A zero step would never grow a linear array, so it gets the geometric default too.
    : Array<void*>(capacity, granularity ? granularity : 8, ownsElements, geometric)
{
    SetSize(size);
}

void CArrayVoidP::SetCapacity(uint32_t n)
{
    // Clamping to the count ensures that the copy below fits the new block.
    n = std::max(n, mCount);
    void** items = n ? new void*[n] : nullptr;
    if (mCount)
        std::memcpy(items, mItems, mCount * sizeof(void*));
    delete[] mItems;
    mItems = items;
    mCapacity = n;
}

uint32_t CArrayVoidP::GrowOneCapacity() const noexcept
{
    if (mGeometric)
        return std::max(OneAndAHalf(mCapacity), mGranularity);
    return mCapacity + mGranularity;
}

uint32_t CArrayVoidP::GrowToCapacity(uint32_t n) const noexcept
{
    // Goes past n even when n is a multiple of the step: with a step of 8, both 16 and 17 give 24.
    uint32_t rounded = n - n % mGranularity + mGranularity;
    if (mGeometric && OneAndAHalf(mCapacity) >= rounded)
        return OneAndAHalf(mCapacity);
    return rounded;
}

void CArrayVoidP::MakeRoomForOne()
{
    if (mCount >= mCapacity)
        SetCapacity(GrowOneCapacity());
}

void CArrayVoidP::SetSize(uint32_t n)
{
    if (n <= mCount)
        return;
    if (n > mCapacity)
        SetCapacity(GrowToCapacity(n));
    std::fill(mItems + mCount, mItems + n, nullptr);
    mCount = n;
}

bool CArrayVoidP::InsertAt(uint32_t index, void* p)
{
    if (index > mCount)
        return false;
    MakeRoomForOne();
    // Source and target overlap, so this has to be memmove.
    std::memmove(mItems + index + 1, mItems + index, (mCount - index) * sizeof(void*));
    mItems[index] = p;
    ++mCount;
    return true;
}

uint32_t CArrayVoidP::Append(void* p)
{
    MakeRoomForOne();
    mItems[mCount] = p;
    return mCount++;
}

void CArrayVoidP::CloseGap(uint32_t first, uint32_t removed) noexcept
{
    std::memmove(mItems + first, mItems + first + removed, (mCount - first - removed) * sizeof(void*));
    mCount -= removed;
}

bool CArrayVoidP::RemoveRange(uint32_t first, uint32_t last, bool release)
{
    last = std::min(last, mCount);
    if (first >= last)
        return false;
    // Release comes before the gap is closed, while the indexes still name the elements being
    // removed.
    if (mOwnsElements && release)
        ReleaseRange(first, last);
    CloseGap(first, last - first);
    return true;
}

void** CArrayVoidP::At(uint32_t i)
{
    if (i >= mCount) {
        if (i >= mCapacity) {
            // With capacity 8 and step 8, index 20 asks for 28 slots, as geometric growth would
            // reach just 12.
            uint64_t wanted = static_cast<uint64_t>(i) + mGranularity;
            uint32_t grown = OneAndAHalf(mCapacity);
            SetCapacity(mGeometric && grown >= wanted ? grown : static_cast<uint32_t>(wanted));
        }
        // Fills the slots from the old count through i with null. The address returned below lasts
        // until the next reallocation.
        SetSize(i + 1);
    }
    return mItems + i;
}

void* CArrayVoidP::Get(uint32_t i) const noexcept
{
    assert(i < mCount);
    return mItems[i];
}
