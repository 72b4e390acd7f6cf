/*
 * Checks how a clock value is split into hours, minutes and seconds, rounded, added to and written
 * as text. Most cases build a value with Clock, turn it into text with Text under a fixed fake
 * locale, and compare that with a literal. The last test instead goes through the stored format
 * flags and the process-wide locale.
 */
#include "base/ClockTime.h"

#include "FakeLocaleSource.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Built on the first call and kept until the program ends, so the returned reference can serve as
// a default argument.
const LocaleInfo& PointLocale()
{
    static const LocaleInfo info(FakeLocaleSource::DecimalPoint(), LocaleInfo::Install::No);
    return info;
}

const LocaleInfo& CommaLocale()
{
    static const LocaleInfo info(FakeLocaleSource::DecimalComma(), LocaleInfo::Install::No);
    return info;
}

std::wstring Text(const ClockTime& c, uint32_t flags, const LocaleInfo& info = PointLocale())
{
    std::wostringstream out;
    // The stream gets the locale of the same info that Write receives, so both agree on the
    // decimal separator.
    out.imbue(info.Locale());
    c.Write(out, flags, info);
    return out.str();
}

ClockTime Clock(double seconds, int decimals, uint32_t mode = 0)
{
    ClockTime c;
    c.SetMode(mode);
    c.SetDecimals(decimals);
    c.SetSeconds(seconds);
    return c;
}

constexpr uint32_t kElapsed = ClockTime::kElapsed;

TEST(ClockTime, RoundingNeverShowsSixtySeconds)
{
    const ClockTime c = Clock(59.9996, 3);
    EXPECT_EQ(c.Minutes(), 1);
    EXPECT_EQ(c.Seconds(), 0.0);
    EXPECT_NEAR(c.PendingCarry(), 0.0004, 1e-9);
    EXPECT_NEAR(c.TotalSeconds(), 59.9996, 1e-9);
    EXPECT_EQ(Text(c, kElapsed), L"1:00");
    EXPECT_EQ(Text(c, kElapsed | ClockTime::kFullForm), L"0:01:00.0");

    const ClockTime n = Clock(-59.9996, 3);
    EXPECT_NEAR(n.TotalSeconds(), -59.9996, 1e-9);
    EXPECT_EQ(Text(n, kElapsed), L"-1:00");

    // A carry into the next hour.
    const ClockTime h = Clock(3599.9999, 3);
    EXPECT_EQ(h.Hours(), 1);
    EXPECT_EQ(h.Minutes(), 0);
    EXPECT_EQ(Text(h, kElapsed), L"1:00:00");
}

// One row: the arguments for Clock, the flags for Write, and the text expected in the decimal
// point locale.
struct WriteCase
{
    double seconds;
    int decimals;
    uint32_t mode;
    uint32_t flags;
    const wchar_t* text;
};

// Without kElapsed the value is a time of day, so 25 h 1 min 1.5 s shows as 1:01:01.5, while
// elapsed 90000 s stays 25:00:00. The two kinds also differ in suffixes and modes: UT appears only
// on a time of day, milliseconds only on an elapsed time.
TEST(ClockTime, WritesEveryForm)
{
    const uint32_t full = ClockTime::kFullForm, units = ClockTime::kUnitLetters,
                   keep = ClockTime::kKeepTrailingZeros, unit = ClockTime::kAppendUnit,
                   twelve = ClockTime::k12Hour;
    const WriteCase cases[] = {
        {3725.5, 1, 0, kElapsed, L"1:02:05.5"},
        {3725.5, 1, 0, kElapsed | units, L"1h02m05.5s"},
        {3725.5, 3, 0, kElapsed | keep, L"1:02:05.500"},
        {3725.0, 3, 0, kElapsed, L"1:02:05"},
        {3725.0, 3, 0, kElapsed | full, L"1:02:05.0"},
        {125.25, 3, 0, kElapsed, L"2:05.25"},   // no hours: minutes without a leading zero
        {5.5, 3, 0, kElapsed | unit, L"5.5 s"}, // no minutes: seconds as they are
        {5.5, 3, 0, kElapsed | units, L"5.5s"},
        {-0.0000001, 3, 0, kElapsed, L"0"}, // too small for a sign
        {-5.5, 3, 0, kElapsed, L"-5.5"},
        {90000.0, 3, 0, kElapsed, L"25:00:00"}, // elapsed hours do not wrap
        {13 * 3600 + 5 * 60, 3, 0, 0, L"13:05:00"},
        {13 * 3600 + 5 * 60, 3, 0, twelve, L"1:05:00 PM"},
        {30 * 60, 3, 0, twelve, L"12:30:00 AM"},
        {12 * 3600, 3, 0, twelve, L"12:00:00 PM"},
        {25 * 3600 + 61.5, 3, 0, 0, L"1:01:01.5"}, // a time of day shows hours mod 24
        {25 * 3600 + 61.5, 3, 0, full, L"1:01:01.5"},
        {1.5, 6, ClockTime::kModeMilliseconds | 2, kElapsed | unit, L"1500 ms"},
        {1.5, 6, ClockTime::kModeMilliseconds | 3, 0, L"0:00:01.5"}, // not for a time of day
        {3725.5, 3, ClockTime::kModeTotalSeconds, kElapsed | unit, L"3725.5 s"},
        {7200.0, 3, ClockTime::kModeUniversal | 3, ClockTime::kAppendUT, L"2:00:00 UT"},
        {7200.0, 3, ClockTime::kModeUniversal | 3, ClockTime::kAppendUT | kElapsed, L"2:00:00"},
        {12.5, 3, ClockTime::kModeRaw, kElapsed, L"12.5"},
        {12.0, 3, ClockTime::kModeRaw, 0, L"12.0"},
        {12.0, 3, ClockTime::kModeRaw, keep, L"12.000"},
    };
    for (const WriteCase& c : cases) {
        const std::wstring text = Text(Clock(c.seconds, c.decimals, c.mode), c.flags);
        EXPECT_EQ(text, c.text) << c.seconds << " mode " << std::hex << c.mode << " flags " << c.flags;
    }
}

// Only the decimal separator changes here; the colons stay, and 1234,5 is expected without a
// thousands separator.
TEST(ClockTime, DecimalCommaLocale)
{
    EXPECT_EQ(Text(Clock(3725.5, 1), kElapsed, CommaLocale()), L"1:02:05,5");
    EXPECT_EQ(Text(Clock(3725.0, 3), kElapsed | ClockTime::kFullForm, CommaLocale()), L"1:02:05,0");
    EXPECT_EQ(Text(Clock(1234.5, 3, ClockTime::kModeTotalSeconds), 0, CommaLocale()), L"1234,5");
}

// The total is the exact sum while the text is rounded to 3 decimals, so they may differ: a total
// of 59.9998 reads 1:00.
struct AddCase
{
    double start;
    double add;
    double total;
    const wchar_t* text;
};

// For 59.9996 + 1 the stored value is already 1:00 with a carry of 0.0004. Adding to that directly
// would give 61; with the carry taken back first the total is 60.9996, which is then rounded again
// to show 1:01.
TEST(ClockTime, AddSecondsCarriesBorrowsAndCrossesZero)
{
    const AddCase cases[] = {
        {3599.0, 2.0, 3601.0, L"1:00:01"},
        {3601.0, -2.0, 3599.0, L"59:59"},
        {3601.0, -3602.0, -1.0, L"-1"},
        {-1.5, 2.0, 0.5, L"0.5"},
        {-3600.5, 7200.0, 3599.5, L"59:59.5"},
        {59.9996, 1.0, 60.9996, L"1:01"}, // the carry is taken back before adding
        {59.9996, -0.9996, 59.0, L"59"},
        {0.0, 59.9998, 59.9998, L"1:00"}, // rounded again after adding
        {3540.0, 59.9998, 3599.9998, L"1:00:00"},
        {10.0, 125.0, 135.0, L"2:15"},
    };
    for (const AddCase& c : cases) {
        ClockTime t = Clock(c.start, 3);
        t.AddSeconds(c.add);
        EXPECT_NEAR(t.TotalSeconds(), c.total, 1e-9) << c.start << " + " << c.add;
        EXPECT_EQ(Text(t, kElapsed), c.text) << c.start << " + " << c.add;
        // Holds for negative totals too, since the sign is not carried by the seconds: a total of
        // -1 still has Seconds() at or above zero.
        EXPECT_GE(t.Seconds(), 0.0);
        EXPECT_LT(t.Seconds(), 60.0);
    }

    ClockTime raw = Clock(1.25, 3, ClockTime::kModeRaw);
    raw.AddSeconds(100.0);
    // Exact comparison works because 1.25, 100 and 101.25 all have exact binary forms.
    EXPECT_EQ(raw.TotalSeconds(), 101.25);
}

TEST(ClockTime, MicrosecondResolutionSetsTheValueAgain)
{
    ClockTime c = Clock(59.9996, 3);
    // Setting the value again at 6 decimals undoes the earlier rounding, so the minute it produced
    // goes back to 0.
    c.SetMicrosecondResolution();
    EXPECT_EQ(c.GetDecimals(), 6);
    EXPECT_EQ(c.Minutes(), 0);
    EXPECT_NEAR(c.Seconds(), 59.9996, 1e-9);
    EXPECT_EQ(Text(c, kElapsed), L"59.9996");

    // Hours wrap on the way when the format asks for it.
    ClockTime w;
    w.SetFormatFlags(ClockTime::kWrapHours);
    w.SetSeconds(25 * 3600 + 1.0);
    // The stored hours are still 25 at this point; wrapping is applied only when asked for, 90001
    // - 86400 = 3601. Setting the value again under the stored wrap flag then reduces the hours to
    // 1.
    EXPECT_EQ(w.TotalSeconds(0), 25 * 3600 + 1.0);
    EXPECT_EQ(w.TotalSeconds(ClockTime::kWrapHours), 3601.0);
    w.SetMicrosecondResolution();
    EXPECT_EQ(w.Hours(), 1);
}

TEST(ClockTime, FormatUsesTheStoredFlags)
{
    ClockTime c;
    c.SetFormatFlags(kElapsed | ClockTime::kFullForm);
    c.SetSeconds(61.0);
    const std::wstring sep = LocaleInfo::Get().TimeSeparator();
    const std::wstring text = c.Format().ToWString();
    // Compares only the leading h:mm:ss, 7 characters with a one-character separator, because the
    // full form adds decimals whose separator depends on the locale.
    EXPECT_EQ(text.substr(0, 1 + sep.size() + 2 + sep.size() + 2), L"0" + sep + L"01" + sep + L"01");
}

} // namespace
