// The time-label state of a drawn record: the tick step chosen for the horizontal scale, the
// labels aligned to whole multiples of it, and the walk from one minor tick to the next.
#pragma once

#include "base/ClockTime.h"
#include "base/String.h"
#include "platform/hostapi/IRecordDataPixMap.h"

#include <windows.h>

#include <cstdint>

class LocaleInfo;

namespace DrevikDraw {

class TimeTickPlan
{
public:
    // Mode word: the low byte is the kind of time shown.
    static constexpr uint32_t kKindMask = 0xFF;
    static constexpr uint32_t kKindRelative = 1;
    static constexpr uint32_t kKindRecordTime = 2;
    static constexpr uint32_t kKindTimeOfDay = ClockTime::kKindTimeOfDay;
    // With the time of day: add the record's second time part and keep the 24-hour clock.
    static constexpr uint32_t kModeSecondPart = ClockTime::kModeUniversal;
    // With kinds 1 and 2: labels in milliseconds.
    static constexpr uint32_t kModeMilliseconds = ClockTime::kModeMilliseconds;
    // Seconds as stored; the data pane clears it before each record it draws.
    static constexpr uint32_t kModeRaw = ClockTime::kModeRaw;

    static constexpr int kMinorWithSixths = 6;

    TimeTickPlan();

    // Seconds per pixel s, pixels per millimetre p, label width w in pixels.
    void ChooseStep(double s, double p, int w);
    // Aligns the labels to the step for the position whose time is T; with a DC the label
    // interval doubles once when two neighbouring labels would overlap.
    void Align(double T, const PixMapTimeInfo& info, double s, HDC dc);
    // One minor tick further: the label text at labelled ticks, and whether the tick is long.
    void NextLabel(KVT::String& text, bool& longTick);

    // The part of the state that the data pane hands to its panes (firstLabelTime to mode).
    void CopyStepFrom(const TimeTickPlan& other);

    // The regional settings the labels follow (the user's when none is set).
    void SetLocale(const LocaleInfo* locale) { mLocale = locale; }

    // The kind shown: kinds other than 1, 2 and 3 are shown as time from the record start.
    static uint32_t KindOf(uint32_t mode);
    // Minor ticks per step: the candidate when they keep minimumMinor pixels apart, else 2.
    static int MinorTicksPerStep(double stepPixels, int candidate, int minimumMinor);

    double firstLabelTime = 0;
    double tickX = 0;
    double stepX = 0;
    int32_t minorCountdown = 0;
    int32_t labelCountdown = 0;
    double labelInterval = 0;
    double minorSpacing = 0;
    int32_t minorPerStep = 0;
    int32_t stepsPerLabel = 0;
    uint32_t mode = kKindRecordTime;
    double firstLabelX = -1.0;
    ClockTime clock;
    int32_t firstTickIndex = -1;

private:
    const LocaleInfo& Locale() const;
    KVT::String FormatClock(const ClockTime& c) const;
    double RemainderOf(double h) const;

    const LocaleInfo* mLocale = nullptr;
};

} // namespace DrevikDraw
