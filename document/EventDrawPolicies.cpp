#include "document/EventDrawPolicies.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace NX::Enum {

namespace {

// The texts are read back by their prefixes ("NX: Peak %ld"): fixed, in the classic locale.
std::wostringstream TextStream()
{
    std::wostringstream out;
    out.imbue(std::locale::classic());
    return out;
}

constexpr const wchar_t* kPeakPrefix = L"NX: Peak ";
constexpr const wchar_t* kPopulationSpikePrefix = L"NX: Population Spike ";

// The prefix, the event's number and what follows it.
std::wstring NumberedText(const wchar_t* prefix, long number, const wchar_t* suffix = L"")
{
    std::wostringstream out = TextStream();
    out << prefix << number << suffix;
    return out.str();
}

// A stimulus event reads the same in every stream that carries one.
std::wstring StimulusOrNumbered(const EventPkStm& event, const wchar_t* prefix, long number)
{
    return event.mKind == EventPkStm::kStimulus ? NumberedText(kPeakPrefix, number, L" stimulus")
                                                : NumberedText(prefix, number);
}

} // namespace

double PeakDuration(const EventFCalc& event, double secondsPerTick)
{
    // 64-bit: the ticks come from the host's record and may lie far apart.
    const int64_t baselineStart = event.mBaselineStartTick;
    const int64_t stimulus = event.mStimulusTick;
    const int64_t earlier = std::min(baselineStart, stimulus);
    const int64_t start = earlier >= 0 ? earlier : (stimulus >= 0 ? stimulus : baselineStart);
    int64_t end = event.mEndPercentTick;
    if (event.mStartPercentTick < 0 || event.mStartPercentTick >= end)
        end = std::max(end, 2 * static_cast<int64_t>(event.mTick) - start);
    return static_cast<double>(end - start) * secondsPerTick;
}

COLORREF PkStmDetDrawPolicy::Colour(const EventPkStm& event)
{
    return event.mKind == EventPkStm::kStimulus ? kStimulusColour : kPeakColour;
}

std::wstring PkStmDetDrawPolicy::Text(const EventPkStm& event, const EventTextContext& context)
{
    return StimulusOrNumbered(event, kPeakPrefix, context.number);
}

COLORREF GeneralDrevikViewDrawPolicy::Colour(const EventFCalc& event)
{
    if (event.mStimulusTick < 0)
        return kPeakColour;
    return std::isfinite(event.mValue) ? kPeakColour : kStimulusColour;
}

std::wstring GeneralDrevikViewDrawPolicy::Text(const EventFCalc& event, const EventTextContext& context)
{
    if (!std::isfinite(event.mValue))
        return std::wstring();
    if (event.mSpareTick1 >= 0 && event.mSpareTick2 >= 0)
        return NumberedText(kPopulationSpikePrefix, context.number);
    std::wostringstream out = TextStream();
    const int exponent = context.unit.GetPrefix() ? KVT::PrefixExponent(context.unit.GetPrefix()) : 0;
    const double height = static_cast<double>(event.mHeight) / std::pow(10.0, exponent);
    out << kPeakPrefix << context.number << L"; Height = " << height << L" " << context.unit.GetText()
        << L"; Duration = " << PeakDuration(event, context.secondsPerTick) << L" s";
    return out.str();
}

COLORREF PSDrawPolicy::Colour(const EventPkStm& event)
{
    return PkStmDetDrawPolicy::Colour(event);
}

std::wstring PSDrawPolicy::Text(const EventPkStm& event, const EventTextContext& context)
{
    return StimulusOrNumbered(event, kPopulationSpikePrefix, context.number);
}

} // namespace NX::Enum
