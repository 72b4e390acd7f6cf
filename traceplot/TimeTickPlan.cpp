/*
 * Works out where ticks and labels fall on the time axis and what the labels say. ChooseStep turns
 * the scale into a round step, CopyStepFrom hands it to another plan, Align sets clock and
 * counters for one stretch, and NextLabel then walks tick by tick. That order matters, since each
 * stage builds on fields set by the one before. Intervals are in seconds, spacings in pixels.
 */
#include "traceplot/TimeTickPlan.h"

#include "base/LocaleInfo.h"
#include "base/StringStream.h"

#include <algorithm>
#include <cmath>

namespace DrevikDraw {

namespace {

// e from {1, 2, 5, 10} for a mantissa m.
int OneTwoFive(double m)
{
    return m <= 1 ? 1 : m <= 2 ? 2 : m <= 5 ? 5 : 10;
}

// e from {1, 2, 6, 12, 24} for hours.
int HourSeries(double m)
{
    return m <= 1 ? 1 : m <= 2 ? 2 : m <= 6 ? 6 : m <= 12 ? 12 : 24;
}

bool Finite(double x)
{
    return std::isfinite(x);
}

} // namespace

TimeTickPlan::TimeTickPlan()
{
    clock.SetMicrosecondResolution();
}

uint32_t TimeTickPlan::KindOf(uint32_t mode)
{
    const uint32_t kind = mode & kKindMask;
    // An unknown kind counts as record time.
    return kind == kKindRelative || kind == kKindTimeOfDay ? kind : kKindRecordTime;
}

int TimeTickPlan::MinorTicksPerStep(double stepPixels, int candidate, int minimumMinor)
{
    // Falls back to halves when the wanted division is too dense: a step of 20 pixels cut in 10
    // leaves 2 each, below a minimum of 3.
    return stepPixels / candidate >= minimumMinor ? candidate : 2;
}

void TimeTickPlan::ChooseStep(double s, double p, int w)
{
    // The shortest step allowed, in seconds: 18 pixels' worth at scale 1. The extra .001 keeps a
    // product just under a whole number from being cut to the one below.
    const double d = static_cast<int>(p * 18.001) * s;
    const int minimumMinor = static_cast<int>(p * 3);
    double f = 0;
    int e = 1;
    bool sixths = false;
    // A step of e x 10^k units from the unit's series.
    const auto inUnits = [&](double unit, int (*series)(double)) {
        const double g = std::pow(10.0, std::floor(std::log10(d / unit)));
        // Adding 0.5 picks a roomier step. At 0.1 seconds per pixel d is 1.8, the series sees 2.3
        // and takes 5, so the step is 5 seconds or 50 pixels.
        e = series(d / unit / g + 0.5);
        f = e * g * unit;
    };
    if (d < 15) {
        inUnits(1, OneTwoFive);
    } else if (d < 900) {
        inUnits(60, OneTwoFive);
        sixths = f < 61;
    } else if (d < 3601 || (d >= 64800 && d < 86401)) {
        // One hour or one day exactly.
        f = d < 3601 ? 3600 : 86400;
        e = 1;
        sixths = true;
    } else if (d < 64800) {
        inUnits(3600, HourSeries);
        sixths = e >= 6;
    } else {
        inUnits(86400, OneTwoFive);
    }
    const double stepPixels = f / s;
    // A step of 2 is cut in 4 so that minor ticks fall on halves; fifths would give 0.4.
    const int candidate = sixths ? kMinorWithSixths : e == 2 ? 4 : 5;
    minorPerStep = MinorTicksPerStep(stepPixels, candidate, minimumMinor);
    minorSpacing = stepPixels / minorPerStep;
    // The + 1 makes the label distance exceed w: with w 100 and steps of 50 pixels, each third
    // step gets a label, 150 pixels apart.
    stepsPerLabel = static_cast<int>(w / stepPixels + 1);
    labelInterval = stepsPerLabel * f;
}

// The clock, firstTickIndex and firstLabelX are not copied, so Align has to follow before
// NextLabel is used.
void TimeTickPlan::CopyStepFrom(const TimeTickPlan& other)
{
    firstLabelTime = other.firstLabelTime;
    tickX = other.tickX;
    stepX = other.stepX;
    minorCountdown = other.minorCountdown;
    labelCountdown = other.labelCountdown;
    labelInterval = other.labelInterval;
    minorSpacing = other.minorSpacing;
    minorPerStep = other.minorPerStep;
    stepsPerLabel = other.stepsPerLabel;
    mode = other.mode;
}

const LocaleInfo& TimeTickPlan::Locale() const
{
    return mLocale ? *mLocale : LocaleInfo::Get();
}

KVT::String TimeTickPlan::FormatClock(const ClockTime& c) const
{
    KVT::OStringStream text;
    c.Write(text, c.GetFormatFlags(), Locale());
    return text.GetString();
}

double TimeTickPlan::RemainderOf(double h) const
{
    // Measures from the label time below h for negative times too: interval 15 and h -4 give 11,
    // so the next label is 4 later, at 0. An exact multiple gives the whole interval, which the
    // callers turn into an advance of 0.
    if (h < 0)
        return labelInterval - std::fmod(-h, labelInterval);
    return std::fmod(h, labelInterval);
}

void TimeTickPlan::Align(double T, const PixMapTimeInfo& info, double s, HDC dc)
{
    const uint32_t kind = KindOf(mode);
    const double t0 = info.startTime;
    const double t1 = info.secondPart;
    const double r0 = info.reference ? info.reference[0] : 0.0;
    const double r1 = info.reference ? info.reference[1] : 0.0;
    double base = 0;
    uint32_t flags = ClockTime::kElapsed;
    if (kind == kKindRelative) {
        // The second parts count only when both are finite; otherwise the difference of the first
        // parts has to do.
        base = Finite(t1) && Finite(r1) ? (t0 + t1) - (r1 + r0) : t0 - r0;
    } else if (kind == kKindTimeOfDay) {
        flags = 0;
        if (!Locale().Is24HourClock() && !(mode & kModeSecondPart))
            flags |= ClockTime::k12Hour;
        base = t0;
        if ((mode & kModeSecondPart) && Finite(t1))
            base += t1;
    }
    const double tp = info.positionTimeOffset;
    clock.SetMode(mode);
    clock.SetFormatFlags(flags);
    clock.SetMicrosecondResolution();
    clock.SetSeconds(T - tp + base);
    const double h = clock.TotalSeconds();

    // Goes back to one label per step, which also undoes the doubling of an earlier Align; the
    // texts themselves decide below.
    if (stepsPerLabel > 0) {
        labelInterval /= stepsPerLabel;
        stepsPerLabel = 1;
    }
    if (!(labelInterval > 0) || minorPerStep <= 0) {
        // Tells the drawing loop that there are no ticks.
        firstLabelX = std::nan("");
        return;
    }

    double c = RemainderOf(h);
    if (dc) {
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc, &metrics);
        for (int attempt = 0; attempt < 2; ++attempt) {
            c = RemainderOf(h);
            ClockTime probe = clock;
            // Tries the first two labels on a copy, since the clock itself must stay at the
            // stretch's start until the interval is settled.
            probe.AddSeconds(c > 0 ? labelInterval - c : -c);
            const int first = FormatClock(probe).Length();
            probe.AddSeconds(labelInterval);
            const int second = FormatClock(probe).Length();
            const int n = std::max(first, second) + 1;
            const bool fits =
                minorPerStep * minorSpacing * stepsPerLabel > ((n + 1) * metrics.tmAveCharWidth * 2 + 1) / 2;
            // Doubles at most once. Labels of 8 characters averaging 6 pixels need more than 60,
            // so a step of 50 pixels is labelled at each second step, whether or not that
            // suffices.
            if (fits || attempt == 1)
                break;
            stepsPerLabel = 2;
            labelInterval *= 2;
        }
        c = RemainderOf(h);
    }

    clock.AddSeconds(c > 0 ? labelInterval - c : -c);
    firstLabelTime = clock.TotalSeconds();
    // Counts the minor ticks up to the first label, to the nearest one. With interval 10, 5 minor
    // ticks per step and 2 steps per label, h 13 gives first label 20 and index 7.
    firstTickIndex = static_cast<int32_t>(
        std::floor((firstLabelTime - h) / (labelInterval / (minorPerStep * stepsPerLabel)) + 0.5));
    firstLabelX = (firstLabelTime - (base - tp)) / s;
    tickX = firstLabelX - firstTickIndex * minorSpacing;
    const int countdown = (firstTickIndex / minorPerStep) % stepsPerLabel + 1;
    // A label a full interval away would leave the remainder at 0 and come out on tick 0; the
    // extra round puts it off to its own tick.
    labelCountdown = countdown + (firstTickIndex == minorPerStep * stepsPerLabel ? stepsPerLabel : 0);
    stepX = firstLabelX - minorPerStep * minorSpacing * countdown;
    // The + 1 is there because NextLabel counts down before it tests. Index 7 with 5 per step
    // gives 3, so the third tick is the first long one.
    minorCountdown = firstTickIndex % minorPerStep + 1;
}

void TimeTickPlan::NextLabel(KVT::String& text, bool& longTick)
{
    text = KVT::String();
    longTick = false;
    tickX += minorSpacing;
    stepX += minorPerStep * minorSpacing;
    if (--minorCountdown < 1) {
        longTick = true;
        minorCountdown = minorPerStep;
        if (--labelCountdown < 1) {
            // The clock already stands at this label's time, so it is written first and moved on
            // afterwards.
            text = FormatClock(clock);
            clock.AddSeconds(labelInterval);
            labelCountdown = stepsPerLabel;
        }
    }
}

} // namespace DrevikDraw
