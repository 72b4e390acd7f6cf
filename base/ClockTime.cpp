/*
 * Splits a number of seconds into sign, hours, minutes and seconds, and writes it as a clock text,
 * total seconds or milliseconds. The fields hold the magnitude, with the sign kept apart. When the
 * seconds would print as 60, the minute moves on and the amount added is remembered as a carry,
 * which TotalSeconds and AddSeconds take off again to work with the unrounded value. In raw mode
 * the number is stored and written without any splitting. Mode and decimals should be set before
 * the value, because setting them does not split or round it again.
 */
#include "base/ClockTime.h"

#include "base/LocaleInfo.h"
#include "base/StringStream.h"

#include <cmath>
#include <ctime>
#include <iterator>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>

namespace {

// Values at or below this are shown as zero seconds (and without a minus sign).
constexpr double kZeroSeconds = 1e-6;

std::wstring TwoDigits(int value)
{
    std::wstring text = std::to_wstring(value);
    return text.size() < 2 ? L"0" + text : text;
}

} // namespace

ClockTime::ClockTime()
    : mSeconds(0), mMode(0), mFormat(0), mMinutes(0), mHours(0), mDecimals(3), mMargin(0.00051), mCarry(0),
      mNegative(false)
{
}

void ClockTime::SetDecimals(int decimals)
{
    mDecimals = decimals;
    // Slightly more than half a unit of the last digit: with 3 decimals 59.9995 is within 0.00051
    // of 60 and moves to the next minute.
    mMargin = 0.51 * std::pow(10.0, -decimals);
}

void ClockTime::RoundUpToNextMinute()
{
    // Callers must advance the minute themselves; this just zeroes the seconds and records what
    // was added, 0.0004 for 59.9996.
    mCarry = mNegative ? -(60 - mSeconds) : 60 - mSeconds;
    mSeconds = 0;
}

void ClockTime::SetSeconds(double x)
{
    mCarry = 0;
    if (IsRaw()) {
        mSeconds = x;
        return;
    }
    mNegative = x < 0;
    double b = std::fabs(x);
    mSeconds = std::fmod(b, 60.0);
    if (mMargin > 60 - mSeconds) {
        RoundUpToNextMinute();
        // For 3599.9996 this gives 3600.7496, so the divisions below yield 1 hour and 0 minutes.
        // The extra fraction does not show, as mSeconds is already 0.
        b += 0.75; // moves the minute count on
    }
    mMinutes = int32_t(std::floor(std::fmod(b / 60, 60.0)));
    mHours = int32_t(std::floor(b / 3600));
}

void ClockTime::AddSeconds(double x)
{
    if (IsRaw()) {
        mSeconds += x;
        return;
    }
    // The fields hold the magnitude; take back a rounding carry first.
    mSeconds -= std::fabs(mCarry);
    mCarry = 0;
    // On a negative time, adding a positive x shrinks the magnitude.
    mSeconds += mNegative ? -x : x;

    // The second pass is needed when the value crosses zero. 10 s minus 25 s first becomes -1 h 59
    // min 45 s; flipping the sign and fields gives 1 h -59 min -45 s, which the second pass
    // settles as 15 s, marked negative.
    for (int pass = 0; pass < 2; ++pass) {
        if (mSeconds >= 60) {
            const double k = std::floor(mSeconds / 60);
            mSeconds -= 60 * k;
            mMinutes += int32_t(k);
        } else if (mSeconds < 0) {
            const double k = std::ceil(-mSeconds / 60);
            mSeconds += 60 * k;
            mMinutes -= int32_t(k);
        }
        if (mSeconds >= 60) { // rounding of the subtraction above
            mSeconds -= 60;
            ++mMinutes;
        }
        if (mMinutes >= 60) {
            mHours += mMinutes / 60;
            mMinutes %= 60;
        } else if (mMinutes < 0) {
            // Rounds the borrow up to whole hours: -61 minutes takes 2 hours and leaves 59.
            const int32_t k = (-mMinutes + 59) / 60;
            mMinutes += 60 * k;
            mHours -= k;
        }
        if (mHours >= 0)
            break;
        // Nothing left to borrow: the value crossed zero.
        mNegative = !mNegative;
        mSeconds = -mSeconds;
        mMinutes = -mMinutes;
        mHours = -mHours;
    }

    if (mMargin > 60 - mSeconds) {
        RoundUpToNextMinute();
        // The fields are already split here, so the minute is stepped directly and may spill into
        // the hour.
        if (++mMinutes == 60) {
            mMinutes = 0;
            ++mHours;
        }
    }
}

void ClockTime::SetMicrosecondResolution()
{
    mMargin = 0.51e-6;
    if (mDecimals != 6) {
        mDecimals = 6;
        // TotalSeconds leaves out the old carry, so the value is rounded afresh with the finer
        // margin.
        SetSeconds(TotalSeconds(mFormat));
    }
}

double ClockTime::TotalSeconds(uint32_t flags) const
{
    if (IsRaw())
        return mSeconds;
    const int32_t hours = (flags & kWrapHours) ? mHours % 24 : mHours;
    // 59.9996 held as 1 minute, 0 seconds and carry 0.0004 comes back as 59.9996.
    const double magnitude = mMinutes * 60.0 + hours * 3600.0 + mSeconds - std::fabs(mCarry);
    return mNegative ? -magnitude : magnitude;
}

void ClockTime::Write(std::wostream& out, uint32_t flags) const
{
    Write(out, flags, LocaleInfo::Get());
}

void ClockTime::Write(std::wostream& out, uint32_t flags, const LocaleInfo& locale) const
{
    out.unsetf(std::ios_base::floatfield);
    const std::locale& loc = out.getloc();
    // The seconds text carries the stream's decimal point; trimming looks for that one.
    const wchar_t point = std::use_facet<std::numpunct<wchar_t>>(loc).decimal_point();
    const auto number = [&](double value) {
        std::wostringstream text;
        text.imbue(loc);
        text.setf(std::ios_base::fixed, std::ios_base::floatfield);
        text.precision(mDecimals);
        text << value;
        return text.str();
    };
    const auto trim = [&](std::wstring& text, bool compact) {
        const size_t at = text.find(point);
        if (at == std::wstring::npos)
            return;
        size_t end = text.size();
        // Keeps one digit after the point: 5.500 becomes 5.5 and 5.000 becomes 5.0, which the
        // compact form cuts to 5.
        while (end > at + 2 && text[end - 1] == L'0')
            --end;
        text.resize(end);
        if (compact && text.size() == at + 2 && text[at + 1] == L'0')
            text.resize(at);
    };

    if (IsRaw()) {
        std::wstring text = number(mSeconds);
        if (!(flags & kKeepTrailingZeros))
            trim(text, false);
        out << text;
        return;
    }

    const bool timeOfDay = !(flags & kElapsed);
    // Milliseconds win over total seconds, but a time-of-day label ignores the milliseconds mode.
    const bool milliseconds = (mMode & kModeMilliseconds) && (mMode & 0xFF) != kKindTimeOfDay;
    const bool totalSeconds = !milliseconds && (mMode & kModeTotalSeconds);
    const bool clock = !milliseconds && !totalSeconds;
    const bool compact = !(flags & kFullForm);
    const bool units = (flags & kUnitLetters) != 0;
    const bool twelveHour = clock && timeOfDay && (flags & k12Hour);
    const std::wstring sep = locale.TimeSeparator();

    std::wstring text;
    if (milliseconds) {
        text = number(TotalSeconds(flags) * 1000);
    } else if (totalSeconds) {
        text = number(TotalSeconds(flags));
    } else {
        // Without this test a tiny negative value would read as minus zero.
        if (mNegative && (mSeconds > kZeroSeconds || mMinutes || mHours))
            out << L'-';
        int32_t hours = timeOfDay ? mHours % 24 : mHours;
        if (twelveHour) {
            hours %= 12;
            if (hours == 0)
                hours = 12;
        }
        bool minutesWritten = true;
        // Compact elapsed times drop leading zero fields. With a colon as separator, 5 s gives 5,
        // 65 s gives 1:05 and 3605 s gives 1:00:05.
        if (compact && !timeOfDay) {
            if (mHours != 0)
                out << hours << (units ? L"h" : sep);
            if (mMinutes != 0 || mHours != 0)
                out << (mHours != 0 ? TwoDigits(mMinutes) : std::to_wstring(mMinutes))
                    << (units ? L"m" : sep);
            else
                minutesWritten = false;
        } else {
            out << hours << sep << TwoDigits(mMinutes) << sep;
        }
        text = number(mSeconds > kZeroSeconds ? mSeconds : 0.0);
        const size_t at = text.find(point);
        // Seconds are padded to two digits when a minutes field stands before them; the digits are
        // counted up to the decimal point.
        if (minutesWritten && (at == std::wstring::npos ? text.size() : at) < 2)
            text.insert(0, 1, L'0');
    }
    if (!(flags & kKeepTrailingZeros))
        trim(text, compact);
    out << text;

    if (units && !milliseconds)
        out << L's';
    if (twelveHour) {
        std::tm tm{};
        // The AM/PM text needs the 24-hour value, not the reduced one: 13 is shown as 1 but must
        // select PM.
        tm.tm_hour = mHours % 24;
        out << L' ';
        std::use_facet<std::time_put<wchar_t>>(loc).put(std::ostreambuf_iterator<wchar_t>(out), out, L' ',
                                                        &tm, 'p');
    }
    if (flags & kAppendUnit) {
        // A clock text gets the unit when it is an elapsed time with no minutes or hours, where a
        // bare number would be unclear.
        if (milliseconds)
            out << L" ms";
        else if (totalSeconds || (mMinutes == 0 && mHours == 0 && !timeOfDay))
            out << L" s";
    }
    if ((flags & kAppendUT) && (mMode & kModeUniversal) && timeOfDay)
        out << L" UT";
}

KVT::String ClockTime::Format() const
{
    KVT::OStringStream text;
    Write(text, mFormat);
    return text.GetString();
}
