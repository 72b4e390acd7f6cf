/*
 * Turns settings into plain text for messages: what a setting is called, which values it takes,
 * why a value is refused, and how the current analysis type finds its events. Names and units come
 * from a constant table of words, and names for the column and marker switches are built from the
 * parameter table instead. A refusal uses the dialog's own message where there is a usable one,
 * and otherwise joins the name to the accepted values. The account of the detection reads the
 * current values from the settings collection and writes amplitudes in the source's unit. Apart
 * from constant data set up on first use, nothing is kept between calls.
 */
#include "document/SettingDescription.h"

#include "document/AnalysisType.h"
#include "document/BuilderParams.h"
#include "document/NXSettingIO.h"
#include "document/SettingIds.h"
#include "document/SettingMessage.h"
#include "document/SettingsCollection.h"
#include "base/String.h"
#include "platform/hostapi/IVYDetectionSettings.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <locale>
#include <sstream>
#include <vector>

namespace NX::Doc {

namespace {

// Six significant digits in the classic locale, as the stored texts.
std::wstring PlainNumber(double value)
{
    // A new stream takes the program's global locale, which could write a decimal comma or group
    // the digits, so the classic one is set before the value goes in. The default notation drops
    // trailing zeros and changes to an exponent when six digits do not reach: 0.03 stays 0.03, and
    // 1234567 becomes 1.23457e+06.
    std::wostringstream out;
    out.imbue(std::locale::classic());
    out.precision(6);
    out << value;
    return out.str();
}

// value times 10 to the power of exponent, in PlainNumber's form also where the product lies
// beyond a double (1e308 V in mV): the decimal exponent of the text is moved, not the value.
std::wstring ScaledNumber(double value, double exponent)
{
    const double scaled = value * std::pow(10.0, exponent);
    // The product itself is written while it is zero or a normal double. An infinite one, or a
    // nonzero one below the smallest normal double, where digits are already lost, goes on to the
    // text form below.
    if (std::isfinite(scaled) && (scaled == 0.0 || std::fabs(scaled) >= std::numeric_limits<double>::min()))
        return PlainNumber(scaled);
    std::wostringstream out;
    out.imbue(std::locale::classic());
    out.precision(5);
    // Scientific notation counts the digits after the point, so a precision of 5 gives the same
    // six significant digits as PlainNumber. 1e308 with exponent 3 is written here as
    // 1.00000e+308; the power becomes 308 + 3 = 311 and the result is 1e+311, without the product
    // ever being formed as a double.
    out << std::scientific << value;
    std::wstring text = out.str();
    const size_t e = text.find(L'e');
    const long long power = std::stoll(text.substr(e + 1)) + std::llround(exponent);
    std::wstring mantissa = text.substr(0, e);
    // The mantissa has a point at this precision, so the loop stops there at the latest and cannot
    // eat into the digit before it: 1.50000 becomes 1.5, and 1.00000 becomes "1.", which loses its
    // point in the next step.
    while (mantissa.back() == L'0')
        mantissa.pop_back();
    if (mantissa.back() == L'.')
        mantissa.pop_back();
    // The sign is written with the e and the power as a magnitude, which gives e+311 as a stream
    // would write it.
    return mantissa + (power < 0 ? L"e-" : L"e+") + std::to_wstring(power < 0 ? -power : power);
}

// What a setting is, and the unit or meaning of its values.
struct SettingWords
{
    int32_t id;
    const wchar_t* name;
    // Put in brackets after the range by AcceptedValues; null adds nothing to the range.
    const wchar_t* values;
};

constexpr const wchar_t* kMs = L"ms";
constexpr const wchar_t* kSI = L"an SI value, V for a voltage";
constexpr const wchar_t* kPercent = L"% of the peak's height";

// Null for a number that the table does not list, so callers must test the result. The pointer
// leads into a static table and stays valid after the call.
const SettingWords* WordsOf(int32_t id)
{
    using namespace Id;
    // Each lookup scans from the top, so the order of the rows is free, but a number entered twice
    // would be answered by its first row.
    static const SettingWords kWords[] = {
        {kStimulusPosition, L"stimulus position of method 2", L"ms from the start of each block"},
        {kStimulusMaxWidth, L"maximum width of a stimulus artefact", kMs},
        {kStimulusHeightEvoked, L"minimum stimulus height of Evoked Response", kSI},
        {kStimulusHeightPopSpike, L"minimum stimulus height of Population Spike", kSI},
        {kStimulusMethod, L"stimulus method",
         L"2 a stimulus at a fixed time in each block, 3 every artefact, 4 the first artefact of each block, "
         L"5 none"},
        {kStimulusSearchStart, L"search start of method 4", L"ms after the start of the block"},
        {kMinPeakHeight, L"minimum peak height", kSI},
        {kDetectionStart, L"detection start", L"ms after the stimulus"},
        {kDetectionEnd, L"detection end", L"ms after the stimulus"},
        {kPeakSearchByHeight, L"Evoked Response peak search by height and window", L"1 on, 0 off"},
        {kDetectionSet, L"detection set of the cycle-measuring extension", nullptr},
        {kMinPeakWidth, L"minimum peak width of Cardiac Action Potential", kMs},
        {kMinPeakWidthAP, L"minimum peak width of Action Potential", kMs},
        {kStimulusMinInterval, L"minimum interval between stimulus artefacts", kMs},
        {kWidthFilter, L"width filter", L"1 on, 0 off"},
        {kBaselineMode, L"baseline mode",
         L"0 searched back, 1 the fixed value of setting 1040, 2 window minimum, 3 the same as 0"},
        {kBaselineValue, L"fixed baseline value", kSI},
        {kStartHeightPercent, L"start of the peak", kPercent},
        {kStartHeightPercentAP, L"start of the peak of Action Potential", kPercent},
        {kEndHeightPercent, L"end of the peak", kPercent},
        {kTriangulationStart, L"first APD of the triangulation", L"%"},
        {kTriangulationEnd, L"second APD of the triangulation", L"%"},
        {kMidPlateauPercent, L"mid plateau level", kPercent},
        {kPlateauLineWidth, L"plateau line width", kMs},
        {kAreaStart, L"start of the area", kMs},
        {kAreaEnd, L"end of the area", kMs},
        {kRiseStartPercent, L"rise and fall start", kPercent},
        {kRiseEndPercent, L"rise and fall end", kPercent},
        {kTauModeSwitch, L"earlier form of the tau mode", nullptr},
        {kTauMode, L"tau mode", nullptr},
        {kTauFixedValue, L"fixed tau value", nullptr},
        {kSlopeStart, L"slope start", kMs},
        {kSlopeEnd, L"slope end", kMs},
        {kValueTime, L"time of the value", L"ms after the stimulus"},
        {kPopSpikeStored1, L"stored Population Spike time, read by no analysis", kMs},
        {kPopSpikeStored2, L"stored Population Spike time, read by no analysis", kMs},
        {kPlateauCenterPercent, L"plateau centre", kPercent},
        {kPlateauWidth, L"plateau voltage width", kMs},
        {kTauStartPercent, L"start of the tau fit", kPercent},
        {kTauEndPercent, L"end of the tau fit", kPercent},
        {kMaxNegSlopeStart, L"start of the maximum negative slope", kMs},
        {kMaxNegSlopeSmooth, L"smoothing of the maximum negative slope", kMs},
        {kAnalysisType, L"analysis type", nullptr},
        {kSourceChannel, L"source channel, from 0", nullptr},
        {kShowSummary, L"summary rows of the Table View", L"1 shown, 0 hidden"},
        {kDialogPage, L"page of the settings dialog", nullptr},
        {kAnalyseSelection, L"analysed part", L"1 the host's selection, 0 the whole channel"},
        {kRegionStartRecord, L"start record of the analysed region", L"from 0"},
        {kRegionStartTick, L"start tick of the analysed region", nullptr},
        {kRegionEndRecord, L"end record of the analysed region", L"from 0"},
        {kRegionEndTick, L"end tick of the analysed region", nullptr},
        {kOnline, L"analyse while sampling", L"1 on, 0 off"},
        {kShowPeakMarkers, L"peak markers", L"1 shown, 0 hidden"},
        {kRegionAnalysed, L"an analysis of the region exists", nullptr},
        {kNoAnalysis, L"no analysis exists", nullptr},
        {kTickSourceObject, L"host formula object of the tick source", nullptr},
        {kDetectorObject, L"host formula object of the detector", nullptr},
        {kCalculationObject, L"host formula object of the calculation", nullptr},
        {kShowLatestRow, L"Table View's latest row always in view", L"1 on, 0 off"},
        {kPlotDomainLow, L"Analysis View plot: lower end of the time range", nullptr},
        {kPlotDomainHigh, L"Analysis View plot: upper end of the time range", nullptr},
        {kPlotRangeLow, L"Analysis View plot: lower end of the value range", nullptr},
        {kPlotRangeHigh, L"Analysis View plot: upper end of the value range", nullptr},
    };
    for (const SettingWords& words : kWords)
        if (words.id == id)
            return &words;
    return nullptr;
}

// The number of such a switch is also the number of the parameter that its column shows:
// SettingName hands it to ParamName unchanged.
bool IsDisplaySwitch(int32_t id)
{
    return id >= 0 && id < 1000;
}

// The upper end follows the length of kMarkerParams. SettingName relies on this when it indexes
// that array with id minus kFirstMarker, so the test must come before the access.
bool IsMarkerSwitch(int32_t id)
{
    return id >= Id::kFirstMarker &&
           id < Id::kFirstMarker + static_cast<int32_t>(std::size(Id::kMarkerParams));
}

// "30 mV" in the source's unit; the SI value alone when the source has no unit.
std::wstring Amplitude(double si, const KVT::PrefixedUnit& source)
{
    // Without a unit the prefix is left out too, and the number is not scaled.
    if (source.GetUnit().empty())
        return PlainNumber(si);
    const double exponent = KVT::PrefixExponent(source.GetPrefix());
    // With an exponent of -3, 0.03 gives 0.03 / 0.001 = 30. With -12 it gives 3e+10, which passes
    // the limit of 1e5 below and is written as the SI value first, then the scaled one. A quotient
    // that overflows to infinity passes the limit as well, and ScaledNumber can still write it.
    const double shown = si / std::pow(10.0, exponent);
    // A value far beyond what the channel's unit is written in (30 mV on a pA channel): in SI
    // units, with what a value in the channel's unit would be given as.
    if (exponent != 0.0 && std::fabs(shown) >= 1e5)
        return PlainNumber(si) + L" " + source.GetUnit() + L" (" + ScaledNumber(si, -exponent) + L" " +
               source.GetText() + L", far beyond a signal in " + source.GetText() +
               L": settings are SI values, so 20 " + source.GetText() + L" is " +
               PlainNumber(20.0 * std::pow(10.0, exponent)) + L")";
    return PlainNumber(shown) + L" " + source.GetText();
}

// An amplitude setting's value in the source's unit; one that still holds its default, which
// is a voltage's, on a channel of another kind (a current in A) says so: settings are SI values,
// and a height made for millivolts means nothing in amperes.
std::wstring AmplitudeSetting(const SettingsCollection& s, int32_t id, const KVT::PrefixedUnit& source)
{
    // The comparison with mDefault below is exact, so a value given by hand that equals the
    // default gets the same remark. Zero is left out because it means the same in every unit, and
    // so is a source without a unit, for which no other unit can be suggested.
    const double value = SettingNumber(s, id);
    std::wstring text = Amplitude(value, source);
    const auto* setting = s.FindAs<TSettingDouble>(id);
    const std::wstring unit = source.GetUnit();
    if (setting && value == setting->mDefault && value != 0.0 && !unit.empty() && unit != L"V")
        text += L", the default, which is made for a voltage (" + PlainNumber(value) +
                L" V); on a channel in " + unit + L" give it in " + unit + L" (--set " + std::to_wstring(id) +
                L"=2e-11 is 20 p" + unit + L")";
    return text;
}

// A parameter's short name for the type; one that the type does not measure is named as the
// first type that does, with that type.
std::wstring ParamName(const ParamTable& table, int32_t type, int32_t param)
{
    // The short name "?" stands for a parameter that the type has no name for; the loop below uses
    // the same test on the other types.
    const std::wstring name = table.GetShortName(type, param).ToWString();
    if (name != L"?")
        return name;
    for (int32_t other = 0; other < kAnalysisTypeCount; ++other) {
        const std::wstring named = table.GetShortName(other, param).ToWString();
        if (named != L"?")
            return named + L" (of " + GetAnalysisTypeName(other).ToWString() + L")";
    }
    return L"of parameter " + std::to_wstring(param);
}

std::wstring Ms(double value)
{
    return PlainNumber(value) + L" ms";
}

// Begins with a space because callers append it directly to the words before it.
std::wstring SettingRef(int32_t id)
{
    return L" (setting " + std::to_wstring(id) + L")";
}

std::wstring DetectionSetText(const SettingsCollection& settings)
{
    IVYDetectionSettings* set = settings.GetDetectionSet();
    if (!set)
        return L"no detection set of the cycle-measuring extension" + SettingRef(Id::kDetectionSet);
    KVT::String text;
    {
        // The inner block ends the life of the out-parameter wrapper before the text is read
        // below, so that whatever the wrapper does to the string at its end is done by then.
        KVT::StringOutParam out(text);
        set->GetText(out);
    }
    return L"the cycle-measuring extension's detection set \"" + text.ToWString() + L"\"" +
           SettingRef(Id::kDetectionSet);
}

// The stimulus detector of methods 2 to 4, or that there is none.
std::wstring StimulusText(const SettingsCollection& s, int32_t type, const KVT::PrefixedUnit& source)
{
    using namespace Id;
    // The methods part ways early: 2 works from a fixed time and has no thresholds to tell, 3 and
    // 4 share the description of the artefacts, and every other number is reported as no detector,
    // with the number itself.
    const int32_t method = static_cast<int32_t>(SettingNumber(s, kStimulusMethod));
    if (method == 2)
        return L"a stimulus at " + Ms(SettingNumber(s, kStimulusPosition)) +
               L" from the start of each block (settings 1000 = 2, 1005)";
    if (method != 3 && method != 4)
        return L"no stimulus detector (setting 1000 = " + std::to_wstring(method) + L")";
    // Evoked Response has a height setting of its own. Every other type falls to the one of
    // Population Spike, which fits the two types that DescribeDetectionSettings calls this for; a
    // further stimulated type would need its own choice here.
    const int32_t heightId = type == kEvokedResponse ? kStimulusHeightEvoked : kStimulusHeightPopSpike;
    std::wstring text = L"stimulus artefacts of at least " + AmplitudeSetting(s, heightId, source) +
                        SettingRef(heightId) + L", at most " + Ms(SettingNumber(s, kStimulusMaxWidth)) +
                        L" wide" + SettingRef(kStimulusMaxWidth) + L", at least " +
                        Ms(SettingNumber(s, kStimulusMinInterval)) + L" apart" +
                        SettingRef(kStimulusMinInterval);
    // Method 4 finds artefacts by the same thresholds as method 3, so only its search start is
    // added.
    if (method == 4)
        text += L", the first of each block after " + Ms(SettingNumber(s, kStimulusSearchStart)) +
                L" (settings 1000 = 4, 1004)";
    return text;
}

// Worded to follow a noun: "population spikes from 1 ms to 20 ms after each stimulus".
std::wstring WindowText(const SettingsCollection& s)
{
    return L"from " + Ms(SettingNumber(s, Id::kDetectionStart)) + L" to " +
           Ms(SettingNumber(s, Id::kDetectionEnd)) + L" after each stimulus (settings 1007, 1008)";
}

} // namespace

// The table of words is asked first, so a number listed there never gets a name built from its
// range. A number that fits nowhere still gets a usable answer, "setting" and the number.
std::wstring SettingName(int32_t id, const ParamTable& table, int32_t analysisType)
{
    if (const SettingWords* words = WordsOf(id))
        return words->name;
    // The type may itself be a damaged or refused value. One that is no analysis type is replaced
    // by 0, so that the parameter table is asked only about a type that exists.
    const int32_t shownType = IsAnalysisType(analysisType) ? analysisType : 0;
    if (IsDisplaySwitch(id))
        return L"the Table View's column " + ParamName(table, shownType, id);
    if (IsMarkerSwitch(id))
        return L"the Analysis View's marker of " +
               ParamName(table, shownType, Id::kMarkerParams[id - Id::kFirstMarker]);
    return L"setting " + std::to_wstring(id);
}

// Two settings are answered before their kind is looked at, because a bare numeric range would say
// too little: the analysis type lists the name of each type, and the source channel is limited by
// the recording.
std::wstring AcceptedValues(const NXSetting& setting, int32_t channelCount)
{
    constexpr double kMaxDouble = std::numeric_limits<double>::max();
    if (setting.mId == Id::kAnalysisType) {
        // The range in this heading is fixed text, while the list after it follows
        // kAnalysisTypeCount; the two must be kept in step when a type is added.
        std::wstring text = L"an analysis type from 0 to 5:";
        for (int32_t type = 0; type < kAnalysisTypeCount; ++type)
            text += (type ? L"," : L"") + std::wstring(L" ") + std::to_wstring(type) + L" " +
                    GetAnalysisTypeName(type).ToWString();
        return text;
    }
    // A count of 0 or less gives no limit to tell, and the setting then falls through to the range
    // of its own kind. With 4 channels the text is "a channel index from 0 to 3: the recording has
    // 4 channels"; with one it is "0: the recording has 1 channel".
    if (setting.mId == Id::kSourceChannel && channelCount > 0) {
        const std::wstring channels =
            std::to_wstring(channelCount) + (channelCount == 1 ? L" channel" : L" channels");
        return (channelCount == 1 ? std::wstring(L"0")
                                  : L"a channel index from 0 to " + std::to_wstring(channelCount - 1)) +
               L": the recording has " + channels;
    }
    const SettingWords* words = WordsOf(setting.mId);
    // The unit or meaning of the values, after the range.
    const std::wstring values = words && words->values ? std::wstring(L" (") + words->values + L")" : L"";
    // The kind is only a tag, so each numeric case also checks the object's real type before it
    // reads the limits. If the two disagree, the case breaks out to the general answer at the end.
    switch (setting.mKind) {
    case kKindBool:
        if (IsDisplaySwitch(setting.mId) || IsMarkerSwitch(setting.mId))
            return L"1 or 0 (1 shown, 0 hidden; true and false too)";
        // The words of the table take the place of the general hint: "1 or 0 (1 on, 0 off)" for a
        // setting that has them, "1 or 0 (true or false)" for one without.
        return L"1 or 0" + (values.empty() ? std::wstring(L" (true or false)") : values);
    case kKindDetectionSet:
        return L"a detection set that the cycle-measuring extension accepts";
    case kKindInt10:
        if (const auto* i = dynamic_cast<const TSettingInt*>(&setting))
            return L"a multiple of 10 from " + std::to_wstring(i->mMin) + L" to " + std::to_wstring(i->mMax) +
                   values;
        break;
    case kKindInt:
        if (const auto* i = dynamic_cast<const TSettingInt*>(&setting))
            return L"a whole number from " + std::to_wstring(i->mMin) + L" to " + std::to_wstring(i->mMax) +
                   values;
        break;
    case kKindLong:
        if (const auto* l = dynamic_cast<const TSettingLong*>(&setting))
            return L"a whole number from " + std::to_wstring(l->mMin) + L" to " + std::to_wstring(l->mMax) +
                   values;
        break;
    case kKindDouble:
        if (const auto* d = dynamic_cast<const TSettingDouble*>(&setting)) {
            // A limit at the largest double means no limit on that side. The test for both sides
            // must come first: an unlimited setting would also meet the next one and be told as a
            // number of -1.79769e+308 or more. A minimum of 0 without an upper limit gives "a
            // number of 0 or more".
            if (d->mMin <= -kMaxDouble && d->mMax >= kMaxDouble)
                return L"any number" + values;
            if (d->mMax >= kMaxDouble)
                return L"a number of " + PlainNumber(d->mMin) + L" or more" + values;
            return L"a number from " + PlainNumber(d->mMin) + L" to " + PlainNumber(d->mMax) + values;
        }
        break;
    default:
        break;
    }
    return L"no value that can be given as text";
}

bool HasUserSettingMessage(int32_t id)
{
    // Answering false here makes SettingRefusal build its text from SettingName and
    // AcceptedValues, which can tell what each method number means.
    if (id == Id::kStimulusMethod)
        return false;
    // The caption given for -1 serves as the sample of a setting without a message: a number whose
    // caption equals it counts as having none. The sample is fetched at the first call and kept.
    static const KVT::String kNoMessage = GetSettingMessage(-1).caption;
    return GetSettingMessage(id).caption.ToWString() != kNoMessage.ToWString();
}

std::wstring SettingRefusal(const NXSetting& setting, const SettingsCollection& settings,
                            int32_t channelCount)
{
    const int32_t id = setting.mId;
    // The source channel's limit is the recording's, which the dialog's message cannot know.
    if (HasUserSettingMessage(id) && id != Id::kSourceChannel) {
        // A message that lacks its caption or its text is not used; the built sentence below takes
        // its place.
        const SettingMessage message = GetSettingMessage(id);
        if (!message.caption.IsEmpty() && !message.text.IsEmpty())
            return message.caption.ToWString() + L": " + message.text.ToWString();
    }
    // For setting 2001 in a recording of 4 channels this reads: "setting 2001 (source channel,
    // from 0) takes a channel index from 0 to 3: the recording has 4 channels".
    return L"setting " + std::to_wstring(id) + L" (" +
           SettingName(id, settings.GetParamTable(), settings.GetAnalysisType()) + L") takes " +
           AcceptedValues(setting, channelCount);
}

// Each type names only the settings that belong to its own way of detection, so a setting missing
// from the text has no part in the description of that type. The order of the parts is the order
// of the sentence.
std::wstring DescribeDetectionSettings(const SettingsCollection& s, const KVT::PrefixedUnit& source)
{
    using namespace Id;
    const int32_t type = s.GetAnalysisType();
    std::vector<std::wstring> parts;
    switch (type) {
    case kGeneralUnstimulated:
    case kSynaptic:
        parts.push_back(DetectionSetText(s));
        break;
    case kCardiacActionPotential:
    case kActionPotential: {
        // The two action potential types share the height and the width filter, but each has its
        // own minimum width.
        const int32_t widthId = type == kActionPotential ? kMinPeakWidthAP : kMinPeakWidth;
        parts.push_back(L"minimum peak height " + AmplitudeSetting(s, kMinPeakHeight, source) +
                        SettingRef(kMinPeakHeight));
        parts.push_back(L"minimum peak width " + Ms(SettingNumber(s, widthId)) + SettingRef(widthId));
        parts.push_back(std::wstring(L"width filter ") + (SettingFlag(s, kWidthFilter) ? L"on" : L"off") +
                        SettingRef(kWidthFilter));
        break;
    }
    case kEvokedResponse:
        parts.push_back(StimulusText(s, type, source));
        // With the switch off, neither the height nor the window is told, since no response is
        // looked for; the stimulus part before it stays.
        if (SettingFlag(s, kPeakSearchByHeight))
            parts.push_back(L"responses of at least " + AmplitudeSetting(s, kMinPeakHeight, source) +
                            SettingRef(kMinPeakHeight) + L" " + WindowText(s));
        else
            parts.push_back(L"no response searched" + SettingRef(kPeakSearchByHeight) +
                            L" = 0, so that no stimulus has one");
        break;
    case kPopulationSpike:
        parts.push_back(StimulusText(s, type, source));
        // Only the window is given for the spikes: the height that StimulusText names for this
        // type is that of the stimulus artefact.
        parts.push_back(L"population spikes " + WindowText(s));
        break;
    default:
        break;
    }
    std::wstring text = GetAnalysisTypeName(type).ToWString() + L" (type " + std::to_wstring(type) + L")";
    // The first part follows a colon and the later ones a comma. A type that matched no case has
    // no parts, and the text ends after its name and number.
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? L": " : L", ") + parts[i];
    return text;
}

} // namespace NX::Doc
