// Growth and resizing of the value array.
#include "base/CArrayCtor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ValueArray, AppendGrowsToTheStepThenByHalves)
{
    CArrayCtor<int> a;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(a.Append(i * 10), static_cast<uint32_t>(i));
        capacities.push_back(a.GetCapacity());
    }
    EXPECT_EQ(capacities[0], 8u);
    EXPECT_EQ(capacities[7], 8u);
    EXPECT_EQ(capacities[8], 12u);
    EXPECT_EQ(capacities[12], 18u);
    EXPECT_EQ(capacities[18], 27u);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(a[i], i * 10);
}

TEST(ValueArray, SetSizeGrowsRoundsAndShrinks)
{
    struct Step
    {
        uint32_t size, capacity;
    };
    // Starting empty with step 8: each resize gives the capacity shown.
    const Step steps[] = {
        {30, 32}, // max(0, 30 - 6 + 8)
        {33, 48}, // max(48, 40)
        {40, 48}, // fits
        {7, 24},  // 7 < 48 / 4 and 24 >= 8: halved
        {3, 12},  // 3 < 24 / 4: halved again
        {2, 12},  // 2 < 3 but half of 12 is below the step
        {2, 12},
    };
    CArrayCtor<int> a;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.size);
        a.SetSize(s.size);
        EXPECT_EQ(a.GetCount(), s.size);
        EXPECT_EQ(a.GetCapacity(), s.capacity);
    }
}

TEST(ValueArray, ResizedElementsAreConstructedAndSurvivesMoves)
{
    CArrayCtorInit<std::string> a;
    a.Append("first");
    a.SetSize(5);
    EXPECT_EQ(a[0], "first");
    EXPECT_EQ(a[4], "");
    a[4] = std::string(40, 'x');
    a.SetSize(20); // moves every element to a new block
    EXPECT_EQ(a[0], "first");
    EXPECT_EQ(a[4], std::string(40, 'x'));
    a.SetSize(24);
    ASSERT_EQ(a.GetCapacity(), 24u);
    a.Append(a[0]); // an element of the array itself, appended while the block moves
    EXPECT_EQ(a[24], "first");

    CArrayCtorInit<std::string> copy(a);
    a.SetSize(1);
    EXPECT_EQ(copy.GetCount(), 25u);
    EXPECT_EQ(copy[4], std::string(40, 'x'));
}

} // namespace
