// A number of seconds shown as a clock or elapsed time (time axes). The seconds are
// rounded so that a label never shows 60 seconds: the minute moves on instead.
#pragma once

#include "base/String.h"

#include <cstdint>
#include <iosfwd>

class LocaleInfo;

class ClockTime
{
public:
    // Mode word: the low byte is the kind of time label (3 = time of day).
    static constexpr uint32_t kModeRaw = 0x10000000;
    static constexpr uint32_t kModeMilliseconds = 0x20000000;
    static constexpr uint32_t kModeUniversal = 0x40000000;
    static constexpr uint32_t kModeTotalSeconds = 0x80000000;
    static constexpr uint32_t kKindTimeOfDay = 3;

    // Format flags.
    static constexpr uint32_t kUnitLetters = 0x80000;
    static constexpr uint32_t kKeepTrailingZeros = 0x100000;
    static constexpr uint32_t kAppendUT = 0x200000;
    static constexpr uint32_t kWrapHours = 0x2000000;
    static constexpr uint32_t k12Hour = 0x4000000;
    static constexpr uint32_t kFullForm = 0x8000000;
    static constexpr uint32_t kAppendUnit = 0x10000000;
    static constexpr uint32_t kElapsed = 0x20000000;

    ClockTime();

    void SetMode(uint32_t mode) { mMode = mode; }
    uint32_t GetMode() const { return mMode; }
    void SetFormatFlags(uint32_t flags) { mFormat = flags; }
    uint32_t GetFormatFlags() const { return mFormat; }
    // Digits after the decimal point; the rounding margin follows them.
    void SetDecimals(int decimals);
    int GetDecimals() const { return mDecimals; }

    void SetSeconds(double x);
    void AddSeconds(double x);
    void SetMicrosecondResolution();
    double TotalSeconds(uint32_t flags) const;
    double TotalSeconds() const { return TotalSeconds(mFormat); }

    int Hours() const { return mHours; }
    int Minutes() const { return mMinutes; }
    double Seconds() const { return mSeconds; }
    double PendingCarry() const { return mCarry; }
    bool IsNegative() const { return mNegative; }

    // Separators from LocaleInfo::Get(); the overload takes them from the given record.
    void Write(std::wostream& out, uint32_t flags) const;
    void Write(std::wostream& out, uint32_t flags, const LocaleInfo& locale) const;
    KVT::String Format() const;

private:
    bool IsRaw() const { return (mMode & kModeRaw) != 0; }
    void RoundUpToNextMinute();

    double mSeconds;
    uint32_t mMode;
    uint32_t mFormat;
    int32_t mMinutes;
    int32_t mHours;
    int32_t mDecimals;
    double mMargin;
    double mCarry;
    bool mNegative;
};
