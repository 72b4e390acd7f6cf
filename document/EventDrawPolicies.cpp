#include "document/EventDrawPolicies.h"

#include "document/EventSpan.h"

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
    // The runner stores the same stretch: a marker's text and the Analysis View agree.
    return Doc::EventDuration(event, secondsPerTick);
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
