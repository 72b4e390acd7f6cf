// What the contract checks compare and draw: the online/offline event comparison with its
// text, and the random positions of the bounce and find checks.
#include "engine/EventBCalcBase.h"
#include "engine/EventPkStm.h"
#include "selfcheck/EventHelper.h"
#include "selfcheck/RandomState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

// The assignment to mValue converts to the type of the record's field, so one double in the table
// serves both records, each in its own precision.
template <class E> E EventAt(int32_t tick, float fraction, double value)
{
    E e;
    e.mTick = tick;
    e.mTickFraction = fraction;
    e.mValue = value;
    return e;
}

// An event's position is its tick plus its fraction, so two events in different ticks can still be
// close together.
struct SameCase
{
    const char* what;
    int32_t tickA;
    float fractionA;
    double valueA;
    int32_t tickB;
    float fractionB;
    double valueB;
    bool samePeak;   // for a detector's record (values in single precision)
    bool sameRecord; // for a stage's record (values in double precision)
};

const double kInf = std::numeric_limits<double>::infinity();

// The rows bracket each tolerance from both sides: positions 0.0009 ticks apart match and 0.002 do
// not; values 2 and 1.99999 match, 2 and 1.99996 do not. Tick 99 with fraction 0.9991 shows that
// positions are compared as sums, not tick by tick. 1e-13 and -9e-13 differ in sign and widely in
// relative terms, yet match because both are tiny.
const SameCase kSameCases[] = {
    {"identical", 100, 0.25f, 2.0, 100, 0.25f, 2.0, true, true},
    {"0.0009 ticks apart", 100, 0.0f, 2.0, 99, 0.9991f, 2.0, true, true},
    {"0.002 ticks apart", 100, 0.0f, 2.0, 99, 0.998f, 2.0, false, false},
    {"0.5e-5 relative", 100, 0.0f, 2.0, 100, 0.0f, 2.0 * (1 - 0.5e-5), true, true},
    {"2e-5 relative", 100, 0.0f, 2.0, 100, 0.0f, 2.0 * (1 - 2e-5), false, false},
    {"finite against infinite", 100, 0.0f, 2.0, 100, 0.0f, kInf, false, false},
    {"infinite against finite", 100, 0.0f, kInf, 100, 0.0f, 2.0, false, false},
    {"both below 1e-12", 100, 0.0f, 1e-13, 100, 0.0f, -9e-13, true, true},
    // 1e39 is infinite as a float: a detector's two values match by finiteness alone.
    {"1e39 against 2e39", 100, 0.0f, 1e39, 100, 0.0f, 2e39, true, false},
};

TEST(EventHelper, SameComparesPositionAndValueInTheRecordsPrecision)
{
    for (const SameCase& c : kSameCases) {
        EXPECT_EQ(c.samePeak,
                  EventHelper::same(EventAt<NX::Enum::EventPkStm>(c.tickA, c.fractionA, c.valueA),
                                    EventAt<NX::Enum::EventPkStm>(c.tickB, c.fractionB, c.valueB)))
            << c.what;
        EXPECT_EQ(c.sameRecord,
                  EventHelper::same(EventAt<NX::Enum::EventBCalcBase>(c.tickA, c.fractionA, c.valueA),
                                    EventAt<NX::Enum::EventBCalcBase>(c.tickB, c.fractionB, c.valueB)))
            << c.what;
    }
}

TEST(EventHelper, TextGivesThePositionAndTheValueInTheRecordsPrecision)
{
    EXPECT_EQ(L"[350.25, 0.1]",
              EventHelper::Text(EventAt<NX::Enum::EventPkStm>(350, 0.25f, 0.1)).ToWString());
    EXPECT_EQ(L"[350.25, 0.123457]",
              EventHelper::Text(EventAt<NX::Enum::EventBCalcBase>(350, 0.25f, 0.1234567)).ToWString());
    EXPECT_EQ(L"[-1, inf]", EventHelper::Text(EventAt<NX::Enum::EventPkStm>(-1, 0.0f, 1e39)).ToWString());
}

// The state is taken by value, so drawing advances a copy and the caller can draw the same
// sequence again from its own state.
std::vector<float> Draws(stdtests::RandomState state, int count)
{
    std::vector<float> draws;
    for (int i = 0; i < count; ++i)
        draws.push_back(stdtests::RandomUniform(state));
    return draws;
}

TEST(RandomUniform, SeedZeroAndTimesWhoseLowBitsAreZeroGiveOneSequence)
{
    // The sequences are compared float for float, which works because equal states give identical
    // draws. 0x300000000 is 3 times 2 to the power 32, so its low 32 bits are zero, just as for
    // time 0.
    const std::vector<float> fixed = Draws(stdtests::RandomState{}, 1000);
    EXPECT_EQ(fixed, Draws(stdtests::RandomStateFromTime(0), 1000));
    EXPECT_EQ(fixed, Draws(stdtests::RandomStateFromTime(0x300000000LL), 1000));
    // Another time, another sequence.
    EXPECT_NE(fixed, Draws(stdtests::RandomStateFromTime(1765000000), 1000));
}

TEST(RandomUniform, LowBitsOfTheMostNegativeValueSeedWithoutOverflow)
{
    // 0x80000000 as a signed value has no positive counterpart in 32 bits.
    const stdtests::RandomState state = stdtests::RandomStateFromTime(0x80000000LL);
    // The seed is kept at zero or below, the side of the signed range on which 0x80000000 has a
    // place.
    EXPECT_LE(state.mSeed, 0);
    // 0x180000000 differs only above bit 31, so both times seed the same sequence.
    EXPECT_EQ(Draws(stdtests::RandomStateFromTime(0x80000000LL), 50),
              Draws(stdtests::RandomStateFromTime(0x180000000LL), 50));
    for (const float draw : Draws(state, 1000)) {
        EXPECT_GT(draw, 0.0f);
        EXPECT_LE(draw, 0.99999988f);
    }
}

TEST(RandomUniform, EveryDrawLiesAboveZeroAndAtMostJustBelowOne)
{
    stdtests::RandomState state = stdtests::RandomStateFromTime(1765432109);
    // The starting values are the opposite ends of the range, so the first draw replaces them and
    // the loop finds the true extremes.
    float lowest = 1.0f;
    float highest = 0.0f;
    for (int i = 0; i < 200000; ++i) {
        const float draw = stdtests::RandomUniform(state);
        lowest = std::min(lowest, draw);
        highest = std::max(highest, draw);
    }
    EXPECT_GT(lowest, 0.0f);
    EXPECT_LE(highest, 0.99999988f);
    uint32_t bits = 0;
    // The upper bound is 0x3F7FFFFE, two representable floats below 1.0, which is 0x3F800000.
    // Checking the bits makes sure that the decimal literal names exactly that float; memcpy reads
    // them without breaking the aliasing rules.
    const float largest = 0.99999988f;
    std::memcpy(&bits, &largest, sizeof bits);
    EXPECT_EQ(0x3F7FFFFEu, bits);
}

TEST(RandomUniform, PickGivesEveryIntegerBelowItsBoundAndZeroForOne)
{
    stdtests::RandomState state;
    std::vector<int> seen(7, 0);
    for (int i = 0; i < 5000; ++i) {
        EXPECT_EQ(0, stdtests::Pick(state, 1));
        const int32_t value = stdtests::Pick(state, 7);
        // These two must be ASSERTs: the value indexes seen right after, and one outside 0 to 6
        // would write outside the vector.
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 7);
        ++seen[static_cast<size_t>(value)];
    }
    // 5000 draws over seven values average about 714 each, so 500 leaves room for chance. The
    // default state is fixed, so the counts do not vary between runs.
    for (const int count : seen)
        EXPECT_GT(count, 500);
}

} // namespace
