/*
 * Pins the byte layout, the starting values and the derived reads of the event records. Fields are
 * checked partly through members and partly by byte offset, so a moved, resized or forgotten field
 * shows up. Floats that were not measured hold a marker that is a NaN with a fixed bit pattern,
 * which is why many checks compare bits and not values. On records prepared this way the tests
 * then run ResetValues, GetValue and GetStartBound.
 */
#include "engine/EventFCalc.h"
#include "engine/NXEvent.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <new>

using namespace NX::Enum;

namespace {

// Copying the bytes avoids reading the record through a pointer of an unrelated type, and it asks
// no alignment of the offset.
template <class T> T ReadAt(const void* record, size_t offset)
{
    T v;
    std::memcpy(&v, static_cast<const unsigned char*>(record) + offset, sizeof v);
    return v;
}

// Counterpart of ReadAt: lets a test fill a field by its place in the record without naming the
// member.
template <class T> void WriteAt(void* record, size_t offset, T v)
{
    std::memcpy(static_cast<unsigned char*>(record) + offset, &v, sizeof v);
}

// A NaN is unequal even to itself, so the markers can be recognised only by their bits.
uint32_t BitsAt(const void* record, size_t offset)
{
    return ReadAt<uint32_t>(record, offset);
}

} // namespace

TEST(EventRecords, MarkersAreTheirBitPatterns)
{
    EXPECT_EQ(std::bit_cast<uint32_t>(UnsetFloat()), 0x7F886000u);
    EXPECT_EQ(std::bit_cast<uint64_t>(StimulusOnlyValue()), 0x7FF8600000000000ull);
    // Both double markers are NaNs and differ just in their lower bits, 6 against 5 in the fourth
    // hex digit from the exponent's end onwards. IsSuppressedEvent therefore has to compare the
    // pattern; a plain NaN test would accept both.
    EXPECT_EQ(std::bit_cast<uint64_t>(SuppressedEventValue()), 0x7FF8500000000000ull);
    EXPECT_TRUE(IsSuppressedEvent(SuppressedEventValue()));
    EXPECT_FALSE(IsSuppressedEvent(StimulusOnlyValue()));
    // An ordinary quiet NaN, such as a failed calculation may give, does not count as unset.
    EXPECT_FALSE(IsUnsetFloat(std::numeric_limits<float>::quiet_NaN()));
}

TEST(EventRecords, InitialisersWriteTheirTables)
{
    const EventPkStm pk;
    EXPECT_EQ(pk.mTick, 0);
    EXPECT_EQ(pk.mTickFraction, 0.0f);
    EXPECT_EQ(pk.mValue, 0.0);
    EXPECT_EQ(pk.mKind, EventPkStm::kNone);

    // Read by offset, as the host and the views read the record.
    const EventFCalc e;
    const void* raw = &e;
    EXPECT_EQ(ReadAt<int32_t>(raw, 0), 0);
    EXPECT_EQ(ReadAt<double>(raw, 8), 0.0);
    EXPECT_EQ(ReadAt<int32_t>(raw, 16), 3); // kind unset
    for (size_t off : {24u, 28u, 32u, 52u, 56u, 60u, 64u, 80u, 84u, 92u, 96u, 104u, 108u, 112u, 332u, 336u})
        EXPECT_EQ(ReadAt<int32_t>(raw, off), -1) << "offset " << off;
    EXPECT_EQ(BitsAt(raw, 36), 0x7F886000u);
    EXPECT_EQ(ReadAt<float>(raw, 40), 1.0f);
    EXPECT_EQ(ReadAt<float>(raw, 48), -1.0f);
    for (size_t off : {72u, 76u, 88u})
        EXPECT_EQ(BitsAt(raw, off), 0x7F886000u) << "offset " << off;
    // Every float of the record, the Tau fit's A and B and the slope intercept included.
    for (size_t off = 116; off <= 328; off += 4)
        EXPECT_EQ(BitsAt(raw, off), 0x7F886000u) << "offset " << off;
    EXPECT_EQ(ReadAt<int32_t>(raw, 340), 0);
}

TEST(EventRecords, NoInitialiserLeavesWhatTheMemoryHeld)
{
    // Made over memory that holds something else, as a stage makes its records: every field
    // must be written, the Plateau Center tick (offset 100) of the population-spike records too.
    alignas(EventFCalc) unsigned char memory[sizeof(EventFCalc)];
    // The compiler may drop a fill of memory that a constructor then takes over: not this one.
    auto fill = [&memory] {
        // The byte 0xAB gives words of 0xABABABAB, a value that none of the initialisers writes,
        // so an untouched field stays recognisable.
        std::memset(memory, 0xAB, sizeof memory);
        // The empty statement takes the address and declares memory as changed, so the compiler
        // must assume that the filled bytes are looked at and has to keep the memset.
        asm volatile("" : : "r"(memory) : "memory");
    };
    fill();
    const EventBCalcBase2* base2 = new (memory) EventBCalcBase2();
    EXPECT_EQ(-1, base2->mPlateauCenterTick);
    // Filled anew, since otherwise the full record could pass on what the smaller one had just
    // written to the same memory.
    fill();
    const EventFCalc* full = new (memory) EventFCalc();
    EXPECT_EQ(-1, full->mPlateauCenterTick);
    for (size_t off = 0; off + 4 <= sizeof(EventFCalc); off += 4) {
        if (off != 20 && off != 44 && off != 68) { // the padding of the records inside it
            EXPECT_NE(0xABABABABu, BitsAt(full, off)) << "offset " << off;
        }
    }
}

TEST(EventRecords, ResetValuesClearsMeasurementsOnly)
{
    // Each field gets a value that differs from its starting one, so both a field wrongly kept and
    // a field wrongly cleared are noticed.
    EventFCalc e;
    e.mTick = 17;
    e.mBaseline = 2.0f;
    e.mCount = 5;
    e.mHeight = 3.0f;
    e.mAPD[8] = 4.0f;
    e.mTauA = 6.0f;
    e.mSlopeIntercept = 7.0f;
    e.mHalfLevelLastTick = 30;
    e.ResetValues();
    EXPECT_EQ(e.mTick, 17);
    EXPECT_EQ(e.mBaseline, 2.0f);
    EXPECT_EQ(e.mCount, -1);
    EXPECT_TRUE(IsUnsetFloat(e.mHeight));
    EXPECT_TRUE(IsUnsetFloat(e.mAPD[8]));
    // These two survive the reset although a fresh record holds the unset marker in them, so code
    // that reuses a record cannot take a reset one for a new one.
    EXPECT_EQ(e.mTauA, 6.0f);
    EXPECT_EQ(e.mSlopeIntercept, 7.0f);
    EXPECT_EQ(e.mHalfLevelLastTick, -1);
}

TEST(EventRecords, GetValueOfAFreshRecord)
{
    const EventFCalc e;
    // The loop goes one below and two above the ids 0 to 58. Ids outside give -1, as do five
    // inside; for id 1 that is the unset count turned into a float. Id 58 starts at 0, and the
    // others hand on the marker with its bits unchanged.
    for (int id = -1; id <= 60; ++id) {
        const float v = e.GetValue(id);
        if (id == 1 || id == 6 || id == 7 || id == 8 || id == 22 || id > 58 || id < 0)
            EXPECT_EQ(v, -1.0f) << "id " << id;
        else if (id == 58)
            EXPECT_EQ(v, 0.0f);
        else
            EXPECT_EQ(std::bit_cast<uint32_t>(v), 0x7F886000u) << "id " << id;
    }
    EXPECT_EQ(e.GetValue(INT32_MIN), -1.0f);
}

TEST(EventRecords, GetValueReadsEachParameterAtItsOffset)
{
    struct Case
    {
        int id;
        size_t offset;
    };
    // Offsets do not follow the order of the ids: 5 is at 128, 9 at 192 and 10 back at 132. The
    // mapping therefore has to be checked entry by entry.
    const Case cases[] = {
        {0, 116},  {2, 36},   {3, 120},  {4, 124},  {5, 128},  {9, 192},  {10, 132}, {11, 168}, {12, 172},
        {13, 176}, {14, 180}, {15, 184}, {16, 188}, {17, 272}, {18, 276}, {19, 280}, {20, 284}, {21, 88},
        {23, 196}, {27, 212}, {31, 228}, {32, 232}, {33, 136}, {34, 236}, {38, 252}, {42, 268}, {43, 292},
        {44, 296}, {45, 300}, {46, 148}, {47, 152}, {48, 156}, {49, 304}, {50, 308}, {51, 164}, {52, 288},
        {53, 312}, {54, 316}, {55, 320}, {56, 324}, {57, 328},
    };
    EventFCalc e;
    // All fields are written before any is read, each with its own number, such as 5.25 for id 5.
    // A wrong offset then returns another id's number and shows which field was read. Quarters are
    // exact in a float, so equality is a fair test.
    for (const Case& c : cases)
        WriteAt<float>(&e, c.offset, static_cast<float>(c.id) + 0.25f);
    for (const Case& c : cases)
        EXPECT_EQ(e.GetValue(c.id), static_cast<float>(c.id) + 0.25f) << "id " << c.id;

    e.mCount = 12;
    EXPECT_EQ(e.GetValue(1), 12.0f);
    // The fields without an id are never read through one.
    e.mTauA = 99.0f;
    for (int id = 0; id <= 60; ++id)
        EXPECT_NE(e.GetValue(id), 99.0f) << "id " << id;
}

TEST(EventRecords, StartBoundTakesStimulusAndBaselineIntoAccount)
{
    struct Case
    {
        int32_t tick, stimulus, baselineEnd;
        float baseline;
        int32_t expected;
    };
    const float unset = UnsetFloat();
    // Infinity is not the unset marker, so this case shows that the baseline must be finite and
    // not merely set.
    const float inf = std::numeric_limits<float>::infinity();
    // The bound is the earliest of the tick, the stimulus and the tick before the baseline's end.
    // With tick 100, stimulus 30 and baseline end 50 the candidates are 100, 30 and 49, giving 30.
    // A stimulus of -1 means none and must not win as the smallest number. A baseline ending at
    // 150 offers 149, which is later than the tick and changes nothing.
    const Case cases[] = {
        {100, -1, 50, unset, 100},  // nothing before the tick
        {100, 40, 50, unset, 40},   // stimulus first
        {100, 140, 50, unset, 100}, // stimulus after the tick
        {100, -1, 50, 0.5f, 49},    // measured baseline ending before the tick
        {100, -1, 100, 0.5f, 99},   {100, 30, 50, 0.5f, 30},
        {100, -1, 150, 0.5f, 100},  {100, -1, 50, inf, 100}, // not finite: ignored
    };
    for (const Case& c : cases) {
        EventBCalcBase e;
        e.mTick = c.tick;
        e.mStimulusTick = c.stimulus;
        e.mBaselineEndTick = c.baselineEnd;
        e.mBaseline = c.baseline;
        EXPECT_EQ(e.GetStartBound(), c.expected) << c.tick << " " << c.stimulus << " " << c.baselineEnd;
    }
}
