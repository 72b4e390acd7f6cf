/*
 * Checks how a stage's settings travel from text into typed fields, back into text, and on into
 * source cursors and tick counts. Reading hands each number to AccessParam by its position,
 * writing fetches the numbers by the same positions, and the four region limits follow the values.
 * SetSources then makes the cursors and converts milliseconds to ticks, so the tick interval has
 * to be set before it is called. AmpParams and AmpStageParams are small sets made for these tests,
 * while the last test runs the Params of real stages through the same kind of conversion.
 */
#include "ScriptedSources.h"
#include "engine/CAPPWF.h"
#include "engine/CAPPeakDet.h"
#include "engine/CalcBase.h"
#include "engine/CalcBulk.h"
#include "engine/ERStimDet.h"
#include "engine/EventBCalcBase.h"
#include "engine/MsTicks.h"
#include "engine/PSCalcBase.h"
#include "engine/ParamsBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

using namespace EngineTest;
using EEH3::Limits;
using EEH3::ParamsBase;
using NX::ParamHelper;

namespace {

// A parameter set shaped like the stages' sets: two integers and one double.
struct AmpParams : ParamHelper
{
    int32_t mStartPercent = 10;
    double mWindowMs = 0.5;
    int32_t mEndPercent = 90;
    // Lets a test check that one ReadValues runs Validate exactly once.
    int mValidateCalls = 0;

    int GetCount() const override { return 3; }
    // One switch serves both directions: with set true the number goes into the field, otherwise
    // the field's value comes out through the pointer. The index is also the place of the number
    // in the text, so reordering the cases changes the text format. An index outside 0 to 2
    // touches nothing, and GetCount has to grow with any new case.
    void AccessParam(int index, double* value, bool set) override
    {
        switch (index) {
        case 0:
            // The defaults given here and below equal the member initialisers, so a fresh set and
            // one after SetDefaults hold the same values; keep the two in step.
            AccessInt(mStartPercent, value, set, 10.0);
            break;
        case 1:
            Access64(mWindowMs, value, set, 0.5);
            break;
        case 2:
            AccessInt(mEndPercent, value, set, 90.0);
            break;
        default:
            break;
        }
    }
    void Validate() override { ++mValidateCalls; }
};

// The Params of a stage with a sample source and an event source.
class AmpStageParams : public ParamsBase, public AmpParams
{
public:
    void Read(std::wistream& in) override { ReadValuesAndRegion(in, *this); }
    void Write(std::wostream& out) override { WriteValuesAndLimits(out, *this); }
    // Needs mWindowMs and mTickInterval in place beforehand, because the tick count is worked out
    // here and does not follow later changes to either.
    void SetSources(int32_t count, IUnknown** sources, void*) override
    {
        // Two cursors come out whatever the count is, samples first and events second; one whose
        // source is not there simply stands at its end.
        AppendSources<NX::Enum::EventBCalcBase>(count, sources);
        mWindowTicks = NX::Enum::TicksOverSecondsPerTick(mWindowMs, mTickInterval);
    }
    // Writing the set's values writes the limits too.
    void WriteValues(std::wostream& out) override { Write(out); }

    int32_t mWindowTicks = 0;
};

// Gives the limits that ReadRegion makes of the text, which holds start record, start tick, end
// record and end tick in that order.
Limits Region(const wchar_t* text)
{
    std::wistringstream in(text);
    // Fixes the decimal point, so that "2.5" is read the same way whatever global locale the
    // process has.
    in.imbue(std::locale::classic());
    Limits limits;
    ParamsBase::ReadRegion(in, limits);
    return limits;
}

// The pointer names a virtual function, so the call lands in the override of the object's own
// class: &ParamHelper::WriteValues on an AmpStageParams runs its Write and gives the limits as
// well.
std::wstring Written(ParamHelper& values, void (ParamHelper::*op)(std::wostream&))
{
    std::wostringstream out;
    out.imbue(std::locale::classic());
    (values.*op)(out);
    return out.str();
}

} // namespace

// Rounding comes before the test for a negative bound, and a negative start opens to 0 while a
// negative end opens to the end of the recording. That is why -0.4 as an end tick is a real bound
// of 0, whereas -3 as an end record means no bound.
TEST(Params, ReadRegionRoundsSaturatesAndOpensNegativeBounds)
{
    struct Case
    {
        const wchar_t* text;
        int32_t startRecord, startTick, endRecord, endTick;
    };
    // This constant equals INT32_MAX, so a start record of 3e9, which saturates, comes out as the
    // same number as an open end.
    const int32_t kEnd = kRecordEndOffset;
    const Case cases[] = {
        {L"1 2.5 -3 4", 1, 3, kEnd, 4},
        {L"", 0, 0, kEnd, kEnd},
        {L"   ", 0, 0, kEnd, kEnd},
        {L"3e9 -7.5", kEnd, 0, kEnd, kEnd}, // saturated; -7.5 rounds to -8, then opens
        {L"-3e9 0 0 2.4999", 0, 0, 0, 2},
        {L"5 x 7 8", 5, 0, kEnd, kEnd}, // unreadable: the rest keep their
                                        // defaults
        {L"-1 -1 -1 -1", 0, 0, kEnd, kEnd},
        {L"2 100 3 -0.4", 2, 100, 3, 0}, // -0.4 rounds to 0
    };
    for (const Case& c : cases) {
        const Limits l = Region(c.text);
        EXPECT_EQ(l.mLimitStartRecord, c.startRecord) << c.text;
        EXPECT_EQ(l.mLimitStartTick, c.startTick) << c.text;
        EXPECT_EQ(l.mLimitEndRecord, c.endRecord) << c.text;
        EXPECT_EQ(l.mLimitEndTick, c.endTick) << c.text;
    }
}

// Anything within a tiny distance of -1 stands for the default, and so does NaN. The comparison is
// made on the double before rounding: -1.000001 lies outside the tolerance, so it is rounded and
// stored as a true -1.
TEST(Params, AccessIntRoundsHalfAwayFromZeroAndTakesMinusOneAsDefault)
{
    struct Case
    {
        double given;
        int32_t stored;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {-1.0, 77},
        {-1.0000000000001, 77},
        {-0.9999999999999, 77},
        {-1.000001, -1},
        {2.5, 3},
        {-2.5, -3},
        {2.4999, 2},
        {0.0, 0},
        {-0.4, 0},
        {1e10, INT32_MAX},
        {-1e10, INT32_MIN},
        {nan, 77},
    };
    for (const Case& c : cases) {
        // None of the rows expects 5, so a call that left the field alone would fail in each of
        // them.
        int32_t field = 5;
        double v = c.given;
        ParamHelper::AccessInt(field, &v, true, 77.0);
        EXPECT_EQ(field, c.stored) << c.given;
        // Reading does not apply the default. A stored -1 comes back as -1.0, and setting the
        // field from that number again would give 77 instead.
        double got = 0.0;
        ParamHelper::AccessInt(field, &got, false, 77.0);
        EXPECT_EQ(got, static_cast<double>(c.stored));
    }
}

TEST(Params, Access64MovesTheBytesAndTakesMinusOneAsDefault)
{
    double field = 3.0;
    double v = -1.0000000000001;
    ParamHelper::Access64(field, &v, true, 0.125);
    EXPECT_EQ(field, 0.125);
    v = -1.01;
    ParamHelper::Access64(field, &v, true, 0.125);
    EXPECT_EQ(field, -1.01);
    // Access64 copies the eight bytes without converting them. A numeric conversion of this
    // integer would give about 4.6e18, not 2.0.
    int64_t bits = 0x4000000000000000; // 2.0 as a double
    double got = 0.0;
    ParamHelper::Access64(bits, &got, false, 0.0);
    EXPECT_EQ(got, 2.0);
}

TEST(Params, ValuesReadBackWhatWasWritten)
{
    AmpParams a;
    a.mStartPercent = 7;
    a.mWindowMs = 0.1234567;
    a.mEndPercent = -3;
    // Seven significant digits have to survive; a stream's default precision of six would write
    // 0.123457 and the value would not read back equal.
    const std::wstring text = Written(a, &ParamHelper::WriteValues);
    EXPECT_EQ(text, L"7 0.1234567 -3");
    EXPECT_EQ(Written(a, &ParamHelper::WriteArgumentList), L"7, 0.1234567, -3");

    AmpParams b;
    std::wistringstream in(text);
    b.ReadValues(in);
    EXPECT_EQ(b.mStartPercent, 7);
    EXPECT_EQ(b.mWindowMs, 0.1234567);
    EXPECT_EQ(b.mEndPercent, -3);
    EXPECT_EQ(b.mValidateCalls, 1);
}

TEST(Params, MissingValuesTakeTheirDefaults)
{
    AmpParams a;
    a.mStartPercent = 1;
    a.mWindowMs = 2.0;
    a.mEndPercent = 3;
    std::wistringstream in(L"42");
    a.ReadValues(in);
    EXPECT_EQ(a.mStartPercent, 42);
    EXPECT_EQ(a.mWindowMs, 0.5);
    EXPECT_EQ(a.mEndPercent, 90);

    a.mStartPercent = 1;
    std::wistringstream minusOne(L"-1.0000000000001 -1 -1");
    a.ReadValues(minusOne);
    EXPECT_EQ(a.mStartPercent, 10);

    a.mEndPercent = 4;
    a.SetDefaults();
    EXPECT_EQ(a.mEndPercent, 90);
    EXPECT_EQ(Written(a, &ParamHelper::WriteArgumentList), L"10, 0.5, 90");
}

TEST(Params, ReadTakesTheValuesThenTheLimits)
{
    AmpStageParams p;
    std::wistringstream in(L"12 0.3 60 1 100 2 5000");
    p.Read(in);
    EXPECT_EQ(p.mStartPercent, 12);
    EXPECT_EQ(p.mWindowMs, 0.3);
    EXPECT_EQ(p.mEndPercent, 60);
    EXPECT_EQ(p.mLimits.mLimitStartRecord, 1);
    EXPECT_EQ(p.mLimits.mLimitStartTick, 100);
    EXPECT_EQ(p.mLimits.mLimitEndRecord, 2);
    EXPECT_EQ(p.mLimits.mLimitEndTick, 5000);

    // Text that ends after the values gives the whole recording.
    std::wistringstream shortText(L"12 0.3 60");
    // The same object is read again on purpose: the limits 1, 100, 2 and 5000 from the first text
    // must not linger.
    p.Read(shortText);
    EXPECT_EQ(p.mLimits.mLimitStartRecord, 0);
    EXPECT_EQ(p.mLimits.mLimitStartTick, 0);
    EXPECT_EQ(p.mLimits.mLimitEndRecord, kRecordEndOffset);
    EXPECT_EQ(p.mLimits.mLimitEndTick, kRecordEndOffset);
}

TEST(Params, WriteGivesValuesLimitsAndANulThatReadBack)
{
    AmpStageParams p;
    std::wistringstream in(L"12 0.3 60");
    p.Read(in);
    const std::wstring text = Written(p, &ParamHelper::WriteValues); // installed as Write
    // The NUL is appended as a character of its own because a wide literal passed as a pointer
    // ends at its first NUL. It belongs to the written text, and reading must stop the last number
    // in front of it.
    EXPECT_EQ(text, std::wstring(L"12 0.3 60 0 0 2147483647 2147483647") + L'\0');

    AmpStageParams q;
    std::wistringstream back(text);
    q.Read(back);
    EXPECT_EQ(q.mStartPercent, 12);
    EXPECT_EQ(q.mWindowMs, 0.3);
    EXPECT_EQ(q.mLimits.mLimitEndTick, kRecordEndOffset);
    EXPECT_EQ(q.mLimits.mLimitEndRecord, kRecordEndOffset);
}

// Each source is matched to its cursor by its place in the array, and each cursor holds a
// reference to its source for as long as the Params lives. The inner block ends that life before
// the reference counts are checked again.
TEST(Params, SetSourcesMakesTheCursorsAndTheTickCounts)
{
    ScriptedFloatEnum samples(Ramp(10));
    auto events = ScriptedEventStream::Of(std::vector<NX::Enum::EventBCalcBase>(2));
    IUnknown* sources[] = {&samples, &events};
    {
        AmpStageParams p;
        p.mWindowMs = 1.25;
        p.mTickInterval = 0.0005;
        p.SetSources(2, sources, nullptr);
        ASSERT_EQ(p.mSources.GetCount(), 2u);
        EXPECT_NE(dynamic_cast<EEH3::FloatExWrapper*>(p.mSources[0]), nullptr);
        auto* cursor = dynamic_cast<EEH3::EventWrapperEx<NX::Enum::EventBCalcBase>*>(p.mSources[1]);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->GetRecordSize(), static_cast<int32_t>(sizeof(NX::Enum::EventBCalcBase)));
        // 1.25 ms is 0.00125 s, and divided by 0.0005 s per tick that is 2.5 ticks.
        EXPECT_EQ(p.mWindowTicks, 3); // 2.5 rounds up

        // A copy takes everything but the cursors.
        p.mLimits.mLimitEndTick = 900;
        p.mRecord = 4;
        const AmpStageParams copy(p);
        EXPECT_EQ(copy.mSources.GetCount(), 0u);
        EXPECT_EQ(copy.mLimits.mLimitEndTick, 900);
        EXPECT_EQ(copy.mRecord, 4);
        EXPECT_EQ(copy.mTickInterval, 0.0005);
        EXPECT_EQ(copy.mWindowMs, 1.25);
        // One reference is the test's own and one belongs to the cursor in p; the copy has added
        // none.
        EXPECT_EQ(samples.mRefs, 2u);
    }
    EXPECT_EQ(samples.mRefs, 1u); // the cursors went with their Params
    EXPECT_EQ(events.mRefs, 1u);

    // Fewer sources than the function reads: the event cursor has no input.
    AmpStageParams p;
    // The array still has a valid second entry, but the count of 1 rules it out, so the event
    // cursor must not pick it up.
    p.SetSources(1, sources, nullptr);
    ASSERT_EQ(p.mSources.GetCount(), 2u);
    EXPECT_TRUE(p.mSources[1]->IsAtEnd());
}

TEST(Params, MillisecondsToTicksByEitherRule)
{
    // ms, T, ticks over the ms per tick, ticks over the seconds per tick.
    struct Case
    {
        double ms, interval;
        int32_t overMsPerTick, overSecondsPerTick;
    };
    // Half a tick is added and the fraction then dropped towards zero: 0.24 ms at 0.0001 s gives
    // 2.4 + 0.5 = 2.9, hence 2, and -1.6 ms at 0.001 s gives -1.1, hence -1. On paper 2.65 ms
    // gives 27 by both rules, but in doubles the first falls just short of it and yields 26.
    // Results too large for the integer saturate, also after division by a zero interval, while
    // NaN and 0 / 0 give 0.
    const Case cases[] = {
        {1.0, 0.001, 1, 1},
        {1.0, 0.0001, 10, 10},
        {0.25, 0.0001, 3, 3},
        {0.24, 0.0001, 2, 2},
        {2.65, 0.0001, 26, 27},
        {0.0, 0.001, 0, 0},
        {-1.0, 0.001, 0, 0},
        {-1.6, 0.001, -1, -1},
        {1e12, 0.0001, INT32_MAX, INT32_MAX},
        {-1e12, 0.0001, INT32_MIN, INT32_MIN},
        {1.0, 0.0, INT32_MAX, INT32_MAX},
        {0.0, 0.0, 0, 0},
        {std::nan(""), 0.001, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NX::Enum::TicksOverMsPerTick(c.ms, c.interval), c.overMsPerTick)
            << c.ms << " ms at " << c.interval;
        EXPECT_EQ(NX::Enum::TicksOverSecondsPerTick(c.ms, c.interval), c.overSecondsPerTick)
            << c.ms << " ms at " << c.interval;
    }
}

namespace {

// Each function turns milliseconds into ticks by the rule its own description gives: some
// divide by the milliseconds per tick, ms / (T x 1000) + 0.5, others divide the seconds by the
// seconds per tick, ms x 0.001 / T + 0.5. At 10 kHz, 2.65 ms lies where the two differ.
TEST(Params, EachFunctionTurnsMillisecondsIntoTicksByItsOwnRule)
{
    const double t = 1.0 / 10000.0;
    const double ms = 2.65;
    struct Case
    {
        const char* what;
        std::function<int32_t()> ticks;
        int32_t expected;
    };
    // The expected 26 or 27 tells which rule a stage follows, so swapping one conversion helper
    // for the other in a stage shows up here. The lambdas refer to ms and t by reference and must
    // run before this test returns.
    const Case cases[] = {
        {"CAPPeakDet Min Width",
         [&] {
             NX::Enum::CAPPeakDet::Params p;
             p.mMinWidth = ms;
             p.mTickInterval = t;
             p.DeriveTicks();
             return p.mMinWidthTicks;
         },
         26},
        {"CalcBase Search Start and End",
         [&] {
             NX::Enum::CalcBase::Params p;
             p.mSearchStart = p.mSearchEnd = ms;
             p.mTickInterval = t;
             p.DeriveTicks();
             // Only one of the two tick counts is returned to the loop, so their equality is
             // checked here to cover the other.
             EXPECT_EQ(p.mSearchStartTicks, p.mSearchEndTicks);
             return p.mSearchEndTicks;
         },
         26},
        {"CalcBulk Plateau Width and PLT Width",
         [&] {
             NX::Enum::CalcBulk::Params p;
             p.mPlateauWidthMs = p.mPltWidthMs = ms;
             p.mTickInterval = t;
             // No sources are needed; the call is made because this stage works out its ticks
             // inside SetSources.
             p.SetSources(0, nullptr, nullptr);
             EXPECT_EQ(p.mPlateauWidthTicks, p.mPltWidthTicks);
             return p.mPltWidthTicks;
         },
         26},
        {"ERStimDet Width",
         [&] {
             NX::Enum::ERStimDet::Params p;
             p.mWidthMs = ms;
             p.mTickInterval = t;
             p.ComputeTicks();
             return p.mWidthTicks;
         },
         26},
        {"CAPPWF Min Width at Half Height",
         [&] {
             NX::Enum::CalcCAPPeakWidthFilter::Params p;
             p.mMinWidthMs = ms;
             p.mTickInterval = t;
             p.SetSources(0, nullptr, nullptr);
             return p.mMinWidthTicks;
         },
         27},
        {"PSCalcBase Value At",
         [&] {
             NX::Enum::PSCalc::Params p;
             p.mValueAtMs = ms;
             p.mTickInterval = t;
             p.ComputeTicks();
             return p.mValueAtTicks;
         },
         27},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.ticks()) << c.what;
}

} // namespace
