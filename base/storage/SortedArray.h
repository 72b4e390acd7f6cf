// An ascending array of distinct values with binary search.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace KVT {

template <class T> class SortedArray
{
public:
    // False when the value was already there.
    bool Insert(const T& value)
    {
        auto at = std::lower_bound(mItems.begin(), mItems.end(), value);
        if (at != mItems.end() && *at == value)
            return false;
        if (mItems.size() == mItems.capacity()) {
            // Grow by half, at least 8 slots.
            const size_t cap = mItems.capacity();
            const auto index = at - mItems.begin();
            mItems.reserve(std::max<size_t>((cap * 3 + 1) / 2, 8));
            at = mItems.begin() + index;
        }
        mItems.insert(at, value);
        return true;
    }

    bool Contains(const T& value) const { return std::binary_search(mItems.begin(), mItems.end(), value); }

    void Clear() noexcept { mItems.clear(); }
    size_t Count() const noexcept { return mItems.size(); }
    const T& operator[](size_t i) const { return mItems[i]; }

private:
    std::vector<T> mItems;
};

} // namespace KVT
